#!/usr/bin/env bash
# Time and peak memory of `tovadrin-cli scan` on NTFS images with many records against a raw read of
# the image, `fls -rd` and, when installed, `ntfsundelete --scan`: one run each per size, with the
# peak memory and CPU per record. A benchmark, never a test. Needs root (the image is filled
# through an ntfs-3g FUSE mount).
#   bench/ntfs_scan.sh [BUILD_DIR] [FILES...]     (defaults: build, 100000 200000)
# The images (FILES files in 100 folders, a third deleted) are made once and kept in BENCH_DIR
# (default /tmp). BEFORE=/path/to/another/tovadrin-cli adds its rows, for a before/after table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
build=$(realpath "${1:-$root/build}")
shift || true
sizes=(100000 200000)
[ $# -eq 0 ] || sizes=("$@")
bench_dir=${BENCH_DIR:-/tmp}
export PATH=$PATH:/usr/sbin
cli=$build/bin/tovadrin-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "needs root for the ntfs-3g mount" >&2; exit 1; }

# make_image FILES IMAGE
make_image() {
  local files=$1 img=$2 mnt
  mnt=$(mktemp -d)
  truncate -s $((512 + files / 256))M "$img.tmp"
  mkntfs -q -Q -F -f "$img.tmp" >/dev/null 2>&1
  ntfs-3g "$img.tmp" "$mnt"
  echo "making $files files in 100 folders in $img (once)..." >&2
  for ((d = 0; d < 100; d++)); do mkdir "$mnt/d$d"; done
  for ((i = 0; i < files; i++)); do echo "file $i" > "$mnt/d$((i % 100))/file-$i.txt"; done
  for ((i = 0; i < files; i += 3)); do rm "$mnt/d$((i % 100))/file-$i.txt"; done  # a third deleted
  umount "$mnt"
  rmdir "$mnt"
  mv "$img.tmp" "$img"
}

for files in "${sizes[@]}"; do
  img=$bench_dir/tovadrin-bench-ntfs-$files.img
  [ -f "$img" ] || make_image "$files" "$img"
  cat "$img" >/dev/null  # warm: every run reads from the page cache
  rows=$("$cli" --json scan "$img" | wc -l)
  echo "NTFS image: $files files in 100 folders, a third deleted; $rows rows listed (per-file figures per file made)"
  peak "tovadrin-cli scan" "$files" "$cli" scan "$img"
  peak "tovadrin-cli --json scan" "$files" "$cli" --json scan "$img"
  if [ -n "${BEFORE:-}" ]; then
    peak "before: scan" "$files" "$BEFORE" scan "$img"
    peak "before: --json scan" "$files" "$BEFORE" --json scan "$img"
  fi
  if command -v ntfsundelete >/dev/null; then peak "ntfsundelete --scan" "$files" ntfsundelete --scan "$img"; fi
  if command -v fls >/dev/null; then peak "fls -rd" "$files" fls -rd "$img"; fi
  peak "raw read (cat)" "$files" cat "$img"
done
