#!/usr/bin/env bash
# Starts Vorlek on the current display; without one, on a private Xvfb + openbox (and says so).
set -euo pipefail
binary="$1"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$binary"
fi
for n in $(seq 50 99); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }
done
echo "No display found: starting a private Xvfb on $disp with openbox (view it with a VNC viewer or take screenshots)."
Xvfb "$disp" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY="$disp"
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${disp#:}" ] && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-run-session -- "$binary"
else
  "$binary"
fi
