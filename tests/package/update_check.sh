#!/usr/bin/env bash
# The updater end to end: builds a test build of the program (it may take its update server and
# key from the environment) as version X, installed into a per-user prefix, and the package of
# version X+1; then tests/e2e/test_update.py serves signed manifests and packages on loopback.
# Usage: update_check.sh BUILD [pytest args]
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
work="$build/update-test"
old=0.1.0
new=0.1.1

configure() { cmake -S "$source_dir" -B "$work" -DCMAKE_BUILD_TYPE=Release -DVORLEK_UPDATER_TEST_ENV=ON \
                -DVORLEK_VERSION="$1" >/dev/null; }
configure "$old"
cmake --build "$work" -j2 --target vorlek install_data >/dev/null
rm -rf "$work/old-prefix"
cmake --install "$work" --prefix "$work/old-prefix" >/dev/null

configure "$new"
cmake --build "$work" -j2 --target vorlek install_data >/dev/null
rm -f "$work"/vorlek-*.tar.gz
(cd "$work" && cpack -G TGZ >/dev/null)
configure "$old"  # leaves the folder as version X for the next run

VORLEK_UPDATE_OLD_PREFIX="$work/old-prefix" VORLEK_UPDATE_OLD_VERSION="$old" \
VORLEK_UPDATE_NEW_PACKAGE="$work/vorlek-$new-linux-x86_64.tar.gz" VORLEK_UPDATE_NEW_VERSION="$new" \
  "$source_dir/tests/e2e/run.sh" -k test_update "$@"
