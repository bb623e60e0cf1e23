#!/usr/bin/env bash
# The repair on real block devices: the image attached as a loop device, so the search and the
# rewrite go through unbuffered I/O and the kernel is asked to re-read the new table; a mounted
# partition makes the rewrite refuse. Needs root and loop devices; mounts NTFS with ntfs-3g.
# usage: block_device_test.sh TOVADRIN_CLI FIXTURE_SCRIPT   (exit 77: skipped)
set -euo pipefail
cli=$1 fixture=$2
[ "$(id -u)" = 0 ] || { echo "skipped: needs root for loop devices"; exit 77; }
for tool in losetup umount sfdisk mkfs.fat mkntfs ntfs-3g; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
loops=()
cleanup() {
  mountpoint -q "$work/mnt" 2>/dev/null && umount "$work/mnt"
  for l in "${loops[@]}"; do losetup -d "$l"; done
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config
img=$work/lost.img
bash "$fixture" "$img"
fail() { echo "FAIL: $*" >&2; exit 1; }
attach() {  # attach [losetup options]: prints the loop device; the caller records it in loops
  losetup -f --show "$@" "$img" 2>/dev/null || { echo "skipped: no loop device available"; exit 77; }
}
loop=$(attach -P)
loops+=("$loop")
name=${loop#/dev/}

"$cli" --json partitions "$loop" \
  | sed -E 's/.*"end_sector":([0-9]+),"file_system":"([A-Z0-9]+)","partition_type":([0-9]+),"start_sector":([0-9]+).*/\2 \3 \4 \1/' \
  > "$work/found"
diff -u "$img.expected" "$work/found" || fail "partitions on $loop does not report the expected finds"

"$cli" repair-mbr "$loop" --yes > /dev/null 2>&1 || fail "repair-mbr on $loop failed"
sfdisk -d "$loop" | sed -nE 's/.*start= *([0-9]+), size= *([0-9]+), type=([0-9a-f]+).*/\3 \1 \2/p' > "$work/table"
awk '{ printf "%x %d %d\n", $2, $3, $4 - $3 + 1 }' "$img.expected" > "$work/want"
diff -u "$work/want" "$work/table" || fail "the table on $loop differs from the finds"
# Where the kernel reads MBR tables, it re-read ours: the four partitions.
kernel_parts=no
if [ -e "/sys/class/block/${name}p1" ]; then
  kernel_parts=yes
  for n in 2 3 4; do [ -e "/sys/class/block/${name}p$n" ] || fail "${name}p$n did not appear"; done
fi

# Mount the NTFS partition (through the kernel's partition, else a loop device over its sectors):
# a rewrite of the disk or of its image must refuse and name it.
read -r _ _ ntfs_start ntfs_end < <(sed -n 2p "$img.expected")
if [ "$kernel_parts" = yes ]; then part=${loop}p2; else
  part=$(attach -o $((ntfs_start * 512)) --sizelimit $(((ntfs_end - ntfs_start + 1) * 512)))
  loops+=("$part")
fi
mkdir "$work/mnt"
ntfs-3g -o ro "$part" "$work/mnt" 2>/dev/null || { echo "skipped: cannot mount with ntfs-3g here"; exit 77; }
before=$(md5sum < "$img")
targets=("$img")
[ "$kernel_parts" = yes ] && targets+=("$loop")
for target in "${targets[@]}"; do
  set +e; "$cli" repair-mbr "$target" --yes >/dev/null 2>"$work/err"; code=$?; set -e
  [ "$code" = 1 ] || fail "repair-mbr of $target with $part mounted exited $code"
  grep -q "$part" "$work/err" || fail "the refusal for $target does not name $part"
done
umount "$work/mnt"
[ "$(md5sum < "$img")" = "$before" ] || fail "a refused repair changed the disk"
echo "ok (kernel partitions: $kernel_parts)"
