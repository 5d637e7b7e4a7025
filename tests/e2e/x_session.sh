# Sourced by the real-input tests: a display of their own with a window manager, a cleanup
# that ends everything they started, and the small helpers they share. Also what they name
# alike, set when it is sourced (a test sets its own after it where it differs):
#   program: the program under test, the test's first argument; shots_root: its second, the
#     folder for screenshots, or empty;
#   work: a fresh folder, removed at the end; pids: processes ended at the end, newest first;
#   home: the application folder in it (the test gives it to the program as TEVUNA_HOME),
#     db: its notes database;
#   year, month (two digits) and today (the day of the month) at the start; key DAY: the
#     date key of that day of the month.
program=$1
shots_root=${2:-}
work=$(mktemp -d)
pids=()
home="$work/home"
db="$home/Data/UserData.db"
year=$(date +%Y) month=$(date +%m) today=$(date +%-d)
key() { printf '%s%s%02d' "$year" "$month" "$1"; }
# Ends what was started, the newest first: the program, the window manager (and its bus),
# then the X server, which removes its socket only when it ends by itself.
stop_x_session() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    kill -9 "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
}
cleanup() {
  local status=$?
  # What the program said, for a failure to be understood from the test log alone.
  if [ "$status" -ne 0 ] && [ -s "$work/program.log" ]; then
    echo "--- the program's output (last lines):"
    tail -n 30 "$work/program.log"
  fi
  stop_x_session
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Starts Xvfb on a number it picks itself, then a window manager (openbox unless given), on a
# screen of the given size (1024x768 unless given).
start_x_session() {
  local wm=${1:-openbox} size=${2:-1024x768}
  rm -f "$work/display"
  # XVFB_ARGS: more screens (with +xinerama, monitors of one desktop).
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 "${size}x24" ${XVFB_ARGS:-} -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "the X server did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset QT_QPA_PLATFORM QT_IM_MODULE XMODIFIERS WAYLAND_DISPLAY
  export LC_ALL=C.UTF-8
  case $wm in
  openbox)
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    pids+=($!)
    ;;
  xfwm4)
    # Its settings come over a session bus; without them it leaves client moves and resizes
    # undone. A bus of its own, ended with it, and no accessibility bus.
    rm -f "$work/bus"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
      >"$work/bus.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] || fail "no session bus: $(cat "$work/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus") NO_AT_BRIDGE=1 \
      XDG_CONFIG_HOME="$work/xdg" xfwm4 --compositor=off --sm-client-disable \
      >"$work/wm.log" 2>&1 &
    pids+=($!)
    ;;
  esac
  # Windows are placed and focused by the window manager only once it manages the screen.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "the window manager did not start: $(cat "$work/wm.log")"
}

# Starts the program under test (in $program) with its output in the log: program_pid, and
# window, the id of its main window once that shows.
program_pid=
window=
launch_program() {
  "$program" >>"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  window=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$program_pid" \
    --name Tevuna | head -n1) || true
  [ -n "$window" ] || fail "no main window: $(cat "$work/program.log")"
}

# The id of a visible window of a process whose name matches, waiting for it to appear.
find_window() {
  timeout "${3:-60}" xdotool search --sync --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null |
    head -n1
}
# Enters a file name into an open file dialog (the id given first, its title pattern second)
# and presses Enter, until the dialog closes. The name goes through the clipboard and Ctrl+V:
# xdotool types a character the keyboard lacks by remapping a spare key, and a program slowed
# by a loaded machine reads such a key after the next remapping, as another character.
enter_file_name() {
  local dialog=$1 title=$2 name=$3 try
  for try in 1 2 3 4 5; do
    printf '%s' "$name" | xclip -selection clipboard -i
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool key ctrl+a
    sleep 0.3
    xdotool key ctrl+v
    sleep 0.5
    xdotool key Return
    window_gone "$program_pid" "$title" && return 0
  done
  fail "the file dialog stayed open for $name"
}
# Opens a menu by a click on the main window ($main) at a point in its design pixels (the
# options menu's label unless given) and waits for its popup to map: keys pressed before it
# shows go to the main window. False when none showed.
open_menu() {
  local scale=${QT_SCALE_FACTOR:-1} popup x=${1:-612} y=${2:-62}
  xdotool mousemove --window "$main" --sync $((x * scale)) $((y * scale))
  xdotool click 1
  for _ in $(seq 100); do
    popup=$(xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null |
      grep -v "^$main\$" | head -n1 || true)
    [ -n "$popup" ] && { sleep 0.5; return 0; } # mapped, then painted and grabbing the keyboard
    sleep 0.1
  done
  return 1
}
# Picks an item of the options menu by the keys given, until a window of the program titled as
# given shows: its id in dialog. The keys go one at a time, as a person presses them (a submenu
# opens a moment after Right).
menu_to_window() {
  local title=$1 try
  shift
  dialog=
  for try in 1 2 3; do
    if open_menu; then
      xdotool key --delay 300 "$@"
      dialog=$(find_window "$program_pid" "$title" 10 || true)
      [ -n "$dialog" ] && return 0
    fi
    xdotool key Escape Escape
    sleep 1
  done
  fail "the options menu did not open $title"
}
# A message box carries the application's title and nothing else: its id in box (any such
# window but the main window, $main), or empty when none showed within the given seconds.
wait_message() {
  box=
  for _ in $(seq $(($1 * 10))); do
    box=$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Tevuna桌面日历$' \
      2>/dev/null | grep -v "^$main\$" | head -n1 || true)
    [ -n "$box" ] && return 0
    sleep 0.1
  done
}
# True while no visible window of the process has that name.
window_gone() {
  for _ in $(seq 100); do
    [ -z "$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}
# A window (the whole screen without one) as a PNG, kept for a person to look at. Windows
# are taken one by one: under Xvfb the screen shows a dialog opened over another window black
# although it is drawn (a bare Qt program does the same).
screenshot() {
  [ -n "${SHOTS:-}" ] || return 0
  mkdir -p "$SHOTS"
  sleep 0.7 # a window that has just appeared is painted a moment later
  if [ -n "${2:-}" ]; then
    xwd -id "$2" -silent | convert xwd:- "$SHOTS/$1.png" 2>/dev/null || true
  else
    xwd -root -silent | convert xwd:- "$SHOTS/$1.png" 2>/dev/null || true
  fi
}
# The first start of the application folder $TEVUNA_HOME: it makes the folder and the notes
# database, and ends once painted, saving nothing.
first_start() {
  TEVUNA_SCREENSHOT="$work/first.png" timeout 120 "$program" >>"$work/program.log" 2>&1 ||
    fail "the first start failed: $(cat "$work/program.log")"
}
# How often an ASCII word occurs in the stored memo of a date key: RTF keeps ASCII letters as
# they are.
count_word() {
  sqlite3 "$TEVUNA_HOME/Data/UserData.db" "select data from UserCon where conIndex='$1'" |
    grep -ao "$2" | wc -l
}
# A click at a point of the main window $main (a test whose window is named otherwise defines
# its own after sourcing this file).
click_at() {
  xdotool mousemove --window "$main" --sync "$1" "$2"
  xdotool click 1
  sleep 0.5
}
# A click on day DAY of the shown month in the Sunday-first grid whose day area starts at
# grid_x, grid_y with cells of cell_w by cell_h (set by the test from its window's layout).
click_day() {
  local first=$(($(date -d "$year-$month-01" +%u) % 7 + 1))
  local i=$((first + $1 - 1))
  local row=$(((i - 1) / 7 + 1)) col=$(((i - 1) % 7 + 1))
  click_at $((grid_x + 6 + (col - 1) * cell_w + cell_w / 2)) \
    $((grid_y + 18 + (row - 1) * cell_h + cell_h / 2))
}
