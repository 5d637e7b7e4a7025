# Sourced by the real-desktop tests: a private X session to run a desktop in, and judging a
# screenshot against the two-colour picture they set. The caller defines shoot FILE (takes a
# screenshot) and pictures (the folder).
failures=0

# Runs the calling script again inside Xvfb and a session bus of its own, with a fresh home
# and runtime folder in $WORK, and exits with its status; skips (77) when a program is
# missing. Inside, it returns at once. The home is set before the bus starts: the settings
# daemons the bus starts take the bus's environment.
private_x_session() { # script args... -- programs...
  [ "${TEVUNA_DESKTOP_INSIDE:-}" = 1 ] && return 0
  local args=() program
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  local needs=(xvfb-run)
  [ -z "${TWO_MONITORS:-}" ] || needs=(xrandr)
  for program in "${needs[@]}" dbus-run-session import "$@"; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
  done
  local work status=0
  work=$(mktemp -d /tmp/tevuna-desktop.XXXXXX)
  mkdir -p "$work/home" && mkdir -m 700 "$work/runtime"
  local server=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset")
  [ -z "${TWO_MONITORS:-}" ] || server=(two_monitor_x "$work")
  TEVUNA_DESKTOP_INSIDE=1 WORK=$work HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime \
    "${server[@]}" dbus-run-session -- bash "${args[@]}" ||
    status=$?
  # Helpers the desktop started may outlive its session, and would hold the test's output
  # open: every process that still has this session's environment is stopped.
  local environ
  for environ in /proc/[0-9]*/environ; do
    grep -qzx "WORK=$work" "$environ" 2>/dev/null &&
      kill "$(basename "$(dirname "$environ")")" 2>/dev/null || true
  done
  rm -rf "$work"
  exit $status
}

# With TWO_MONITORS set, private_x_session starts the X server below instead of Xvfb, whose
# RandR knows one monitor only: Xorg with its dummy video driver offers real RandR outputs,
# which Qt sees as screens. MONITORS lays them out (the first is the primary); by default
# DUMMY0 is 1280x720 at 0,0 and DUMMY1 1600x900 beside it, so a strip under the primary lies
# on no monitor. A caller may set MONITORS to other sizes after sourcing this file.
MONITORS="DUMMY0:1280x720+0+0 DUMMY1:1600x900+1280+0"
xorg=/usr/lib/xorg/Xorg

two_monitor_x() { # work command...
  local work=$1 status=0
  shift
  start_two_monitor_x "$work" || return $?
  "$@" || status=$?
  kill "$xorg_pid" 2>/dev/null || true
  wait "$xorg_pid" 2>/dev/null || true
  return $status
}

# Starts the Xorg of two_monitor_x and returns once its monitors lie as MONITORS says:
# DISPLAY is exported and xorg_pid is the server's (ended by the caller). 77 when Xorg or its
# dummy driver is missing or does not start here.
xorg_pid=
start_two_monitor_x() { # work
  local work=$1 display entry name geometry size w h x y right=0 bottom=0
  { [ -x "$xorg" ] && [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; } ||
    { echo "SKIP: Xorg's dummy video driver is not installed"; return 77; }
  for entry in $MONITORS; do
    geometry=${entry#*:}; size=${geometry%%+*}
    x=${geometry#*+}; y=${x#*+}; x=${x%%+*}
    w=${size%x*}; h=${size#*x}
    [ $((x + w)) -le $right ] || right=$((x + w))
    [ $((y + h)) -le $bottom ] || bottom=$((y + h))
  done
  cat >"$work/xorg.conf" <<CONF
Section "ServerFlags"
  Option "DontVTSwitch" "true"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $right $bottom
  EndSubSection
EndSection
CONF
  rm -f "$work/display"
  "$xorg" -config "$work/xorg.conf" -logfile "$work/xorg.log" -noreset -nolisten tcp \
    +extension GLX -displayfd 9 9>"$work/display" >"$work/xorg.out" 2>&1 &
  xorg_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=$(head -1 "$work/display" 2>/dev/null || true)
  if [ -z "$display" ]; then
    kill "$xorg_pid" 2>/dev/null || true
    echo "SKIP: Xorg with the dummy driver did not start here"; tail -5 "$work/xorg.out"
    return 77
  fi
  export DISPLAY=:$display
  # One mode of exactly each monitor's size on its own output, with short blanking at 60 Hz
  # (pixel clocks within the driver's limit).
  for entry in $MONITORS; do
    name=${entry%%:*}; geometry=${entry#*:}; size=${geometry%%+*}
    w=${size%x*}; h=${size#*x}
    xrandr --newmode "tevuna-$name" $(((w + 120) * (h + 20) * 60 / 1000000 + 1)) \
      "$w" $((w + 20)) $((w + 70)) $((w + 120)) "$h" $((h + 3)) $((h + 8)) $((h + 20)) &&
      xrandr --addmode "$name" "tevuna-$name" || return 1
  done
  lay_out_monitors || return 1
  # The driver calls an output connected when asked after it got its mode: GTK reads the
  # state without asking, so a last plain query makes it current (else xfdesktop sees one
  # monitor).
  xrandr >/dev/null
}

# The outputs side by side as MONITORS says. Again after a desktop that arranges the
# monitors itself (mutter gives each output its preferred mode) has started.
lay_out_monitors() {
  local entry name geometry x y args=()
  for entry in $MONITORS; do
    name=${entry%%:*}; geometry=${entry#*:}
    x=${geometry#*+}; y=${x#*+}; x=${x%%+*}
    args+=(--output "$name" --mode "tevuna-$name" --pos "${x}x$y")
    [ ${#args[@]} -gt 6 ] || args+=(--primary)
  done
  xrandr "${args[@]}" || return 1
  local _
  for _ in $(seq 50); do
    # " 0: +*DUMMY0 1280/339x720/190+0+0  DUMMY0" without the millimetres
    [ "$(xrandr --listmonitors | sed 1d | awk '{print $4 ":" $3}' | sed 's|/[0-9]*||g' |
      tr '\n' ' ')" = "$MONITORS " ] && return 0
    sleep 0.1
  done
  echo "FAIL: the X server does not show the two monitors"
  xrandr --listmonitors
  return 1
}

# xfwm4 and xfdesktop started for an XFCE test, returning once xfdesktop shows its start
# picture on each monitor (named as xfdesktop names them). Each monitor starts on a small
# picture of ours: xfdesktop's default is an SVG, and xfdesktop 4.18 frees an SVG's loader
# from within the loader when the load is cancelled after the whole file was read (a picture
# set at that moment cancels it), then aborts on the corrupted heap. Pictures that load in
# steps, as BMP does, are safe to cancel. xfdesktop starts once xfwm4 manages the screen, and
# the test goes on once no start-up load is left, so nothing of the start is cancelled.
start_xfdesktop() { # monitor names...
  # No icons on the desktop: the pictures are compared pixel for pixel.
  xfconf-query -c xfce4-desktop -p /desktop-icons/style -n -t int -s 0
  convert -size 16x16 xc:gray50 -type TrueColor BMP3:"$work/start.bmp"
  local monitor index=0 _
  for monitor in "$@"; do
    xfconf-query -c xfce4-desktop -p "/backdrop/screen0/monitor$monitor/workspace0/last-image" \
      -n -t string -s "$work/start.bmp"
  done
  xfwm4 >"$work/xfwm4.log" 2>&1 &
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xfdesktop --disable-wm-check >"$work/xfdesktop.log" 2>&1 &
  # xfdesktop names the picture each monitor shows on the root window once it is drawn.
  for monitor in "$@"; do
    for _ in $(seq 300); do
      xprop -root "XFDESKTOP_IMAGE_FILE_$index" 2>/dev/null | grep -qF "\"$work/start.bmp\"" &&
        break
      sleep 0.1
    done
    xprop -root "XFDESKTOP_IMAGE_FILE_$index" | grep -qF "\"$work/start.bmp\"" ||
      { fail "xfdesktop does not show its start picture on $monitor"; tail -20 "$work/xfdesktop.log"; }
    index=$((index + 1))
  done
}

# Each monitor's part of the screen (shoot) must be the picture made for it, pixel for pixel
# give or take the desktop's rounding: a picture scaled, shifted or on the wrong monitor is
# far off. The pictures are $pictures/NAME.bmp. The desktop redraws in its own time: the
# screen is looked at again until it matches, for ten seconds at most.
# A top margin leaves out a desktop's panel and notices.
check_monitors() { # what [top margin]
  local attempt report
  for attempt in $(seq 50); do
    report=$(monitors_match "${2:-0}") && break
    sleep 0.2
  done
  while read -r line; do
    case $line in
      ok:*) echo "ok: $1: ${line#ok: }" ;;
      *) fail "$1: $line"
         cp "$work/shot.png" "${TMPDIR:-/tmp}/tevuna-$(basename "$0" .sh)-fail.png" || true ;;
    esac
  done <<<"$report"
}

# One look at the screen: a line per monitor; false unless every monitor matches.
monitors_match() { # top margin
  local shot="$work/shot.png" top=$1 entry name geometry size x y error status=0
  shoot "$shot"
  for entry in $MONITORS; do
    name=${entry%%:*}; geometry=${entry#*:}
    size=${geometry%%+*}; x=${geometry#*+}; y=${x#*+}; x=${x%%+*}
    convert "$shot" -crop "${size%x*}x$((${size#*x} - top))+$x+$((y + top))" +repage \
      "$work/part.png"
    convert "$pictures/$name.bmp" -crop "${size%x*}x$((${size#*x} - top))+0+$top" +repage \
      "$work/expected.png"
    # compare exits 1 when the pictures differ at all; its figure decides.
    error=$(compare -metric RMSE "$work/part.png" "$work/expected.png" null: 2>&1 |
      sed -n 's/.*(\([0-9.e-]*\)).*/\1/p' || true)
    if [ -n "$error" ] && awk -v e="$error" 'BEGIN { exit !(e < 0.03) }'; then
      echo "ok: $name shows its picture (RMSE $error)"
    else
      echo "$name's part of the screen is not its picture (RMSE ${error:-none})"
      status=1
    fi
  done
  return $status
}

# A picture for each monitor at its size, checkered in colours of its own so that a shift,
# a scale or a swap shows.
monitor_pictures() { # colour colour (one pair per monitor, in the order of MONITORS)
  local entry name geometry
  for entry in $MONITORS; do
    name=${entry%%:*}; geometry=${entry#*:}
    convert -size "${geometry%%+*}" pattern:checkerboard +level-colors "$1,$2" \
      -type TrueColor BMP3:"$pictures/$name.bmp"
    shift 2
  done
}

# The GNOME family on two monitors: two applies of a picture per monitor, each judged on its
# monitor, and the fill mode left "spanned". Returns the number of failures.
spanned_applies() { # XDG_CURRENT_DESKTOP schema top-margin
  apply() {
    XDG_CURRENT_DESKTOP=$1 QT_QPA_PLATFORM=xcb "$tool" --per-monitor \
      "DUMMY0=$pictures/DUMMY0.bmp" "DUMMY1=$pictures/DUMMY1.bmp" 2>"$work/apply.err"
  }
  monitor_pictures 'rgb(220,30,30)' 'rgb(30,30,220)' 'rgb(30,200,30)' 'rgb(230,230,40)'
  apply "$1" || fail "first apply: $(cat "$work/apply.err")"
  check_monitors "first apply" "$3"
  monitor_pictures 'rgb(240,240,240)' 'rgb(90,20,90)' 'rgb(20,90,90)' 'rgb(200,120,20)'
  apply "$1" || fail "second apply: $(cat "$work/apply.err")"
  check_monitors "second apply" "$3"
  local options
  options=$(gsettings get "$2" picture-options)
  [ "$options" = "'spanned'" ] || fail "the fill mode is $options, not 'spanned'"
  return "$failures"
}

# The mean colour of a box of a picture, as "R G B" in 0..255.
colour_at() { # file x y w h
  convert "$1" -crop "$4x$5+$2+$3" +repage -resize 1x1\! -depth 8 txt:- |
    sed -n 's/.*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' |
    awk '{printf "%d %d %d", $1, $2, $3}'
}
near() { # "R G B" "R G B"
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ");
    for (i = 1; i <= 3; ++i) if ((x[i] - y[i]) ^ 2 > 30 ^ 2) exit 1 }'
}
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The screen must show the left and right halves of the picture stretched over it: a box in
# the middle of each half, clear of panels at the top and bottom.
check_screen() { # what "left R G B" "right R G B"
  local w h left right
  look_at_halves
  if near "$left" "$2" && near "$right" "$3"; then
    echo "ok: $1 (screen ${w}x$h shows $left | $right)"
  else
    fail "$1: the screen shows $left | $right, the picture is $2 | $3"
    cp "$work/shot.png" "${TMPDIR:-/tmp}/tevuna-$(basename "$0" .sh)-fail.png" || true
  fi
}

# One screenshot: sets the caller's w and h to its size, left and right to the mean colours
# of the boxes check_screen judges.
look_at_halves() {
  local shot="$work/shot.png" size
  shoot "$shot"
  size=$(identify -format '%w %h' "$shot")
  w=${size% *}; h=${size#* }
  left=$(colour_at "$shot" $((w / 8)) $((h / 3)) $((w / 4)) $((h / 3)))
  right=$(colour_at "$shot" $((w * 5 / 8)) $((h / 3)) $((w / 4)) $((h / 3)))
}

# check_screen once the screen shows the halves, or once ten seconds have passed: a desktop
# redraws in its own time.
await_screen() { # what "left R G B" "right R G B"
  local w h left right _
  for _ in $(seq 50); do
    look_at_halves
    near "$left" "$2" && near "$right" "$3" && break
    sleep 0.2
  done
  check_screen "$@"
}

# Mix.bmp as the program writes it: 24-bit, here 64x48 in two halves; owned by
# $picture_owner when the desktop runs as another user.
picture() { # left right (ImageMagick colours)
  convert -size 32x48 "xc:$1" -size 32x48 "xc:$2" +append -type TrueColor BMP3:"$pictures/Mix.bmp"
  [ -z "${picture_owner:-}" ] || chown "$picture_owner" "$pictures/Mix.bmp"
}

# The first apply, then new content in the same file applied again (desktops that cache by
# path show the old one). The caller defines apply, which writes its message to apply.err.
first_and_second_apply() { # seconds the desktop takes to redraw
  picture 'rgb(220,30,30)' 'rgb(30,30,220)'
  apply || fail "first apply: $(cat "$work/apply.err")"
  sleep "$1"
  check_screen "first apply" "220 30 30" "30 30 220"
  picture 'rgb(30,200,30)' 'rgb(230,230,40)'
  apply || fail "second apply: $(cat "$work/apply.err")"
  sleep "$1"
  check_screen "second apply" "30 200 30" "230 230 40"
}

# The same two applies for a desktop that tells when it has drawn: the first with the desktop
# named as XDG_CURRENT_DESKTOP names it, the second through TEVUNA_DESKTOP; the screen is
# awaited, and one copy of Mix.bmp must be left. apply takes the environment as arguments.
named_applies() { # XDG_CURRENT_DESKTOP TEVUNA_DESKTOP
  picture 'rgb(220,30,30)' 'rgb(30,30,220)'
  apply XDG_CURRENT_DESKTOP="$1" || fail "first apply: $(cat "$work/apply.err")"
  await_screen "first apply" "220 30 30" "30 30 220"
  picture 'rgb(30,200,30)' 'rgb(230,230,40)'
  apply TEVUNA_DESKTOP="$2" || fail "second apply (TEVUNA_DESKTOP=$2): $(cat "$work/apply.err")"
  await_screen "second apply" "30 200 30" "230 230 40"
  local copies
  copies=$(find "$pictures" -name 'Mix-*.bmp' | wc -l)
  [ "$copies" -eq 1 ] || fail "$copies copies of Mix.bmp are left, one was expected"
}

# A failing apply must exit non-zero with the expected words in its message.
expect_refused() { # what pattern command...
  local what=$1 pattern=$2
  shift 2
  if "$@" 2>"$work/apply.err"; then
    fail "$what was reported as success"
  elif grep -q -- "$pattern" "$work/apply.err"; then
    echo "ok: $what told: $(head -c 300 "$work/apply.err")"
  else
    fail "$what: unexpected message: $(cat "$work/apply.err")"
  fi
}
