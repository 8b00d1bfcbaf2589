#!/usr/bin/env bash
# Package checks: builds the .deb and .tar.gz, validates the menu entry, the AppStream data and the
# .deb (lintian, no errors), installs into a prefix and starts it, then - as root only - installs the
# .deb with apt-get, starts /usr/bin/vorlek and removes the package again. Usage: check.sh BUILD
set -uo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
failed=()
fail() { echo "package check FAILED: $*" >&2; failed+=("$1"); }
starts() { "$here/../with-xvfb.sh" dbus-run-session -- bash "$here/starts.sh" "$1"; }

echo "-- building the packages"
rm -f "$build"/vorlek_*.deb "$build"/vorlek-*.tar.gz
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null) || { fail "cpack"; exit 1; }
deb="$(ls "$build"/vorlek_*.deb | head -n1)"
tgz="$(ls "$build"/vorlek-*.tar.gz | head -n1)"
echo "   $(basename "$deb") $(basename "$tgz")"

echo "-- menu entry and AppStream data"
desktop-file-validate "$here/../../packaging/linux/uz.vorlek.Vorlek.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$build/generated/uz.vorlek.Vorlek.metainfo.xml" || fail "appstreamcli"

echo "-- lintian"
lintian --allow-root --fail-on error "$deb" || fail "lintian"

echo "-- the archive holds the same tree as the package"
deb_tree="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort)"
tgz_tree="$(tar -tzf "$tgz" | grep -v '/$' | cut -d/ -f2- | sort)"
[ "$deb_tree" = "$tgz_tree" ] || { diff <(echo "$deb_tree") <(echo "$tgz_tree"); fail "archive tree"; }

echo "-- per-user install into a prefix"
prefix="$(mktemp -d)"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
for f in bin/vorlek share/applications/uz.vorlek.Vorlek.desktop share/metainfo/uz.vorlek.Vorlek.metainfo.xml \
         share/man/man1/vorlek.1.gz share/icons/hicolor/16x16/apps/uz.vorlek.Vorlek.png \
         share/icons/hicolor/512x512/apps/uz.vorlek.Vorlek.png share/icons/hicolor/scalable/apps/uz.vorlek.Vorlek.svg; do
  [ -f "$prefix/$f" ] || fail "prefix layout: $f missing"
done
"$prefix/bin/vorlek" --version | grep -q '^Vorlek ' || fail "prefix --version"
starts "$prefix/bin/vorlek" || fail "prefix install starts"
rm -rf "$prefix"

if [ "$(id -u)" -eq 0 ]; then
  echo "-- apt-get install of the .deb"
  if dpkg-query -W -f='${Status}' vorlek 2>/dev/null | grep -q "install ok installed"; then
    echo "   vorlek is already installed on this machine: the system install is left alone"
  else
    apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@"; }
    if apt_get install "$deb" >/dev/null; then
      /usr/bin/vorlek --version | grep -q '^Vorlek ' || fail "installed --version"
      [ -f /usr/share/applications/uz.vorlek.Vorlek.desktop ] || fail "installed menu entry"
      starts /usr/bin/vorlek || fail "installed program starts"
      apt_get purge vorlek >/dev/null || fail "apt-get purge"
    else
      fail "apt-get install"
    fi
  fi
else
  echo "-- apt-get install skipped (needs root)"
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "package checks FAILED: ${failed[*]}"
  exit 1
fi
echo "package checks passed"
