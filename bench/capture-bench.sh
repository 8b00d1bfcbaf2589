#!/usr/bin/env bash
# Grab and RGBA-conversion times at 1920x1080 and 3840x2160, each on a private Xvfb.
# Needs the libraries built first (cmake --build build). Usage: bench/capture-bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mkdir -p bench/out
g++ -std=c++20 -O3 -DNDEBUG -Isrc bench/capture_bench.cpp \
  "$build/libvorlek_linux.a" "$build/libvorlek_logic.a" "$build/libvorlek_util.a" \
  $(pkg-config --cflags --libs xcb xcb-randr xcb-shm) -lfmt -o bench/out/capture_bench
for size in 1920x1080 3840x2160; do
  tests/with-xvfb.sh --size "$size" bench/out/capture_bench
done
