#!/usr/bin/env bash
# Typing on while a round merges the shown day, by real input against a real CalDAV server
# (Radicale on 127.0.0.1) with a second client (python3-caldav) as the phone: the user types
# in today's memo, the phone changes the same day, and `tevuna --sync` is handed to the
# running window while the user types on. Both texts are kept, and every letter typed lands
# in the user's own text, one after the other: none in the phone's text or in the line
# between them.
set -euo pipefail
# A session bus of its own, for the keyring.
[ -n "${TEVUNA_SYNC_BUS:-}" ] || TEVUNA_SYNC_BUS=1 exec dbus-run-session -- bash "$0" "$@"
SHOTS=${2:-}
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sync_servers.sh"
phone_py="$(dirname "${BASH_SOURCE[0]}")/../sync/phone.py"
start_keyring
start_x_session openbox 1280x1024
export TEVUNA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_LOGGING_RULES='tevuna.notes.info=true'
mkdir -m 700 "$work/run"
start_radicale
first_start
out=$(echo pw-mei | "$program" --sync-setup "$dav_url" mei) || fail "--sync-setup: $out"
calendar=$(sqlite3 "$db" .dump | grep -ao "${dav_url}[^']*/" | grep -v "^${dav_url}\$" | head -n1)
[ -n "$calendar" ] || fail "no calendar stored: $(sqlite3 "$db" .dump | grep -a Sync)"
phone() { /usr/bin/python3 "$phone_py" "$calendar" mei pw-mei "$@"; }

# The main window's layout at 750 x 500 (the size of a first start).
other=$((today == 10 ? 11 : 10))
grid_x=$((315 + 2 + 8)) grid_y=$((80 + 2 + 40))
cell_w=$(((423 - 4 - 15 - 6) / 7 - 1)) cell_h=$(((255 - 67 - 18) / 6 - 1))
memo_rtf() { sqlite3 "$db" "select data from UserCon where conIndex='$(key "$today")'"; }
occurrences() { memo_rtf | grep -ao -- "$1" | wc -l; }

launch_program
main=$window
for _ in $(seq 600); do grep -q 'sync state: 已同步' "$work/program.log" && break; sleep 0.1; done
grep -q 'sync state: 已同步' "$work/program.log" || fail "the window did not sync at start"

# Today's memo, typed here and sent up: the phone sees it.
click_at 526 420
xdotool type --delay 50 mine
click_day "$other"
out=$("$program" --sync) || fail "--sync handed over: $out"
phone list | grep -q "mine" || fail "the phone does not see the memo: $(phone list)"

# The user types on in today's memo; the phone changes the same day meanwhile, and a round
# is handed over while the user is typing.
click_day "$today"
click_at 526 420
xdotool type --delay 50 abc
phone put "memo-$(key "$today")@tevuna" "$(key "$today")" phone-text
"$program" --sync >"$work/sync.out" 2>&1 &
sync_pid=$!
xdotool type --delay 150 XYZ
wait "$sync_pid" || fail "--sync handed over: $(cat "$work/sync.out")"
xdotool type --delay 50 UVW
screenshot sync-merge-typed "$main"
click_day "$other"
for _ in $(seq 100); do [ "$(occurrences UVW)" -ge 1 ] && break; sleep 0.1; done

# Both texts are there, and the letters stand together after the user's own.
[ "$(occurrences phone-text)" -ge 1 ] || fail "the phone's text was not kept: $(memo_rtf)"
[ "$(occurrences XYZUVW)" -ge 1 ] || fail "the letters typed are apart: $(memo_rtf)"
[ "$(occurrences XYZ)" -eq "$(occurrences abcXYZ)" ] ||
  fail "letters typed landed outside the user's text: $(memo_rtf)"
[ "$(occurrences UVW)" -eq "$(occurrences XYZUVW)" ] ||
  fail "letters typed after the round landed outside the user's text: $(memo_rtf)"
echo "ok: typing through a merge stays in the user's text"
