#!/usr/bin/env bash
# XFCE for real on two monitors of different sizes: xfdesktop and xfwm4 on Xorg's dummy
# driver (two RandR outputs) in a session bus of its own. The program must see both monitors
# as they are; set_wallpaper then gives each its own picture of its own size, and each
# monitor's part of the root window, read back, must show that picture unscaled. Twice (the
# second with new pictures), with a stored monitor that is not connected left as it was.
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
source "$(dirname "${BASH_SOURCE[0]}")/monitor_check.sh"
desktop_on_two_monitors XFCE "$0" "$@" -- xfdesktop xfwm4 xfconf-query

start_xfdesktop DUMMY0 DUMMY1
# Its desktop window spans both monitors.
desktop_width() {
  local window
  for window in $(xdotool search --class xfdesktop 2>/dev/null); do
    xwininfo -id "$window" | awk '/Width:/ { print $2 }'
  done | sort -n | tail -1
}
for _ in $(seq 300); do
  [ "$(desktop_width)" = 3200 ] && break
  sleep 0.1
done
[ "$(desktop_width)" = 3200 ] || fail "xfdesktop's window is $(desktop_width) wide, not 3200"
# A monitor connected another day keeps its picture.
gone=/backdrop/screen0/monitorGONE-1/workspace0/last-image
xfconf-query -c xfce4-desktop -p "$gone" -n -t string -s /usr/share/old.png

two_monitor_applies

[ "$(xfconf-query -c xfce4-desktop -p "$gone")" = /usr/share/old.png ] ||
  fail "the picture of a monitor not connected was changed"
for monitor in DUMMY0 DUMMY1; do
  style=$(xfconf-query -c xfce4-desktop -p "/backdrop/screen0/monitor$monitor/workspace0/image-style")
  [ "$style" = 5 ] || fail "$monitor's image style is $style, zoomed (5) was expected"
done
# Exactly one copy per monitor stays, the ones on screen.
copies=$(find "$pictures" -name 'Mix-*.bmp' | wc -l)
[ "$copies" -eq 2 ] || fail "$copies copies of the pictures are left, two were expected"
[ "$failures" -eq 0 ] || {
  echo "--- settings"; xfconf-query -c xfce4-desktop -lv
  echo "--- xfdesktop log (tail)"; tail -20 "$work/xfdesktop.log"; exit 1
}
