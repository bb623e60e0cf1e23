#!/usr/bin/env bash
# Time and peak memory of `tovadrin-cli scan` (table and --json) on FAT32 images with many deleted
# files, against the Sleuth Kit's `fls -rd` and a plain read of the image: per size, one run each,
# with the peak memory and CPU per deleted file. Not a test: nothing passes or fails.
#   bench/fat_scan.sh [BUILD_DIR] [FILES...]    (defaults: build, 100000 300000)
# The images (FILES small files, 100 to a folder, all deleted) are made once and kept in BENCH_DIR
# (default /tmp). BEFORE=/path/to/another/tovadrin-cli adds its rows, for a before/after table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
build=$(realpath "${1:-$root/build}")
shift || true
sizes=(100000 300000)
[ $# -eq 0 ] || sizes=("$@")
cli=$build/bin/tovadrin-cli
bench_dir=${BENCH_DIR:-/tmp}
export PATH=$PATH:/sbin:/usr/sbin MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 TZ=${TZ:-Europe/Berlin}
for tool in mkfs.fat mcopy mdel; do
  command -v "$tool" >/dev/null || { echo "fat_scan: $tool is not installed" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "fat_scan: build tovadrin-cli first ($cli)" >&2; exit 1; }

# make_image FILES IMAGE: FILES small files with long names, 100 to a folder, then every file
# deleted. Small folders keep mcopy quick: it searches a folder's entries for every name it adds,
# which took hours for 300 000 files in 100 folders.
make_image() {
  local files=$1 img=$2 tree folders d
  folders=$(((files + 99) / 100))
  tree=$(mktemp -d)
  echo "making $img ($files files in $folders folders; once)..." >&2
  for ((d = 0; d < folders; d++)); do
    mkdir -p "$tree/folder number $d"
    for ((f = d; f < files; f += folders)); do
      printf 'file %d of folder %d\n' "$f" "$d" > "$tree/folder number $d/a file with a long name $f.txt"
    done
  done
  # 512-byte clusters keep the image small; FAT32 needs at least 65,525 of them.
  rm -f "$img.tmp"
  mkfs.fat -C -F 32 -s 1 "$img.tmp" $((files + folders + 96 * 1024)) >/dev/null
  mcopy -s -i "$img.tmp" "$tree/"* ::/
  for ((d = 0; d < folders; d += 100)); do
    local batch=()
    for ((f = d; f < d + 100 && f < folders; f++)); do batch+=("::/folder number $f/*"); done
    mdel -i "$img.tmp" "${batch[@]}"
  done
  rm -rf "$tree"
  mv "$img.tmp" "$img"
}

for files in "${sizes[@]}"; do
  img=$bench_dir/tovadrin-bench-fat-$files.img
  [ -f "$img" ] || make_image "$files" "$img"
  cat "$img" >/dev/null  # warm: every run reads from the page cache
  rows=$("$cli" --json scan "$img" | wc -l)
  echo "FAT32 image: $files files, 100 to a folder, all deleted; $rows rows listed ($(du -h --apparent-size "$img" | cut -f1))"
  peak "tovadrin-cli scan" "$files" "$cli" scan "$img"
  peak "tovadrin-cli --json scan" "$files" "$cli" --json scan "$img"
  peak "tovadrin-cli scan --name 99" "$files" "$cli" scan "$img" --name 99
  if [ -n "${BEFORE:-}" ]; then
    peak "before: scan" "$files" "$BEFORE" scan "$img"
    peak "before: --json scan" "$files" "$BEFORE" --json scan "$img"
  fi
  if command -v fls >/dev/null; then peak "fls -rd" "$files" fls -rd "$img"; fi
  peak "sequential read (cat)" "$files" cat "$img"
done
