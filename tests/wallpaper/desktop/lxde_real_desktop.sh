#!/usr/bin/env bash
# LXDE for real: pcmanfm drawing the desktop (with LXDE's profile, as LXDE's session starts
# it) on Xvfb in a session bus of its own, settings in a fresh home. The wallpaper is set
# through set_wallpaper and the screen, read back, must show the picture stretched over it.
# First apply, second apply, an odd folder name, a picture pcmanfm cannot load, the root
# window forced under the desktop window, and no desktop running (pcmanfm would then open an
# error window of its own).
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
private_x_session "$0" "$@" -- pcmanfm

work=$WORK
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT
pictures="$work/壁纸 测试 dir/家 目录"
mkdir -p "$pictures"
shoot() { import -window root "$1"; }

# The desktop starts on a grey picture of ours, so the test knows when it draws.
convert -size 16x16 xc:gray50 -type TrueColor BMP3:"$work/start.bmp"
mkdir -p "$XDG_CONFIG_HOME/pcmanfm/LXDE"
cat >"$XDG_CONFIG_HOME/pcmanfm/LXDE/desktop-items-0.conf" <<CONF
[*]
wallpaper_mode=stretch
wallpaper_common=1
wallpaper=$work/start.bmp
CONF
pcmanfm --desktop --profile LXDE >"$work/pcmanfm.log" 2>&1 &
desktop=$!
await_screen "pcmanfm's own start picture" "127 127 127" "127 127 127"

apply() { # environment...
  env "$@" QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp" 2>"$work/apply.err"
}
named_applies LXDE lxde

# A file that is no picture: pcmanfm keeps its wallpaper and says nothing; the settings it
# writes tell, and the screen keeps its picture.
echo "no picture" >"$pictures/Mix.bmp"
expect_refused "a picture pcmanfm cannot load" "LXDE 桌面没有接受新壁纸" \
  env XDG_CURRENT_DESKTOP=LXDE QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
check_screen "after the refused apply" "30 200 30" "230 230 40"

picture 'rgb(240,240,240)' 'rgb(90,20,90)'
# The root window forced while the desktop window hides it: the user is told, and the screen
# keeps its picture.
expect_refused "the root window under pcmanfm's desktop" "不支持在这个桌面上设置壁纸" \
  env TEVUNA_DESKTOP=x11 QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
check_screen "after the root window was refused" "30 200 30" "230 230 40"

# No desktop: told before pcmanfm could open its error window.
kill "$desktop"
wait "$desktop" 2>/dev/null || true
expect_refused "no desktop running" "LXDE 桌面（pcmanfm --desktop）没有运行" \
  env XDG_CURRENT_DESKTOP=LXDE QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
[ "$failures" -eq 0 ] || { echo "--- pcmanfm log (tail)"; tail -20 "$work/pcmanfm.log"; exit 1; }
