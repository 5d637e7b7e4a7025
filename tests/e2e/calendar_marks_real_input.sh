#!/usr/bin/env bash
# The calendar's marks as a user meets them, with real X input under openbox at 100 % and
# 200 %: a holiday calendar imported through the options menu and the real file dialog puts
# its 休 and 班 badges into the shown month at once and its days into Data/Holidays.ini; a memo
# typed and left shows its day's dot; the month menu takes the calendar to the month chosen
# (seen through the day a memo typed next is kept under). The screen is judged by the badges' and the dot's colours
# in a grab of the main window; screenshots go to the folder given second.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
start_x_session openbox 2560x1600

# Days of this month, none of them today: the imported day off and workday, and two days for
# the memo.
pick() { if [ "$1" -eq "$today" ]; then echo $(($1 + 1)); else echo "$1"; fi; }
rest_day=$(pick 5)
work_day=$(pick 9)
memo_day=$(pick 17)
other_day=$(pick 24)

# A subscription-style calendar in a folder and file named with spaces and Chinese.
mkdir -p "$work/下载 文件"
ics="$work/下载 文件/节假日 日历.ics"
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:%s\r\nSUMMARY:测试节(休)\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:%s\r\nSUMMARY:测试节(班)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
  "$(key "$rest_day")" "$(key "$work_day")" >"$ics"

# The pixels of a grab near a colour (ImageMagick's fuzz).
count_colour() {
  convert "$1" -alpha off -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
grab() { xwd -id "$main" -silent | convert xwd:- "$work/$1.png"; }
rest_colour='#DE3025'
work_colour='#5B6B86'
memo_colour='#F29B00'

main=
click_main() {
  xdotool mousemove --window "$main" --sync $(($1 * QT_SCALE_FACTOR)) $(($2 * QT_SCALE_FACTOR))
  xdotool click 1
  sleep 0.7
}
# The calendar's day grid at the main window's design size: the memo panel at (315, 80), the
# control at (2, 2) in it, the grid at (8, 40) in the control; Sunday is the first column.
click_day() {
  local first=$(($(date -d "$year-$month-01" +%u) % 7 + 1))
  local i=$((first + $1 - 1))
  local row=$(((i - 1) / 7 + 1)) col=$(((i - 1) % 7 + 1))
  local cell_w=$(((423 - 4 - 15 - 6) / 7 - 1)) cell_h=$(((255 - 67 - 18) / 6 - 1))
  click_main $((325 + 6 + (col - 1) * cell_w + cell_w / 2)) \
    $((122 + 18 + (row - 1) * cell_h + cell_h / 2))
}

for scale in 1 2; do
  home="$work/home-$scale"
  export TEVUNA_HOME="$home" QT_SCALE_FACTOR=$scale
  SHOTS=${shots_root:+$shots_root/calendar-marks-scale-$scale}
  launch_program
  main=$window
  sleep 2
  # The red colour button and the edges of red day numbers come near the badge's colour too:
  # the badges are what the import adds.
  grab before
  rest_before=$(count_colour "$work/before.png" "$rest_colour")
  work_before=$(count_colour "$work/before.png" "$work_colour")

  # 选项 ▸ 节假日 ▸ 导入节假日日历 by the keyboard, as the menu offers it.
  menu_to_window 导入节假日日历 Down Down Down Down Down Down Down Right Return
  sleep 2
  screenshot file-dialog "$dialog"
  enter_file_name "$dialog" 导入节假日日历 "$ics"
  wait_message 20
  [ -n "$box" ] || fail "the import said nothing"
  screenshot imported-message "$box"
  xdotool key Return
  window_gone "$program_pid" '^Tevuna桌面日历$' || true
  sleep 1

  # A file the program makes is in UTF-8, for the user's editor.
  lines=$(tr -d '\r' <"$home/Data/Holidays.ini" | grep -v '^#' | tr '\n' '|')
  [ "$lines" = "$(key "$rest_day"),休,测试节|$(key "$work_day"),班,测试节|" ] ||
    fail "Data/Holidays.ini after the import: $lines"
  grab imported
  screenshot month-imported "$main"
  badge=$((40 * scale * scale))
  rest=$(count_colour "$work/imported.png" "$rest_colour")
  work_px=$(count_colour "$work/imported.png" "$work_colour")
  [ "$rest" -ge $((rest_before + badge)) ] ||
    fail "no 休 badge on the screen after the import ($rest_before then $rest pixels)"
  [ "$work_px" -ge $((work_before + badge)) ] ||
    fail "no 班 badge on the screen after the import ($work_before then $work_px pixels)"
  echo "ok ($scale): the imported 休 and 班 show in the month at once and are kept in the file"

  # A memo typed on a day and left by a click on another day: its dot shows.
  dots_before=$(count_colour "$work/imported.png" "$memo_colour")
  click_day "$memo_day"
  click_main 527 400 # the memo box
  xdotool type --delay 60 "dot"
  sleep 0.5
  click_day "$other_day"
  sleep 1
  grab memo
  screenshot month-memo "$main"
  dots=$(count_colour "$work/memo.png" "$memo_colour")
  [ "$dots" -ge $((dots_before + 8 * scale * scale)) ] ||
    fail "no memo dot after typing on day $memo_day ($dots_before then $dots pixels)"
  echo "ok ($scale): a memo typed and left shows its day's dot"

  # The month menu on the month's label (filled just after the first frame): 今日, then 一月,
  # then 二月 (一月 in February). A memo typed next belongs to that day of the month chosen.
  if [ "$month" = 02 ]; then keys=(Down Down Return) chosen=01; else keys=(Down Down Down Return) chosen=02; fi
  moved=
  for try in 1 2 3; do
    if open_menu 335 95; then
      xdotool key --delay 300 "${keys[@]}"
      sleep 1
      click_main 527 400 # the memo box
      xdotool type --delay 60 "feb$scale"
      sleep 0.5
      rm -rf "$work/check"
      QT_QPA_PLATFORM=offscreen "$program" --export "$work/check" >/dev/null || fail "export"
      if grep -qx "feb$scale" "$work/check/$year-$chosen-"*.md 2>/dev/null; then
        moved=1
        break
      fi
    fi
    xdotool key Escape
  done
  [ -n "$moved" ] || fail "the month menu did not take the calendar to month $chosen: $(ls "$work/check")"
  echo "ok ($scale): the month menu takes the calendar to the month chosen"

  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
done
echo "calendar marks real input: all checks passed"
