#!/usr/bin/env bash
# The window's own reminder box with no notification service on the session bus, by real
# input: the reminders due are listed together in one box, which stays, not recorded as
# shown, for as long as the user has not answered it, and goes on a real click on 确定, after
# which they count as shown.
set -euo pipefail
SHOTS=${2:-}
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/notification_session.sh"
start_x_session
export TEVUNA_HOME="$home" XDG_CONFIG_HOME="$work/config"
first_start
start_session_bus

# How often the reminder of the day of that name was recorded as shown today.
shown_for() {
  sqlite3 "$db" "select count(*) from ReminderShown join YearlyDay on id = yearlyDay
    where name = '$1' and occurrence = '$(date +%Y%m%d)'"
}
boxes() {
  xdotool search --all --onlyvisible --pid "$program_pid" --name '^Tevuna桌面日历$' 2>/dev/null |
    grep -cv "^$main\$" || true
}
for name in 妈妈生日 结婚纪念日; do
  sqlite3 "$db" "insert into YearlyDay(name, lunar, month, day, remindDays, remindMinutes)
    values('$name', 0, $(date +%-m), $(date +%-d), 0, 0)"
done

launch_program
main=$window
wait_message 60
[ -n "$box" ] || fail "the window did not show the reminders: $(cat "$work/program.log")"
# Both are due at once: the window shows them together, in one box.
[ "$(boxes)" -eq 1 ] || fail "$(boxes) boxes for two reminders"

# The box stays while the user does not answer it: watched for twelve seconds, it is there at
# every look, and nothing is recorded as shown.
start=$(date +%s)
while [ $(($(date +%s) - start)) -lt 12 ]; do
  xwininfo -id "$box" 2>/dev/null | grep -q 'IsViewable' ||
    fail "the reminder box closed by itself after $(($(date +%s) - start)) s"
  sleep 0.2
done
[ "$(boxes)" -eq 1 ] || fail "$(boxes) boxes after waiting"
[ "$(shown_for 妈妈生日)" -eq 0 ] && [ "$(shown_for 结婚纪念日)" -eq 0 ] ||
  fail "recorded as shown before the user answered"
screenshot reminder-box "$box"

click_box_ok "$box" || fail "确定 did not close the reminder box"
for _ in $(seq 100); do [ "$(shown_for 结婚纪念日)" -eq 1 ] && break; sleep 0.1; done
[ "$(shown_for 妈妈生日)" -eq 1 ] && [ "$(shown_for 结婚纪念日)" -eq 1 ] ||
  fail "确定 did not record the reminders as shown"
kill -0 "$program_pid" || fail "the window ended"
echo "ok: the reminder box lists both, stays until 确定, and records them then"
