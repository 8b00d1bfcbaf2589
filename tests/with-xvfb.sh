#!/usr/bin/env bash
# Runs a command against a private Xvfb (and nothing else), then stops that server.
# Usage: tests/with-xvfb.sh [--size WxH] command args...
set -u
size=1920x1080
if [ "${1:-}" = "--size" ]; then size=$2; shift 2; fi
numfile=$(mktemp)
# The server picks a free display number itself and writes it to its standard output.
Xvfb -displayfd 1 -screen 0 "${size}x24" -noreset -nolisten tcp >"$numfile" 2>/dev/null &
xpid=$!
for _ in $(seq 1 200); do [ -s "$numfile" ] && break; sleep 0.05; done
disp=$(head -n1 "$numfile")
rm -f "$numfile"
DISPLAY=":$disp" "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
