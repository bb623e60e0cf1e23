#!/usr/bin/env bash
# Times `tovadrin-cli --json scan IMAGE --deep` on a raw image holding thousands of files of known
# types between runs of random bytes and zeros (see deep_scan_corpus.py) against a sequential read
# of the image, with the image's pages dropped from the cache (cold) and cached (warm), and scores
# what it carved against the files planted. The image is kept under BUILD_DIR/bench/. Not a test.
# foremost and photorec, when installed, are run on the same image and scored on the files they
# write (under BUILD_DIR/bench/peers/, removed at the end). Then file-system images with deleted
# files, some of them split (ext4 and FAT32, see deep_fs_images.py), are scored the same way against
# the original files: byte-exact, marked damaged, or written wrong without a mark.
#   bench/deep_scan.sh [BUILD_DIR] [MIB]    (defaults: build, 1024)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"
source "$here/deep_image.sh"
build=$(realpath "${1:-$here/../build}")
mib=${2:-1024}
cli=$build/bin/tovadrin-cli
[ -x "$cli" ] || { echo "deep_scan: build tovadrin-cli first ($cli)" >&2; exit 1; }

deep_image "$build" "$mib"


# Each run of a tool: ours lists what it carves, the others write it to a new folder (or to $1).
run_ours() { "$cli" --json scan "$img" --deep; }
run_foremost() { foremost -Q -i "$img" -o "${1:-$(mktemp -d -p "$work")}"; }
run_photorec() {  # runs in its output folder, where it keeps its session file while it works
  local out=${1:-$(mktemp -d -p "$work")}
  (cd "$out" && photorec /d "$out/recup" /cmd "$img" search)
}

echo "image: $mib MiB, raw (no file system), $(wc -l < "$img.manifest") files planted"
run_ours > "$img.found"
python3 "$here/deep_scan_corpus.py" score "$img.manifest" < "$img.found"

work=$build/bench/peers
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
rows=("tovadrin-cli scan --deep|run_ours")
for tool in foremost photorec; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool: not installed, skipped"
    continue
  fi
  mkdir -p "$work/$tool"
  "run_$tool" "$work/$tool" >/dev/null 2>&1
  python3 "$here/deep_scan_corpus.py" score-files "$img.manifest" "$img" "$tool" "$work/$tool"
  rm -rf "${work:?}/$tool"
  rows+=("$tool|run_$tool")
done

# Deleted files on file systems made here: what recover --deep writes, against the originals.
fs=$build/bench/fs
python3 "$here/deep_fs_images.py" make "$fs"
for kind in ext4 fat32; do
  image=$fs/$kind/$kind.img
  [ -f "$image" ] && [ ! -f "$fs/$kind/skipped" ] || continue
  echo "$kind image, deleted files:"
  "$cli" --json scan "$image" --deep > "$fs/$kind/scan.json"
  mkdir -p "$work/ours"
  "$cli" --json recover "$image" --deep --all --out "$work/ours" > "$fs/$kind/recover.json" 2>/dev/null || true
  python3 "$here/deep_fs_images.py" score-ours "$fs/$kind" "$fs/$kind/scan.json" "$fs/$kind/recover.json"
  rm -rf "${work:?}/ours"
  for tool in foremost photorec; do
    command -v "$tool" >/dev/null || continue
    mkdir -p "$work/$tool"
    img=$image "run_$tool" "$work/$tool" >/dev/null 2>&1
    python3 "$here/deep_fs_images.py" score-peer "$fs/$kind" "$tool" "$work/$tool"
    rm -rf "${work:?}/$tool"
  done
done

[ ${#rows[@]} -eq 1 ] || echo "(the other tools write each file they carve to disk; tovadrin-cli scan only lists them)"
timing_cleanup() { rm -rf "${work:?}"/*; }  # the timed runs' output
timing_table "$img" "${rows[@]}"
