#!/usr/bin/env bash
# End-to-end tests of the program in a Wayland session: pytest inside the private headless sway
# of testbed.sh. Skips (exit 0, with the reason) when the test bed cannot start here.
# Usage: tests/wayland/run.sh [pytest args]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export VORLEK_BINARY="${VORLEK_BINARY:-$here/../../build/vorlek}"
"$here/testbed.sh" run -- /usr/bin/python3 -m pytest -q -p no:cacheprovider --timeout=180 "$here" "$@"
status=$?
if [ $status -eq 77 ]; then
  echo "Wayland session tests skipped (see the reason above)"
  exit 0
fi
exit $status
