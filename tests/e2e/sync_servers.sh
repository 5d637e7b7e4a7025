# Sourced by the sync's end-to-end tests, after x_session.sh: a secret store on a private
# session bus with a fresh home, and a real CalDAV server (Radicale) on 127.0.0.1.
# The script runs itself again inside dbus-run-session before it sources these.

# An unlocked GNOME Keyring on this bus, for a home of the test's own.
start_keyring() {
  export HOME="$work/user" XDG_DATA_HOME="$work/user/.local/share"
  mkdir -p "$HOME"
  eval "$(echo -n test-login | gnome-keyring-daemon --daemonize --unlock --components=secrets |
    sed 's/^/export /')"
  local pid
  pid=$(pgrep -n -u "$(id -u)" -f "gnome-keyring-daemon --daemonize --unlock" || true)
  [ -n "$pid" ] && pids=("$pid" "${pids[@]}")
  return 0
}

# Radicale with one user (mei / pw-mei) and its storage in $work/dav: dav_url when it answers,
# dav_pid its process. Given a port (a restart), on that one.
dav_url=
dav_pid=
start_radicale() {
  local port=${1:-}
  [ -n "$port" ] ||
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  printf 'mei:pw-mei\n' >"$work/htpasswd"
  mkdir -p "$work/dav"
  /usr/bin/python3 -m radicale --config "" --storage-filesystem-folder="$work/dav" \
    --auth-type=htpasswd --auth-htpasswd-filename="$work/htpasswd" \
    --auth-htpasswd-encryption=plain --server-hosts="127.0.0.1:$port" \
    >"$work/radicale.log" 2>&1 &
  dav_pid=$!
  pids=("$!" "${pids[@]}")
  dav_url="http://127.0.0.1:$port/"
  for _ in $(seq 100); do
    curl -s -o /dev/null "$dav_url" && return 0
    sleep 0.1
  done
  fail "Radicale did not start: $(cat "$work/radicale.log")"
}

# The calendars Radicale holds (their display names).
dav_calendars() {
  /usr/bin/python3 - "$work/dav" <<'PY'
import json, pathlib, sys
for props in pathlib.Path(sys.argv[1]).rglob(".Radicale.props"):
    data = json.loads(props.read_text())
    if data.get("tag") == "VCALENDAR":
        print(data.get("D:displayname", props.parent.name))
PY
}
# Whether an event on the server holds the text.
dav_has() { grep -rqs --exclude-dir=.Radicale.cache -- "$1" "$work/dav"; }
