#!/usr/bin/env bash
# End to end: an NTFS volume quick-formatted over a few dozen files (some deleted). The record
# pass lists the old files under their paths, rates those whose clusters the format wrote, and
# writes every other one back byte-exact; without --lost-records nothing of them is listed.
# usage: cli_lost_records_test.sh TOVADRIN_CLI FIXTURE_SCRIPT   (exit 77: skipped)
set -euo pipefail
cli=$1 fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
set +e
bash "$fixture" "$work/fx"
code=$?
set -e
[ "$code" = 77 ] && exit 77
[ "$code" = 0 ] || fail "the fixture script failed ($code)"
img=$work/fx/ntfs.img
total=$(find "$work/fx/files" -type f | wc -l)

"$cli" --json scan "$img" > "$work/plain.json"
! grep -q '"name":"file' "$work/plain.json" || fail "the scan without --lost-records lists old files"

# Every old file is listed under its path; the condition says which ones the format wrote over.
"$cli" --json scan "$img" --lost-records > "$work/lost.json"
(cd "$work/fx/files" && find . -type f | sed 's|^\.||' | sort) > "$work/want"
grep -v '"directory":true' "$work/lost.json" | sed -nE 's/.*"path":"([^"]*)".*/\1/p' | sort > "$work/listed"
comm -23 "$work/want" "$work/listed" > "$work/unlisted"
[ ! -s "$work/unlisted" ] || fail "old files not listed: $(tr '\n' ' ' < "$work/unlisted")"

"$cli" recover "$img" --lost-records --all --out "$work/out" > /dev/null 2> "$work/err" || true
exact=0 hit=0
while read -r path; do
  condition=$(grep -F "\"path\":\"$path\"" "$work/lost.json" | sed -nE 's/.*"condition":"([a-z]*)".*/\1/p')
  got=$(find "$work/out" -path "*$path" -type f | head -1)
  if [ "$condition" = good ]; then
    [ -n "$got" ] && cmp -s "$got" "$work/fx/files$path" || fail "$path: rated good but not written back byte-exact"
    exact=$((exact + 1))
  else
    hit=$((hit + 1))
  fi
done < "$work/want"
echo "quick format: $exact of $total files byte-exact, $hit in clusters the format wrote"

# The table in use and its mirror overwritten too: the volume cannot be opened, and the plain scan
# lists the old files from their records by itself.
broken=$work/broken.img
cp "$img" "$broken"
python3 - "$broken" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    boot = f.read(512)
    cluster = struct.unpack("<H", boot[11:13])[0] * boot[13]
    for field in (0x30, 0x38):
        f.seek(struct.unpack("<Q", boot[field:field + 8])[0] * cluster)
        f.write(bytes(4096))
PY
"$cli" --json scan "$broken" > "$work/broken.json" || fail "the scan of a volume whose table is gone failed"
grep -v '"directory":true' "$work/broken.json" | sed -nE 's/.*"path":"([^"]*)".*/\1/p' | sort > "$work/listed"
comm -23 "$work/want" "$work/listed" > "$work/unlisted"
[ ! -s "$work/unlisted" ] || fail "with the table gone, old files not listed: $(tr '\n' ' ' < "$work/unlisted")"
# The format writes a few MiB of metadata into a 64 MiB volume: most files stay whole.
[ "$exact" -ge $((total * 3 / 4)) ] || fail "only $exact of $total files came back"
