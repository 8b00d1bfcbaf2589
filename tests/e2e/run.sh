#!/usr/bin/env bash
# End-to-end tests: the real program under a private Xvfb + openbox, inside its own session bus
# with a throw-away unlocked keyring. Usage: tests/e2e/run.sh [pytest args]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export VORLEK_BINARY="${VORLEK_BINARY:-$here/../../build/vorlek}"
# The session's services (the accessibility bus among them) keep their sockets in the runtime
# folder: a private one, so no other session on the machine can replace or remove them.
runtime_dir="$(mktemp -d)"
chmod 700 "$runtime_dir"
status=0
XDG_RUNTIME_DIR="$runtime_dir" dbus-run-session -- bash "$here/session.sh" "$@" || status=$?
# The session's document portal can still be taking its file system off "doc" in there for a
# moment after the bus ended: try again briefly; a folder left in /tmp fails no test.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  rm -rf "$runtime_dir" 2>/dev/null && break
  sleep 0.5
done
exit $status
