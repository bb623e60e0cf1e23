#!/usr/bin/env bash
# Times `tovadrin-cli partitions` on a multi-GiB disk image whose partition table is lost against a
# sequential read of the same image, with the image's pages dropped from the cache (cold) and
# cached (warm), and checks that the finds are the planted partitions. The image is random data
# throughout (no sparse holes, which read faster than any disk) with FAT32 and NTFS file systems
# written into it and sector 0 zeroed; it is kept under BENCH_DIR (default BUILD_DIR/bench/). Not a test.
# gpart and testdisk, when installed, are run on the same image: what they find and their times.
#   bench/partition_search.sh [BUILD_DIR] [GIB]    (defaults: build, 4; at least 2)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
build=$(realpath "${1:-$root/build}")
gib=${2:-4}
cli=$build/bin/tovadrin-cli
export PATH=$PATH:/sbin:/usr/sbin
[ -x "$cli" ] || { echo "partition_search: build tovadrin-cli first ($cli)" >&2; exit 1; }
[ "$gib" -ge 2 ] || { echo "partition_search: the image needs at least 2 GiB" >&2; exit 1; }
for tool in mkfs.fat mkntfs; do
  command -v "$tool" >/dev/null || { echo "partition_search: $tool is not installed" >&2; exit 1; }
done

img=${BENCH_DIR:-$build/bench}/lost-${gib}g.img
sectors=$((gib * 2097152))
mib=2048  # sectors in a MiB
# start sectors: FAT32, NTFS, FAT32 left with the mkfs.fat OEM name (found like the others),
# FAT32, NTFS
p1=$mib p2=$((sectors / 4)) p3=$((sectors / 2)) p4=$((sectors * 5 / 8)) p5=$((sectors * 7 / 8))

# plant KIND START MIB LABEL [OEM]: a file system made in a scratch file, written into the image.
plant() {
  local kind=$1 start=$2 size=$3 label=$4 oem=${5:-} tmp=$img.fs
  rm -f "$tmp"
  truncate -s "${size}M" "$tmp"
  if [ "$kind" = NTFS ]; then
    mkntfs -F -Q -q -s 512 -p "$start" -H 255 -S 63 -L "$label" "$tmp" >/dev/null 2>&1
  else
    mkfs.fat -F 32 -h "$start" -n "$label" "$tmp" >/dev/null
    for s in 0 6; do  # the boot sector and its backup
      [ -z "$oem" ] || printf '%s' "$oem" | dd of="$tmp" bs=1 seek=$((s * 512 + 3)) conv=notrunc status=none
    done
  fi
  dd if="$tmp" of="$img.tmp" bs=1M seek=$((start * 512)) oflag=seek_bytes conv=notrunc status=none
  rm -f "$tmp"
}

if [ ! -f "$img" ]; then
  mkdir -p "$(dirname "$img")"
  echo "making a $gib GiB image of random data with five file systems (once per build folder)..." >&2
  head -c "${gib}G" /dev/urandom > "$img.tmp"
  plant FAT32 $p1 256 FIRST MSWIN4.1
  plant NTFS $p2 256 LOSTNTFS
  plant FAT32 $p3 128 MKFSOEM
  plant FAT32 $p4 256 FOURTH MSDOS5.0
  plant NTFS $p5 128 LASTNTFS
  dd if=/dev/zero of="$img.tmp" bs=512 count=1 conv=notrunc status=none  # the lost table
  mv "$img.tmp" "$img"
fi
# What the search must report, in disk order: type, partition type, first and last sector.
# NTFS counts its sectors without the backup boot sector in the partition's last one.
cat > "$img.expected" <<EXPECTED
FAT32 12 $p1 $((p1 + 256 * mib - 1))
NTFS 7 $p2 $((p2 + 256 * mib - 1))
FAT32 12 $p3 $((p3 + 128 * mib - 1))
FAT32 12 $p4 $((p4 + 256 * mib - 1))
NTFS 7 $p5 $((p5 + 128 * mib - 1))
EXPECTED
sync "$img"


"$cli" --json partitions "$img" \
  | python3 -c 'import json, sys
for line in sys.stdin:
    p = json.loads(line)
    print(p["file_system"], p["partition_type"], p["start_sector"], p["end_sector"])' \
  > "$img.found"
bytes=$(stat -c %s "$img")
skipped=$(awk '{ s += $4 - $3 + 1 } END { print s * 512 }' "$img.found")
printf 'image: %d GiB of random data, %d partitions planted\n' \
  "$gib" "$(wc -l < "$img.expected")"
if diff -u "$img.expected" "$img.found"; then
  echo "partitions found: $(wc -l < "$img.found"), all as planted (type, start, end)"
else
  echo "partitions found DIFFER from those planted (diff above)"
fi
awk -v s="$skipped" -v b="$bytes" 'BEGIN { printf "the finds cover %.1f%% of the image, which the search jumps over\n", 100 * s / b }'

work=$build/bench/peers  # testdisk's logs
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
# On an image file gpart tests every sector by default, at about 2 MB/s here; it is run testing
# one sector per MiB from sector 2048 (-k skips, -n steps), where partitions start today, and its
# default is timed on a slice of the image.
run_gpart() { gpart -v -k $mib -n $mib "$img"; }
run_testdisk() {  # writes testdisk.log into a new folder (or $1); analyze,search only reads
  local out=${1:-$(mktemp -d -p "$work")}
  (cd "$out" && testdisk /log /cmd "$img" analyze,search)
}
run_ours() { "$cli" --json partitions "$img"; }

rows=("tovadrin-cli partitions|run_ours")
if command -v gpart >/dev/null; then
  rows+=("gpart -k $mib -n $mib|run_gpart")
  echo "gpart found (type and sectors of each possible partition):"
  run_gpart 2>&1 | awk '/^Possible partition/ { p = $0 } /^End scan/ { p = "" }
    p && match($0, /^ +type: .*\(0x[0-9A-F]+\)/) { t = substr($0, RLENGTH - 4, 4) }
    p && /^ +size:/ { print "  " p ": type " t ", " $NF }'
  from=$((p1 + 256 * mib)) n=$((32 * mib))  # random data between the first two partitions
  start=$(date +%s.%N)
  gpart -k $from -K $((from + n - 1)) "$img" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v b=$((n * 512)) -v all="$bytes" 'BEGIN { t = e - s
    printf "gpart at its default step, one sector: %.1f s for 32 MiB of random data (%.1f MB/s, ", t, b / t / 1e6
    printf "about %.0f s for %d GiB)\n", t * all / b, all / 2^30 }'
else
  echo "gpart: not installed, skipped"
fi
if command -v testdisk >/dev/null; then
  rows+=("testdisk analyze,search|run_testdisk")
  mkdir "$work/testdisk"
  run_testdisk "$work/testdisk" >/dev/null 2>&1
  log=$work/testdisk/testdisk.log
  echo "testdisk found (its last proposed table; start and end as cylinder head sector, $(grep -om1 'CHS [0-9 ]*[0-9]' "$log")):"
  awk '/^interface_write/ { t = ""; on = 1; next } on && /^$/ { on = 0 } on { t = t $0 "\n" } END { printf "%s", t }' "$log"
else
  echo "testdisk: not installed, skipped"
fi

timing_table "$img" "${rows[@]}"
