#!/bin/bash
# Runs a test program against a secret store of its own: a fresh HOME, a private session bus
# and an unlocked GNOME Keyring on it (no store at all with --no-store).
set -euo pipefail
if [[ ${1:-} == --no-store ]]; then
  shift
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # A bus that does not exist: no store can answer.
  HOME=$work DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$@"
  exit
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/home/.local/share
export TEVUNA_TEST_KEYRING=1
dbus-run-session -- bash -c '
  set -e
  eval "$(echo -n test-login | gnome-keyring-daemon --daemonize --unlock --components=secrets |
          sed "s/^/export /")"
  status=0
  "$@" || status=$?
  kill "$GNOME_KEYRING_PID" 2>/dev/null || true
  exit $status' keyring "$@"
