# Sourced by the deep-scan benchmarks: sets `img` to the corpus image of MIB MiB under BUILD/bench
# (made once per build folder by deep_scan_corpus.py) and flushes it, so cold runs read the disk.
#   deep_image BUILD MIB
deep_image() {
  img=$1/bench/deep-${2}m.img
  if [ ! -f "$img" ]; then
    mkdir -p "$1/bench"
    echo "making a $2 MiB image of planted files (once per build folder)..." >&2
    python3 "$(dirname "${BASH_SOURCE[0]}")/deep_scan_corpus.py" make "$img" "$2"
  fi
  sync "$img"
}
