#!/usr/bin/env bash
# repair-mbr never writes over a volume's boot sector at sector 0, and leaves a valid table as it is
# unless --replace-valid: each disk (made by the fixture script, and the stored reproductions when
# TESTDATA/repro holds them) with the exit code it must give, the words its message must carry, and
# the disk unchanged with no backup file left.
# usage: cli_repair_safety_test.sh TOVADRIN_CLI FIXTURE_SCRIPT TESTDATA   (exit 77: skipped)
set -euo pipefail
cli=$1 fixture=$2 testdata=$3
for tool in sfdisk mkfs.fat mkntfs; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
bash "$fixture" "$work/disks" >/dev/null
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs repair-mbr on IMAGE (with EXTRA arguments) and checks exit code, message and what changed.
check() {
  local name=$1 img=$2 want_code=$3 want_text=$4 extra=${5:-}
  local before code
  before=$(md5sum < "$img")
  rm -f "$work/backup.bin"
  set +e
  # shellcheck disable=SC2086
  "$cli" repair-mbr "$img" --yes --backup "$work/backup.bin" $extra > /dev/null 2> "$work/err"
  code=$?
  set -e
  [ "$code" = "$want_code" ] || fail "$name: exit $code, not $want_code ($(tail -1 "$work/err"))"
  grep -qF -- "$want_text" "$work/err" || fail "$name: the message lacks \"$want_text\": $(cat "$work/err")"
  if [ -z "$extra" ]; then
    [ "$(md5sum < "$img")" = "$before" ] || fail "$name: the disk was changed"
    [ ! -e "$work/backup.bin" ] || fail "$name: a backup file was left though nothing was written"
  fi
}

d=$work/disks
check "FAT32 at sector 0" "$d/superfloppy_fat32.img" 1 "FAT32 boot sector at sector 0"
check "NTFS at sector 0" "$d/superfloppy_ntfs.img" 1 "NTFS boot sector at sector 0"
[ -e "$d/superfloppy_exfat.img" ] && check "exFAT at sector 0" "$d/superfloppy_exfat.img" 1 "exFAT boot sector at sector 0"
check "entry larger than its FAT32" "$d/valid_shrink.img" 1 \
  "Entry 1: type 0x0C, sectors 2048-131071 becomes type 0x0C, sectors 2048-82047); add --replace-valid"
check "FAT32 in slot 3 with type 0x0B" "$d/valid_move.img" 0 "already lists the partitions found"
check "a valid table behind foreign boot code" "$d/valid_bootcode.img" 0 "already lists the partitions found"
check "a stale boot sector in free space" "$d/valid_stale.img" 1 \
  "Entry 2 is added: type 0x0C, sectors 100000-165535"

# Asked for, the replacement happens, the old sector 0 kept in the backup.
head -c 512 "$d/valid_shrink.img" > "$work/old0"
check "--replace-valid" "$d/valid_shrink.img" 0 "has been rewritten" --replace-valid
cmp -s "$work/backup.bin" "$work/old0" || fail "--replace-valid: the backup is not the old sector 0"
sfdisk -d "$d/valid_shrink.img" | grep -q "start= *2048, size= *80000, type=c" || fail "--replace-valid: entry not replaced"

# The stored reproductions, when present.
repro=$testdata/repro
if [ -d "$repro" ]; then
  while read -r file code text; do
    [ -e "$repro/$file.img.gz" ] || continue
    zcat "$repro/$file.img.gz" > "$work/repro.img"
    check "$file" "$work/repro.img" "$code" "$text"
  done <<'CASES'
superfloppy_fat32 1 FAT32 boot sector at sector 0
mbr_valid_entry_larger_than_fs 1 --replace-valid
mbr_valid_fat32_in_slot3_type0b 0 already lists
mbr_valid_with_bootcode 0 already lists
mbr_valid_plus_stale_fat32 1 is added
CASES
  rm -f "$work/repro.img"
fi
[ "$failures" = 0 ] || exit 1
echo "ok"
