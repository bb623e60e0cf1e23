# Timing shared by the benchmark scripts (sourced, not run).

# seconds cold|warm|any IMAGE COMMAND...: the best of three runs, in seconds. cold drops the
# image's cached pages before each run, warm runs the command once first; every run starts after a
# sync, so files an earlier run wrote are not flushed during the next.
seconds() {
  local mode=$1 image=$2 best=
  shift 2
  [ "$mode" = warm ] && "$@" >/dev/null 2>&1
  for _ in 1 2 3; do
    sync
    [ "$mode" = cold ] && dd if="$image" iflag=nocache count=0 status=none
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

# timing_table IMAGE "LABEL|COMMAND"...: seconds, MB/s and the ratio to a sequential read of the
# image, cold then warm. A function timing_cleanup, when defined, runs after each mode.
timing_table() {
  local image=$1 bytes raw row t
  shift
  bytes=$(stat -c %s "$image")
  printf '%-32s %9s %9s %9s\n' "" seconds "MB/s" "vs read"
  for mode in cold warm; do
    raw=$(seconds "$mode" "$image" cat "$image")
    for row in "$@" "raw read (cat)|"; do
      t=$raw
      [ -z "${row#*|}" ] || t=$(seconds "$mode" "$image" ${row#*|})
      awk -v n="${row%|*} ($mode)" -v t="$t" -v r="$raw" -v b="$bytes" \
        'BEGIN { printf "%-32s %9.3f %9.1f %9.2f\n", n, t, b / t / 1e6, t / r }'
    done
    if declare -F timing_cleanup >/dev/null; then timing_cleanup; fi
  done
}
