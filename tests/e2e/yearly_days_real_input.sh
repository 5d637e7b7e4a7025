#!/usr/bin/env bash
# Yearly days as a user meets them, with real X input under openbox at 100 % and 200 %: a right
# click on a day, 每年的这一天…, a name and OK store the day (read back with sqlite3) and put
# its heart on the screen; 每年的日子… in the options menu lists it, over the main window, Enter
# changes it and Delete, answered 删除, removes it and its heart; 添加… in the list takes a
# lunar month and day picked by the keyboard; Shift+F10 opens the chosen day's menu. Screenshots
# go to the folder given second.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
start_x_session openbox 2560x1600

# A day of this month that is not today (today's frame is drawn in a colour of its own).
day=12
[ "$today" -eq "$day" ] && day=13

count_colour() {
  convert "$1" -alpha off -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
grab() { xwd -id "$main" -silent | convert xwd:- "$work/$1.png"; }
heart_colour='#D02E8A'
rows() { sqlite3 "$TEVUNA_HOME/Data/UserData.db" "select name, lunar, firstYear from YearlyDay"; }
geometry_of() { # prints "X Y W H" of a window
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# A visible window of the program besides the main window and the given ones (a popup menu).
popup_besides() {
  xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null |
    grep -v -x -e "$main" "${@/#/-e}" | head -n1 || true
}

main=
# The day grid at the main window's design size, as in the calendar marks test.
day_point() {
  local first=$(($(date -d "$year-$month-01" +%u) % 7 + 1))
  local i=$((first + $1 - 1))
  local row=$(((i - 1) / 7 + 1)) col=$(((i - 1) % 7 + 1))
  local cell_w=$(((423 - 4 - 15 - 6) / 7 - 1)) cell_h=$(((255 - 67 - 18) / 6 - 1))
  echo $(((325 + 6 + (col - 1) * cell_w + cell_w / 2) * QT_SCALE_FACTOR)) \
    $(((122 + 18 + (row - 1) * cell_h + cell_h / 2) * QT_SCALE_FACTOR))
}
# A right click on the day; true once its menu has mapped.
day_menu() {
  local popup
  read -r x y < <(day_point "$1")
  xdotool mousemove --window "$main" --sync "$x" "$y"
  xdotool click 3
  for _ in $(seq 100); do
    popup=$(xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null |
      grep -v "^$main\$" | head -n1 || true)
    [ -n "$popup" ] && { sleep 0.5; return 0; }
    sleep 0.1
  done
  return 1
}
# Puts a Chinese text into the focused field through the clipboard (see enter_file_name).
paste_text() {
  printf '%s' "$1" | xclip -selection clipboard -i
  xdotool key ctrl+a
  sleep 0.3
  xdotool key ctrl+v
  sleep 0.5
}

for scale in 1 2; do
  export TEVUNA_HOME="$work/home-$scale" QT_SCALE_FACTOR=$scale
  SHOTS=${shots_root:+$shots_root/yearly-days-scale-$scale}
  launch_program
  main=$window
  sleep 2
  grab before
  hearts_before=$(count_colour "$work/before.png" "$heart_colour")

  # Right click, the menu's first item (每年的这一天…), the name, Enter for OK.
  dialog=
  for try in 1 2 3; do
    if day_menu "$day"; then
      screenshot day-menu
      xdotool key --delay 300 Down Return
      dialog=$(find_window "$program_pid" 每年的这一天 10 || true)
      [ -n "$dialog" ] && break
    fi
    xdotool key Escape
    sleep 1
  done
  [ -n "$dialog" ] || fail "the day's menu did not open 每年的这一天"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  paste_text 妈妈生日
  screenshot dialog "$dialog"
  xdotool key Return
  window_gone "$program_pid" 每年的这一天 || fail "the dialog stayed open after OK"
  sleep 1
  [ "$(rows)" = "妈妈生日|1|$(date -d "$year-$month-$day" +%Y)" ] ||
    [ "$(rows)" = "妈妈生日|1|$(($(date -d "$year-$month-$day" +%Y) - 1))" ] ||
    fail "the database after OK: $(rows)"

  grab marked
  screenshot month-marked "$main"
  hearts=$(count_colour "$work/marked.png" "$heart_colour")
  [ "$hearts" -ge $((hearts_before + 15 * scale * scale)) ] ||
    fail "no heart on day $day after OK ($hearts_before then $hearts pixels)"
  echo "ok ($scale): a yearly day added from the day's menu is stored and marked at once"

  # 选项 → 每年的日子… (its fourth item), the first row, Enter: the dialog of the stored day.
  menu_to_window 每年的日子 Down Down Down Down Return
  list=$dialog
  screenshot list "$list"
  # Over the main window, as its dialogs open, not at the screen's edge.
  read -r mx my mw mh < <(geometry_of "$main")
  read -r lx ly lw lh < <(geometry_of "$list")
  cx=$((lx + lw / 2 - mx - mw / 2)) cy=$((ly + lh / 2 - my - mh / 2))
  [ "${cx#-}" -le $((40 * scale)) ] && [ "${cy#-}" -le $((60 * scale)) ] ||
    fail "the list opened at $lx,$ly (${lw}x$lh), not over the main window at $mx,$my (${mw}x$mh)"
  echo "ok ($scale): the list opens over the main window"
  xdotool windowactivate --sync "$list" 2>/dev/null || true
  xdotool key --delay 300 Home Return
  edit=$(find_window "$program_pid" 修改每年的日子 20 || true)
  [ -n "$edit" ] || fail "Enter on the row did not open its dialog"
  xdotool windowactivate --sync "$edit" 2>/dev/null || true
  paste_text 外婆生日
  xdotool key Return
  window_gone "$program_pid" 修改每年的日子 || fail "the dialog stayed open after OK"
  sleep 1
  [ "$(rows | cut -d'|' -f1)" = 外婆生日 ] || fail "the database after the change: $(rows)"
  echo "ok ($scale): the list's Enter changes the day in place"

  # Delete on the row asks; the answer 删除 (left of the default 不删除) removes it.
  xdotool windowactivate --sync "$list" 2>/dev/null || true
  xdotool key Delete
  wait_message 20
  [ -n "$box" ] || fail "Delete did not ask"
  screenshot question "$box"
  xdotool key shift+Tab space
  window_gone "$program_pid" '^Tevuna桌面日历$' || true
  sleep 1
  [ -z "$(rows)" ] || fail "the database after 删除: $(rows)"
  grab deleted
  hearts=$(count_colour "$work/deleted.png" "$heart_colour")
  [ "$hearts" -le $((hearts_before + 2 * scale * scale)) ] ||
    fail "the heart stayed after the day was deleted ($hearts_before then $hearts pixels)"
  echo "ok ($scale): Delete asks, and 删除 removes the day and its heart"

  # 添加… (Tab from the empty list), the name, then Tab to the month (past 农历/公历 and 闰):
  # 三月 from 正月 by Home and two Downs, Tab to the day: 初八 from 初一. Enter is OK.
  xdotool windowactivate --sync "$list" 2>/dev/null || true
  xdotool key --delay 300 Tab space
  add=$(find_window "$program_pid" 每年的这一天 20 || true)
  [ -n "$add" ] || fail "添加… did not open the dialog"
  xdotool windowactivate --sync "$add" 2>/dev/null || true
  paste_text 妈妈生日
  xdotool key --delay 200 Tab Tab Tab Home Down Down Tab Home Down Down Down Down Down Down Down
  screenshot added "$add"
  xdotool key Return
  window_gone "$program_pid" 每年的这一天 || fail "the dialog of 添加… stayed open after OK"
  sleep 1
  picked=$(sqlite3 "$TEVUNA_HOME/Data/UserData.db" "select name, lunar, month, day, leap from YearlyDay")
  [ "$picked" = "妈妈生日|1|3|8|0" ] || fail "the day picked in 添加…: $picked"
  echo "ok ($scale): 添加… stores the lunar month and day picked in its dialog"
  xdotool windowactivate --sync "$list" 2>/dev/null || true
  xdotool key Escape
  window_gone "$program_pid" 每年的日子 || fail "Esc left the list open"

  # Shift+F10 on the grid (its focus from a click on the day) opens the day's menu.
  read -r x y < <(day_point "$day")
  xdotool mousemove --window "$main" --sync "$x" "$y" click 1
  sleep 0.5
  xdotool key shift+F10
  popup=
  for _ in $(seq 50); do
    popup=$(popup_besides)
    [ -n "$popup" ] && break
    sleep 0.1
  done
  [ -n "$popup" ] || fail "Shift+F10 opened no menu on the grid"
  read -r px py _ _ < <(geometry_of "$popup")
  [ $((px - x - mx)) -ge $((-40 * scale)) ] && [ $((px - x - mx)) -le $((40 * scale)) ] ||
    fail "the day's menu opened at $px,$py, away from the day at $((mx + x)),$((my + y))"
  screenshot shift-f10-menu
  xdotool key Escape
  echo "ok ($scale): Shift+F10 opens the chosen day's menu at the day"

  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
done
echo "yearly days real input: all checks passed"
