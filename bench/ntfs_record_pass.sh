#!/usr/bin/env bash
# Times the NTFS record pass (`tovadrin-cli scan --lost-records`) on a 4 GiB NTFS image quick-formatted
# over thousands of files, against a sequential read of the image, cold and warm, and prints its
# peak memory per record found. `fls -r` (which lists none of the old files) is timed beside it.
# A benchmark, never a test. Needs root (the image is filled through an ntfs-3g FUSE mount).
#   bench/ntfs_record_pass.sh [BUILD_DIR] [FILES] [SIZE_MIB]     (defaults: build, 5000, 4096)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"
build=$(realpath "${1:-build}")
files=${2:-5000} size=${3:-4096}
cli=$build/bin/tovadrin-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

dir=$build/bench/quick-format-$files-$size
img=$dir/ntfs.img
if [ ! -f "$img" ]; then
  echo "making a $size MiB volume of $files files, then quick-formatting it (once per build folder)..." >&2
  bash "$here/../tests/fixtures/make_quick_format_image.sh" "$dir" "$size" "$files"
fi

rows=$("$cli" --json scan "$img" --lost-records | wc -l)
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
with=$(peak_kib "$cli" scan "$img" --lost-records)
without=$(peak_kib "$cli" scan "$img")
echo "records listed: $rows; peak memory $with KiB with the record pass, $without KiB without:" \
  "$(awk -v a="$with" -v b="$without" -v n="$rows" 'BEGIN { printf "%.0f", (a - b) * 1024 / (n ? n : 1) }') bytes per record"
timing_table "$img" "record pass (scan --lost-records)|$cli scan $img --lost-records" "fls -r|fls -r $img"
