#!/usr/bin/env bash
# `tevuna --remind` under a real jump of the wall clock: asleep until a reminder two days away,
# it shows that reminder at once when the clock is set past its time (as after a resume from
# suspend or a correction of the clock), through a real notification daemon, and once the
# clock is set back it shows nothing twice and stays. The machine's clock is set back to the
# true time (the start plus what the monotonic clock counted) on every way out. Needs the
# right to set the clock; skipped (77) without it. Runs alone: no other test sees the jump.
set -euo pipefail

# Seconds since boot, which no setting of the wall clock moves.
monotonic() { cut -d' ' -f1 /proc/uptime; }
start_real=$(date +%s.%N)
start_mono=$(monotonic)
date -s "@$start_real" >/dev/null 2>&1 || { echo "SKIP: the clock cannot be set here"; exit 77; }
set_true_time() {
  date -s "@$(awk -v r="$start_real" -v m="$(monotonic)" -v s="$start_mono" \
    'BEGIN { printf "%.3f", r + m - s }')" >/dev/null
}

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/notification_session.sh"
trap 'status=$?; set +e; set_true_time; end_resident; (exit $status); cleanup' EXIT
start_x_session
export TEVUNA_HOME="$home" XDG_CONFIG_HOME="$work/config"
first_start
start_notification_session

# A Gregorian day three days from now, reminded one day before at a minute about two days
# from now: nothing is due yet.
due=$(date -d '+50 hours' +%s)
due=$((due - due % 60))
day=$(date -d "@$((due + 86400))" +%F)
minute=$((10#$(date -d "@$due" +%H) * 60 + 10#$(date -d "@$due" +%M)))
text="明天：跳钟测试（$(date -d "$day" +%-m)月$(date -d "$day" +%-d)日）"
sqlite3 "$db" "insert into YearlyDay(name, lunar, month, day, remindDays, remindMinutes)
  values('跳钟测试', 0, $(date -d "$day" +%-m), $(date -d "$day" +%-d), 1, $minute)"
"$program" --remind >>"$work/program.log" 2>&1 &
remind_pid=$!
pids+=("$remind_pid")
for _ in $(seq 300); do [ -n "$(remind_holder)" ] && break; sleep 0.1; done
[ -n "$(remind_holder)" ] || fail "--remind did not start: $(cat "$work/program.log")"
sleep 2
[ "$(notified 跳钟测试)" -eq 0 ] || fail "the reminder came before its time"

# The clock jumps past the reminder's time: it comes at once, not two days later.
date -s "@$((due + 5))" >/dev/null
for _ in $(seq 100); do [ "$(notified "$text")" -ge 1 ] && break; sleep 0.1; done
[ "$(notified "$text")" -eq 1 ] || fail "no reminder after the jump: $(cat "$work/notify.log")"
# The program records it once the daemon has answered, a moment after the bus carried it.
for _ in $(seq 100); do
  shown=$(sqlite3 "$db" "select occurrence from ReminderShown")
  [ -n "$shown" ] && break
  sleep 0.1
done
[ "$shown" = "$(date -d "$day" +%Y%m%d)" ] || fail "recorded as shown: '$shown'"

# Back to the true time: it is not shown again, and --remind sleeps on.
set_true_time
sleep 3
[ "$(notified 跳钟测试)" -eq 1 ] || fail "the reminder was shown again after the clock went back"
kill -0 "$remind_pid" 2>/dev/null || fail "--remind ended: $(cat "$work/program.log")"
echo "PASS"
