#!/usr/bin/env bash
# repair-gpt keeps what survives of a GPT (make_gpt_mixed_disk.sh: FAT32, ext4, NTFS): headers
# rebuilt around an intact entry array, at the true end of a disk shorter than its header says;
# the entries of a damaged array kept beside the partition search's finds; entries left out only
# with --drop-entries. Each written table passes `sgdisk -v`, and the kept entries (types, unique
# GUIDs, attributes, names) are byte for byte the old ones. Then the repro images when present,
# and disks of 4096-byte sectors through loop devices (root only).
# usage: cli_repair_gpt_array_test.sh TOVADRIN_CLI FIXTURE_SCRIPT [TESTDATA]   (exit 77: skipped)
set -euo pipefail
cli=$1 fixture=$2 testdata=${3:-}
for tool in sgdisk mkfs.fat mkntfs mke2fs; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
loops=()
cleanup() {
  for l in "${loops[@]}"; do losetup -d "$l"; done
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

sectors() { echo $(($(stat -c %s "$1") / ${2:-512})); }
zero() { dd if=/dev/zero of="$1" bs="${4:-512}" seek="$2" count="$3" conv=notrunc status=none; }
# Entry N (128 bytes) of the array at LBA 2.
entry() { dd if="$1" bs=128 skip=$(((2 * ${3:-512}) / 128 + $2 - 1)) count=1 status=none | od -An -tx1; }
disk_guid() { sgdisk -p "$1" 2>/dev/null | sed -n 's/^Disk identifier (GUID): //p'; }
repair() {  # repair IMAGE [flags]: exit code in $code, stderr in $work/err
  rm -f "$work/backup.bin"
  set +e
  "$cli" repair-gpt "$1" --yes --backup "$work/backup.bin" "${@:2}" > /dev/null 2> "$work/err"
  code=$?
  set -e
}

# Damages.
shrink4() { truncate -s -2048 "$1"; }
zero_headers() { zero "$1" 1 1 && zero "$1" $(($(sectors "$1") - 1)) 1; }
break_array() {  # a byte of an unused entry of the primary array; the backup copy gone
  printf x | dd of="$1" bs=1 seek=$((2 * 512 + 100 * 128 + 60)) conv=notrunc status=none
  zero "$1" $(($(sectors "$1") - 33)) 33
}

# name | fixture kind | damage | flags | exit | text the output holds | entries kept | disk GUID kept
cases=(
  "shrunk by 4 sectors||shrink4||0|the entry array at sectors 2-33 is intact|1 2 3|yes"
  "both headers zeroed||zero_headers||0|No header survives|1 2 3|no"
  "primary array damaged, backup gone||break_array||0|damaged entry array at sectors 2-33 are kept|1 2 3|yes"
  "shrunk past an entry|fill|shrink4||1|entry 3 \"NTFSDATA\"||"
  "shrunk past an entry, --drop-entries|fill|shrink4|--drop-entries|0|Entries of the old table that would be left out|1 2|yes"
)
bash "$fixture" "$work/mixed.img"
bash "$fixture" "$work/fill.img" fill
for c in "${cases[@]}"; do
  IFS='|' read -r name kind damage flags want text kept guid_kept <<< "$c"
  orig=$work/mixed.img
  [ "$kind" = fill ] && orig=$work/fill.img
  d=$work/disk.img
  cp --sparse=always "$orig" "$d"
  $damage "$d"
  before=$(md5sum < "$d")
  # shellcheck disable=SC2086
  repair "$d" $flags
  [ "$code" = "$want" ] || { fail "$name: exit $code, not $want ($(tail -1 "$work/err"))"; continue; }
  grep -qF -- "$text" "$work/err" || fail "$name: the output lacks \"$text\": $(cat "$work/err")"
  if [ "$want" != 0 ]; then
    [ "$(md5sum < "$d")" = "$before" ] || fail "$name: the disk was changed"
    [ ! -e "$work/backup.bin" ] || fail "$name: a backup file was left"
    grep -qF -- "--drop-entries" "$work/err" || fail "$name: the refusal does not name --drop-entries"
    continue
  fi
  [ -s "$work/backup.bin" ] || fail "$name: no backup of the old sectors"
  sgdisk -v "$d" | grep -q "No problems found" || fail "$name: sgdisk -v: $(sgdisk -v "$d")"
  listed=$(sgdisk -p "$d" | awk '$1 ~ /^[0-9]+$/' | wc -l)
  [ "$listed" = "$(wc -w <<< "$kept")" ] || fail "$name: sgdisk -p lists $listed partitions, not $kept"
  for k in $kept; do
    [ "$(entry "$d" "$k")" = "$(entry "$orig" "$k")" ] || fail "$name: entry $k differs from the original"
  done
  if [ "$guid_kept" = yes ]; then
    [ "$(disk_guid "$d")" = "$(disk_guid "$orig")" ] || fail "$name: the disk GUID changed"
  else
    [ "$(disk_guid "$d")" != "$(disk_guid "$orig")" ] || fail "$name: a lost disk GUID came back"
  fi
done

# The repro images, when present: the ext4 entry, names and unique GUIDs survive the repair.
repro=$testdata/repro/more
for f in gpt_shrunk4_repair_drops_ext4_entry gpt_headers_zeroed_entries_intact_repair_drops_ext4; do
  if [ -z "$testdata" ] || [ ! -f "$repro/$f.img.gz" ]; then
    echo "skipped: $f.img.gz is absent"
    continue
  fi
  d=$work/repro.img
  gunzip -c "$repro/$f.img.gz" > "$d"
  for k in 1 2 3; do entry "$d" "$k" > "$work/entry$k"; done
  repair "$d"
  [ "$code" = 0 ] || { fail "$f: exit $code ($(tail -1 "$work/err"))"; continue; }
  sgdisk -v "$d" | grep -q "No problems found" || fail "$f: sgdisk -v: $(sgdisk -v "$d")"
  sgdisk -p "$d" | grep -q "8300  linuxroot" || fail "$f: the Linux entry is gone: $(sgdisk -p "$d")"
  for k in 1 2 3; do
    [ "$(entry "$d" "$k")" = "$(cat "$work/entry$k")" ] || fail "$f: entry $k differs from the old one"
  done
  rm -f "$d"
done

# 4096-byte sectors: a GPT made by sgdisk on a loop device of 4096-byte sectors.
attach() { losetup -f --show --sector-size 4096 "$1" 2>/dev/null; }
if [ "$(id -u)" != 0 ] || ! command -v losetup >/dev/null; then
  echo "skipped: 4096-byte sectors need root for loop devices"
else
  img=$work/4k.img
  truncate -s $((1300 * 4096)) "$img"
  if loop=$(attach "$img"); then
    loops+=("$loop")
    sgdisk -U 38259F20-E43D-4E7E-B410-D14524D35D65 -n 1:256:511 -t 1:0700 -c 1:WINDATA \
      -n 2:512:767 -t 2:8300 -c 2:linuxroot -A 2:set:2 -n 3:768:1023 -t 3:0700 -c 3:NTFSDATA "$loop" >/dev/null 2>&1
    losetup -d "$loop"
    loops=()
    d=$work/4k-disk.img
    # Headers gone: the image file alone is read with 512-byte sectors, and the repair refuses to
    # rebuild the array in the wrong unit; on a loop device of 4096-byte sectors it rebuilds it.
    cp "$img" "$d"
    zero "$d" 1 1 4096
    zero "$d" $(($(sectors "$d" 4096) - 1)) 1 4096
    before=$(md5sum < "$d")
    repair "$d"
    [ "$code" = 1 ] && grep -qF "4096-byte sectors" "$work/err" || fail "4096: headers gone in an image: exit $code: $(cat "$work/err")"
    [ "$(md5sum < "$d")" = "$before" ] || fail "4096: the image was changed"
    loop=$(attach "$d") && loops+=("$loop")
    repair "$loop"
    [ "$code" = 0 ] || fail "4096: headers gone on $loop: exit $code ($(tail -1 "$work/err"))"
    sgdisk -v "$loop" | grep -q "No problems found" || fail "4096: sgdisk -v: $(sgdisk -v "$loop")"
    for k in 1 2 3; do
      [ "$(entry "$loop" "$k" 4096)" = "$(entry "$img" "$k" 4096)" ] || fail "4096: entry $k differs"
    done
    losetup -d "$loop"
    loops=()
    # Shrunk: the image file's primary header at byte 4096 gives its sector size.
    cp "$img" "$d"
    truncate -s -$((2 * 4096)) "$d"
    repair "$d"
    [ "$code" = 0 ] || fail "4096: shrunk image: exit $code ($(tail -1 "$work/err"))"
    loop=$(attach "$d") && loops+=("$loop")
    sgdisk -v "$loop" | grep -q "No problems found" || fail "4096: shrunk: sgdisk -v: $(sgdisk -v "$loop")"
    [ "$(disk_guid "$loop")" = 38259F20-E43D-4E7E-B410-D14524D35D65 ] || fail "4096: shrunk: the disk GUID changed"
  else
    echo "skipped: no loop device of 4096-byte sectors"
  fi
fi
[ "$failures" = 0 ] || exit 1
echo "ok"
