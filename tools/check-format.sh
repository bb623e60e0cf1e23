#!/usr/bin/env bash
# Checks that C and C++ files follow the repository's .clang-format. With a git revision, only the
# files changed since it; without one, every tracked file. Exit 1 lists the files that differ.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c' | grep -v '^src/engines/fat/cp936_table.cpp$')
fi
[ ${#files[@]} -eq 0 ] && exit 0
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  clang-format --style=file "$f" | cmp -s - "$f" || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted (run clang-format -i):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
