#!/usr/bin/env bash
# The window as a blind user meets it, at 100 % and 200 %: the program runs with an
# accessibility bus, and screen_reader.py reads its objects through it as a screen reader
# does (the calendar's days, the named buttons and the memo box), drives it by real keys (the
# arrows, Tab, Shift+F10, Enter, Space) and by the accessibility actions, and checks the focus
# frames on the screen. Screenshots go to the folder given second.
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
