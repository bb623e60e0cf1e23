#!/usr/bin/env bash
# Time of `tovadrin-cli recover` writing one large deleted file of a FAT32 image against `cp` of
# the same bytes, warm (everything in the page cache), the fastest of five runs, with the peak
# memory: chosen by id (the search through free space left out, as the file does not need it) and
# with --all (which searches the free space, the deleted file's clusters among it, for lost
# folders). Not a test.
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
# timed LABEL COMMAND...: the fastest of five runs (the line of peak), its seconds in $took. The
# writeback of the 2 GiB an earlier run wrote can double any one run's time, cp's as much as ours.
timed() {
  local line best=
  took=
  for _ in 1 2 3 4 5; do
    line=$(peak "$@")
    local t
    t=$(echo "$line" | awk '{ print $(NF - 11) }')
    if [ -z "$took" ] || awk -v t="$t" -v b="$took" 'BEGIN { exit !(t < b) }'; then
      took=$t best=$line
    fi
    [ "${*: -1}" = "$out/copy" ] && rm -f "$out/copy"
    [ -d "$out/ours" ] && { written_once; rm -rf "$out/ours"; }
  done
  echo "$best"
}
checked=
# The first written file is compared with the original; later runs write the same bytes.
written_once() {
  [ -n "$checked" ] && return
  cmp "$out"/ours/* "$data" && echo "  (the written file equals the original)" >&2
  checked=1
}
timed "tovadrin-cli recover --id $id" 1 "$cli" recover "$img" --out "$out/ours" --id "$id"
by_id=$took
timed "tovadrin-cli recover --all" 1 "$cli" recover "$img" --out "$out/ours" --all
all=$took
if [ -n "${BEFORE:-}" ]; then
  timed "before: recover --id $id" 1 "$BEFORE" recover "$img" --out "$out/ours" --id "$id"
  timed "before: recover --all" 1 "$BEFORE" recover "$img" --out "$out/ours" --all
fi
timed "cp" 1 cp "$data" "$out/copy"
awk -v i="$by_id" -v a="$all" -v c="$took" \
  'BEGIN { printf "recover / cp: by id %.2f, --all %.2f (goal: within 1.5)\n", i / c, a / c }'
