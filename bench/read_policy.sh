#!/usr/bin/env bash
# The cost of the read policy for failing disks on a healthy image: `tovadrin-cli scan --deep`
# with the policy (as always) and without it, cold and warm, on the
# deep-scan corpus image (made once per build folder, see deep_scan.sh). Not a test; the policy
# should cost no more than 5 %.
#   bench/read_policy.sh [BUILD_DIR] [MIB]    (defaults: build, 1024)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"
source "$here/deep_image.sh"
build=$(realpath "${1:-$here/../build}")
mib=${2:-1024}
# The command line built with device faults (tests/faults) can switch the policy off; it is
# otherwise the shipped one.
cli=$build/bin/tovadrin-cli-faults
[ -x "$cli" ] || { echo "read_policy: build tovadrin-cli-faults first ($cli)" >&2; exit 1; }

deep_image "$build" "$mib"

with_policy() { "$cli" --json scan "$img" --deep; }
without_policy() { TOVADRIN_TEST_READ_POLICY=off "$cli" --json scan "$img" --deep; }

echo "image: $mib MiB, healthy (no bad sectors)"
timing_table "$img" "deep scan, read policy on|with_policy" "deep scan, read policy off|without_policy"
for mode in cold warm; do
  on=$(seconds "$mode" "$img" with_policy)
  off=$(seconds "$mode" "$img" without_policy)
  awk -v m="$mode" -v on="$on" -v off="$off" 'BEGIN { printf "policy cost (%s): %+.1f %%\n", m, (on / off - 1) * 100 }'
done
