#!/usr/bin/env bash
# Weeks from Monday and ISO week numbers as a user turns them on, with real X input under
# openbox at 100 % and 200 %: 选项 ▸ 设置 ▸ 每周从星期一开始 and 显示周数 by the keyboard,
# the choice kept in Data/WeekLayout.ini; the weekend's red header moves from the first column
# to the last two and the week numbers show left of the days (judged in a grab of the main
# window); a memo typed after a click on a Sunday in the last column and on a Monday in the
# first is kept under those dates (sqlite3). Screenshots go to the folder given second.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
start_x_session openbox 2560x1600

# The pixels of a region (x, y, width, height in design pixels) of a grab that pass a test on
# their colour (ImageMagick's fx, channels 0..1).
count_pixels() {
  local s=$QT_SCALE_FACTOR
  convert "$1" -crop "$(($4 * s))x$(($5 * s))+$(($2 * s))+$(($3 * s))" +repage -alpha off \
    -fx "($6)?1:0" -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The weekend's header text, red (#D50000) smoothed towards white at its edges.
red='r>0.55&&g<0.5&&b<0.5'
# The week numbers' grey (#696969), smoothed likewise.
week_grey='abs(r-g)<0.05&&abs(g-b)<0.05&&r>0.35&&r<0.75'
grab() { xwd -id "$main" -silent | convert xwd:- "$work/$1.png"; }

main=
click_main() {
  xdotool mousemove --window "$main" --sync $(($1 * QT_SCALE_FACTOR)) $(($2 * QT_SCALE_FACTOR))
  xdotool click 1
  sleep 0.7
}
# The day grid in design pixels: the memo panel at (315, 80), the control at (2, 2) in it,
# the grid at (8, 40) in the control, its rows below an 18-pixel header. Its width follows the
# window's: it is measured, as the header's grey line that runs across it. With the week
# numbers shown their column is 18 pixels wide and the days share the rest.
grid_x=325 grid_y=122 grid_w=
week_col=6
measure_grid() {
  local s=$QT_SCALE_FACTOR xs
  xs=$(convert "$1" -crop "$((760 * s))x1+0+$(((grid_y + 14) * s))" +repage -alpha off txt:- |
    grep -i '#C5C5C5' | cut -d, -f1 | sort -n | sed -n '1p;$p' | tr '\n' ' ')
  read -r first last <<<"$xs"
  [ -n "${last:-}" ] || fail "no header line in the grab"
  grid_x=$((first / s))
  grid_w=$(((last - first + 1) / s))
}
cell_w() { echo $(((grid_w - week_col) / 7 - 1)); }
cell_h=$(((255 - 67 - 18) / 6 - 1))
column_x() { echo $((grid_x + week_col + ($1 - 1) * $(cell_w))); }
# A day of the shown month in the Monday-first grid: Monday is the first column.
click_day() {
  local first
  first=$(date -d "$year-$month-01" +%u)
  local i=$((first + $1 - 1))
  local row=$(((i - 1) / 7 + 1)) col=$(((i - 1) % 7 + 1))
  click_main $(($(column_x "$col") + $(cell_w) / 2)) \
    $((grid_y + 18 + (row - 1) * cell_h + cell_h / 2))
}
# The line of Data/WeekLayout.ini (1 or 2) as the program wrote it, without its CR.
layout_line() { sed -n "${1}p" "$home/Data/WeekLayout.ini" 2>/dev/null | tr -d '\r'; }
# 选项 ▸ 设置 ▸ the entry that many places below the first, until the file's line says 1.
turn_on() {
  local downs=$1 line=$2 try keys=()
  for ((k = 0; k < downs; k++)); do keys+=(Down); done
  for try in 1 2 3; do
    if open_menu; then
      xdotool key --delay 300 Down Down Down Down Down Down Down Down Right "${keys[@]}" Return
      for _ in $(seq 50); do [ "$(layout_line "$line")" = 1 ] && return 0; sleep 0.1; done
    fi
    xdotool key Escape Escape Escape
    sleep 1
  done
  fail "选项 ▸ 设置 did not turn on line $line of Data/WeekLayout.ini"
}

# A Sunday and a Monday of this month that are not today.
first_dow=$(date -d "$year-$month-01" +%u)
sunday=$((8 - first_dow))
[ "$sunday" -ne "$today" ] || sunday=$((sunday + 7))
monday=$((sunday + 8))
[ "$monday" -ne "$today" ] || monday=$((monday + 7))

for scale in 1 2; do
  home="$work/home-$scale"
  export TEVUNA_HOME="$home" QT_SCALE_FACTOR=$scale
  SHOTS=${shots_root:+$shots_root/monday-week-scale-$scale}
  week_col=6
  launch_program
  main=$window
  sleep 2
  grab sunday-first
  screenshot sunday-first "$main"
  measure_grid "$work/sunday-first.png"
  # Sunday first: the first column's header (星期日) is red.
  red_first=$(count_pixels "$work/sunday-first.png" "$(column_x 1)" "$grid_y" "$(cell_w)" 16 "$red")
  [ "$red_first" -gt $((10 * scale * scale)) ] ||
    fail "the Sunday-first header is not red over the first column ($red_first pixels)"

  # 设置: 每天自动更新桌面, 卡片上显示其他日历的日程, 每周从星期一开始, 显示周数.
  turn_on 2 1
  turn_on 3 2
  [ "$(od -An -c "$home/Data/WeekLayout.ini" | tr -d ' \n')" = '1\r\n1\r\n' ] ||
    fail "Data/WeekLayout.ini is not two CR LF lines: $(od -An -c "$home/Data/WeekLayout.ini")"
  sleep 1
  week_col=18
  grab monday-first
  screenshot monday-first "$main"
  red_first=$(count_pixels "$work/monday-first.png" "$(column_x 1)" "$grid_y" "$(cell_w)" 16 "$red")
  red_sat=$(count_pixels "$work/monday-first.png" "$(column_x 6)" "$grid_y" "$(cell_w)" 16 "$red")
  red_sun=$(count_pixels "$work/monday-first.png" "$(column_x 7)" "$grid_y" "$(cell_w)" 16 "$red")
  [ "$red_first" -le $((2 * scale * scale)) ] ||
    fail "the first column's header (星期一) is red ($red_first pixels)"
  [ "$red_sat" -gt $((10 * scale * scale)) ] && [ "$red_sun" -gt $((10 * scale * scale)) ] ||
    fail "the weekend's headers are not red in the last two columns ($red_sat, $red_sun pixels)"
  numbers=$(count_pixels "$work/monday-first.png" "$grid_x" $((grid_y + 18)) 17 $((cell_h * 5)) \
    "$week_grey")
  # Before, the same strip held the first column's day numbers only at its right edge.
  numbers_before=$(count_pixels "$work/sunday-first.png" "$grid_x" $((grid_y + 18)) 17 \
    $((cell_h * 5)) "$week_grey")
  [ "$numbers" -gt $((numbers_before + 30 * scale * scale)) ] ||
    fail "no week numbers left of the days ($numbers_before then $numbers pixels)"
  echo "ok ($scale): the settings are kept, the header starts on Monday, the week numbers show"

  # A memo on the Sunday in the last column and one on the Monday in the first, each left by
  # a click on the next day to choose.
  click_day "$sunday"
  click_main 527 400 # the memo box
  xdotool type --delay 60 "sun$scale"
  sleep 0.5
  click_day "$monday"
  screenshot monday-chosen "$main"
  click_main 527 400
  xdotool type --delay 60 "mon$scale"
  sleep 0.5
  click_day "$sunday"
  for _ in $(seq 100); do
    [ "$(count_word "$(key "$sunday")" "sun$scale")" -ge 1 ] &&
      [ "$(count_word "$(key "$monday")" "mon$scale")" -ge 1 ] && break
    sleep 0.1
  done
  [ "$(count_word "$(key "$sunday")" "sun$scale")" -ge 1 ] ||
    fail "the memo typed on Sunday the $sunday is not under $(key "$sunday")"
  [ "$(count_word "$(key "$monday")" "mon$scale")" -ge 1 ] ||
    fail "the memo typed on Monday the $monday is not under $(key "$monday")"
  kept=$(sqlite3 "$home/Data/UserData.db" "select conIndex from UserCon where instr(cast(data as text), 'sun$scale') or instr(cast(data as text), 'mon$scale') order by conIndex" | tr '\n' ' ')
  [ "$kept" = "$(key "$sunday") $(key "$monday") " ] ||
    fail "the memos are kept under $kept, not only under $(key "$sunday") and $(key "$monday")"
  echo "ok ($scale): a click on a Sunday and on a Monday of the Monday-first grid chooses them"

  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
done
echo "monday week real input: all checks passed"
