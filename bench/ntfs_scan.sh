#!/usr/bin/env bash
# Times `tovadrin-cli scan` on an NTFS image with tens of thousands of records against a raw read of
# the image, `fls -rd` and, when installed, `ntfsundelete --scan`; prints the times and ratios.
# A benchmark, never a test. Needs root (the image is filled through an ntfs-3g FUSE mount).
#   bench/ntfs_scan.sh [BUILD_DIR] [FILES]     (defaults: build, 40000)
set -euo pipefail
source "$(dirname "$0")/timing.sh"
build=$(realpath "${1:-build}")
files=${2:-40000}
export PATH=$PATH:/usr/sbin
cli=$build/bin/tovadrin-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "needs root for the ntfs-3g mount" >&2; exit 1; }

img=$build/bench/ntfs-$files.img
if [ ! -f "$img" ]; then
  mkdir -p "$build/bench"
  mnt=$(mktemp -d)
  trap 'mountpoint -q "$mnt" && umount "$mnt"; rmdir "$mnt"' EXIT
  truncate -s 1G "$img.tmp"
  mkntfs -q -Q -F -f "$img.tmp" >/dev/null 2>&1
  ntfs-3g "$img.tmp" "$mnt"
  echo "making $files files in 100 folders (once per build folder)..." >&2
  for ((d = 0; d < 100; d++)); do mkdir "$mnt/d$d"; done
  for ((i = 0; i < files; i++)); do echo "file $i" > "$mnt/d$((i % 100))/file-$i.txt"; done
  for ((i = 0; i < files; i += 3)); do rm "$mnt/d$((i % 100))/file-$i.txt"; done  # a third deleted
  umount "$mnt"
  mv "$img.tmp" "$img"
fi


ratio() { awk -v a="$1" -v b="$ours" 'BEGIN { print a / b }'; }

rows=$("$cli" --json scan "$img" | wc -l)
ours=$(seconds any "$img" "$cli" scan "$img")
raw=$(seconds any "$img" cat "$img")
fls=$(seconds any "$img" fls -rd "$img")
printf '%-26s %9s %9s\n' "image: $files files" seconds "vs ours"
printf '%-26s %9.3f %9s\n' "tovadrin-cli scan ($rows rows)" "$ours" 1.00
printf '%-26s %9.3f %9.2f\n' "raw read (cat)" "$raw" "$(ratio "$raw")"
printf '%-26s %9.3f %9.2f\n' "fls -rd" "$fls" "$(ratio "$fls")"
if command -v ntfsundelete >/dev/null; then
  und=$(seconds any "$img" ntfsundelete --scan "$img")
  printf '%-26s %9.3f %9.2f\n' "ntfsundelete --scan" "$und" "$(ratio "$und")"
fi
