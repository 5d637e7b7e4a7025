#!/usr/bin/env bash
# The chosen day's almanac as a user meets it, with real X input under openbox at 100 % and
# 200 %: a click on a day shows its almanac in the left panel (its texts read back from the
# program's log and compared with tevuna-lunar's columns for the day, its 宜 and 忌 badges
# judged on the screen); 显示黄历 turned off through the options menu takes the panel away
# (gone from the screen, kept in Data/ShowAlmanac.ini); 卡片上显示宜忌 turned on puts the day's
# 宜 and 忌 on the card of `tevuna --apply` (Content.bmp judged by their colours, none before).
# Screenshots go to the folder given second; tevuna-lunar is the third argument.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
lunar=${3:-}
[ -x "$lunar" ] || { echo "tevuna-lunar not given: skipped"; exit 77; }
command -v xdotool >/dev/null && command -v convert >/dev/null && command -v xwd >/dev/null ||
  { echo "xdotool, ImageMagick or xwd missing: skipped"; exit 77; }
start_x_session openbox 2560x1600
export QT_LOGGING_RULES='tevuna.calendarview.info=true'

yi_colour='#2E8B57' ji_colour='#C0392B'
day=12
[ "$today" -eq "$day" ] && day=13

count_colour() {
  convert "$1" -alpha off -fuzz 12% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
grab() { xwd -id "$main" -silent | convert xwd:- "$work/$1.png"; }
# The brief panel under the picture button, in design pixels of the window.
strip() { # picture, colour
  convert "$work/$1.png" -crop "$((300 * scale))x$((55 * scale))+$((5 * scale))+$((440 * scale))" \
    +repage png:- | count_colour png:- "$2"
}
day_point() {
  local first=$(($(date -d "$year-$month-01" +%u) % 7 + 1))
  local i=$((first + $1 - 1))
  local row=$(((i - 1) / 7 + 1)) col=$(((i - 1) % 7 + 1))
  local cell_w=$(((423 - 4 - 15 - 6) / 7 - 1)) cell_h=$(((255 - 67 - 18) / 6 - 1))
  echo $(((325 + 6 + (col - 1) * cell_w + cell_w / 2) * scale)) \
    $(((122 + 18 + (row - 1) * cell_h + cell_h / 2) * scale))
}
# Waits for the log to hold a line with that text; the line, or nothing.
log_line() {
  local found
  for _ in $(seq 100); do
    found=$(grep -a -F "$1" "$work/program.log" | tail -n1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
}
# The options menu ▸ 设置 ▸ the entry that many steps above the submenu's last (同步…), by
# keys: Up from the closed menu reaches 退出程序, once more 设置; in the submenu Up from its
# first entry wraps to its last. Counted from the end, the steps hold whatever entries are
# added above the almanac's.
settings_entry() {
  local ups=(Up) try
  for ((i = 0; i < $1; i++)); do ups+=(Up); done
  for try in 1 2 3; do
    if open_menu; then
      xdotool key --delay 300 Up Up Right "${ups[@]}" Return
      return 0
    fi
    xdotool key Escape Escape
    sleep 1
  done
  fail "the options menu did not open"
}
wait_file() { # file, its first line
  for _ in $(seq 100); do
    [ "$(head -n1 "$1" 2>/dev/null | tr -d '\r')" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$1 does not say $2"
}
card_colour() {
  convert "$card" -crop "$((210 * scale))x$((60 * scale))+$((10 * scale))+$((180 * scale))" \
    +repage png:- | count_colour png:- "$1"
}
apply_card() {
  TEVUNA_DESKTOP=x11 "$program" --apply >"$work/apply.log" 2>&1 ||
    fail "--apply: $(cat "$work/apply.log")"
  card="$TEVUNA_HOME/source/DeskTopBG/Content.bmp"
  [ -f "$card" ] || fail "no Content.bmp after --apply"
}

for scale in 1 2; do
  export TEVUNA_HOME="$work/home-$scale" QT_SCALE_FACTOR=$scale
  SHOTS=${shots_root:+$shots_root/almanac-scale-$scale}
  : >"$work/program.log"
  first_start
  apply_card
  [ "$(card_colour "$yi_colour")" -le 2 ] || fail "宜 on the card before it was asked for"

  launch_program
  main=$window
  log_line "almanac of $year-$month-$(printf %02d "$today") shown" >/dev/null ||
    fail "no almanac of today at the start"
  read -r x y < <(day_point "$day")
  xdotool mousemove --window "$main" --sync "$x" "$y" click 1
  line=$(log_line "almanac of $year-$month-$(printf %02d "$day") shown") ||
    fail "a click on day $day showed no almanac"
  [ -n "$line" ] || fail "a click on day $day showed no almanac"
  # The day's texts as the engine's command-line tool gives them.
  IFS=$'\t' read -r -a head < <("$lunar" "$year-$month-$(printf %02d "$day")" | head -n1)
  IFS=$'\t' read -r -a row < <("$lunar" "$year-$month-$(printf %02d "$day")" | tail -n1)
  col() { local i; for i in "${!head[@]}"; do [ "${head[i]}" = "$1" ] && echo "${row[i]}"; done; }
  for want in "宜：$(col yi)" "忌：$(col ji)" "冲$(col chong) 煞$(col sha)" "值神：$(col zhishen)" \
    "建除：$(col jianchu)" "星宿：$(col xiu)" "彭祖百忌：$(col pengzu)" \
    "$(col year_gz)年 $(col month_gz)月 $(col day_gz)日"; do
    [[ $line == *"$want"* ]] || fail "the panel of day $day lacks \"$want\": $line"
  done
  sleep 1
  grab shown
  screenshot shown "$main"
  yi=$(strip shown "$yi_colour") ji=$(strip shown "$ji_colour")
  [ "$yi" -ge $((60 * scale * scale)) ] && [ "$ji" -ge $((60 * scale * scale)) ] ||
    fail "the 宜 and 忌 badges are not on the screen ($yi, $ji pixels)"
  echo "ok ($scale): a click on day $day shows its almanac: $line"

  # The pointer resting on the day: its tooltip shows (its 宜 and 忌, looked at in the
  # screenshot; their text is the widget test's).
  xdotool mousemove --window "$main" --sync $((x + 2)) $((y + 1))
  tip=
  for _ in $(seq 60); do
    tip=$(xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null |
      grep -v -x -e "$main" | head -n1 || true)
    [ -n "$tip" ] && break
    sleep 0.1
  done
  [ -n "$tip" ] || fail "no tooltip over day $day"
  screenshot tooltip "$tip"
  tip_yi=$(xwd -id "$tip" -silent | convert xwd:- png:- | count_colour png:- '#000000')
  [ "$tip_yi" -ge $((40 * scale * scale)) ] || fail "the tooltip over day $day is empty"
  xdotool mousemove --window "$main" --sync $((700 * scale)) $((30 * scale))
  echo "ok ($scale): the pointer on day $day shows its tooltip"

  # 详细 at the end of the brief panel's last line opens the full one over the welcome text.
  xdotool mousemove --window "$main" --sync $((290 * scale)) $((487 * scale)) click 1
  sleep 1
  grab full
  screenshot full "$main"
  full_yi=$(convert "$work/full.png" -crop "$((300 * scale))x$((250 * scale))+$((5 * scale))+$((81 * scale))" \
    +repage png:- | count_colour png:- "$yi_colour")
  [ "$full_yi" -ge $((60 * scale * scale)) ] || fail "详细 opened no full panel ($full_yi pixels)"
  echo "ok ($scale): 详细 opens the full almanac"

  # 显示黄历 off through the options menu: the panels go, and the choice is kept.
  settings_entry 3
  wait_file "$TEVUNA_HOME/Data/ShowAlmanac.ini" 0
  log_line "almanac hidden" >/dev/null || fail "显示黄历 off did not hide the almanac"
  sleep 1
  grab hidden
  screenshot hidden "$main"
  [ "$(strip hidden "$yi_colour")" -le 2 ] && [ "$(strip hidden "$ji_colour")" -le 2 ] ||
    fail "the almanac is still on the screen with 显示黄历 off"
  echo "ok ($scale): 显示黄历 off takes the almanac away"

  # On again, then 卡片上显示宜忌: the card of --apply lists today's 宜 and 忌.
  : >"$work/program.log"
  # 卡片上显示宜忌 is disabled while the almanac is hidden: the keys pass over it.
  settings_entry 2
  wait_file "$TEVUNA_HOME/Data/ShowAlmanac.ini" 1
  log_line "almanac of" >/dev/null || fail "显示黄历 on did not show the almanac again"
  settings_entry 2
  wait_file "$TEVUNA_HOME/Data/CardAlmanac.ini" 1
  # No other entry was touched on the way.
  [ ! -f "$TEVUNA_HOME/Data/CardEvents.ini" ] || fail "卡片上显示其他日历的日程 was changed"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  apply_card
  [ -n "${SHOTS:-}" ] && convert "$card" "$SHOTS/card.png"
  on_card=$(card_colour "$yi_colour")
  [ "$on_card" -ge $((30 * scale * scale)) ] ||
    fail "卡片上显示宜忌 put no 宜 on the card ($on_card green pixels)"
  echo "ok ($scale): 卡片上显示宜忌 puts the day's 宜 and 忌 on the card"
done
echo "almanac real input: all checks passed"
