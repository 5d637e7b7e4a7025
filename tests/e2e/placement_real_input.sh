#!/usr/bin/env bash
# Menus and dialogs open where they were asked for, from the first click: the options menu at
# its label, the colour dialog and the export dialog centred on the main window. On a fresh
# folder at 1920 x 1080 and at 200 % with a saved position, under openbox, with real input; and
# a window kept at 100 % reopened at 200 % on the same screen. The geometry is read back from
# the X server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

geometry_of() { # prints "X Y W H" of a window
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# A dialog's centre lies within a few design pixels of the main window's.
centred_on_main() {
  local what=$1 id=$2 s=${QT_SCALE_FACTOR:-1}
  read -r mx my mw mh < <(geometry_of "$main")
  read -r dx dy dw dh < <(geometry_of "$id")
  local cx=$((dx + dw / 2 - mx - mw / 2)) cy=$((dy + dh / 2 - my - mh / 2))
  [ "${cx#-}" -le $((40 * s)) ] && [ "${cy#-}" -le $((60 * s)) ] ||
    fail "$what opened at $dx,$dy (${dw}x$dh), not centred on the main window at $mx,$my (${mw}x$mh) [$label]"
}

check_placement() {
  label=$1
  local s=${QT_SCALE_FACTOR:-1}
  launch_program
  main=$window
  sleep 2
  read -r mx my _ _ < <(geometry_of "$main")

  # The options menu drops from the label's lower left corner (595, 68 in the window).
  open_menu || fail "the options menu did not open [$label]"
  popup=$(xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null |
    grep -v "^$main\$" | head -n1)
  read -r px py _ _ < <(geometry_of "$popup")
  [ "$px" -ge $((mx + 585 * s)) ] && [ "$px" -le $((mx + 615 * s)) ] &&
    [ "$py" -ge $((my + 60 * s)) ] && [ "$py" -le $((my + 80 * s)) ] ||
    fail "the options menu opened at $px,$py, not at its label (window at $mx,$my) [$label]"
  xdotool key Escape
  sleep 0.5

  # The colour block, with the memo box holding the focus.
  xdotool mousemove --window "$main" --sync $((526 * s)) $((420 * s)) click 1
  sleep 0.5
  xdotool mousemove --window "$main" --sync $((451 * s)) $((66 * s)) click 1
  dialog=$(find_window "$program_pid" 颜色 20) || fail "no colour dialog [$label]"
  sleep 0.5
  centred_on_main "the colour dialog" "$dialog"
  xdotool key Escape
  window_gone "$program_pid" 颜色 || fail "the colour dialog stayed open [$label]"

  # 导出和导入记事 ▸ 导出为日历文件(.ics)…
  menu_to_window 导出记事 Down Down Down Down Down Right Return
  sleep 0.5
  centred_on_main "the export dialog" "$dialog"
  xdotool key Escape
  window_gone "$program_pid" 导出记事 || fail "the export dialog stayed open [$label]"
  echo "ok: the menu, the colour and the export dialogs open at the window [$label]"
  stop_x_session
}

export TEVUNA_HOME="$work/fresh"
start_x_session openbox 1920x1080
check_placement "fresh folder, 1920x1080"

export TEVUNA_HOME="$work/saved" QT_SCALE_FACTOR=2
mkdir -p "$work/saved/Data"
printf '1\r\n750\r\n500\r\n300\r\n200\r\n' >"$work/saved/Data/FormSize.ini"
start_x_session openbox 3840x2160
check_placement "saved position, 200 %"

# Bounds a 100 % session kept on 1920 x 1080 (750 x 500 at 585,275, centred) come back wholly
# on that screen at 200 %, where the window is twice as large in the screen's pixels.
export TEVUNA_HOME="$work/scaled" QT_SCALE_FACTOR=2
mkdir -p "$work/scaled/Data"
printf '1\r\n750\r\n500\r\n585\r\n275\r\n' >"$work/scaled/Data/FormSize.ini"
start_x_session openbox 1920x1080
launch_program
sleep 2
read -r wx wy ww wh < <(geometry_of "$window")
[ "$wx" -ge 0 ] && [ "$wy" -ge 0 ] && [ $((wx + ww)) -le 1920 ] && [ $((wy + wh)) -le 1080 ] ||
  fail "a 100 % window opened at 200 % at $wx,$wy (${ww}x$wh), not within 1920x1080"
[ "$ww" -eq 1500 ] && [ "$wh" -eq 1000 ] || fail "its size at 200 %: ${ww}x$wh"
echo "ok: a window kept at 100 % opens wholly on the screen at 200 % ($wx,$wy ${ww}x$wh)"
stop_x_session
echo "placement real input: all checks passed"
