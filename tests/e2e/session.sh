#!/usr/bin/env bash
# Inside dbus-run-session: a throw-away keyring, then pytest (each test starts its own display).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
keyring_home="$(mktemp -d)"
# The keyring daemon keeps its files under XDG_DATA_HOME; unlock it with a throw-away password.
XDG_DATA_HOME="$keyring_home" bash -c 'echo -n e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1' || true
status=0
/usr/bin/python3 -m pytest -q -p no:cacheprovider --timeout=180 "$here" "$@" || status=$?
rm -rf "$keyring_home"
exit $status
