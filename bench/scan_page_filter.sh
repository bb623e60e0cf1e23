#!/usr/bin/env bash
# Builds and runs the scan page filter benchmark: milliseconds per keystroke over 100 000 found
# files through the page's view (filter, tree, list rows). Not a test.
#   bench/scan_page_filter.sh [BUILD_DIR] [FILES]    (defaults: build, 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target bench_scan_page_filter >/dev/null
"$build/bin/bench_scan_page_filter" "${2:-100000}"
