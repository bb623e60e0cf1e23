# `cpack -G DEB` in the build folder makes tovadrin_<version>_<arch>.deb. Its library dependencies
# come from dpkg-shlibdeps; the CJK font is recommended so that Chinese and Japanese texts of the
# window show their own script; smartmontools gives the drive page its health data.
set(CPACK_PACKAGE_NAME tovadrin)
set(CPACK_PACKAGE_VENDOR "Tovadrin")
set(CPACK_PACKAGE_CONTACT "Tovadrin developers <tovadrin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "get deleted files back from disks, partitions and disk images")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Finds deleted files on FAT12/16/32 and NTFS volumes and writes them out; carves files of
known types out of raw sectors; searches disks for lost NTFS and FAT32 partitions and can
rewrite the master boot record from what it found. Comes with a window (tovadrin) and a
command-line program (tovadrin-cli).")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's translations give its own buttons and dialogs the chosen language; smartctl gives the
# drives' health.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-wqy-microhei | fonts-noto-cjk, pkexec | policykit-1, qt6-translations-l10n, smartmontools")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Install with DESTDIR, so the prefix the install sees is /usr itself: the administrator entry
# and the polkit action name /usr/bin/tovadrin, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
