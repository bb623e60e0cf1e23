#!/usr/bin/env bash
# Times `tovadrin-cli scan` on a FAT32 image holding tens of thousands of entries (a third of the
# files deleted) against the Sleuth Kit's `fls -rd` and a plain sequential read of the image, and
# prints the ratios. Not a test: nothing passes or fails.
#   bench/fat_scan.sh [BUILD_DIR] [FILES]    (defaults: build, 30000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
build=${1:-$root/build}
files=${2:-30000}
cli=$build/bin/tovadrin-cli
export PATH=$PATH:/sbin:/usr/sbin MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
for tool in mkfs.fat mcopy mdel fls; do
  command -v "$tool" >/dev/null || { echo "fat_scan: $tool is not installed" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "fat_scan: build tovadrin-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
img=$work/fat32.img
# A tree of 100 folders of small files with long names.
mkdir -p "$work/tree"
for ((d = 0; d < 100; d++)); do
  mkdir -p "$work/tree/folder number $d"
  for ((f = 0; f < files / 100; f++)); do
    printf 'file %d of folder %d\n' "$f" "$d" > "$work/tree/folder number $d/a file with a long name $f.txt"
  done
done
mkfs.fat -C -F 32 -s 8 "$img" $((512 * 1024)) >/dev/null
mcopy -s -i "$img" "$work/tree/"* ::/
for ((d = 0; d < 100; d += 3)); do mdel -i "$img" "::/folder number $d/*"; done
sync


ours=$(seconds any "$img" "$cli" scan "$img")
theirs=$(seconds any "$img" fls -rd "$img")
read_all=$(seconds any "$img" cat "$img")
rows=$("$cli" --json scan "$img" | wc -l)
echo "FAT32 image: $((files)) files in 100 folders, a third deleted; $rows rows listed"
printf 'tovadrin-cli scan  %8.3f s\n' "$ours"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }
printf 'fls -rd            %8.3f s   ratio scan/fls  %6.2f\n' "$theirs" "$(ratio "$ours" "$theirs")"
printf 'sequential read    %8.3f s   ratio scan/read %6.2f\n' "$read_all" "$(ratio "$ours" "$read_all")"
