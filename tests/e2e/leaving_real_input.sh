#!/usr/bin/env bash
# Every way out of the real program keeps what was typed a moment before, well within the
# auto-save's ten seconds: 退出程序 in the options menu, the window manager's close (Alt+F4
# under openbox) and SIGTERM. A colour given to part of one day's memo through the colour
# block and the real colour dialog stays with that text: typing on an empty day is stored
# without it. Real X input under openbox; the stored bytes are read back from the database.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
start_x_session openbox 1280x1024
export TEVUNA_HOME="$home"

stored() { sqlite3 "$db" "select data from UserCon where conIndex='$1'"; }
days=()
for d in 3 6 9 12 15 18 21 24 27; do [ "$d" -ne "$today" ] && days+=("$d"); done

# The main window's layout at 750 x 500 (the size of a first start).
grid_x=$((315 + 2 + 8))
grid_y=$((80 + 2 + 40))
cell_w=$(((423 - 4 - 15 - 6) / 7 - 1))
cell_h=$(((255 - 67 - 18) / 6 - 1))
start_program() {
  launch_program
  main=$window
  # The memo is loaded before the window shows; the window manager places and focuses it after.
  sleep 2
}
click_memo() { click_at 526 420; }
type_on_day() {
  click_day "$1"
  click_memo
  xdotool type --delay 50 "$2"
  sleep 0.3
}
wait_ended() {
  for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# A first start makes the folder and the database, and ends once painted.
first_start

# ------------------------------------------------------------------------------ ways out
# 选项 ▸ 退出程序, the last item of the menu: Up from none goes to it, wherever it is.
start_program
type_on_day "${days[0]}" exitmenuword
for try in 1 2 3; do
  open_menu && xdotool key --delay 300 Up Return
  wait_ended && break
  xdotool key Escape
done
wait_ended || fail "退出程序 did not end the program"
[ "$(count_word "$(key "${days[0]}")" exitmenuword)" -eq 1 ] ||
  fail "退出程序 lost what was typed: '$(stored "$(key "${days[0]}")")'"
echo "ok: 退出程序 saves what was typed first"

# The window manager's close.
start_program
type_on_day "${days[1]}" wmcloseword
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+F4
wait_ended || fail "Alt+F4 did not end the program"
[ "$(count_word "$(key "${days[1]}")" wmcloseword)" -eq 1 ] ||
  fail "the window manager's close lost what was typed: '$(stored "$(key "${days[1]}")")'"
echo "ok: the window manager's close saves what was typed first"

# SIGTERM, as a logout without a session manager or kill sends it.
start_program
type_on_day "${days[2]}" sigtermword
kill -TERM "$program_pid"
wait_ended || fail "SIGTERM did not end the program"
wait "$program_pid" 2>/dev/null || true
[ "$(count_word "$(key "${days[2]}")" sigtermword)" -eq 1 ] ||
  fail "SIGTERM lost what was typed: '$(stored "$(key "${days[2]}")")'"
echo "ok: SIGTERM saves what was typed first"

# ------------------------------------------------------------------------------ colours
start_program
type_on_day "${days[3]}" redword
xdotool key ctrl+a
# The colour block beside the date block: the real colour dialog, its HTML field, Enter.
click_at 451 66
dialog=$(find_window "$program_pid" 颜色 20) || fail "the colour block opened no colour dialog"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 0.5
xdotool key alt+h
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 50 '#ff0000'
xdotool key Return
window_gone "$program_pid" 颜色 || fail "the colour dialog stayed open"
sleep 0.5
type_on_day "${days[4]}" plainword
click_day "${days[5]}"
sleep 1
red=$(stored "$(key "${days[3]}")")
plain=$(stored "$(key "${days[4]}")")
grep -aq 'red255\\green0\\blue0' <<<"$red" || fail "the coloured memo is not red: $red"
grep -aq plainword <<<"$plain" || fail "the memo typed on an empty day is not stored: $plain"
! grep -aq 'red255\\green0\\blue0' <<<"$plain" || fail "the colour spread to another day: $plain"
echo "ok: a colour stays with the text it was given"
echo "leaving real input: all checks passed"
