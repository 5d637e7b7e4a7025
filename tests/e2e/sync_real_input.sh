#!/usr/bin/env bash
# The account window by real input under openbox, against a real CalDAV server (Radicale on
# 127.0.0.1) with the password in a real GNOME Keyring: 选项 ▸ 同步…, the address, user and
# password typed, 连接, 保存. The account is stored without its password, the program's
# calendar is on the server, the window's state line says 已同步, and a memo typed in the
# window reaches the server.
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
first_start

# The main window's layout at 750 x 500 (the size of a first start).
other=$((today == 10 ? 11 : 10))
grid_x=$((315 + 2 + 8)) grid_y=$((80 + 2 + 40))
cell_w=$(((423 - 4 - 15 - 6) / 7 - 1)) cell_h=$(((255 - 67 - 18) / 6 - 1))
state_said() { grep -q "sync state: $1" "$work/program.log"; }

launch_program
main=$window
sleep 2 # placed and focused by the window manager after it shows
state_said . && fail "a state was shown without an account"

# 选项 ▸ 设置 ▸ 同步…: 设置 is the item before 退出程序, 同步… its last.
menu_to_window '^同步$' Up Up Right Up Return
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool type --delay 50 "$dav_url"
xdotool key Tab
xdotool type --delay 50 mei
xdotool key Tab
xdotool type --delay 50 pw-mei
xdotool key Return
connected=$(find_window "$program_pid" '已连接' 60 || true)
[ -n "$connected" ] || fail "连接 did not list the calendars: $(tail -n 5 "$work/radicale.log")"
screenshot sync-account "$connected"
xdotool key Return
window_gone "$program_pid" '^同步' || fail "保存 left the account window open"

for _ in $(seq 600); do state_said 已同步 && break; sleep 0.1; done
state_said 已同步 || fail "the state line never said 已同步: $(grep 'sync state' "$work/program.log")"
screenshot sync-main "$main"
[ "$(dav_calendars)" = "Tevuna记事" ] || fail "calendars on the server: $(dav_calendars)"
settings=$(sqlite3 "$db" .dump | grep -a 'Sync' || true)
echo "$settings" | grep -q '127.0.0.1' || fail "the server is not stored: $settings"
echo "$settings" | grep -q 'mei' || fail "the user is not stored: $settings"
! grep -rqa 'pw-mei' "$TEVUNA_HOME" || fail "the password is in a file of the program"
echo "ok: 同步… connects, stores the account and its calendar, and syncs"

# A memo typed here is on the server a few seconds after it is saved (by leaving the day).
click_at 526 420
xdotool type --delay 50 typed-in-the-window
click_day "$other"
for _ in $(seq 600); do dav_has typed-in-the-window && break; sleep 0.1; done
dav_has typed-in-the-window || fail "the typed memo did not reach the server"
echo "ok: a memo typed in the window reaches the server"
