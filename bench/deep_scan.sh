#!/usr/bin/env bash
# Times `tovadrin-cli --json scan IMAGE --deep` on a raw image holding thousands of files of known
# types between runs of random bytes and zeros (see deep_scan_corpus.py) against a sequential read
# of the image, with the image's pages dropped from the cache (cold) and cached (warm), and scores
# what it carved against the files planted. The image is kept under BUILD_DIR/bench/. Not a test.
#   bench/deep_scan.sh [BUILD_DIR] [MIB]    (defaults: build, 1024)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
mib=${2:-1024}
cli=$build/bin/tovadrin-cli
[ -x "$cli" ] || { echo "deep_scan: build tovadrin-cli first ($cli)" >&2; exit 1; }

img=$build/bench/deep-${mib}m.img
if [ ! -f "$img" ]; then
  mkdir -p "$build/bench"
  echo "making a $mib MiB image of planted files (once per build folder)..." >&2
  python3 "$here/deep_scan_corpus.py" make "$img" "$mib"
fi
sync "$img"

seconds() {  # seconds cold|warm COMMAND...: the best of three runs; cold drops the image's cached pages first
  local mode=$1 best=
  shift
  [ "$mode" = warm ] && "$@" >/dev/null 2>&1
  for _ in 1 2 3; do
    [ "$mode" = cold ] && dd if="$img" iflag=nocache count=0 status=none
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

echo "image: $mib MiB, raw (no file system), $(wc -l < "$img.manifest") files planted"
"$cli" --json scan "$img" --deep > "$img.found"
python3 "$here/deep_scan_corpus.py" score "$img.manifest" < "$img.found"

bytes=$(stat -c %s "$img")
printf '%-32s %9s %9s %9s\n' "" seconds "MB/s" "vs read"
for mode in cold warm; do
  ours=$(seconds "$mode" "$cli" --json scan "$img" --deep)
  raw=$(seconds "$mode" cat "$img")
  for row in "tovadrin-cli scan --deep|$ours" "raw read (cat)|$raw"; do
    awk -v n="${row%|*} ($mode)" -v t="${row#*|}" -v r="$raw" -v b="$bytes" \
      'BEGIN { printf "%-32s %9.3f %9.1f %9.2f\n", n, t, b / t / 1e6, t / r }'
  done
done
