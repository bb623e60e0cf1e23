#!/usr/bin/env bash
# The window's Chinese and Japanese texts need a font covering each language; fontconfig must
# find one (tools/install-deps.sh installs it, the package recommends it).
set -uo pipefail
status=0
for lang in zh-cn zh-tw ja; do
  family=$(fc-list ":lang=$lang" family | head -n 1)
  if [ -z "$family" ]; then
    echo "FAIL: fontconfig finds no font for $lang" >&2
    status=1
  else
    echo "$lang: $family"
  fi
done
exit $status
