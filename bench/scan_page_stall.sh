#!/usr/bin/env bash
# How long the scan page's GUI thread waits between two turns of its event loop while a scan
# runs (goal: under 50 ms), on a FAT32 volume of 3,000 files (1,000 of them deleted), the NTFS
# test image (when mkntfs and ntfs-3g can make it, as root) and a 1 GiB deep scan; then the time
# to build the tree and the list for 100,000 found files (goal: under 1 s). Not a test.
#   bench/scan_page_stall.sh [BUILD_DIR]     (build the target bench_scan_page first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/bin/bench_scan_page
export PATH=$PATH:/sbin:/usr/sbin MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
[ -x "$bench" ] || { echo "scan_page_stall: cmake --build build --target bench_scan_page first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"  # language.ini and Tovadrin.conf
# The engines' trace lines (disk table, FAT walk) go to stdout too; keep the figures.
stall() { "$bench" stall "$@" 2>/dev/null | grep -E '^(FAT|NTFS|deep|exFAT)[^:]* scan of'; }

# 3,000 files of 1 to 8 KiB in 30 folders; the last ten folders deleted.
mkdir -p "$work/tree"
python3 - "$work/tree" <<'PY'
import os, random, sys
rng = random.Random(14)
for d in range(30):
    os.makedirs(f"{sys.argv[1]}/dir{d:02}", exist_ok=True)
    for f in range(100):
        with open(f"{sys.argv[1]}/dir{d:02}/file{f:03}.bin", "wb") as out:
            out.write(rng.randbytes(rng.randint(1024, 8192)))
PY
mkfs.fat -F 32 -C "$work/fat32.img" 131072 >/dev/null
mcopy -s -i "$work/fat32.img" "$work"/tree/* ::/
for d in $(seq 20 29); do mdeltree -i "$work/fat32.img" "::/dir$d"; done
stall "$work/fat32.img"

if bash tests/fixtures/make_ntfs_image.sh "$work/ntfs" >/dev/null 2>&1; then
  stall "$work/ntfs/ntfs.img"
else
  echo "NTFS: skipped (make_ntfs_image.sh needs mkntfs and ntfs-3g as root)"
fi

# 1 GiB FAT32 holding the carve corpus's files, scanned deep.
python3 tests/fixtures/make_carve_corpus.py "$work/corpus" >/dev/null
mkfs.fat -F 32 -C "$work/deep.img" 1048576 >/dev/null
mcopy -i "$work/deep.img" "$work"/corpus/files/* ::/
stall "$work/deep.img" --deep

"$bench" models 100000 2>/dev/null
