#!/usr/bin/env bash
# Time of `tovadrin-cli recover` writing one large deleted file of a FAT32 image against `cp` of
# the same bytes, warm (everything in the page cache), with the peak memory of each: chosen by id
# (the search through free space left out, as the file does not need it) and with --all (which
# searches the free space, the deleted file's clusters among it, for lost folders). Not a test.
#   bench/fat_recover.sh [BUILD_DIR] [MIB]    (defaults: build, 2048)
# The image is made once and kept in BENCH_DIR (default /tmp); BEFORE=/path/to/another/tovadrin-cli
# adds its row.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
build=$(realpath "${1:-$root/build}")
mib=${2:-2048}
cli=$build/bin/tovadrin-cli
bench_dir=${BENCH_DIR:-/tmp}
export PATH=$PATH:/sbin:/usr/sbin MTOOLS_SKIP_CHECK=1
for tool in mkfs.fat mcopy mdel; do
  command -v "$tool" >/dev/null || { echo "fat_recover: $tool is not installed" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "fat_recover: build tovadrin-cli first ($cli)" >&2; exit 1; }

img=$bench_dir/tovadrin-bench-fat-big-$mib.img
data=$bench_dir/tovadrin-bench-fat-big-$mib.bin
if [ ! -f "$img" ]; then
  echo "making $img with one deleted file of $mib MiB (once)..." >&2
  head -c "${mib}M" /dev/urandom > "$data"
  rm -f "$img.tmp"
  mkfs.fat -C -F 32 -s 8 "$img.tmp" $(((mib + 256) * 1024)) >/dev/null
  mcopy -i "$img.tmp" "$data" ::/big.bin
  mdel -i "$img.tmp" ::/big.bin
  mv "$img.tmp" "$img"
fi
out=$(mktemp -d -p "$bench_dir")
trap 'rm -rf "$out"' EXIT
cat "$img" "$data" >/dev/null  # warm
echo "FAT32 image with one deleted file of $mib MiB (4 KiB clusters), warm"
id=$("$cli" --json scan "$img" | python3 -c 'import json, sys
print(next(r["id"] for r in map(json.loads, sys.stdin) if not r["directory"]))')
timed() {  # LABEL COMMAND...: peak's line, and its seconds in $took
  local line
  line=$(peak "$@")
  echo "$line"
  took=$(echo "$line" | awk '{ print $(NF - 11) }')
}
written() { cmp "$out"/ours/* "$data" && echo "  (the written file equals the original)"; rm -rf "$out/ours"; }
timed "tovadrin-cli recover --id $id" 1 "$cli" recover "$img" --out "$out/ours" --id "$id"
by_id=$took
written
timed "tovadrin-cli recover --all" 1 "$cli" recover "$img" --out "$out/ours" --all
all=$took
written
if [ -n "${BEFORE:-}" ]; then
  peak "before: recover --id $id" 1 "$BEFORE" recover "$img" --out "$out/ours" --id "$id"
  rm -rf "$out/ours"
  peak "before: recover --all" 1 "$BEFORE" recover "$img" --out "$out/ours" --all
  rm -rf "$out/ours"
fi
timed "cp" 1 cp "$data" "$out/copy"
awk -v i="$by_id" -v a="$all" -v c="$took" \
  'BEGIN { printf "recover / cp: by id %.2f, --all %.2f (goal: within 1.5)\n", i / c, a / c }'
