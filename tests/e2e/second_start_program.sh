#!/usr/bin/env bash
# Starts the real program twice on one application folder: the second start must not open a
# second editor (it hands over to the first and ends), and after the first is killed the
# next start takes the stale lock over and runs. The channel between starts is the user's
# alone, wherever it is: another account's names in the temporary folder do not keep a later
# start from the window, and the window removes it when it ends. Two tasks started together
# with no window both run, and a data folder that cannot be written is said to be so.
set -euo pipefail
program=$1
home=$(mktemp -d)
# Temporary folders as open as /tmp, so the other account's names stay out of the real one.
shared=$(mktemp -d)
chmod 755 "$shared"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$home" "$shared"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export TEVUNA_HOME="$home" QT_QPA_PLATFORM=offscreen TMPDIR="$shared/first"
mkdir -m 1777 "$TMPDIR"
unset XDG_RUNTIME_DIR
wait_for_lock() {
  for _ in $(seq 100); do [ -s "$home/Data/tevuna.lock" ] && return 0; sleep 0.1; done
  return 1
}
# Waits for a process to end (false when it does not) and gives its status in ended.
wait_end() {
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && return 1
  ended=0
  wait "$1" || ended=$?
}

"$program" & pids+=($!)
first=$!
wait_for_lock || fail "the first start holds no lock"
sleep 1
kill -0 "$first" || fail "the first start ended"

start=$(date +%s)
timeout 20 "$program" || fail "the second start failed or hung (status $?)"
[ $(( $(date +%s) - start )) -le 10 ] || fail "the second start took too long"
kill -0 "$first" || fail "the first start ended when the second came"

# A copy of the notes being written has a .part name until it is complete: while the first
# start holds the folder, it may be its own, and no later start removes it. (The first start
# answers requests from its event loop, so it is past its own start-up by then.)
timeout 150 "$program" --export "$home/out.ics" >/dev/null || fail "an export handed over failed"
part="$home/Data/backup/UserData-before-restore-20260101-090000.db.part"
mkdir -p "$home/Data/backup"
head -c 100000 /dev/zero >"$part"
: >"$part-journal"
: >"$home/Data/backup/notes.part"
timeout 20 "$program" || fail "a later start failed or hung (status $?)"
timeout 150 "$program" --export "$home/out.ics" >/dev/null || fail "an export handed over failed"
[ -f "$part" ] && [ -f "$part-journal" ] || fail "a start without the lock removed a copy being written"

# A crash leaves its lock behind: the next start takes it over.
kill -9 "$first"
wait "$first" 2>/dev/null || true
[ -f "$home/Data/tevuna.lock" ] || fail "no lock left behind by the killed start"
"$program" & pids+=($!)
third=$!
sleep 2
kill -0 "$third" || fail "the start after a crash did not run"
grep -q "^$third\$" "$home/Data/tevuna.lock" || fail "the lock is not the new start's"
# The copy the killed start left unfinished is nobody's now: the start that took the lock
# removes it, and only it.
for _ in $(seq 300); do [ -e "$part" ] || [ -e "$part-journal" ] || break; sleep 0.1; done
[ ! -e "$part" ] && [ ! -e "$part-journal" ] || fail "the unfinished copy was left"
[ -f "$home/Data/backup/notes.part" ] || fail "a file of another name was removed"
kill "$third"
wait_end "$third" || fail "the start after a crash did not end on SIGTERM"

# Where the channel is: the runtime folder when it is the user's alone, else a folder of the
# user's own in the temporary folder, else the data folder. Another account (nobody) first
# takes the name the channel had in the temporary folder, in one case the user's folder there
# too. The window is reached, and each case ends it another way: a signal, or its display
# going away (Qt then ends the program by exit()).
hash=$(printf %s "$(realpath "$home/Data")" | sha1sum | cut -c1-16)
me=$(id -u)
mkdir -m 700 "$home/run"
mkdir "$home/in"
printf '窗口开着时导入\n' >"$home/in/2026-05-01.md"
while read -r where runtime squat place end; do
  export TMPDIR="$shared/$where"
  mkdir -m 1777 "$TMPDIR"
  if [ "$runtime" = yes ]; then export XDG_RUNTIME_DIR="$home/run"; else unset XDG_RUNTIME_DIR; fi
  for name in ${squat//,/ }; do
    setpriv --reuid=65534 --regid=65534 --clear-groups mkdir -m 777 "$TMPDIR/$name"
  done
  if [ "$end" = display ]; then
    rm -f "$home/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
    pids+=($!)
    xvfb=$!
    for _ in $(seq 200); do [ -s "$home/display" ] && break; sleep 0.1; done
    DISPLAY=":$(head -n1 "$home/display")" env -u QT_QPA_PLATFORM "$program" >"$home/window.log" 2>&1 &
  else
    "$program" >"$home/window.log" 2>&1 &
  fi
  pids+=($!)
  window=$!
  socket="$place/tevuna-$hash"
  for _ in $(seq 600); do [ -S "$socket" ] && break; sleep 0.1; done
  [ -S "$socket" ] || fail "$where: no channel at $socket: $(cat "$home/window.log")"
  [ "$(stat -c %u "$socket")" = "$me" ] || fail "$where: the channel is not the user's"
  [ "$(stat -c %u "$place")" = "$me" ] || fail "$where: $place is not the user's"
  [ "$place" = "$home/Data" ] || [ "$(stat -c %a "$place")" = 700 ] ||
    fail "$where: $place is open to others"
  [ -z "$(find "$TMPDIR" -maxdepth 1 -type s)" ] || fail "$where: a channel straight in the temporary folder"
  timeout 60 "$program" --import "$home/in" >"$home/import.log" 2>&1 ||
    fail "$where: the import did not reach the window: $(cat "$home/import.log")"
  kill -0 "$window" || fail "$where: the window ended"
  if [ "$end" = display ]; then kill "$xvfb"; else kill -s "$end" "$window"; fi
  wait_end "$window" || fail "$where: the window did not end ($end)"
  [ "$end" = display ] || [ "$ended" = 0 ] || fail "$where: status $ended on SIG$end"
  [ ! -e "$socket" ] || fail "$where: the channel was left behind ($end)"
done <<EOF
runtime yes tevuna-$hash $home/run TERM
temp no tevuna-$hash $shared/temp/tevuna-$me INT
taken no tevuna-$hash,tevuna-$me $home/Data HUP
display yes tevuna-$hash $home/run display
EOF

# Two tasks at once with no window: the second waits for the first to end, then does its own.
# The first is held inside its desktop call, with the folder, until the second has started.
real_gsettings=$(command -v gsettings)
mkdir "$home/bin"
cat >"$home/bin/gsettings" <<EOF
#!/bin/bash
if [ "\$1" = set ] && [ ! -e "$home/release" ]; then
  touch "$home/entered"
  for _ in \$(seq 600); do [ -e "$home/release" ] && break; sleep 0.1; done
fi
exec "$real_gsettings" "\$@"
EOF
chmod +x "$home/bin/gsettings"
export PATH="$home/bin:$PATH" TEVUNA_DESKTOP=gnome GSETTINGS_BACKEND=keyfile \
  XDG_CONFIG_HOME="$home/config"
"$program" --apply >"$home/apply1.log" 2>&1 & pids+=($!)
applies=($!)
for _ in $(seq 600); do [ -e "$home/entered" ] && break; sleep 0.1; done
[ -e "$home/entered" ] || fail "the first --apply did not reach the desktop: $(cat "$home/apply1.log")"
# It has no window to answer with, and so no channel to leave behind if it is killed.
[ -z "$(find "$home" "$shared" -type s)" ] || fail "a task without a window opened a channel"
"$program" --apply >"$home/apply2.log" 2>&1 & pids+=($!)
applies+=($!)
sleep 2 # the second finds the folder held meanwhile; the outcome never depends on it
touch "$home/release"
for n in 1 2; do
  wait_end "${applies[n - 1]}" || fail "--apply $n hung"
  { [ "$ended" = 0 ] && grep -q '设为桌面壁纸' "$home/apply$n.log"; } ||
    fail "--apply $n (status $ended): $(cat "$home/apply$n.log")"
done

# A full disk and a read-only one, in a mount namespace of their own: the message names the
# data folder, and claims no running program.
if unshare -m true 2>/dev/null; then
  unshare -m bash -s "$program" "$home" <<'EOF' || fail "a data folder that cannot be written"
set -euo pipefail
program=$1 home=$2
mkdir "$home/disk"
mount -t tmpfs -o size=1m tmpfs "$home/disk"
export TEVUNA_HOME="$home/disk/app"
mkdir -p "$TEVUNA_HOME/Data"
head -c 2M /dev/zero >"$home/disk/fill" 2>/dev/null || true
for state in full read-only; do
  [ "$state" = full ] || mount -o remount,ro "$home/disk"
  status=0
  timeout 60 "$program" --export "$home/out.ics" >/dev/null 2>"$home/disk.log" || status=$?
  if [ "$status" != 1 ] || ! grep -qF "$TEVUNA_HOME/Data" "$home/disk.log" ||
    grep -q '没有回应' "$home/disk.log"; then
    echo "$state disk (status $status): $(cat "$home/disk.log")"
    exit 1
  fi
done
EOF
else
  echo "no mount namespace here: the full disk is not tried"
fi
echo "second start: one editor per folder, stale lock taken over, unfinished copy removed, a private channel removed on" \
  "every signal, tasks at once, a folder that cannot be written"
