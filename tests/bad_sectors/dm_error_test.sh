#!/usr/bin/env bash
# A real block device with unreadable sectors: a loop device behind a device-mapper table whose
# middle is an `error` target. The image command must copy everything else and map exactly the
# failing sectors (device-mapper nodes are not in the drive list, so no scan runs on them here).
# Needs root, losetup and dmsetup.
# usage: dm_error_test.sh TOVADRIN_CLI   (exit 77: skipped)
set -euo pipefail
cli=$1
[ "$(id -u)" = 0 ] || { echo "skipped: needs root for device-mapper"; exit 77; }
for tool in losetup dmsetup python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
name=tovadrin-bad-$$
loop=
cleanup() {
  dmsetup remove "$name" 2>/dev/null || true
  [ -n "$loop" ] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

sectors=8192 first_bad=3000 bad=16
python3 -c "import sys; sys.stdout.buffer.write(bytes((i // 512 * 31 + i % 251 + 1) % 256 for i in range($sectors * 512)))" > "$work/src.img"
loop=$(losetup -f --show "$work/src.img" 2>/dev/null) || { echo "skipped: no loop device available"; exit 77; }
printf '0 %d linear %s 0\n%d %d error\n%d %d linear %s %d\n' \
  $first_bad "$loop" $first_bad $bad $((first_bad + bad)) $((sectors - first_bad - bad)) "$loop" $((first_bad + bad)) \
  | dmsetup create "$name" 2>/dev/null || { echo "skipped: device-mapper does not work here"; exit 77; }
dev=/dev/mapper/$name

"$cli" image "$dev" "$work/copy.img" --map "$work/copy.map" 2>"$work/err" || { cat "$work/err"; fail "image of $dev failed"; }
grep -q "^0x$(printf '%08X' $((first_bad * 512)))  0x$(printf '%08X' $((bad * 512)))  -$" "$work/copy.map" \
  || { cat "$work/copy.map"; fail "the map does not list exactly the failing sectors"; }
[ "$(grep -c '  -$' "$work/copy.map")" = 1 ] || fail "the map lists other failures"
python3 - "$work/src.img" "$work/copy.img" $first_bad $bad <<'PY' || fail "the copy differs from the source outside the failing sectors"
import sys
src, copy = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
a, n = int(sys.argv[3]) * 512, int(sys.argv[4]) * 512
sys.exit(0 if copy == src[:a] + bytes(n) + src[a + n:] else 1)
PY
echo "ok"
