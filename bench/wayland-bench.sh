#!/usr/bin/env bash
# The Wayland figures at each size, each in a fresh headless sway test bed; skips with the test
# bed's reason when a piece of it is missing here.
# Usage, from the repository root: bash bench/wayland-bench.sh [sizes, default 1920x1080,3840x2160]
set -uo pipefail
cd "$(dirname "$0")/.."
sizes=${1:-1920x1080,3840x2160}
status=0
for size in ${sizes//,/ }; do
  errors=$(mktemp)
  TESTBED_SIZE=$size tests/wayland/testbed.sh run -- /usr/bin/python3 bench/wayland_latency.py 2> >(tee "$errors" >&2)
  result=$?
  if [ $result -eq 77 ]; then
    echo "Wayland ($size): skipped — $(grep 'wayland test bed:' "$errors" | tail -n1 | sed 's/^wayland test bed: //')"
  elif [ $result -ne 0 ]; then
    status=$result
  fi
  rm -f "$errors"
  echo
done
exit $status
