#!/usr/bin/env bash
# Deleted and lost FAT folders: on a FAT32 image of 3,000 files, how many deleted files come back
# byte for byte from `tovadrin-cli recover --all` and, when installed, from the Sleuth Kit's
# `tsk_recover`; then the time of the lost-folder search (a pass over the free clusters) against a
# sequential read of the image, and its bytes read against the free space, here and on a sparse
# 32 GiB FAT32 image. Not a test. BEFORE=/path/to/another/tovadrin-cli adds its search's figures.
#   bench/fat_deleted_folders.sh [BUILD_DIR] [--no-32g]
# The deleted tree: /gone with 44 files and four folders of 100 files with long names, whose
# folders span several clusters (made empty first, so their clusters follow one another, then
# filled); and /LOSTDIR, 30 files, whose entry in the root a new file took after its deletion.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/timing.sh"
build=$(cd "${1:-$root/build}" && pwd)
big=yes
[ "${2:-}" = --no-32g ] && big=no
cli=$build/bin/tovadrin-cli
export PATH=$PATH:/sbin:/usr/sbin MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
for tool in mkfs.fat mcopy mmd mdeltree python3 sha256sum; do
  command -v "$tool" >/dev/null || { echo "fat_deleted_folders: $tool is not installed" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "fat_deleted_folders: build tovadrin-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Files of distinct content (counted by their SHA-256), sizes from 200 bytes to 40 KiB.
python3 - <<'PY'
import os, random
rng = random.Random(16)
def put(path, n):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(rng.randbytes(rng.randint(200, 40960)) + n.to_bytes(4, "little"))
n = 0
for d in range(25):
    for i in range(101):
        n += 1; put(f"live/folder {d}/a live file with a long name {i}.dat", n)
for i in range(44):
    n += 1; put(f"gone/a deleted file with a long name {i}.txt", n)
for d in range(4):
    for i in range(100):
        n += 1; put(f"gone/deleted folder {d}/a deleted file with a long name {i}.bin", n)
for i in range(30):
    n += 1; put(f"LOSTDIR/LOST{i:04d}.DAT", n)
PY
mkdir -p empty
(cd gone && find . -type d -exec mkdir -p ../empty/{} \; && find . -type f -exec touch ../empty/{} \;)

img=fixture.img
mkfs.fat -C -F 32 -s 8 "$img" $((512 * 1024)) >/dev/null
mmd -i "$img" ::/LOSTDIR
mcopy -s -i "$img" live/* ::/
mmd -i "$img" ::/gone
mcopy -i "$img" empty/*.txt ::/gone/
for d in 0 1 2 3; do
  mmd -i "$img" "::/gone/deleted folder $d"
  mcopy -i "$img" "empty/deleted folder $d"/* "::/gone/deleted folder $d/"
done
mcopy -o -s -i "$img" gone/* ::/gone/
mcopy -i "$img" LOSTDIR/* ::/LOSTDIR/
mdeltree -i "$img" ::/gone ::/LOSTDIR
: > NEW.TXT
mcopy -i "$img" NEW.TXT ::/
sync

# count DIR LIST: how many files of LIST have their exact bytes somewhere below DIR.
count() {
  find "$1" -type f -exec sha256sum {} + 2>/dev/null | awk '{print $1}' | sort -u > got
  (cd "$work" && find $2 -type f -exec sha256sum {} +) | awk '{print $1}' | sort | comm -12 - got | wc -l
}
report() {  # label DIR
  printf '%-14s deleted tree %3d / %d   lost folder %2d / %d\n' "$1" "$(count "$2" gone)" \
    "$(find gone -type f | wc -l)" "$(count "$2" LOSTDIR)" "$(find LOSTDIR -type f | wc -l)"
}
echo "FAT32 image, 512 MiB, 4 KiB clusters: $(find live gone LOSTDIR -type f | wc -l) files, $(find gone LOSTDIR -type f | wc -l) of them deleted"
echo "recovered byte for byte / expected:"
"$cli" recover "$img" --out ours --all >/dev/null 2>ours.err || echo "tovadrin-cli recover: $(head -1 ours.err)"
report tovadrin-cli ours
if command -v tsk_recover >/dev/null; then
  tsk_recover "$img" theirs >/dev/null 2>theirs.err || echo "tsk_recover: $(head -1 theirs.err)"
  report tsk_recover theirs
fi

# lost_pass CLI IMAGE: the lost-folder search's trace line of a scan (its figures and milliseconds).
lost_pass() {
  "$1" --verbose scan "$2" 2>&1 >/dev/null | sed -n 's/^Lost folders: \(.*\)$/\1/p'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }
search_line() {  # label CLI IMAGE: the search's time and figures, and its bytes read per free byte
  local line ms bytes free
  line=$(lost_pass "$2" "$3")
  ms=$(echo "$line" | sed -n 's/.* \([0-9]*\) ms\.$/\1/p')
  bytes=$(echo "$line" | sed -n 's/.*(\([0-9]*\) bytes read.*/\1/p')
  free=$(echo "$line" | sed -n 's/.* bytes read of \([0-9]*\) free.*/\1/p')
  printf '%s: lost-folder search %.3f s (%s)\n' "$1" "$(awk -v m="$ms" 'BEGIN { print m / 1000 }')" "${line%, * ms.}"
  [ -z "$free" ] || printf '%s: bytes read %d of %d free (%.3f of the free space, %.3f of the image)\n' "$1" \
    "$bytes" "$free" "$(ratio "$bytes" "$free")" "$(ratio "$bytes" "$(stat -c %s "$3")")"
  search_s=$(awk -v m="$ms" 'BEGIN { print m / 1000 }')
}
timing() {  # label IMAGE
  local read_s
  search_line "$1" "$cli" "$2"
  [ -z "${BEFORE:-}" ] || search_line "$1, before" "$BEFORE" "$2"
  read_s=$(seconds cold "$2" cat "$2")
  printf '%s: sequential read of the image %.3f s, search / read %.2f\n' "$1" "$read_s" \
    "$(ratio "$search_s" "$read_s")"
}
timing "512 MiB image" "$img"

if [ $big = yes ]; then
  big_img=big.img
  mkfs.fat -C -F 32 "$big_img" $((32 * 1024 * 1024)) >/dev/null
  mmd -i "$big_img" ::/gone
  mcopy -s -i "$big_img" live/* ::/
  mcopy -s -i "$big_img" gone/* ::/gone/
  mdeltree -i "$big_img" ::/gone
  sync
  timing "32 GiB sparse image" "$big_img"
fi
