#!/usr/bin/env bash
# Installs every system package and npm module the build, the program and the tests need.
# Idempotent: a second run only checks, it downloads nothing that is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  # build
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-keysyms1-dev libxcb-xfixes0-dev libxcb-damage0-dev
  nlohmann-json3-dev libfmt-dev libspng-dev libcurl4-openssl-dev libsecret-1-dev
  libdbusmenu-glib-dev
  # the web processes' sandbox
  bubblewrap xdg-dbus-proxy
  libgtest-dev libgmock-dev
  # text recognition: OpenCV's dnn module, and onnx to rewrite the networks at build time
  libopencv-dev python3-onnx
  # pages
  chromium
  # running under a private display and the end-to-end tests
  xvfb openbox dbus dbus-x11 dbus-bin gnome-keyring libsecret-tools
  xdotool xclip x11-xserver-utils x11-utils imagemagick librsvg2-bin trayer
  python3 python3-xlib gir1.2-gtk-3.0 python3-pytest python3-pytest-timeout python3-dbus python3-gi gir1.2-atspi-2.0 at-spi2-core
  # packages: building, checking and signing them
  dpkg-dev lintian desktop-file-utils appstream minisign libsodium-dev
  # the Wayland test bed: headless sway, the desktop portal with its wlroots back end, input,
  # read-back and clipboard tools
  sway swaybg grim wtype wl-clipboard pipewire xdg-desktop-portal xdg-desktop-portal-wlr
  xdg-desktop-portal-gtk libgtk-layer-shell-dev libwayland-dev
  # benchmarks (black-box peer)
  flameshot
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node.js brings npm with it on some machines and conflicts with Debian's npm package there.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Page toolchain: only when the lock file changed since the last install.
if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.install-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund)
    cp ui/package-lock.json "$stamp"
  fi
fi

# Source networks of the text recognition models (the build rewrites them), pinned by the lock file.
if [ -f models/package-lock.json ]; then
  stamp=models/node_modules/.install-stamp
  if [ ! -f "$stamp" ] || ! cmp -s models/package-lock.json "$stamp"; then
    (cd models && npm ci --no-audit --no-fund)
    cp models/package-lock.json "$stamp"
  fi
fi
