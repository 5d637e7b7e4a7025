#!/usr/bin/env bash
# The window as a blind user meets it, at 100 % and 200 %: the program runs with an
# accessibility bus, and screen_reader.py reads its objects through it as a screen reader
# does (the calendar's days, the named buttons and the memo box), drives it by real keys (the
# arrows, Tab, Shift+F10, Enter, Space) and by the accessibility actions, and checks the focus
# frames on the screen. Then a real screen reader, Orca, is started against the window with its
# speech written to its debug file: what it says for today, for the day a Right arrow moves to,
# and for the button Shift+Tab reaches. Screenshots go to the folder given second.
set -euo pipefail

# A session bus of its own, which starts the accessibility bus when it is first asked for.
if [ -z "${TEVUNA_OWN_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "dbus-run-session missing: skipped"; exit 77; }
  TEVUNA_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
reader=$(dirname "${BASH_SOURCE[0]}")/screen_reader.py
[ -x /usr/libexec/at-spi-bus-launcher ] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "the accessibility bus (at-spi2-core) or python3-pyatspi missing: skipped"; exit 77; }
command -v xdotool >/dev/null && command -v convert >/dev/null && command -v xwd >/dev/null ||
  { echo "xdotool, ImageMagick or xwd missing: skipped"; exit 77; }

start_x_session openbox 1600x1200
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
for scale in 1 2; do
  export TEVUNA_HOME="$work/home-$scale" QT_SCALE_FACTOR=$scale
  launch_program
  main=$window
  /usr/bin/python3 "$reader" "$program_pid" "${shots_root:+$shots_root/accessibility}" ||
    fail "the screen reader's checks"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
done

command -v orca >/dev/null && command -v script >/dev/null ||
  { echo "orca or script missing: its part skipped"; exit 0; }
unset QT_SCALE_FACTOR
export TEVUNA_HOME="$work/home-orca"
# Its settings in folders of its own; English messages, so its own words are known. Its debug
# output (which holds every phrase it speaks, whether or not a speech server answers) goes to a
# terminal, where each line is written at once; a file would hold the last lines back.
XDG_CONFIG_HOME="$work/orca-config" XDG_DATA_HOME="$work/orca-data" LANG=C.UTF-8 \
  script -qfec 'orca --replace --debug-file=/dev/stdout' /dev/null >"$work/orca.debug" 2>&1 \
  </dev/null &
pids+=($!)
# What Orca has said so far, one line a phrase.
spoken() { grep -a 'SPEECH OUTPUT:' "$work/orca.debug" 2>/dev/null | sed "s/.*SPEECH OUTPUT: '//; s/'.*//"; }
# Waits until Orca has said a phrase that holds the text (-E: that matches the pattern).
said() {
  local how=-F
  [ "$1" = -E ] && { how=-E; shift; }
  for _ in $(seq 200); do
    spoken | grep -q "$how" -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
said 'Screen reader on' || fail "Orca did not start: $(tail -n 5 "$work/orca.debug")"
launch_program
main=$window
xdotool windowactivate --sync "$main" 2>/dev/null || true
first=$(printf '%d年%d月%d日 星期' "$year" "$((10#$month))" "$today")
said "$first" || fail "Orca did not say today ($first): $(spoken | tail -n 5)"
echo "ok: Orca says today: $(spoken | grep -F "$first" | tail -n1)"
# The day the Right arrow reaches: the next one, or today again at the end of a week row or of
# the month, where the grid does not move.
last=$(date -d "$year-$month-01 +1 month -1 day" +%-d)
if [ "$(date -d "$year-$month-$today" +%w)" -ne 6 ] && [ "$today" -lt "$last" ]; then
  next=$(printf '%d年%d月%d日 星期' "$year" "$((10#$month))" "$((today + 1))")
  xdotool key Right
  said "$next" || fail "after Right Orca did not say the next day ($next): $(spoken | tail -n 5)"
  echo "ok: after Right Orca says: $(spoken | grep -F "$next" | tail -n1)"
fi
xdotool key shift+Tab
said -E '^今天 .*button' || fail "Shift+Tab: Orca did not say the 今天 button: $(spoken | tail -n 5)"
echo "ok: after Shift+Tab Orca says: $(spoken | grep -E '^今天 .*button' | tail -n1)"
