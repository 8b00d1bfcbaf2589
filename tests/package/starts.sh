#!/usr/bin/env bash
# Starts an installed vorlek with a throw-away HOME on the current (private) display inside its own
# session bus, waits for its main window, then ends it with SIGTERM. Usage: starts.sh BINARY
set -u
binary="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
  "$binary" >"$home/log" 2>&1 &
pid=$!
shown=""
for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  if xdotool search --onlyvisible --name '^Vorlek$' >/dev/null 2>&1; then shown=yes; break; fi
  sleep 0.1
done
if [ -z "$shown" ]; then
  echo "starts: $binary showed no main window; its output:" >&2
  cat "$home/log" >&2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "starts: $binary ended with status $status" >&2; cat "$home/log" >&2; }
exit "$status"
