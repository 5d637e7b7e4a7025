#!/usr/bin/env bash
# The resident memory of `tevuna --remind` asleep over 500 yearly days with reminders (target:
# under 15 MiB): VmRSS, VmHWM and Pss of the waiting process.   remind_memory.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export TEVUNA_HOME="$home/app" XDG_CONFIG_HOME="$home/config"
# The folder and its notes, made by a start of the window that ends at its first frame.
TEVUNA_SCREENSHOT="$home/first.png" QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1
# 500 days, half lunar, reminded 0 to 7 days before; none due now, so nothing is shown.
{
  echo "BEGIN;"
  for i in $(seq 0 499); do
    echo "insert into YearlyDay(name, lunar, month, day, firstYear, remindDays, remindMinutes)" \
      "values('纪念日$i', $((i % 2)), $((i % 12 + 1)), $((i % 28 + 1)), 1980, $((i % 4 == 0 ? -1 : i % 8)), 540);"
  done
  echo "COMMIT;"
} | sqlite3 "$TEVUNA_HOME/Data/UserData.db"
sqlite3 "$TEVUNA_HOME/Data/UserData.db" \
  "insert into ReminderShown select id, '2000-01-01' from YearlyDay" # the table is read too
# No session bus: none is reached while nothing is due, as when it sleeps at login.
DBUS_SESSION_BUS_ADDRESS="unix:path=$home/none" "$program" --remind >"$home/out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q '等待提醒' "$home/out" 2>/dev/null && break; sleep 0.1; done
grep -q '等待提醒' "$home/out" || { cat "$home/out"; exit 1; }
sleep 1
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
pss=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup")
awk -v r="$rss" -v h="$hwm" -v p="$pss" 'BEGIN {
  printf "remind-resident: VmRSS %.1f MiB, VmHWM %.1f MiB, Pss %.1f MiB (target: under 15 MiB)\n",
    r / 1024, h / 1024, p / 1024 }'
