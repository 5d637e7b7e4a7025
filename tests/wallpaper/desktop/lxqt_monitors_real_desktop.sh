#!/usr/bin/env bash
# LXQt for real on two monitors of different sizes: pcmanfm-qt's desktop on Xorg's dummy
# driver (two RandR outputs) in a session bus of its own. Its one desktop window spans both
# monitors with one picture, so set_wallpaper hands it the monitors' pictures spanned, and
# each monitor's part of the screen, read back, must show its own picture unscaled. Twice,
# the second time with new pictures.
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
source "$(dirname "${BASH_SOURCE[0]}")/monitor_check.sh"
desktop_on_two_monitors LXQt "$0" "$@" -- pcmanfm-qt

shoot() { import -window root "$1"; }
# The desktop starts on a grey picture of ours, so the test knows when it draws.
convert -size 16x16 xc:gray50 -type TrueColor BMP3:"$work/start.bmp"
mkdir -p "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt"
cat >"$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf" <<CONF
[Desktop]
Wallpaper=$work/start.bmp
WallpaperMode=stretch
CONF
pcmanfm-qt --desktop --profile=lxqt >"$work/pcmanfm-qt.log" 2>&1 &
await_screen "pcmanfm-qt's own start picture" "127 127 127" "127 127 127"

two_monitor_applies
[ "$failures" -eq 0 ] || { echo "--- pcmanfm-qt log (tail)"; tail -20 "$work/pcmanfm-qt.log"; exit 1; }
