#!/usr/bin/env bash
# The plain X root window on two monitors of different sizes (Xorg's dummy driver, real RandR
# outputs): the monitors' pictures, set through set_wallpaper as the program finds the
# screens, must each show 1:1 on its monitor, and the strip that no monitor covers is black.
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
TWO_MONITORS=1 private_x_session "$0" "$@" -- xrandr compare

work=$WORK
pictures="$work/壁纸 测试 dir/家 目录"
mkdir -p "$pictures"
shoot() { import -window root "$1"; }

apply() {
  TEVUNA_DESKTOP=x11 QT_QPA_PLATFORM=xcb "$tool" --per-monitor "DUMMY0=$pictures/DUMMY0.bmp" \
    "DUMMY1=$pictures/DUMMY1.bmp" 2>"$work/apply.err"
}
monitor_pictures 'rgb(220,30,30)' 'rgb(30,30,220)' 'rgb(30,200,30)' 'rgb(230,230,40)'
apply || fail "first apply: $(cat "$work/apply.err")"
check_monitors "first apply"
monitor_pictures 'rgb(240,240,240)' 'rgb(90,20,90)' 'rgb(20,90,90)' 'rgb(200,120,20)'
apply || fail "second apply: $(cat "$work/apply.err")"
check_monitors "second apply"
gap=$(colour_at "$work/shot.png" 0 720 1280 180)
near "$gap" "0 0 0" && echo "ok: no monitor under the strip below DUMMY0: black" ||
  fail "the strip that no monitor covers shows $gap, not black"
[ "$failures" -eq 0 ]
