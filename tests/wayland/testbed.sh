#!/usr/bin/env bash
# A private Wayland session for tests: headless sway (software rendering) showing a known picture,
# and a private session bus with PipeWire and the desktop portal (wlroots and GTK back ends).
#
#   testbed.sh start STATE_DIR     start everything; STATE_DIR/env holds the variables to export
#   testbed.sh stop STATE_DIR      stop what `start` started (by the PIDs it recorded)
#   testbed.sh run -- CMD ARGS...  start in a fresh folder, run CMD in the session, stop, pass on
#                                  CMD's exit status
#
# Settings through the environment: TESTBED_SIZE (WxH, default 1920x1080), TESTBED_USER (the
# unprivileged account sway runs as when started by root, default vorlek-wayland).
# Exit status 77 means a piece is missing (the reason is printed): callers skip.
#
# sway refuses to run as root, so as root the compositor runs as an unprivileged user created here
# (idempotently), with its own runtime folder; the bus, PipeWire and the portal run as the caller
# and reach the compositor through the absolute path of its socket.
set -uo pipefail
SKIP=77

skip() { echo "wayland test bed: $*" >&2; exit $SKIP; }

check_pieces() {
  local missing=()
  for tool in sway swaybg swaymsg grim wtype dbus-daemon pipewire convert cc; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  for exe in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr /usr/libexec/xdg-desktop-portal-gtk; do
    [ -x "$exe" ] || missing+=("$(basename "$exe")")
  done
  pkg-config --exists wayland-client 2>/dev/null || missing+=(libwayland-dev)
  [ ${#missing[@]} -eq 0 ] || skip "missing ${missing[*]} (scripts/install-deps.sh installs them)"
}

ensure_user() {
  local user=$1
  if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" 2>/dev/null \
      || id -u "$user" >/dev/null 2>&1 || skip "cannot create the test user $user"
  fi
}

# Waits up to $2 tenths of a second for the command in the remaining arguments to succeed.
wait_for() {
  local tries=$1; shift
  for _ in $(seq 1 "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

start() {
  local state=$1
  check_pieces
  local size=${TESTBED_SIZE:-1920x1080}
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || skip "TESTBED_SIZE must be WxH, not $size"
  mkdir -p "$state"
  chmod 755 "$state"
  local sway_uid sway_gid run_as=()
  if [ "$(id -u)" -eq 0 ]; then
    local user=${TESTBED_USER:-vorlek-wayland}
    ensure_user "$user"
    sway_uid=$(id -u "$user"); sway_gid=$(id -g "$user")
    run_as=(setpriv --reuid="$sway_uid" --regid="$sway_gid" --init-groups --)
  else
    sway_uid=$(id -u); sway_gid=$(id -g)
  fi

  # The compositor's home and runtime folders belong to the account it runs as.
  local sway_runtime="$state/sway-runtime" own_runtime="$state/runtime"
  mkdir -p "$sway_runtime" "$state/home" "$own_runtime"
  chown "$sway_uid:$sway_gid" "$sway_runtime" "$state/home"
  chmod 700 "$sway_runtime" "$own_runtime"

  # The known picture: a gradient with shapes, so no part of it is one colour.
  convert -size "$size" gradient:'#1040c0-#e0a020' \
    -fill '#c02030' -draw "rectangle 40,40 400,300" \
    -fill '#20b050' -draw "circle 900,500 900,700" \
    -fill white -draw "rectangle 0,0 9,9" -depth 8 "$state/picture.png" || skip "cannot draw the test picture"
  chmod 644 "$state/picture.png"
  cat >"$state/sway.config" <<EOF
output HEADLESS-1 resolution $size position 0 0 bg $state/picture.png stretch
default_border none
focus_follows_mouse no
seat * hide_cursor 100
EOF
  chmod 644 "$state/sway.config"
  # (The cursor hides when still: software cursors are part of every picture of the screen.)

  env -i PATH="$PATH" HOME="$state/home" XDG_RUNTIME_DIR="$sway_runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${run_as[@]}" sway -c "$state/sway.config" >"$state/sway.log" 2>&1 &
  echo $! >"$state/sway.pid"
  if ! wait_for 100 compgen -G "$sway_runtime/wayland-*.lock"; then
    stop "$state"; skip "sway did not start: $(tail -n 3 "$state/sway.log" | tr '\n' ' ')"
  fi
  local socket swaysock
  socket=$(compgen -G "$sway_runtime/wayland-*.lock" | head -n1); socket=${socket%.lock}
  wait_for 50 compgen -G "$sway_runtime/sway-ipc.*.sock" || { stop "$state"; skip "sway has no IPC socket"; }
  swaysock=$(compgen -G "$sway_runtime/sway-ipc.*.sock" | head -n1)

  # Clients find the socket by name in their own runtime folder, as in a desktop session (WebKit's
  # sandbox only passes on a socket found that way).
  ln -sf "$socket" "$own_runtime/$(basename "$socket")"

  # The session bus and its activated services (the portals) see this environment.
  cat >"$state/env" <<EOF
export XDG_RUNTIME_DIR=$own_runtime
export WAYLAND_DISPLAY=$(basename "$socket")
export SWAYSOCK=$swaysock
export XDG_CURRENT_DESKTOP=sway
export XDG_SESSION_TYPE=wayland
export GDK_BACKEND=wayland
export TESTBED_PICTURE=$state/picture.png
export TESTBED_SIZE=$size
EOF
  # shellcheck disable=SC1091
  ( set -a; . "$state/env"; unset DISPLAY
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
      3>"$state/bus.address" 4>"$state/bus.pid" ) || { stop "$state"; skip "the session bus did not start"; }
  wait_for 50 test -s "$state/bus.pid" || { stop "$state"; skip "the session bus did not report its PID"; }
  echo "export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$state/bus.address")" >>"$state/env"

  ( set -a; . "$state/env"; unset DISPLAY
    exec pipewire >"$state/pipewire.log" 2>&1 ) &
  echo $! >"$state/pipewire.pid"
  ( . "$state/env"; wait_for 50 compgen -G "$XDG_RUNTIME_DIR/pipewire-0" ) \
    || { stop "$state"; skip "pipewire did not start"; }

  # A keyboard that stays in the seat: a client sets up its keyboard only once the seat has one,
  # too late for the keys of a `wtype` that brings its own keyboard and leaves at once.
  ( . "$state/env"; exec wtype -s 86400000 -k F24 ) &
  echo $! >"$state/keyboard.pid"

  # Likewise a pointer: without one the seat offers clients no pointer at all. Tests drive it
  # through its command queue ("move X Y W H", "press", "release"; see virtual_pointer.c).
  local here
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  cc -O2 -o "$state/virtual-pointer" "$here/virtual_pointer.c" $(pkg-config --cflags --libs wayland-client) \
    >"$state/virtual-pointer.log" 2>&1 || { stop "$state"; skip "cannot build the virtual pointer: $(tail -n 2 "$state/virtual-pointer.log")"; }
  mkfifo "$state/pointer"
  # Opened for reading and writing, the queue never reaches its end between two writers.
  ( . "$state/env"; exec "$state/virtual-pointer" <>"$state/pointer" ) 2>>"$state/virtual-pointer.log" &
  echo $! >"$state/pointer.pid"
  echo "export TESTBED_POINTER=$state/pointer" >>"$state/env"

  # Wait until the background is painted (the marked white corner), then until the portal answers.
  if ! ( . "$state/env"; wait_for 100 bash -c 'grim -g "0,0 1x1" -t ppm - | tail -c 3 | od -An -tx1 | grep -q "ff ff ff"' ); then
    stop "$state"; skip "sway never showed the test picture"
  fi
  if ! ( . "$state/env"; wait_for 100 gdbus introspect --session --dest org.freedesktop.portal.Desktop \
           --object-path /org/freedesktop/portal/desktop --only-properties ) ; then
    stop "$state"; skip "the desktop portal did not start"
  fi
}

# Ends the given processes: all asked at once, then waited for briefly, then killed.
end_pids() {
  local pid alive
  [ $# -gt 0 ] || return 0
  kill "$@" 2>/dev/null
  for _ in $(seq 1 30); do
    alive=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive -eq 1 ] || return 0
    sleep 0.1
  done
  kill -9 "$@" 2>/dev/null
}

stop() {
  local state=$1
  local pids=() file address
  # The portals were started by this bus, which hands each its address as DBUS_STARTER_ADDRESS.
  address=$(head -n1 "$state/bus.address" 2>/dev/null)
  if [ -n "$address" ] && [ -s "$state/bus.pid" ]; then
    for file in $(grep -lzxF "DBUS_STARTER_ADDRESS=$address" /proc/[0-9]*/environ 2>/dev/null); do
      file=${file#/proc/}; pids+=("${file%/environ}")
    done
  fi
  for file in bus keyboard pointer pipewire sway; do
    [ -s "$state/$file.pid" ] && pids+=("$(cat "$state/$file.pid")")
  done
  end_pids "${pids[@]}"
  rm -f "$state"/*.pid
}

case "${1:-}" in
  start) [ $# -eq 2 ] || { echo "usage: $0 start STATE_DIR" >&2; exit 2; }; start "$2" ;;
  stop) [ $# -eq 2 ] || { echo "usage: $0 stop STATE_DIR" >&2; exit 2; }; stop "$2" ;;
  run)
    shift; [ "${1:-}" = "--" ] && shift
    [ $# -ge 1 ] || { echo "usage: $0 run -- CMD ARGS..." >&2; exit 2; }
    state=$(mktemp -d)
    trap 'stop "$state"; rm -rf "$state"' EXIT
    ( start "$state" ) || exit $?
    ( set -a; . "$state/env"; unset DISPLAY; "$@" )
    exit $?
    ;;
  *) echo "usage: $0 start|stop STATE_DIR, or $0 run -- CMD ARGS..." >&2; exit 2 ;;
esac
