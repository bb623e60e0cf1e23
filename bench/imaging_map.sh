#!/usr/bin/env bash
# Imaging over a map of many small blocks, as a badly damaged disk leaves: `tovadrin-cli image`
# continuing a map of N alternating copied / not-tried 512-byte blocks, for growing N. Time per
# block should stay flat (the map's work is linear in its blocks). Not a test.
#   bench/imaging_map.sh [BUILD_DIR]    (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
cli=$build/bin/tovadrin-cli
[ -x "$cli" ] || { echo "imaging_map: build tovadrin-cli first ($cli)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%8s %10s %14s\n' blocks seconds "us per block"
for n in 16000 32000 64000; do
  python3 - "$work" "$n" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
open(f'{work}/src', 'wb').write(bytes(n * 512))
open(f'{work}/out.img', 'wb').write(bytes(n * 512))
open(f'{work}/out.map', 'w').write('# m\n0x0 ?\n' + ''.join(f'{hex(i * 512)} 0x200 {"?+"[i % 2]}\n' for i in range(n)))
PY
  start=$(date +%s.%N)
  "$cli" image "$work/src" "$work/out.img" --map "$work/out.map" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v n="$n" -v s="$start" -v e="$end" 'BEGIN { printf "%8d %10.2f %14.1f\n", n, e - s, (e - s) * 1e6 / n }'
done
