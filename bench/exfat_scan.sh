#!/usr/bin/env bash
# Deleted exFAT files: on a 256 MiB image (4 KiB clusters) made by mkfs.exfat and filled by the
# tests' exFAT writer, how many deleted files come back byte for byte from `tovadrin-cli recover
# --all` and, when installed, from the Sleuth Kit's `tsk_recover`, in three groups: contiguous
# files (no FAT chain), FAT-chained files in one run, and FAT-chained files in three pieces with
# live files between them; and files named in 100 CJK characters (300 bytes in UTF-8, more than a
# Linux file name holds). Then the scan's time against a sequential read of the image, and its peak
# memory and CPU per deleted file. Not a test.
#   bench/exfat_scan.sh [BUILD_DIR] [FILES_PER_GROUP]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
build=$(cd "${1:-$root/build}" && pwd)
per_group=${2:-300}
cli=$build/bin/tovadrin-cli
export PATH=$PATH:/sbin:/usr/sbin LC_ALL=C.UTF-8
for tool in mkfs.exfat python3 sha256sum; do
  command -v "$tool" >/dev/null || { echo "exfat_scan: $tool is not installed" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "exfat_scan: build tovadrin-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
img=fixture.img
truncate -s 256M "$img"
mkfs.exfat -c 4096 "$img" >/dev/null
python3 - "$img" "$per_group" "$root/tests/fixtures" <<'PY'
import os, random, sys
sys.path.insert(0, sys.argv[3])
from exfat_writer import Volume
v = Volume(sys.argv[1])
per_group = int(sys.argv[2])
rng = random.Random(27)
c = v.cluster

def body(n):
    return rng.randbytes(rng.randint(c, 24 * c)) + n.to_bytes(4, "little")

def keep(group, name, data):
    os.makedirs(group, exist_ok=True)
    with open(os.path.join(group, name), "wb") as f:
        f.write(data)

folders = {g: v.mkdir(v.root, g)[0] for g in ("contiguous", "chained", "fragmented", "live", "named")}
# Folders take one cluster, that is 128 entries: spread each group over sub-folders.
def folder(group, i):
    key = (group, i // 40)
    if key not in folders:
        folders[key] = v.mkdir(folders[group], "part%d" % (i // 40))[0]
    return folders[key]

n = 0
for i in range(per_group):
    for group in ("contiguous", "chained", "fragmented"):
        n += 1
        data = body(n)
        name = "%s%04d.bin" % (group[:4], i)
        need = (len(data) + c - 1) // c
        if group == "fragmented":
            sizes = [need // 3, need // 3, need - 2 * (need // 3)]
            pieces = []
            for k, size in enumerate(sizes):
                pieces += v.alloc(max(size, 1))
                if k < 2:
                    live = rng.randbytes(rng.randint(1, 3) * c)
                    v.add_file(folder("live", 2 * i + k), "l%06d.dat" % (2 * i + k), live)
            pieces = pieces[:need]
            for x in pieces:
                v.mark(x, False)
            clusters, at = v.add_file(folder(group, i), name, data, chained=True, clusters=pieces)
        else:
            clusters, at = v.add_file(folder(group, i), name, data, chained=group == "chained")
        v.delete(at, clusters)
        keep(group, name, data)
# Nine entries a set: 12 to a folder.
for i in range(per_group // 10):
    n += 1
    data = body(n)
    key = ("named", i // 12)
    if key not in folders:
        folders[key] = v.mkdir(folders["named"], "part%d" % (i // 12))[0]
    name = "".join(chr(0x4E00 + rng.randrange(0x5000)) for _ in range(100)) + ".jpg"
    clusters, at = v.add_file(folders[key], name, data)
    v.delete(at, clusters)
    keep("named", "%04d.jpg" % i, data)
v.save()
PY
sync

# count DIR GROUP: how many files of GROUP have their exact bytes somewhere below DIR.
count() {
  find "$1" -type f -exec sha256sum {} + 2>/dev/null | awk '{print $1}' | sort -u > got
  (cd "$work" && find "$2" -type f -exec sha256sum {} +) | awk '{print $1}' | sort | comm -12 - got | wc -l
}
report() {  # label DIR
  printf '%-14s contiguous %4d / %d   FAT chain %4d / %d   fragmented chain %4d / %d   long names %3d / %d\n' \
    "$1" "$(count "$2" contiguous)" "$per_group" "$(count "$2" chained)" "$per_group" \
    "$(count "$2" fragmented)" "$per_group" "$(count "$2" named)" "$((per_group / 10))"
}
echo "exFAT image, 256 MiB, 4 KiB clusters: $((3 * per_group + per_group / 10)) deleted files (4 KiB to 96 KiB)"
echo "recovered byte for byte / expected:"
"$cli" recover "$img" --out ours --all >/dev/null 2>ours.err || echo "tovadrin-cli recover: $(head -1 ours.err)"
report tovadrin-cli ours
"$cli" --json scan "$img" 2>/dev/null | grep -o '"layout":"[a-z-]*"' | sort | uniq -c | sed 's/^/  listed as /'
if command -v tsk_recover >/dev/null; then
  tsk_recover "$img" theirs >/dev/null 2>theirs.err || echo "tsk_recover: $(head -1 theirs.err)"
  report tsk_recover theirs
fi

echo "times (best of three):"
timing_table "$img" "tovadrin-cli scan|$cli scan $img"
echo "peak memory and CPU per deleted file:"
deleted=$((3 * per_group + per_group / 10))
peak "tovadrin-cli scan" "$deleted" "$cli" scan "$img"
peak "tovadrin-cli --json scan" "$deleted" "$cli" --json scan "$img"
