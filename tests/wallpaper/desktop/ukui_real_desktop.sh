#!/usr/bin/env bash
# UKUI for real: peony-qt-desktop drawing the desktop (it draws only when told to take the
# desktop over, -w) on Xvfb, in a session bus of its own with dconf's service, settings in a
# fresh home; no window manager or session manager is needed. The wallpaper is set through
# set_wallpaper and the screen, read back, must show the picture over the whole screen. First
# apply, second apply, an odd folder name, no session bus (gsettings then keeps nothing) and
# the settings' schema missing. UKUI shows one picture on every monitor, each window of its
# own fitted to its monitor: nothing spans, so there is no two-monitor case to judge.
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
private_x_session "$0" "$@" -- peony-qt-desktop gsettings /usr/libexec/dconf-service

work=$WORK
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT
pictures="$work/壁纸 测试 dir/家 目录"
mkdir -p "$pictures"
shoot() { import -window root "$1"; }

# peony draws its fade from the old picture to the new one in its own time: the screen is
# looked at until it shows the picture, for fifteen seconds at most, then judged.
await_screen() { # what "left R G B" "right R G B"
  local shot="$work/shot.png" size w h _
  for _ in $(seq 75); do
    shoot "$shot"
    size=$(identify -format '%w %h' "$shot")
    w=${size% *}; h=${size#* }
    near "$(colour_at "$shot" $((w / 8)) $((h / 3)) $((w / 4)) $((h / 3)))" "$2" &&
      near "$(colour_at "$shot" $((w * 5 / 8)) $((h / 3)) $((w / 4)) $((h / 3)))" "$3" &&
      break
    sleep 0.2
  done
  check_screen "$@"
}

# A start picture of our own in UKUI's own fill mode ("zoom", the schema's default, which its
# control center leaves alone): once the screen shows it, the desktop window is up and drawn.
convert -size 64x48 xc:gray50 -type TrueColor BMP3:"$work/start.bmp"
gsettings set org.mate.background picture-filename "$work/start.bmp"
gsettings set org.mate.background picture-options zoom
# peony prefers the account's picture on the system bus (AccountsService) at its start: none
# here, so the settings alone decide.
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus" QT_QPA_PLATFORM=xcb \
  peony-qt-desktop -w >"$work/peony.log" 2>&1 &
await_screen "peony-qt-desktop shows its start picture" "128 128 128" "128 128 128"
[ "$failures" -eq 0 ] || { echo "--- peony-qt-desktop log (tail)"; tail -20 "$work/peony.log"; exit 1; }

apply() {
  XDG_CURRENT_DESKTOP=UKUI QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp" 2>"$work/apply.err"
}
picture 'rgb(220,30,30)' 'rgb(30,30,220)'
apply || fail "first apply: $(cat "$work/apply.err")"
await_screen "first apply" "220 30 30" "30 30 220"
picture 'rgb(30,200,30)' 'rgb(230,230,40)'
apply || fail "second apply: $(cat "$work/apply.err")"
await_screen "second apply" "30 200 30" "230 230 40"

options=$(gsettings get org.mate.background picture-options)
[ "$options" = "'scaled'" ] || fail "the fill mode is $options, not 'scaled'"
shown=$(gsettings get org.mate.background picture-filename)
case $shown in
  "'$pictures/Mix"*.bmp\') echo "ok: the desktop shows $shown" ;;
  *) fail "the desktop's picture is $shown, not one beside $pictures/Mix.bmp" ;;
esac

# No session bus: gsettings keeps nothing and says nothing; the read-back tells the user.
expect_refused "no session bus" "没有接受新背景" \
  env DBUS_SESSION_BUS_ADDRESS=unix:path="$work/no-bus" \
  XDG_CURRENT_DESKTOP=UKUI QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
# No background settings at all (a UKUI without MATE's schemas): told, not guessed at.
mkdir "$work/no-schemas"
expect_refused "the schema missing" "找不到 UKUI 桌面的背景设置" \
  env XDG_DATA_DIRS="$work/no-schemas" \
  XDG_CURRENT_DESKTOP=UKUI QT_QPA_PLATFORM=xcb "$tool" "$pictures/Mix.bmp"
after=$(gsettings get org.mate.background picture-filename)
[ "$after" = "$shown" ] || fail "a refused apply changed the desktop's picture to $after"
check_screen "after the refused applies" "30 200 30" "230 230 40"
[ "$failures" -eq 0 ] || { echo "--- peony-qt-desktop log (tail)"; tail -20 "$work/peony.log"; exit 1; }
