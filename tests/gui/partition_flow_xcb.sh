#!/usr/bin/env bash
# Runs partition_flow_test on the xcb platform under a private Xvfb display, over a copy of a disk
# image whose sector 0 was zeroed and a GPT disk whose both GPT copies were zeroed, then checks the
# disks with independent tools: mmls lists the MBR disk's partitions at their original starts and
# the backup file holds the old (zeroed) sector 0; sgdisk finds no problem in the new GPT and lists
# the original starts.
# usage: partition_flow_xcb.sh FLOW_TEST FIXTURE_SCRIPT GPT_FIXTURE_SCRIPT [SCREENSHOT.png [GPT_SCREENSHOT.png]]
# (exit 77: skipped)
set -euo pipefail
flow=$1 fixture=$2 gpt_fixture=$3 screenshot=${4:-} gpt_screenshot=${5:-}
for tool in Xvfb sfdisk sgdisk mkfs.fat mkntfs mcopy mmls; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$fixture" "$work/lost.img"
cp --sparse=always "$work/lost.img" "$work/copy.img"
bash "$gpt_fixture" "$work/gpt.img"
cp --sparse=always "$work/gpt.img" "$work/gpt-copy.img"
gpt_sectors=$(($(stat -c %s "$work/gpt.img") / 512))
# Both GPT copies lost; sector 0 keeps its protective MBR, which tells the page it is a GPT disk.
dd if=/dev/zero of="$work/gpt-copy.img" bs=512 seek=1 count=33 conv=notrunc status=none
dd if=/dev/zero of="$work/gpt-copy.img" bs=512 seek=$((gpt_sectors - 33)) count=33 conv=notrunc status=none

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
  TOVADRIN_GPT_IMAGE="$work/gpt-copy.img" TOVADRIN_GPT_SCREENSHOT="$gpt_screenshot" \
  "$flow") || fail "the flow through the window failed"

# The partitions are back at their original starts.
mmls "$work/copy.img" | awk '/Win95 FAT32|NTFS/ { print $3 + 0 }' > "$work/starts"
awk '{ print $3 }' "$work/lost.img.expected" > "$work/want"
diff -u "$work/want" "$work/starts" || fail "mmls does not list the original starts"
backups=("$work"/config/Tovadrin/mbr-backup-copy.img-*.bin)
[ "${#backups[@]}" = 1 ] && [ -f "${backups[0]}" ] || fail "no backup file"
cmp -s "${backups[0]}" <(head -c 512 "$work/lost.img") || fail "the backup is not the old sector 0"

sgdisk -v "$work/gpt-copy.img" | grep -q "No problems found" || fail "sgdisk -v finds problems in the new GPT"
sgdisk -p "$work/gpt-copy.img" | awk '$1 ~ /^[0-9]+$/ && NF >= 6 { print $2 }' > "$work/gpt-starts"
awk '{ print $1 }' "$work/gpt.img.expected" > "$work/gpt-want"
diff -u "$work/gpt-want" "$work/gpt-starts" || fail "sgdisk does not list the original starts"
gpt_backups=("$work"/config/Tovadrin/gpt-backup-gpt-copy.img-*.bin)
[ "${#gpt_backups[@]}" = 1 ] && [ -f "${gpt_backups[0]}" ] || fail "no GPT backup file"
echo "ok"
