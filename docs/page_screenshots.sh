#!/usr/bin/env bash
# Takes docs/volume_page.png and docs/drive_page.png, and every page (home, volume, scan, drive,
# partition) in English, German and Japanese into docs/pages/en, de and ja: the window started
# with two disk images made for the occasion, under a private Xvfb display.
# Needs xvfb and the fixture tools (dosfstools, ntfs-3g, fdisk), and fonts-wqy-microhei for the
# Japanese texts; run after building into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j2 --target device_pages_xcb_test
for language in en de ja; do
  mkdir -p "docs/pages/$language"
  TOVADRIN_SCREENSHOTS="$PWD/docs/pages/$language" LANGUAGE=$language \
    tests/gui/run_under_xvfb.sh build/bin/device_pages_xcb_test
done
cp docs/pages/en/volume_page.png docs/pages/en/drive_page.png docs/
echo "wrote docs/volume_page.png, docs/drive_page.png and docs/pages/{en,de,ja}/*.png"
