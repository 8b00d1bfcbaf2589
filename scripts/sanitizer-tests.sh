#!/usr/bin/env bash
# The C++ unit and X11 tests built with AddressSanitizer + UndefinedBehaviorSanitizer, and the
# command-thread tests with ThreadSanitizer, each in a build folder of its own beside BUILD.
# Usage: scripts/sanitizer-tests.sh BUILD
set -euo pipefail
build="$1"
cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc)"
status=0

asan="${build}-asan"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLEK_SANITIZERS=address,undefined >/dev/null
cmake --build "$asan" --target unit_tests x11_tests -j"$jobs"
# GTK, fontconfig and WebKit keep caches for the life of the process: leaks are checked in the
# unit tests (the program's own logic) only.
(cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure --timeout 900 -R '^[A-Z]' ) || status=1
(cd "$asan" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure --timeout 900 -R '^x11_tests$') || status=1

tsan="${build}-tsan"
cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLEK_SANITIZERS=thread >/dev/null
cmake --build "$tsan" --target command_thread_tests -j"$jobs"
(cd "$tsan" && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" ctest --output-on-failure --timeout 300 -R '^command_thread_tests$') || status=1
exit $status
