#!/usr/bin/env bash
# The account window and the state line by real input under openbox, against a real CalDAV
# server (Radicale on 127.0.0.1) with the password in a real GNOME Keyring: a click on the
# state line opens 同步…; an address that does not answer fails to connect and then cannot be
# saved (the account stored stays, and so does the sync); an address typed without a scheme
# connects to this machine over http:// and is saved; what waits to be sent while the server
# is down shows on the line at once.
set -euo pipefail
# A session bus of its own, for the keyring.
[ -n "${TEVUNA_SYNC_BUS:-}" ] || TEVUNA_SYNC_BUS=1 exec dbus-run-session -- bash "$0" "$@"
SHOTS=${2:-}
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sync_servers.sh"
start_keyring
start_x_session openbox 1280x1024
export TEVUNA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_LOGGING_RULES='tevuna.notes.info=true'
mkdir -m 700 "$work/run"
start_radicale
port=${dav_url##*:}
port=${port%/}
first_start
out=$(echo pw-mei | "$program" --sync-setup "http://localhost:$port/" mei) ||
  fail "--sync-setup: $out"
settings() { sqlite3 "$db" .dump | grep -a 'Sync' || true; }
state_count() { grep -c "sync state: $1" "$work/program.log" || true; }
wait_state() {
  for _ in $(seq 600); do [ "$(state_count "$1")" -gt "$2" ] && return 0; sleep 0.1; done
  fail "the state line never said $1: $(grep 'sync state' "$work/program.log")"
}
click_at() {
  xdotool mousemove --window "$1" --sync "$2" "$3"
  xdotool click 1
  sleep 0.5
}
# The address field of the account window: the first field, under the two lines about sync.
click_address() { click_at "$1" 300 67; }
# 保存 of the account window: the second button from the right on its bottom row.
click_save() {
  local width height
  read -r width height < <(xdotool getwindowgeometry --shell "$1" |
    sed -n 's/^WIDTH=//p; s/^HEIGHT=//p' | paste -sd' ')
  click_at "$1" $((width - 140)) $((height - 24))
}

launch_program
main=$window
wait_state 已同步 0

# A click on the state line (its words end at the line's right edge) opens 同步….
click_at "$main" $((466 + 125 - 15)) 62
dialog=$(find_window "$program_pid" '^同步' 30 || true)
[ -n "$dialog" ] || fail "a click on the state line did not open 同步…"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 0.5

# An address that does not answer: 连接 fails, and 保存 then keeps the account as it was.
click_address "$dialog"
xdotool key ctrl+a
xdotool type --delay 50 "http://127.0.0.1:5444/"
xdotool key Return
wait_message 60
[ -n "$box" ] || fail "a failed 连接 said nothing"
screenshot sync-account-failed-message "$box"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
window_gone "$program_pid" '^Tevuna桌面日历$' || true
screenshot sync-account-after-failure "$dialog"
click_save "$dialog"
[ -n "$(find_window "$program_pid" '^同步' 5 || true)" ] || fail "保存 closed the window after a failed 连接"
settings | grep -q "localhost:$port" || fail "the account stored changed: $(settings)"
! settings | grep -q 5444 || fail "the address that did not answer was saved: $(settings)"
echo "ok: after a failed 连接, 保存 keeps the account stored"

# An address without a scheme, on this machine: asked over http://, connected, saved.
click_address "$dialog"
xdotool key ctrl+a
xdotool type --delay 50 "127.0.0.1:$port"
xdotool key Return
connected=$(find_window "$program_pid" '已连接' 60 || true)
[ -n "$connected" ] || fail "连接 to 127.0.0.1:$port failed: $(tail -n 5 "$work/radicale.log")"
screenshot sync-account-connected "$connected"
synced=$(state_count 已同步)
click_save "$connected"
window_gone "$program_pid" '^同步' || fail "保存 left the account window open"
settings | grep -q "http://127.0.0.1:$port" || fail "the address is not stored over http: $(settings)"
wait_state 已同步 "$synced"
echo "ok: an address without a scheme connects to this machine over http:// and is saved"

# The server goes away; a memo saved now waits, and the line says so at once.
kill "$dav_pid"
wait "$dav_pid" 2>/dev/null || true
click_at "$main" 526 420
xdotool type --delay 50 offline-memo
click_at "$main" 400 200
wait_state '1 条待同步' 0
screenshot sync-state-pending "$main"
echo "ok: a change waiting to be sent shows on the line at once"
