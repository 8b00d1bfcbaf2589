#!/usr/bin/env bash
# Every benchmark in turn, inside a private session bus; each starts and stops its own Xvfb and
# processes. Prints figures (asserts nothing) and keeps them under bench/out: the whole printout
# in run-all.txt, per benchmark <name>.txt and <name>.json where it writes them, diagnostics in
# <name>.log.
# Usage, from the repository root after a build: bash bench/run-all.sh [build-dir [name ...]]
# With names, only those run; the soak (200 captures, ~15 min) runs only when named.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
only=("${@:2}")
out=bench/out

if [ -z "${VORLEK_BENCH_SESSION:-}" ]; then
  mkdir -p "$out"
  # A runtime folder of our own: the accessibility bus puts its socket there, and in its fallback
  # folder under HOME another session's bus would replace it.
  runtime="$(mktemp -d)"
  # Services the bus starts write to the bus's output: keep that away from the figures (fd 3).
  VORLEK_BENCH_SESSION=1 XDG_RUNTIME_DIR="$runtime" dbus-run-session -- bash "$0" "$@" 3>&1 >"$out/session.log" 2>&1
  status=$?
  rm -rf "$runtime"
  exit $status
fi

# A run of named benchmarks keeps its printout apart, so the whole run's stays.
printout="$out/run-all.txt"
[ ${#only[@]} -gt 0 ] && printout="$out/run-$(IFS=-; echo "${only[*]}").txt"
: >"$printout"
say() { printf '%s\n' "$*" | tee -a "$printout" >&3; }

if [ ! -x "$build/vorlek" ]; then
  say "no program at $build/vorlek: build first (make build)"
  exit 1
fi
export VORLEK_BINARY="$PWD/$build/vorlek"
export PYTHONDONTWRITEBYTECODE=1

# A throw-away unlocked keyring, as in the end-to-end tests, so no prompt can block a start.
keyring_home="$(mktemp -d)"
XDG_DATA_HOME="$keyring_home" bash -c 'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1' || true

# name, time limit in seconds, command. A limit sends SIGTERM to the benchmark alone, which then
# stops what it started.
run() {
  local name=$1 limit=$2
  shift 2
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then return; fi
  if [ ${#only[@]} -eq 0 ] && [ "$name" = soak ]; then return; fi
  say ""
  say "---- $name   ($(date '+%H:%M:%S'), load average $(cut -d' ' -f1-3 /proc/loadavg))"
  local begin=$SECONDS
  timeout --foreground -k 20 "$limit" "$@" 2>"$out/$name.log" | tee -a "$printout" >&3
  local status=${PIPESTATUS[0]}
  [ $status -eq 124 ] && say "$name: stopped at its ${limit} s limit"
  [ $status -ne 0 ] && [ $status -ne 124 ] && say "$name: failed with status $status (see $out/$name.log)"
  say "($name took $((SECONDS - begin)) s)"
}

say "Vorlek benchmarks — $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
say "flameshot: $(flameshot --version 2>/dev/null | head -1 || echo 'not installed')"
start=$SECONDS

run grab-convert 120 bash bench/capture-bench.sh "$build"
run bridge 180 bash -c "cmake --build '$build' --target bridge_bench >/dev/null && tests/with-xvfb.sh '$build/bridge_bench'"
run capture-latency 240 /usr/bin/python3 bench/capture_latency.py
run quick-copy-latency 240 /usr/bin/python3 bench/quick_copy_latency.py
# The same two figures in a Wayland session (headless sway), printed beside those of X11.
run wayland-latency 600 bash bench/wayland-bench.sh
run startup-time 240 /usr/bin/python3 bench/startup_time.py --sandbox-cost
run idle-memory 1200 /usr/bin/python3 bench/idle_memory.py
run idle-cpu 720 /usr/bin/python3 bench/idle_cpu.py
if [ -d ui/node_modules/playwright-core ] && [ -f ui/dist/editor.html ]; then
  run editor-render 120 node bench/editor-render.mjs
else
  say "editor-render: skipped (needs ui/node_modules and ui/dist)"
fi
run editor-webkit 180 /usr/bin/python3 bench/editor_webkit.py "$build"
run editor-copy-latency 180 /usr/bin/python3 bench/editor_copy_latency.py
run ocr-accuracy 900 bash -c "cmake --build '$build' --target ocr_bench >/dev/null && /usr/bin/python3 bench/ocr_accuracy.py '$build/vorlek' '$build/ocr_bench'"
run soak 2400 /usr/bin/python3 bench/soak.py

say ""
say "All benchmarks took $((SECONDS - start)) s. Figures: $printout, $out/*.json"
rm -rf "$keyring_home"
