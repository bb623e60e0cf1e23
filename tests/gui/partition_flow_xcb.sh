#!/usr/bin/env bash
# Runs partition_flow_test on the xcb platform under a private Xvfb display, over a copy of a disk
# image whose sector 0 was zeroed, then checks the disk with independent tools: mmls lists the
# partitions at their original starts, and the backup file holds the old (zeroed) sector 0.
# usage: partition_flow_xcb.sh FLOW_TEST FIXTURE_SCRIPT [SCREENSHOT.png]   (exit 77: skipped)
set -euo pipefail
flow=$1 fixture=$2 screenshot=${3:-}
for tool in Xvfb sfdisk mkfs.fat mkntfs mcopy mmls; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$fixture" "$work/lost.img"
cp --sparse=always "$work/lost.img" "$work/copy.img"

display=":$((200 + RANDOM % 300))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "skipped: Xvfb did not start"; exit 77; }

mkdir -p "$work/run" "$work/config" && chmod 700 "$work/run"
# English texts from the shipped language file, a fresh settings folder for the backup.
cp "$(dirname "$0")/../../lang/language.ini" "$work/run/"
(cd "$work/run" && DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_HOME="$work/config" LANG=C TOVADRIN_IMAGE="$work/copy.img" TOVADRIN_SCREENSHOT="$screenshot" \
  "$flow") || fail "the flow through the window failed"

# The partitions are back at their original starts.
mmls "$work/copy.img" | awk '/Win95 FAT32|NTFS/ { print $3 + 0 }' > "$work/starts"
awk '{ print $3 }' "$work/lost.img.expected" > "$work/want"
diff -u "$work/want" "$work/starts" || fail "mmls does not list the original starts"
backups=("$work"/config/Tovadrin/mbr-backup-copy.img-*.bin)
[ "${#backups[@]}" = 1 ] && [ -f "${backups[0]}" ] || fail "no backup file"
cmp -s "${backups[0]}" <(head -c 512 "$work/lost.img") || fail "the backup is not the old sector 0"
echo "ok"
