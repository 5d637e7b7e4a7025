#!/usr/bin/env bash
# The sync from the command line against a real CalDAV server (Radicale on 127.0.0.1) with the
# password in a real GNOME Keyring: --sync-setup makes the program's calendar once and finds
# it again, refuses a wrong password; --sync runs one round without a window, and is handed
# to a window that is already running. Each prints one Chinese line and says by its exit
# status how it went.
set -euo pipefail
# A session bus of its own, for the keyring.
[ -n "${TEVUNA_SYNC_BUS:-}" ] || TEVUNA_SYNC_BUS=1 exec dbus-run-session -- bash "$0" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sync_servers.sh"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
start_keyring
export XDG_RUNTIME_DIR="$work/run" TEVUNA_HOME="$work/home"
mkdir -m 700 "$work/run"
start_radicale

# A wrong password: nothing is stored, the line says why.
if out=$(echo wrong | "$program" --sync-setup "$dav_url" mei 2>&1); then
  fail "a wrong password was accepted: $out"
fi
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
echo "$out" | grep -q '127.0.0.1' || fail "the failure does not name the server: $out"
[ -z "$(dav_calendars)" ] || fail "a calendar was made without the password"
echo "ok: a wrong password is refused: $out"
if out=$(echo | "$program" --sync-setup "$dav_url" mei 2>&1); then
  fail "an empty password was accepted: $out"
fi
echo "$out" | grep -q '密码是空的' || fail "an empty password is not told as such: $out"
echo "ok: an empty password is told: $out"

out=$(echo pw-mei | "$program" --sync-setup "$dav_url" mei) || fail "--sync-setup: $out"
echo "$out" | grep -q '已设置同步' || fail "--sync-setup said: $out"
[ "$(dav_calendars)" = "Tevuna记事" ] || fail "calendars on the server: $(dav_calendars)"
# The password is in the keyring, not in the program's folder.
! grep -rqa 'pw-mei' "$TEVUNA_HOME" || fail "the password is in a file of the program"
out=$(echo pw-mei | "$program" --sync-setup "$dav_url" mei) || fail "second --sync-setup: $out"
[ "$(dav_calendars | wc -l)" -eq 1 ] || fail "a second calendar was made: $(dav_calendars)"
echo "ok: --sync-setup makes Tevuna记事 once and finds it again"

# An address typed without a scheme: http for this machine, and the same calendar.
typed=${dav_url#http://}
out=$(echo pw-mei | "$program" --sync-setup "${typed%/}" mei) || fail "--sync-setup ${typed%/}: $out"
echo "$out" | grep -q '已设置同步' || fail "--sync-setup without a scheme said: $out"
[ "$(dav_calendars | wc -l)" -eq 1 ] || fail "a second calendar was made: $(dav_calendars)"
if out=$(echo pw-mei | "$program" --sync-setup "http://dav.example.invalid/" mei 2>&1); then
  fail "plain http to another machine was set up: $out"
fi
echo "$out" | grep -q '地址要以 https:// 开头' || fail "plain http elsewhere said: $out"
echo "ok: an address without a scheme is taken, plain http elsewhere is refused: $out"

# A server that answers a byte at a time does not hold --sync-setup past the deadline on each
# request (shortened from its minute), and one that sends it to another host is not a refused
# password.
fake_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../sync/fake_server.py" "$fake_port" >"$work/fake.log" 2>&1 &
pids=("$!" "${pids[@]}")
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$fake_port/" && break
  sleep 0.1
done
started=$SECONDS
if out=$(echo pw-mei | TEVUNA_SYNC_DEADLINE_MS=2000 timeout 150 "$program" --sync-setup \
  "http://127.0.0.1:$fake_port/trickle/1/cal/" mei 2>&1); then
  fail "a trickling server was set up: $out"
fi
took=$((SECONDS - started))
echo "$out" | grep -q "服务器“127.0.0.1:$fake_port”在 2 秒内没有答完，已停止。" ||
  fail "a trickling server said: $out"
# Far above the deadline, far below the ten minutes the server would go on.
[ "$took" -lt 120 ] || fail "--sync-setup took ${took}s against a trickling server"
echo "ok: a trickling server ends at the deadline (${took}s): $out"
if out=$(echo pw-mei | "$program" --sync-setup \
  "http://127.0.0.1:$fake_port/redirect/http%3A%2F%2F127.0.0.2%3A$fake_port%2Fcal%2F" mei 2>&1); then
  fail "a redirect to another host was set up: $out"
fi
echo "$out" | grep -q "服务器把请求转到了另一台主机“127.0.0.2:$fake_port”，为了安全没有跟随" ||
  fail "a redirect to another host said: $out"
echo "ok: a redirect to another host is told as such: $out"

# A memo goes up by --sync without a window.
mkdir "$work/in"
printf 'sync-from-command-line\n' >"$work/in/2026-03-04.md"
"$program" --import "$work/in" >/dev/null || fail "import"
out=$("$program" --sync) || fail "--sync: $out"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
dav_has 'sync-from-command-line' || fail "the memo is not on the server: $out"
echo "ok: --sync without a window: $out"

# Handed to the running window: the window runs the round and answers.
QT_LOGGING_RULES='tevuna.notes.info=true' "$program" >>"$work/program.log" 2>&1 &
pids+=($!)
window_pid=$!
# The window's first round is over: it holds the folder and answers later starts.
for _ in $(seq 600); do grep -q 'sync state: 已同步' "$work/program.log" && break; sleep 0.1; done
grep -q 'sync state: 已同步' "$work/program.log" || fail "the window did not sync at start"
printf 'sync-handed-over\n' >"$work/in/2026-03-05.md"
out=$("$program" --import "$work/in") || fail "import handed over: $out"
out=$("$program" --sync) || fail "--sync handed over: $out"
kill -0 "$window_pid" || fail "the window ended"
dav_has 'sync-handed-over' || fail "the window's round sent nothing: $out"
echo "ok: --sync handed to the running window: $out"

# The server goes away; a memo saved by the window waits in the notes database through a
# kill -9 of the window, and a later --sync without a window sends it.
port=${dav_url##*:}
port=${port%/}
kill "$dav_pid"
wait "$dav_pid" 2>/dev/null || true
printf 'sync-after-kill\n' >"$work/in/2026-03-06.md"
out=$("$program" --import "$work/in") || fail "import while offline: $out"
kill -9 "$window_pid"
wait "$window_pid" 2>/dev/null || true
# Without a window and without the server: it fails, naming the server and why.
if out=$("$program" --sync 2>&1); then
  fail "--sync with the server down succeeded: $out"
fi
echo "$out" | grep -q "无法连接到 127.0.0.1:$port：连接被拒绝" || fail "--sync with the server down: $out"
echo "ok: --sync with the server down fails naming it: $out"
start_radicale "$port"
out=$("$program" --sync) || fail "--sync after the kill: $out"
dav_has 'sync-after-kill' || fail "the memo saved before the kill did not go up: $out"
echo "ok: a memo saved while offline goes up after a kill -9 of the window: $out"
