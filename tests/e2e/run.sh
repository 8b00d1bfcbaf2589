#!/usr/bin/env bash
# End-to-end tests: the real program under a private Xvfb + openbox, inside its own session bus
# with a throw-away unlocked keyring. Usage: tests/e2e/run.sh [pytest args]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export VORLEK_BINARY="${VORLEK_BINARY:-$here/../../build/vorlek}"
exec dbus-run-session -- bash "$here/session.sh" "$@"
