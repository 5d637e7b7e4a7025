#!/usr/bin/env bash
# The end of a session through a real X session manager (xsm, speaking XSMP): the program
# started in the session registers with it; at the shutdown (xsm's SIGTERM: no interaction, a
# local save, then the end of every client) what was typed a moment before is saved and the
# program ends. The auto-save is off (memo scheme 0), so nothing else can have saved it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
export TEVUNA_HOME="$home"
today=$(date +%Y%m%d)

start_x_session openbox 1280x1024
first_start
# Memo scheme 0: the auto-save does nothing, so only the session's requests can save.
printf '0\r\n750\r\n500\r\n100\r\n100\r\n' >"$home/Data/FormSize.ini"

# A home of its own for the session manager: its startup file starts the program alone.
export HOME="$work/xsm-home"
mkdir -p "$HOME"
printf '%q\n' "$program" >"$HOME/.xsmstartup"
xsm >>"$work/program.log" 2>&1 &
xsm_pid=$!
pids+=("$xsm_pid")
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tevuna桌面日历$' | head -n1) ||
  fail "the session did not start the program: $(cat "$work/program.log")"
program_pid=$(xdotool getwindowpid "$main")
pids+=("$program_pid")
sleep 2
grep -q SESSION_MANAGER=local "/proc/$program_pid/environ" ||
  grep -qa SESSION_MANAGER "/proc/$program_pid/environ" || fail "the program is not in the session"

type_today() {
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool mousemove --window "$main" --sync 526 420 click 1
  sleep 0.5
  xdotool key ctrl+End
  xdotool type --delay 50 "$1"
  sleep 0.3
}

# The shutdown (xsm's SIGTERM: no interaction): saved, and the program ends.
type_today shutdownword
kill -TERM "$xsm_pid"
for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the session's end did not end the program"
[ "$(count_word "$today" shutdownword)" -eq 1 ] ||
  fail "the session's end lost what was typed: $(sqlite3 "$db" "select data from UserCon where conIndex='$today'")"
echo "ok: the session's end saves what was typed and ends the program"
echo "session end real input: all checks passed"
