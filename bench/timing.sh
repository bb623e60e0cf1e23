# Timing shared by the benchmark scripts (sourced, not run).

# seconds cold|warm|any IMAGE COMMAND...: the best of three runs, in seconds. cold drops the page
# cache before each run (as root; otherwise only the image's pages, through dd iflag=nocache),
# warm runs the command once first; every run starts after a sync, so files an earlier run wrote
# are not flushed during the next.
seconds() {
  local mode=$1 image=$2 best=
  shift 2
  [ "$mode" = warm ] && "$@" >/dev/null 2>&1
  for _ in 1 2 3; do
    sync
    if [ "$mode" = cold ]; then
      { echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null || dd if="$image" iflag=nocache count=0 status=none
    fi
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

# timing_table IMAGE "LABEL|COMMAND"...: seconds, MB/s, the time as a multiple of a sequential
# read's of the image and the speed as a fraction of its speed, cold then warm. A function
# timing_cleanup, when defined, runs after each mode.
timing_table() {
  local image=$1 bytes raw row t
  shift
  bytes=$(stat -c %s "$image")
  printf '%-32s %9s %9s %9s %9s\n' "" seconds "MB/s" "vs read" "speed"
  for mode in cold warm; do
    raw=$(seconds "$mode" "$image" cat "$image")
    for row in "$@" "raw read (cat)|"; do
      t=$raw
      [ -z "${row#*|}" ] || t=$(seconds "$mode" "$image" ${row#*|})
      awk -v n="${row%|*} ($mode)" -v t="$t" -v r="$raw" -v b="$bytes" \
        'BEGIN { printf "%-32s %9.3f %9.1f %9.2f %9.2f\n", n, t, b / t / 1e6, t / r, r / t }'
    done
    if declare -F timing_cleanup >/dev/null; then timing_cleanup; fi
  done
}

# peak LABEL DELETED COMMAND...: one run under /usr/bin/time; prints the label, seconds, CPU
# seconds, peak resident memory in MiB and, per deleted file, KiB of peak memory and microseconds
# of CPU. Output of the command is dropped.
peak() {
  local label=$1 deleted=$2 log
  shift 2
  log=$(mktemp)
  sync
  /usr/bin/time -f '%e %U %S %M' -o "$log" "$@" >/dev/null 2>&1 || true
  awk -v n="$label" -v d="$deleted" '{ cpu = $2 + $3
    printf "%-34s %8.2f s %8.2f s cpu %8.1f MiB %7.2f KiB/file %7.1f us cpu/file\n", n, $1, cpu, $4 / 1024, $4 / d, cpu * 1e6 / d }' "$log"
  rm -f "$log"
}
