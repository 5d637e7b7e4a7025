#!/usr/bin/env bash
# Another calendar's events as a user meets them, with real X input under openbox at 100 % and
# 200 %: the phone's "看牙医" at 10:00 on a day of this month, stored as a sync round stores it,
# puts a leaf on that day (judged on the screen); the pointer resting on the day shows its
# tooltip; a click on the day writes the line under the calendar; the day's right-click menu
# copies the event into the memo (read back with sqlite3). `tevuna --apply` puts today's event
# on the card (Content.bmp judged by its colour). Screenshots go to the folder given second.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
start_x_session openbox 2560x1600

# A day of this month that is not today (today's frame is drawn in a colour of its own).
day=12
[ "$today" -eq "$day" ] && day=13
leaf_colour='#1E6FD9'

count_colour() {
  convert "$1" -alpha off -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
grab() { xwd -id "$main" -silent | convert xwd:- "$work/$1.png"; }
# A visible window of the program besides the main window (a menu, a tooltip).
popup_besides_main() {
  xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null |
    grep -v -x -e "$main" | head -n1 || true
}
# The calendar's day grid at the main window's design size, as in the yearly days test.
day_point() {
  local first=$(($(date -d "$year-$month-01" +%u) % 7 + 1))
  local i=$((first + $1 - 1))
  local row=$(((i - 1) / 7 + 1)) col=$(((i - 1) % 7 + 1))
  local cell_w=$(((423 - 4 - 15 - 6) / 7 - 1)) cell_h=$(((255 - 67 - 18) / 6 - 1))
  echo $(((325 + 6 + (col - 1) * cell_w + cell_w / 2) * QT_SCALE_FACTOR)) \
    $(((122 + 18 + (row - 1) * cell_h + cell_h / 2) * QT_SCALE_FACTOR))
}
# One calendar object as the phone wrote it, in the table a sync round keeps it in.
store_event() { # href, the file
  sqlite3 "$TEVUNA_HOME/Data/UserData.db" \
    "CREATE TABLE IF NOT EXISTS OtherEvent(href TEXT PRIMARY KEY, etag BLOB, data BLOB);
     INSERT OR REPLACE INTO OtherEvent VALUES('$1', '\"1\"', readfile('$2'));"
}
event_file() { # file, the date (yyyymmdd), start time, summary, location, description
  printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:%s@phone\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%sT%s\r\nDURATION:PT1H\r\nSUMMARY:%s\r\nLOCATION:%s\r\nDESCRIPTION:%s\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nDESCRIPTION:%s\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
    "$2" "$2" "$3" "$4" "$5" "$6" "$4" >"$1"
}
memo_of() { sqlite3 "$TEVUNA_HOME/Data/UserData.db" "select data from UserCon where conIndex='$1'"; }

for scale in 1 2; do
  export TEVUNA_HOME="$work/home-$scale" QT_SCALE_FACTOR=$scale
  SHOTS=${shots_root:+$shots_root/other-events-scale-$scale}
  first_start
  event_file "$work/dentist.ics" "$(key "$day")" 100000 看牙医 人民医院口腔科 'bring insurance card'
  event_file "$work/meeting.ics" "$(key "$today")" 140000 例会 '' 'weekly meeting'
  store_event /cal/dentist.ics "$work/dentist.ics"
  store_event /cal/meeting.ics "$work/meeting.ics"

  # The windowless apply: today's card lists today's event above the memo, in the leaf's blue.
  TEVUNA_DESKTOP=x11 "$program" --apply >"$work/apply.log" 2>&1 ||
    fail "--apply: $(cat "$work/apply.log")"
  card="$TEVUNA_HOME/source/DeskTopBG/Content.bmp"
  [ -f "$card" ] || fail "no Content.bmp after --apply"
  [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && convert "$card" "$SHOTS/card.png"
  on_card=$(convert "$card" -crop "$((210 * scale))x$((60 * scale))+$((10 * scale))+$((180 * scale))" \
    +repage png:- | count_colour png:- '#1E6FD9')
  [ "$on_card" -ge $((30 * scale * scale)) ] ||
    fail "today's event is not on the card of --apply ($on_card blue pixels)"
  echo "ok ($scale): --apply puts today's event on the card above the memo"

  launch_program
  main=$window
  sleep 2
  grab month
  screenshot month "$main"
  read -r x y < <(day_point "$day")
  # The cell, and a little more to its right: the grid's columns are wider than estimated.
  cell_w=$((70 * scale)) cell_h=$((27 * scale))
  convert "$work/month.png" -crop "${cell_w}x${cell_h}+$((x - 28 * scale))+$((y - cell_h / 2))" \
    +repage "$work/cell.png"
  leaf=$(count_colour "$work/cell.png" "$leaf_colour")
  [ "$leaf" -ge $((10 * scale * scale)) ] || fail "no leaf on day $day ($leaf pixels)"
  # A day without events (today has one).
  plain=$((day - 1))
  [ "$plain" -eq "$today" ] && plain=$((day - 2))
  read -r x2 y2 < <(day_point "$plain")
  convert "$work/month.png" -crop "${cell_w}x${cell_h}+$((x2 - 28 * scale))+$((y2 - cell_h / 2))" \
    +repage "$work/plain.png"
  [ "$(count_colour "$work/plain.png" "$leaf_colour")" -le 1 ] ||
    fail "a leaf on a day without events"
  echo "ok ($scale): the day of the phone's event carries its leaf"

  # The pointer resting on the day: a tooltip shows.
  xdotool mousemove --window "$main" --sync "$x" "$y"
  tip=
  for _ in $(seq 60); do
    tip=$(popup_besides_main)
    [ -n "$tip" ] && break
    sleep 0.1
  done
  [ -n "$tip" ] || fail "no tooltip over day $day"
  screenshot tooltip
  echo "ok ($scale): the pointer on the day shows its tooltip"

  # A click on the day: the line under the calendar names its event. The right part of the
  # line, where the events stand, holds much more ink than today's short "14:00 例会".
  ink_of_line() {
    convert "$work/$1.png" -crop "$((220 * scale))x$((20 * scale))+$((528 * scale))+$((317 * scale))" \
      +repage -colorspace gray -threshold 60% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
  }
  grab before-click
  xdotool click 1
  sleep 1
  grab clicked
  screenshot clicked "$main"
  before=$(ink_of_line before-click) after=$(ink_of_line clicked)
  [ "$after" -ge $((before + 100 * scale * scale)) ] ||
    fail "the line under the calendar does not name the event ($before then $after dark pixels)"
  echo "ok ($scale): a click on the day names its event under the calendar"

  # Right click, 复制到记事 (after 每年的这一天…): the memo holds the event's text.
  copied=
  for try in 1 2 3; do
    xdotool mousemove --window "$main" --sync "$x" "$y" click 3
    popup=
    for _ in $(seq 100); do
      popup=$(popup_besides_main)
      [ -n "$popup" ] && break
      sleep 0.1
    done
    if [ -n "$popup" ]; then
      sleep 0.5
      screenshot day-menu "$popup"
      xdotool key --delay 300 Down Down Return
      for _ in $(seq 50); do
        memo_of "$(key "$day")" | grep -q insurance && { copied=1; break; }
        sleep 0.1
      done
      [ -n "$copied" ] && break
    fi
    xdotool key Escape
    sleep 1
  done
  [ -n "$copied" ] || fail "复制到记事 left no text in the memo of day $day: $(memo_of "$(key "$day")")"
  memo_of "$(key "$day")" | grep -q '10:00' || fail "the copied text lacks the time"
  [ "$(sqlite3 "$TEVUNA_HOME/Data/UserData.db" 'select count(*) from OtherEvent')" = 2 ] ||
    fail "the event did not stay"
  grab copied
  screenshot copied "$main"
  echo "ok ($scale): 复制到记事 puts the event's text into the memo, the event stays"

  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
done
echo "other events real input: all checks passed"
