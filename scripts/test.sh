#!/usr/bin/env bash
# Every test: C++ unit and Xvfb tests (CTest), page unit tests and page tests in Chromium
# (Vitest), and the end-to-end tests of the real program (pytest).
set -uo pipefail
build="$1"
cd "$(dirname "$0")/.."
failed=()

echo "== C++ tests (ctest)"
(cd "$build" && ctest --output-on-failure -j2 --timeout 600) || failed+=("ctest")

echo "== C++ tests under AddressSanitizer + UBSan, and the command thread under ThreadSanitizer"
scripts/sanitizer-tests.sh "$build" || failed+=("sanitizer tests")

echo "== page unit tests (vitest)"
(cd ui && npx vitest run) || failed+=("page unit tests")

echo "== page tests in Chromium (vitest + playwright-core)"
(cd ui && npx vitest run --config vitest.pages.config.ts) || failed+=("page tests")

echo "== end-to-end tests (pytest, real program under Xvfb)"
VORLEK_BINARY="$PWD/$build/vorlek" tests/e2e/run.sh || failed+=("end-to-end tests")

echo "== packages (build, lint, install, start)"
tests/package/check.sh "$build" || failed+=("package checks")

echo "== updates (a test build as two versions, signed packages on a loopback server)"
tests/package/update_check.sh "$build" || failed+=("update tests")

echo "== Wayland session tests (pytest, real program on a private headless sway)"
VORLEK_BINARY="$PWD/$build/vorlek" tests/wayland/run.sh || failed+=("Wayland session tests")

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test suites passed."
