#!/usr/bin/env bash
# Builds and runs the scan filter benchmark: milliseconds per keystroke over 100 000 found files.
# Not a test: nothing passes or fails.
#   bench/filter_rows.sh [BUILD_DIR] [FILES]    (defaults: build, 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target bench_filter_rows >/dev/null
"$build/bin/bench_filter_rows" "${2:-100000}"
