#!/usr/bin/env bash
# End to end: a disk image whose sector 0 was zeroed, `partitions` finds its file systems,
# `repair-mbr` writes them back, and independent tools (sfdisk, mmls, mtools, fsstat) agree.
# usage: cli_repair_test.sh TOVADRIN_CLI FIXTURE_SCRIPT   (exit 77: skipped)
set -euo pipefail
cli=$1 fixture=$2
for tool in sfdisk mkfs.fat mkntfs mtype mmls fsstat; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config MTOOLS_SKIP_CHECK=1
img=$work/lost.img
bash "$fixture" "$img"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The search reports exactly the expected finds, in order.
"$cli" --json partitions "$img" \
  | sed -E 's/.*"end_sector":([0-9]+),"file_system":"([A-Z0-9]+)","partition_type":([0-9]+),"start_sector":([0-9]+).*/\2 \3 \4 \1/' \
  > "$work/found"
diff -u "$img.expected" "$work/found" || fail "partitions does not report the expected finds"

# Without --yes nothing is written.
before=$(md5sum < "$img")
set +e; "$cli" repair-mbr "$img" 2>/dev/null; code=$?; set -e
[ "$code" = 2 ] || fail "repair-mbr without --yes exited $code"
[ "$(md5sum < "$img")" = "$before" ] || fail "repair-mbr without --yes changed the image"

# The repair writes the table and keeps the old (zeroed) sector 0 in the backup file.
"$cli" repair-mbr "$img" --yes --backup "$work/sector0.bin" > /dev/null
cmp -s "$work/sector0.bin" <(head -c 512 /dev/zero) || fail "backup is not the old sector 0"
sfdisk -d "$img" | sed -nE 's/.*start= *([0-9]+), size= *([0-9]+), type=([0-9a-f]+).*/\3 \1 \2/p' > "$work/table"
awk '{ printf "%x %d %d\n", $2, $3, $4 - $3 + 1 }' "$img.expected" > "$work/want"
diff -u "$work/want" "$work/table" || fail "the rewritten table differs from the finds"
[ "$(mmls "$img" | grep -c -E 'Win95 FAT32|NTFS')" = 4 ] || fail "mmls does not list the four partitions"

# The file systems are readable again through the new table.
first=$(awk 'NR == 1 { print $3 }' "$img.expected")
ntfs=$(awk 'NR == 2 { print $3 }' "$img.expected")
[ "$(mtype -i "$img@@$((first * 512))" ::/HELLO.TXT)" = "found me again" ] || fail "HELLO.TXT unreadable"
fsstat -o "$ntfs" "$img" | grep -q 'Volume Name: LOSTNTFS' || fail "NTFS volume unreadable"

# A second repair finds its own table unchanged and writes nothing.
after=$(md5sum < "$img")
"$cli" repair-mbr "$img" --yes --backup "$work/again.bin" >/dev/null 2>&1 || fail "a repair of a repaired table failed"
[ "$(md5sum < "$img")" = "$after" ] || fail "a repair of a repaired table changed the image"
[ ! -e "$work/again.bin" ] || fail "a repair that wrote nothing left a backup file"
# A repair refuses to replace an existing backup file and leaves the disk alone.
dd if=/dev/zero of="$img" bs=512 count=1 conv=notrunc status=none
zeroed=$(md5sum < "$img")
set +e; "$cli" repair-mbr "$img" --yes --backup "$work/sector0.bin" >/dev/null 2>&1; code=$?; set -e
[ "$code" = 1 ] || fail "repair-mbr over an existing backup exited $code"
[ "$(md5sum < "$img")" = "$zeroed" ] || fail "a refused repair changed the image"
"$cli" repair-mbr "$img" --yes --backup "$work/sector0-2.bin" >/dev/null 2>&1 || fail "the repair again failed"
# A valid table is left as it is unless its replacement is asked for: a find in the free space
# behind a table of three is not added on its own, nor is an entry the search cannot find (a Linux
# partition in the free space at the end) dropped.
read -r _ _ p3 _ < <(sed -n 3p "$img.expected")
read -r _ _ p4 p4_end < <(sed -n 4p "$img.expected")
valid_table() {
  sfdisk -q --no-reread --no-tell-kernel "$img" >/dev/null <<TABLE
label: dos
start=$first, size=$((ntfs - first)), type=c
start=$ntfs, size=$((p3 - ntfs)), type=7
start=$p3, size=$((p4 - p3)), type=c
$1
TABLE
}
valid_table ""
before=$(md5sum < "$img")
set +e; "$cli" repair-mbr "$img" --yes --backup "$work/three.bin" >/dev/null 2>"$work/err"; code=$?; set -e
[ "$code" = 1 ] || fail "a find was added to a valid table of three unasked (exit $code)"
grep -q "Entry 4 is added: type 0x0C, sectors $p4-$p4_end" "$work/err" || fail "the refusal does not say what changes"
[ "$(md5sum < "$img")" = "$before" ] || fail "a refused repair changed the image"
"$cli" repair-mbr "$img" --yes --replace-valid --backup "$work/three.bin" >/dev/null 2>&1 || fail "--replace-valid was refused"
[ "$(mmls "$img" | grep -c -E 'Win95 FAT32|NTFS')" = 4 ] || fail "the table of three did not gain the fourth"
valid_table "start=$((p4_end + 1)), size=2048, type=83"
before=$(md5sum < "$img")
set +e; "$cli" repair-mbr "$img" --yes --backup "$work/four.bin" >/dev/null 2>"$work/err"; code=$?; set -e
[ "$code" = 1 ] || fail "a valid table with an unfound partition was replaced (exit $code)"
grep -q -- "--replace-valid" "$work/err" || fail "the refusal does not say how to go on"
[ "$(md5sum < "$img")" = "$before" ] || fail "a refused repair changed the image"
[ ! -e "$work/four.bin" ] || fail "a refused repair left a backup file"
"$cli" repair-mbr "$img" --yes --replace-valid --backup "$work/four.bin" >/dev/null 2>&1 || fail "--replace-valid was refused"
[ "$(mmls "$img" | grep -c 'Linux')" = 0 ] || fail "--replace-valid kept the unfound partition"
echo "ok"
