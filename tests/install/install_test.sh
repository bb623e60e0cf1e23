#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a user get from it:
# the layout, the menu entries and metainfo (validated), the polkit action naming the installed
# program, the manuals, the shell completion and the icons; then moves the prefix elsewhere and
# runs the programs from there.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli groff python3 file; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || fail "cmake --install: $(cat "$tmp/install.log")"

id=org.tovadrin.Tovadrin
sizes=(16 22 24 32 48 64 128 256)
expected=(bin/tovadrin bin/tovadrin-cli libexec/tovadrin/tovadrin-ntfs-helper
  share/tovadrin/language.ini share/tovadrin/Tovadrin.conf
  share/applications/$id.desktop share/applications/$id.Administrator.desktop
  share/metainfo/$id.metainfo.xml share/polkit-1/actions/$id.policy
  share/man/man1/tovadrin.1 share/man/man1/tovadrin-cli.1
  share/bash-completion/completions/tovadrin-cli)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/tovadrin.png"); done
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "$f is not installed"; done
[ ! -e "$prefix/bin/tovadrin-ntfs-helper" ] || fail "the NTFS helper is installed among the user commands"

for size in "${sizes[@]}"; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/tovadrin.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}x${size} icon is not a PNG of that size"
done

for entry in "$prefix"/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $(basename "$entry")"
done
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

# pkexec starts only the program its action names, by absolute path: the installed one.
grep -qx "Exec=pkexec $prefix/bin/tovadrin" "$prefix/share/applications/$id.Administrator.desktop" ||
  fail "the administrator entry does not start $prefix/bin/tovadrin through pkexec"
python3 - "$prefix/share/polkit-1/actions/$id.policy" "$prefix/bin/tovadrin" <<'PY' || fail "polkit action"
import sys, xml.etree.ElementTree as ET
action = ET.parse(sys.argv[1]).getroot().find("action")
notes = {a.get("key"): a.text for a in action.findall("annotate")}
assert notes.get("org.freedesktop.policykit.exec.path") == sys.argv[2], notes
assert notes.get("org.freedesktop.policykit.exec.allow_gui") == "true", notes
PY

for page in tovadrin tovadrin-cli; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$prefix/share/man/man1/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "man page $page.1: $warnings"
done

# Completion: commands, then a command's options.
completes() {  # completes EXPECTED WORD...
  local expected=$1
  shift
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tovadrin_cli 2>/dev/null
           printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/tovadrin-cli" "$@" |
    grep -qx -- "$expected" || fail "completing '$*' does not offer $expected"
}
completes scan tovadrin-cli sc
completes repair-mbr tovadrin-cli --json rep
completes --out tovadrin-cli recover disk.img --o
completes --backup tovadrin-cli repair-mbr disk.img --b

# A moved prefix still finds its helper and data.
mv "$prefix" "$tmp/moved"
bash "$here/run_installed_programs.sh" "$tmp/moved"
