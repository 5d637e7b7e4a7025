#!/usr/bin/env bash
# Installs the Debian packages that building and running the application need; with
# --tests also those of the tests, benchmarks and fuzzers (the real desktops among them); with
# --package those of building the Debian package; with --windows those of building the Windows
# program and installer (scripts/windows.sh) and running them under Wine, which --tests includes.
# Safe to run again: it only installs what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6svg6-dev qt6-image-formats-plugins
  libgl-dev libvulkan-dev
  libsqlite3-dev libx11-dev libfontconfig-dev libical-dev qtkeychain-qt6-dev
  xvfb xauth
  # Wayland desktops: the monitors by the names the compositor gives them
  qt6-wayland
  fonts-noto-cjk fonts-dejavu-core qt6-translations-l10n
  libglib2.0-bin
)
if [ "${1:-}" = --tests ]; then
  PACKAGES+=(
    libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
    # reads the compressed almanac reference
    zlib1g-dev
    clang libclang-rt-14-dev clang-format
    x11-utils x11-apps x11-session-utils xdotool xclip imagemagick sqlite3 procps time g++-mingw-w64-x86-64
    # the desktops the wallpaper is set on, and their settings stores
    gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common
    dbus xfconf libxfconf-0-3 openbox xfwm4 xfdesktop4 caja dconf-service dconf-gsettings-backend
    sway swaybg grim
    # runs the script sent to Plasma against stand-ins for its scripting functions
    nodejs
    gnome-shell cinnamon-settings-daemon dconf-cli python3-gi plasma-desktop
    # two monitors of different sizes: Xorg with its dummy video driver, whose outputs RandR,
    # Qt and GTK see as monitors (Xvfb has one)
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    # a real iCalendar reader for the exported memos
    python3-icalendar
    # the peer calendar the start-up benchmark measures against
    orage
    # a real notification daemon for the reminders
    dunst
    # real CalDAV servers, a second CalDAV client and a secret store for the sync
    radicale xandikos php-sabre-dav php-cli php-sqlite3 python3-caldav gnome-keyring libsecret-tools openssl
    # the desktops of the Kylin distributions, LXQt and LXDE
    peony ukui-settings-daemon pcmanfm-qt pcmanfm
    # typing Chinese through a real input method
    fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6
    # what a screen reader reads: the accessibility bus, its Python client, and a screen reader
    at-spi2-core python3-pyatspi orca
  )
fi
# The Windows program: mingw-w64 with POSIX threads (Qt needs them), Debian's source packages,
# NSIS for the installer, Wine to run it (tclsh makes SQLite's amalgamation, perl libical's sources).
if [ "${1:-}" = --tests ] || [ "${1:-}" = --windows ]; then
  PACKAGES+=(g++-mingw-w64-x86-64-posix dpkg-dev ccache xz-utils tcl perl nsis wine wine64
    xvfb xdotool x11-utils xclip imagemagick librsvg2-bin sqlite3 fonts-noto-cjk openbox)
fi
# Building and checking the Debian package (scripts/package.sh, and the tests that check it).
if [ "${1:-}" = --tests ] || [ "${1:-}" = --package ]; then
  PACKAGES+=(dpkg-dev fakeroot debhelper lintian appstream desktop-file-utils)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
