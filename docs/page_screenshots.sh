#!/usr/bin/env bash
# Takes docs/volume_page.png and docs/drive_page.png: the window started with two disk images
# made for the occasion, on the volume page and on the drive page, under a private Xvfb display.
# Needs xvfb and the fixture tools (dosfstools, ntfs-3g, fdisk); run after building into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j2 --target device_pages_xcb_test
TOVADRIN_SCREENSHOTS="$PWD/docs" tests/gui/run_under_xvfb.sh build/bin/device_pages_xcb_test
echo "wrote docs/volume_page.png and docs/drive_page.png"
