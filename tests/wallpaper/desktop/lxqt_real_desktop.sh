#!/usr/bin/env bash
# LXQt for real: pcmanfm-qt drawing the desktop (with LXQt's profile, as LXQt's session starts
# it) on Xvfb in a session bus of its own, settings in a fresh home. The wallpaper is set
# through set_wallpaper and the screen, read back, must show the picture stretched over it.
# First apply, second apply (pcmanfm-qt ignores an unchanged path), an odd folder name, no
# session bus, the root window forced under the desktop window, and no desktop running.
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
private_x_session "$0" "$@" -- pcmanfm-qt

work=$WORK
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT
pictures="$work/壁纸 测试 dir/家 目录"
mkdir -p "$pictures"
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
desktop=$!
await_screen "pcmanfm-qt's own start picture" "127 127 127" "127 127 127"

apply() { # environment...
  env "$@" QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp" 2>"$work/apply.err"
}
named_applies LXQt lxqt

# No session bus: nobody can be asked, the user is told, and the screen keeps its picture.
picture 'rgb(240,240,240)' 'rgb(90,20,90)'
expect_refused "no session bus" "无法查看 LXQt 桌面是否在运行" \
  env DBUS_SESSION_BUS_ADDRESS=unix:path="$work/no-bus" XDG_CURRENT_DESKTOP=LXQt \
  QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
check_screen "after the refused apply" "30 200 30" "230 230 40"

# The root window forced while the desktop window hides it: the user is told, and the screen
# keeps its picture.
expect_refused "the root window under pcmanfm-qt's desktop" "不支持在这个桌面上设置壁纸" \
  env TEVUNA_DESKTOP=x11 QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
check_screen "after the root window was refused" "30 200 30" "230 230 40"

# No desktop: pcmanfm-qt alone would take the picture and show nothing.
kill "$desktop"
wait "$desktop" 2>/dev/null || true
expect_refused "no desktop running" "LXQt 桌面（pcmanfm-qt --desktop）没有运行" \
  env XDG_CURRENT_DESKTOP=LXQt QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
[ "$failures" -eq 0 ] || { echo "--- pcmanfm-qt log (tail)"; tail -20 "$work/pcmanfm-qt.log"; exit 1; }
