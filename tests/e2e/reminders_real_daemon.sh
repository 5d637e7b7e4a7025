#!/usr/bin/env bash
# The reminders of the yearly days through a real notification daemon (dunst) on a session bus
# of the test's own, under a real X server: `tevuna --remind` shows a reminder whose time has
# passed, its default action (invoked through dunst) opens the window on that day and the
# window takes the reminders over; the window, ending, starts `--remind` again, which shows
# nothing twice and wakes at the time of the next reminder. With no notification service on the bus the window shows the reminder itself.
set -euo pipefail
SHOTS=${2:-}

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/notification_session.sh"
start_x_session
export TEVUNA_HOME="$home" XDG_CONFIG_HOME="$work/config"
first_start

start_notification_session

key() { date -d "$1" +%Y%m%d; }
count_word() { sqlite3 "$db" "select data from UserCon where conIndex='$1'" | grep -ao "$2" | wc -l; }
# How often the reminder of the day of that name on that date key was recorded as shown.
shown_for() {
  sqlite3 "$db" "select count(*) from ReminderShown join YearlyDay on id = yearlyDay
    where name = '$1' and occurrence = '$2'"
}
trap 'status=$?; set +e; end_resident; (exit $status); cleanup' EXIT

# ------------------------------------------ a missed reminder from the one without a window
# A Gregorian day three days from now, reminded 7 days before at 00:00: that time has passed,
# as if the computer had been off, so the reminder is due at once.
day=$(date -d '+3 days' +%F)
text="3 天后：生日测试（$(date -d "$day" +%-m)月$(date -d "$day" +%-d)日）"
sqlite3 "$db" "insert into YearlyDay(name, lunar, month, day, firstYear, remindDays, remindMinutes)
  values('生日测试', 0, $(date -d "$day" +%-m), $(date -d "$day" +%-d), 2000, 7, 0)"
"$program" --remind >>"$work/program.log" 2>&1 &
remind_pid=$!
pids+=("$remind_pid")
for _ in $(seq 300); do [ "$(dunstctl count displayed)" -ge 1 ] && break; sleep 0.1; done
[ "$(dunstctl count displayed)" -eq 1 ] || fail "dunst shows $(dunstctl count displayed) notifications"
[ "$(notified "$text")" -eq 1 ] || fail "the notification was not \"$text\": $(cat "$work/notify.log")"
grep -q '"Tevuna桌面日历"' "$work/notify.log" || fail "the notification is not the program's"
for _ in $(seq 100); do [ "$(shown_for 生日测试 "$(key "$day")")" -eq 1 ] && break; sleep 0.1; done
[ "$(shown_for 生日测试 "$(key "$day")")" -eq 1 ] || fail "the reminder was not recorded as shown"
screenshot reminder-notification

# Its default action, through dunst: the window opens on that day, and `--remind` gives way.
dunstctl action 0
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tevuna' | head -n1) ||
  fail "no window opened: $(cat "$work/program.log")"
window_pid=$(xdotool getwindowpid "$main")
pids+=("$window_pid")
program_pid=$window_pid
for _ in $(seq 100); do kill -0 "$remind_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$remind_pid" 2>/dev/null && fail "--remind still runs beside the window"
wait "$remind_pid" || fail "--remind ended with a failure"
sleep 2
screenshot reminder-window-on-day "$main"
# What is typed goes into the memo of the day the window was opened on.
read -r width height < <(xdotool getwindowgeometry --shell "$main" |
  sed -n 's/^WIDTH=//p; s/^HEIGHT=//p' | paste -sd' ')
xdotool mousemove --window "$main" --sync $((315 + 2 + (width - 742 + 419) / 2)) \
  $((80 + 257 + (height - 466 + 122) / 2))
xdotool click 1
sleep 0.5
xdotool type --delay 50 reminderday
sleep 0.5
# A reminder at the next full minute, stored behind the window's back: the `--remind` it starts
# as it ends reads it and must wake for it by its timer. At least 15 seconds ahead.
[ "$(date +%-S)" -gt 45 ] && sleep $((61 - $(date +%-S)))
[ "$(date +%H%M)" = 2359 ] && sleep 61
timed_minute=$(($(date +%-H) * 60 + $(date +%-M) + 1))
timed_text="今天：到时提醒（$(date +%-m)月$(date +%-d)日）"
sqlite3 "$db" "insert into YearlyDay(name, lunar, month, day, remindDays, remindMinutes)
  values('到时提醒', 0, $(date +%-m), $(date +%-d), 0, $timed_minute)"
kill -TERM "$window_pid"
for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
[ "$(count_word "$(key "$day")" reminderday)" -eq 1 ] ||
  fail "the window was not on $day: $(sqlite3 "$db" 'select conIndex from UserCon')"
[ -f "$XDG_CONFIG_HOME/autostart/tevuna-remind.desktop" ] ||
  fail "the first reminder did not turn the login start on"

# ------------------------------------------ the window, ending, hands the reminders back
for _ in $(seq 300); do [ -n "$(remind_holder)" ] && break; sleep 0.1; done
resident=$(remind_holder) || fail "the window did not start --remind as it ended"
pids+=("$resident")
sleep 3
[ "$(notified "$text")" -eq 1 ] || fail "the reminder was shown twice"
kill -0 "$resident" || fail "--remind did not stay: $(cat "$work/program.log")"
[ "$(notified "$timed_text")" -eq 0 ] || fail "the timed reminder came before its time"
for _ in $(seq 900); do [ "$(notified "$timed_text")" -ge 1 ] && break; sleep 0.1; done
[ "$(notified "$timed_text")" -eq 1 ] || fail "--remind did not wake for \"$timed_text\""
[ "$(date +%-H)" -gt 0 ] || [ "$(date +%-M)" -gt 0 ] # not woken by a change of day instead
[ $(($(date +%-H) * 60 + $(date +%-M))) -ge "$timed_minute" ] || fail "it woke too early"
kill -TERM "$resident"
for _ in $(seq 100); do kill -0 "$resident" 2>/dev/null || break; sleep 0.1; done
kill -0 "$resident" 2>/dev/null && fail "--remind did not end on SIGTERM"

# ------------------------------------------ no notification service: the window says it
kill "$dunst_pid"
wait "$dunst_pid" 2>/dev/null || true
today=$(date +%F)
sqlite3 "$db" "insert into YearlyDay(name, lunar, month, day, remindDays, remindMinutes)
  values('没有服务', 0, $(date +%-m), $(date +%-d), 0, 0)"
launch_program
main=$window
wait_message 60
[ -n "$box" ] || fail "the window did not show the reminder"
screenshot reminder-without-service "$box"
# While the window runs, a `--remind` started by hand leaves the reminders to it.
out=$(timeout 60 "$program" --remind 2>&1) || fail "--remind beside the window failed: $out"
grep -q '由窗口提醒' <<<"$out" || fail "--remind beside the window said: $out"
[ "$(shown_for 没有服务 "$(key "$today")")" -eq 0 ] || fail "recorded as shown before the user saw it"
click_box_ok "$box" || fail "确定 did not close the reminder box"
for _ in $(seq 100); do [ "$(shown_for 没有服务 "$(key "$today")")" -eq 1 ] && break; sleep 0.1; done
[ "$(shown_for 没有服务 "$(key "$today")")" -eq 1 ] || fail "the reminder the window showed was not recorded"
kill -TERM "$program_pid"
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
# It started --remind again as it ended (ended with the rest).
for _ in $(seq 300); do [ -n "$(remind_holder)" ] && break; sleep 0.1; done
remind_holder >/dev/null || fail "the window did not start --remind as it ended"
echo "PASS"
