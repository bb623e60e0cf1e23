#!/usr/bin/env bash
# repair-gpt end to end on GPT disks made by sgdisk with real file systems (make_gpt_disk.sh):
# a zeroed primary (sectors 0-33) or backup (the last 33 sectors) comes back byte for byte from
# the other copy; with both zeroed a new GPT from the partition search passes `sgdisk -v` and lists
# the original starts, ends and (volume label) names. The same on a sparse disk over 2 TiB whose
# second partition starts beyond sector 2^32. Refusals leave the disk as it was.
# usage: cli_repair_gpt_test.sh TOVADRIN_CLI FIXTURE_SCRIPT   (exit 77: skipped)
set -euo pipefail
cli=$1 fixture=$2
for tool in sgdisk sfdisk mkfs.fat mkntfs mcopy mtype; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config MTOOLS_SKIP_CHECK=1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

sectors() { echo $(($(stat -c %s "$1") / 512)); }
zero() { dd if=/dev/zero of="$1" bs=512 seek="$2" count="$3" conv=notrunc status=none; }
zero_primary() { zero "$1" 0 34; }
tail_sectors() { dd if="$1" bs=512 skip=$(($(sectors "$1") - 33)) status=none; }
zero_header() { zero "$1" 1 1; }
zero_backup() { zero "$1" $(($(sectors "$1") - 33)) 33; }
repair() { rm -f "$work/backup.bin"; "$cli" repair-gpt "$1" --yes --backup "$work/backup.bin" > "$work/out" 2> "$work/err"; }

# A damaged copy rebuilt from the other: both ends of the disk equal the original again, and the
# backup file holds what the rebuilt sectors held (here zeros).
copy_cases() {
  local orig=$1 disk=$work/disk.img
  for damage in zero_primary zero_backup zero_header; do
    cp --sparse=always "$orig" "$disk"
    $damage "$disk"
    repair "$disk" || { fail "$damage: exit $? ($(tail -1 "$work/err"))"; continue; }
    cmp -s -n $((34 * 512)) "$disk" "$orig" || fail "$damage on $(basename "$orig"): sectors 0-33 differ from the original"
    cmp -s <(tail_sectors "$disk") <(tail_sectors "$orig") || fail "$damage on $(basename "$orig"): the last 33 sectors differ"
    case $damage in
      zero_primary) cmp -s "$work/backup.bin" <(head -c $((34 * 512)) /dev/zero) || fail "backup is not the old sectors 0-33";;
      zero_backup) cmp -s "$work/backup.bin" <(head -c $((33 * 512)) /dev/zero) || fail "backup is not the old last 33 sectors";;
    esac
  done
}

# Both copies zeroed: a new GPT from the finds.
finds_case() {
  local orig=$1 disk=$work/disk.img
  cp --sparse=always "$orig" "$disk"
  zero_primary "$disk"
  zero_backup "$disk"
  repair "$disk" || { fail "both zeroed on $(basename "$orig"): exit $? ($(tail -1 "$work/err"))"; return; }
  sgdisk -v "$disk" | grep -q "No problems found" || fail "sgdisk -v finds problems: $(sgdisk -v "$disk")"
  # Starts and names; ends too where the file systems fill their partitions (FIELDS 1,2,3).
  sgdisk -p "$disk" | awk '$1 ~ /^[0-9]+$/ && NF >= 6 { print $2, $3, $7 }' | cut -d' ' -f"$2" > "$work/table"
  cut -d' ' -f"$2" "$orig.expected" > "$work/want"
  sed -i 's/ *$//' "$work/table" "$work/want"
  diff -u "$work/want" "$work/table" || fail "sgdisk -p does not list the original partitions"
}

bash "$fixture" "$work/gpt.img"
copy_cases "$work/gpt.img"
cp --sparse=always "$work/gpt.img" "$work/disk.img"
zero_primary "$work/disk.img"
repair "$work/disk.img"
cmp -s "$work/disk.img" "$work/gpt.img" || fail "a repair wrote outside the sectors of the table"
finds_case "$work/gpt.img" 1,2,3
first=$(awk 'NR == 1 { print $1 }' "$work/gpt.img.expected")
[ "$(mtype -i "$work/disk.img@@$((first * 512))" ::/HELLO.TXT)" = "found me again" ] || fail "HELLO.TXT unreadable"

# Nothing to repair, no --yes, an MBR disk, and the MBR rewrite on a GPT disk: nothing written.
refused() {
  local name=$1 code=$2 text=$3 img=$4
  shift 4
  local before
  before=$(md5sum < "$img")
  rm -f "$work/backup.bin"
  set +e; "$cli" "$@" > /dev/null 2> "$work/err"; local got=$?; set -e
  [ "$got" = "$code" ] || fail "$name: exit $got, not $code"
  grep -qF -- "$text" "$work/err" || fail "$name: the message lacks \"$text\": $(cat "$work/err")"
  [ "$(md5sum < "$img")" = "$before" ] || fail "$name: the disk was changed"
  [ ! -e "$work/backup.bin" ] || fail "$name: a backup file was left"
}
d=$work/disk.img
cp --sparse=always "$work/gpt.img" "$d"
refused "both copies sound" 0 "Nothing needed to be written" "$d" repair-gpt "$d" --yes --backup "$work/backup.bin"
zero "$d" 1 1
refused "without --yes" 2 "add --yes" "$d" repair-gpt "$d"
refused "repair-mbr on a GPT disk" 1 "repair-gpt" "$d" repair-mbr "$d" --yes --backup "$work/backup.bin"
cp --sparse=always "$work/gpt.img" "$d"
zero_primary "$d"
printf 'label: dos\nstart=2048, size=81920, type=c\n' | sfdisk -q --wipe never --no-reread --no-tell-kernel "$d" >/dev/null 2>&1
refused "an MBR disk with an old backup GPT" 1 "MBR partition table" "$d" repair-gpt "$d" --yes --backup "$work/backup.bin"

# Over 2 TiB, 64-bit LBAs.
rm -f "$work"/disk.img "$work"/gpt.img
bash "$fixture" "$work/big.img" big
copy_cases "$work/big.img"
finds_case "$work/big.img" 1,3
[ "$failures" = 0 ] || exit 1
echo "ok"
