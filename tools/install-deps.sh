#!/usr/bin/env bash
# Installs the Debian packages Tovadrin needs to build, run, test and package (Debian 12, as root).
# libewf, libqcow, libvmdk, libvhdi: readers of the disk-image containers (E01, QCOW2, VMDK,
# VHD/VHDX); smartmontools: drive health (smartctl -j); qemu-utils, ewf-tools: test images in them.
# fonts-wqy-microhei: a small CJK font covering Simplified and Traditional Chinese and Japanese, so
# the window's texts in those languages show their own script (the package recommends it).
# clang: CI builds the core with it too, so code that only GCC accepts is seen at once.
# qt6-translations-l10n: Qt's own texts (Yes, No, Cancel, the file dialog) in the user's language.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang-format clang
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev
  libtsk-dev libblkid-dev
  libewf-dev libqcow-dev libvmdk-dev libvhdi-dev libbfio-dev smartmontools
  googletest libgtest-dev libgmock-dev
  nasm
  dosfstools mtools ntfs-3g exfatprogs sleuthkit fdisk gdisk attr bzip2 xxd e2fsprogs
  qemu-system-x86 qemu-utils ewf-tools
  xvfb xauth fonts-dejavu-core
  fonts-wqy-microhei qt6-translations-l10n
  desktop-file-utils appstream groff-base man-db file dpkg-dev
  zlib1g-dev python3 netpbm flac vorbis-tools lame p7zip-full
  sox gcab webp libheif-examples libavif-bin
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
