#!/usr/bin/env bash
# XFCE for real: xfdesktop and xfwm4 on Xvfb in a session bus of their own, xfconfd started by
# the bus, settings in a fresh home. The wallpaper is set through set_wallpaper and the root
# window, read back, must show the picture stretched over the screen. First apply, second
# apply (xfdesktop ignores an unchanged path), an odd folder name, and no settings daemon;
# then the monitor's own picture, of its size, which must show unscaled.
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
source "$(dirname "${BASH_SOURCE[0]}")/monitor_check.sh"
private_x_session "$0" "$@" -- xfdesktop xfwm4 xfconf-query

work=$WORK
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT
pictures="$work/壁纸 测试 dir/家 目录"
mkdir -p "$pictures"
shoot() { import -window root "$1"; }

# Xvfb's one monitor is "screen" to xfdesktop.
start_xfdesktop screen
apply() {
  XDG_CURRENT_DESKTOP=XFCE QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp" 2>"$work/apply.err"
}

first_and_second_apply 2
# Exactly one copy stays, the one on screen.
copies=$(find "$pictures" -name 'Mix-*.bmp' | wc -l)
[ "$copies" -eq 1 ] || fail "$copies copies of Mix.bmp are left, one was expected"

# No session bus, so no settings daemon: the user is told, and the screen keeps its picture.
expect_refused "no settings daemon" "无法读取 XFCE 桌面设置" \
  env DBUS_SESSION_BUS_ADDRESS=unix:path="$work/no-bus" XDG_CURRENT_DESKTOP=XFCE \
  QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
check_screen "after the refused apply" "30 200 30" "230 230 40"

# Xvfb's one monitor is "screen" to Qt and to xfdesktop alike.
check_listed_monitors "screen 0 0 1024 768 1 1024 768 primary" \
  env XDG_CURRENT_DESKTOP=XFCE QT_QPA_PLATFORM=xcb "$tool"
shoot_monitor() { import -window root "$2"; }
noise_picture "$pictures/Mix.bmp" 1024 768 7
XDG_CURRENT_DESKTOP=XFCE QT_QPA_PLATFORM=xcb "$tool" --per-monitor screen="$pictures/Mix.bmp" \
  2>"$work/apply.err" || fail "the monitor's own picture: $(cat "$work/apply.err")"
check_monitor_pictures "the monitor's own picture" screen="$pictures/Mix.bmp"
[ "$failures" -eq 0 ] || { echo "--- xfdesktop log (tail)"; tail -20 "$work/xfdesktop.log"; exit 1; }
