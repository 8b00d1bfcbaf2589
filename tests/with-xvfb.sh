#!/usr/bin/env bash
# Runs a command against a private Xvfb (and nothing else), then stops that server.
# Usage: tests/with-xvfb.sh [--size WxH] command args...
set -u
size=1920x1080
if [ "${1:-}" = "--size" ]; then size=$2; shift 2; fi
for n in $(seq 90 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { disp=$n; break; }
done
Xvfb ":$disp" -screen 0 "${size}x24" -noreset -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.05; done
DISPLAY=":$disp" "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
