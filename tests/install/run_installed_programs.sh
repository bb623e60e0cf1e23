#!/usr/bin/env bash
# Runs the installed programs of PREFIX (bin/tovadrin, bin/tovadrin-cli) from a fresh working
# folder: --version and --help of both, a scan of a small FAT image that lists its deleted file,
# and a scan of an empty NTFS image, which works only when the NTFS helper is found relative to
# the program. Used on a moved install prefix (ctest) and on an unpacked .deb (CI).
#   run_installed_programs.sh PREFIX [VERSION]
set -euo pipefail
prefix=$(cd "${1:?usage: run_installed_programs.sh PREFIX [VERSION]}" && pwd)
version=${2:-}
export PATH=$PATH:/usr/sbin:/sbin MTOOLS_SKIP_CHECK=1
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work

for program in tovadrin tovadrin-cli; do
  out=$("$prefix/bin/$program" --version) || fail "$program --version exited $?"
  [[ $out == "$program "[0-9]* ]] || fail "$program --version printed '$out'"
  [ -z "$version" ] || [ "$out" = "$program $version" ] || fail "$program --version printed '$out', not $version"
  "$prefix/bin/$program" --help | grep -q "^usage: $program" || fail "$program --help shows no usage"
done
# The window's help names what it takes: images to attach.
"$prefix/bin/tovadrin" --help | grep -q IMAGE || fail "tovadrin --help does not name its IMAGE arguments"

# FAT: a live and a deleted file; the scan lists the deleted one.
mkfs.fat -C -n SMALL fat.img 2048 >/dev/null
printf 'kept\n' > kept.txt
head -c 3000 /dev/zero | tr '\0' 'x' > gone.txt
mcopy -i fat.img kept.txt gone.txt ::/
mdel -i fat.img ::/gone.txt
out=$("$prefix/bin/tovadrin-cli" --json scan fat.img) || fail "tovadrin-cli scan fat.img exited $?"
# A deleted short name loses its first letter: gone.txt is listed as ?one.txt.
grep -qi '"deleted":true.*"name":".one\.txt"' <<<"$out" || fail "scan of fat.img lists no deleted gone.txt: $out"

# NTFS: read through the helper. A scan that cannot start it says so on stderr (and lists
# nothing), so the scan must end cleanly and say nothing there.
truncate -s 16M ntfs.img
mkntfs -q -F -f ntfs.img >/dev/null 2>&1 || fail "mkntfs failed"
"$prefix/bin/tovadrin-cli" scan ntfs.img >ntfs.out 2>ntfs.err ||
  fail "tovadrin-cli scan ntfs.img exited $?: $(cat ntfs.err)"
[ ! -s ntfs.err ] || fail "tovadrin-cli scan ntfs.img: $(cat ntfs.err)"
echo "installed programs of $prefix: ok"
