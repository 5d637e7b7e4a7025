#!/usr/bin/env bash
# 订阅节假日日历 as a user meets it, with real X input under openbox: the options menu's item,
# the address typed into its dialog and 订阅 pressed by Enter. The calendar comes from a web
# server on this machine (with ETags, as publishers serve them); its 休 badge must show in the
# month at once and its copy be kept in Data/. A second start within the week fetches
# nothing and shows the badge from the copy. Screenshots go to the folder given second.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")

source "$here/x_session.sh"
start_x_session openbox

rest_day=5
[ "$rest_day" -ne "$today" ] || rest_day=6
day_key=$(printf '%s%s%02d' "$year" "$month" "$rest_day")
next_key=$(date -d "$year-$month-$rest_day + 1 day" +%Y%m%d)

# The calendar as a holiday-data project publishes it, with one more day off in this month.
mkdir -p "$work/www"
published="$here/../base/data/chinese-days-2024-2026.ics"
{
  grep -v '^END:VCALENDAR' "$published"
  printf 'BEGIN:VEVENT\r\nUID:subscribed-%s\r\nSEQUENCE:0\r\nDTSTAMP:20260305T110113\r\n' "$day_key"
  printf 'DTSTART;VALUE=DATE:%s\r\nDTEND;VALUE=DATE:%s\r\n' "$day_key" "$next_key"
  printf 'SUMMARY:订阅节(休)\r\nTRANSP:TRANSPARENT\r\nDESCRIPTION:休\r\nCATEGORIES:节假日\r\n'
  printf 'STATUS:CONFIRMED\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n'
} >"$work/www/holidays.ics"

python3 "$here/../sync/holiday_server.py" "$work/www" "$work/server.log" "$work/port" \
  >"$work/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the web server did not start: $(cat "$work/server.out")"
address="http://127.0.0.1:$(cat "$work/port")/holidays.ics"
fetches() { grep -c $'^GET\t/holidays.ics\t' "$work/server.log" 2>/dev/null || true; }

count_colour() {
  convert "$1" -alpha off -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
grab() { xwd -id "$main" -silent | convert xwd:- "$work/$1.png"; }
rest_colour='#DE3025'
badge=40

export TEVUNA_HOME="$work/home" QT_SCALE_FACTOR=1
SHOTS=${shots_root:+$shots_root/holiday-subscription}
launch_program
main=$window
sleep 2
grab before
rest_before=$(count_colour "$work/before.png" "$rest_colour")

# 选项 ▸ 节假日 ▸ 订阅节假日日历… by the keyboard.
menu_to_window 订阅节假日日历 Down Down Down Down Down Down Down Right Down Return
screenshot dialog-empty "$dialog"
# The address through the clipboard (see enter_file_name), into the field that has the focus;
# Enter presses 订阅, the dialog's default button.
printf '%s' "$address" | xclip -selection clipboard -i
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool key ctrl+a
sleep 0.3
xdotool key ctrl+v
sleep 0.5
xdotool key Return
copy="$TEVUNA_HOME/Data/HolidaySubscription.ics"
for _ in $(seq 300); do [ -s "$TEVUNA_HOME/Data/HolidaySubscription.ini" ] && break; sleep 0.1; done
[ -s "$copy" ] || fail "no copy of the subscribed calendar in Data/"
cmp -s "$copy" "$work/www/holidays.ics" || fail "the copy in Data/ differs from the calendar served"
[ "$(fetches)" = 1 ] || fail "the calendar was fetched $(fetches) times"
screenshot dialog-subscribed "$dialog"
wait_message 1
[ -z "$box" ] || fail "the subscription showed a message"
xdotool key Escape
window_gone "$program_pid" 订阅节假日日历 || fail "the dialog stayed open"
sleep 1

grab subscribed
screenshot month-subscribed "$main"
rest=$(count_colour "$work/subscribed.png" "$rest_colour")
[ "$rest" -ge $((rest_before + badge)) ] ||
  fail "no 休 badge on the screen after subscribing ($rest_before then $rest pixels)"
echo "ok: the subscribed calendar's 休 shows in the month at once and its copy is in Data/"

# The next start within the week asks the server for nothing: the badge is the copy's.
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
launch_program
main=$window
sleep 3
grab again
rest=$(count_colour "$work/again.png" "$rest_colour")
[ "$rest" -ge $((rest_before + badge)) ] ||
  fail "no 休 badge from the kept copy on the next start ($rest_before then $rest pixels)"
[ "$(fetches)" = 1 ] || fail "a copy less than a week old was fetched again"
wait_message 1
[ -z "$box" ] || fail "the next start showed a message"
echo "ok: the next start shows the kept copy and fetches nothing within the week"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "holiday subscription real input: all checks passed"
