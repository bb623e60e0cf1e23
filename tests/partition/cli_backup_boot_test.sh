#!/usr/bin/env bash
# End to end: volumes whose boot sector is gone are listed, scanned and written out through their
# backup boot sector, found by the partition search through it, and mended with repair-boot.
# usage: cli_backup_boot_test.sh TOVADRIN_CLI FIXTURE_SCRIPT EXFAT_FIXTURE_SCRIPT   (exit 77: skipped)
set -euo pipefail
cli=$1 fixture=$2 exfat_fixture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in fsstat fsck.fat; do command -v "$tool" >/dev/null || command -v "/usr/sbin/$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }; done
export PATH=$PATH:/usr/sbin
set +e
bash "$fixture" "$work/fx" && bash "$exfat_fixture" "$work/exfat"
code=$?
set -e
[ "$code" = 77 ] && exit 77
[ "$code" = 0 ] || fail "a fixture script failed ($code)"

zero() { dd if=/dev/zero of="$1" bs=512 seek="$2" count="$3" conv=notrunc status=none; }
recover_all() {  # recover_all VOLUME DIR
  "$cli" recover "$1" --out "$2" --all >/dev/null 2>"$work/err" || fail "recover $1: $(cat "$work/err")"
}
listed_from_backup() {  # listed_from_backup VOLUME FS
  "$cli" --json volumes "${1%#*}" | grep -F "\"device_name\":\"$1\"" > "$work/listed" || fail "$1 is not listed"
  grep -q "\"file_system\":\"$2\"" "$work/listed" && grep -q '"boot_from_backup":true' "$work/listed" ||
    fail "$1 is not listed as $2 from its backup boot sector: $(cat "$work/listed")"
}
sums() { (cd "$1" && find . -type f -exec md5sum {} + | cut -d' ' -f1 | sort); }

# FAT32 and NTFS with a zeroed boot sector, exFAT with its whole main boot region zeroed: listed with
# their file system, and every deleted file comes back as it does from the sound volume.
cp "$work/exfat/exfat.img" "$work/fx/exfat.img"
for fs in fat32:FAT32:1 ntfs:NTFS:1 exfat:exFAT:12; do
  IFS=: read -r name label sectors <<< "$fs"
  sound=$work/fx/$name.img broken=$work/$name-broken.img
  cp "$sound" "$broken"
  zero "$broken" 0 "$sectors"
  listed_from_backup "$broken" "$label"
  recover_all "$sound" "$work/$name-sound"
  recover_all "$broken" "$work/$name-backup"
  diff -r "$work/$name-sound" "$work/$name-backup" >/dev/null || fail "$name: the files from the backup differ"
  if [ -d "$work/fx/files/$name" ]; then
    for f in gone.txt docs/gone-too.bin; do
      sums "$work/$name-backup" | grep -q "$(md5sum < "$work/fx/files/$name/$f" | cut -d' ' -f1)" ||
        fail "$name: the deleted $f did not come back byte-exact"
    done
  fi
done
# NTFS keeps the paths of deleted files.
for f in gone.txt docs/gone-too.bin; do
  cmp -s "$work/fx/files/ntfs/$f" "$(find "$work/ntfs-backup" -path "*/$f" | head -1)" || fail "ntfs: $f differs"
done

# A disk whose table and boot sectors are all zeroed (FAT32's information sector too): the
# search finds both volumes through their backups.
disk=$work/disk.img
cp "$work/fx/disk.img" "$disk"
zero "$disk" 0 1
zero "$disk" 2048 2
zero "$disk" 141312 1
"$cli" --json partitions "$disk" |
  sed -E 's/.*"end_sector":([0-9]+),"file_system":"([A-Za-z0-9]+)".*"start_sector":([0-9]+),"via_backup":(true|false).*/\2 \3 \1 \4/' \
  > "$work/found"
sed 's/$/ true/' "$work/fx/disk.img.expected" | diff -u - "$work/found" || fail "partitions does not find the volumes by their backups"
"$cli" repair-mbr "$disk" --yes --backup "$work/mbr.bin" >/dev/null 2>&1 || fail "repair-mbr failed"
listed_from_backup "$disk#1" FAT32
listed_from_backup "$disk#2" NTFS

# repair-boot: asks for --yes, refuses a volume without a sound backup, writes the backup over the
# broken boot sector after saving what it replaces, then refuses the sound one.
before=$(md5sum < "$disk")
set +e
"$cli" repair-boot "$disk#2" 2>/dev/null; no_yes=$?
cp "$work/fx/ntfs.img" "$work/bare.img"
zero "$work/bare.img" 0 1
zero "$work/bare.img" 65535 1
"$cli" repair-boot "$work/bare.img" --yes --backup "$work/bare.bin" 2>"$work/err"; no_backup=$?
set -e
[ "$no_yes" = 2 ] || fail "repair-boot without --yes exited $no_yes"
[ "$no_backup" = 1 ] && grep -q "backup" "$work/err" || fail "repair-boot without a backup exited $no_backup"
[ ! -e "$work/bare.bin" ] || fail "a refused repair-boot left a backup file"
[ "$(md5sum < "$disk")" = "$before" ] || fail "a refused repair-boot changed the disk"
sectors() { tail -c +$(($2 * 512 + 1)) "$1" | head -c "$3"; }  # sectors FILE FIRST BYTES
for part in 1:2048:1024:6 2:141312:512:65535; do  # FAT32: the boot and information sectors
  IFS=: read -r number start bytes backup <<< "$part"
  "$cli" repair-boot "$disk#$number" --yes --backup "$work/boot$number.bin" 2>/dev/null || fail "repair-boot #$number failed"
  cmp -s "$work/boot$number.bin" <(head -c "$bytes" /dev/zero) || fail "#$number: the backup is not the replaced sectors"
  cmp -s <(sectors "$disk" $((start + backup)) 512) <(sectors "$disk" "$start" 512) ||
    fail "#$number: the boot sector written is not the backup"
  set +e; "$cli" repair-boot "$disk#$number" --yes --backup "$work/again$number.bin" 2>/dev/null; again=$?; set -e
  [ "$again" = 1 ] && [ ! -e "$work/again$number.bin" ] || fail "repair-boot of a sound boot sector exited $again"
done
fsstat -o 141312 "$disk" | grep -q 'Volume Name: BACKUPNTFS' || fail "the repaired NTFS volume is unreadable"
dd if="$disk" of="$work/fat.img" bs=512 skip=2048 count=131072 status=none
fsck.fat -n "$work/fat.img" >/dev/null || fail "the repaired FAT32 volume does not check clean"
echo "backup boot sectors: ok"
