# Sourced by the real-desktop tests after screen_check.sh: one picture per monitor, each
# judged on its own monitor. The caller defines shoot_monitor NAME FILE (a screenshot of that
# monitor alone, at its real pixels) and picture_owner where the desktop runs as another user.

# A picture of random pixels of the monitor's real size: shown scaled, shifted or cropped by
# even one pixel, it no longer matches the screen.
noise_picture() { # file width height seed
  convert -seed "$4" -size "$2x$3" xc: +noise Random -type TrueColor BMP3:"$1"
  [ -z "${picture_owner:-}" ] || chown "$picture_owner" "$1"
}

# The root-mean-square difference (0..1) of the screenshot and the picture over the band
# between a tenth from the top and a tenth from the bottom (clear of bars and notices), or
# "size WxH" when the screenshot is not of the picture's size.
monitor_difference() { # shot picture
  local size w h band
  size=$(identify -format '%w %h' "$1")
  [ "$size" = "$(identify -format '%w %h' "$2")" ] || { echo "size ${size/ /x}"; return; }
  w=${size% *}; h=${size#* }
  band="${w}x$((h * 8 / 10))+0+$((h / 10))"
  convert "$1" -crop "$band" +repage "$work/band-shot.miff"
  convert "$2" -crop "$band" +repage "$work/band-picture.miff"
  # compare exits 1 when the pictures differ at all; its figure is what counts.
  { compare -metric RMSE "$work/band-shot.miff" "$work/band-picture.miff" null: 2>&1 || true; } |
    sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

# Every monitor must show its own picture, unscaled. The desktop redraws in its own time:
# the screens are read again, half a second apart, until they match, 30 times at most.
check_monitor_pictures() { # what NAME=PICTURE...
  local what=$1 pair name shot result report
  shift
  for _ in $(seq 30); do
    report=
    result=ok
    for pair in "$@"; do
      name=${pair%%=*}
      shot="$work/shot-$name.ppm"
      shoot_monitor "$name" "$shot"
      local difference
      difference=$(monitor_difference "$shot" "${pair#*=}")
      report="$report $name: $difference;"
      awk -v d="$difference" 'BEGIN { exit !(d ~ /^[0-9.e-]+$/ && d + 0 < 0.01) }' || result=no
    done
    [ "$result" = ok ] && { echo "ok: $what (difference$report)"; return 0; }
    sleep 0.5
  done
  fail "$what: the monitors do not show their pictures (difference$report)"
  for pair in "$@"; do
    cp "$work/shot-${pair%%=*}.ppm" \
      "${TMPDIR:-/tmp}/tevuna-$(basename "$0" .sh)-${pair%%=*}-fail.ppm" || true
  done
}

# The monitors as the program sees them (set_wallpaper --monitors) must be the expected ones.
check_listed_monitors() { # expected-lines command...
  local expected=$1 listed
  shift
  listed=$("$@" --monitors 2>"$work/monitors.err") || true
  if [ "$listed" = "$expected" ]; then
    echo "ok: the program sees the monitors: $(echo "$listed" | paste -sd '|')"
  else
    fail "the program sees the monitors as: $(echo "$listed" | paste -sd '|')$(cat "$work/monitors.err"), expected $(echo "$expected" | paste -sd '|')"
  fi
}

# Runs the calling script again on an X server of two monitors, 1920 x 1080 (DUMMY0, the
# primary) and 1280 x 1024 (DUMMY1) to its right, inside a session bus of its own, as
# private_x_session does with Xvfb; skips (77) when a program is missing or the server cannot
# start here. Xvfb offers a single RandR monitor, so this is Xorg's dummy driver, whose
# outputs DUMMY1… count as connected once given a mode: Qt and GTK then see two screens
# named after the outputs. Inside, it returns at once.
private_two_monitor_x_session() { # script args... -- programs...
  [ "${TEVUNA_DESKTOP_INSIDE:-}" = 1 ] && return 0
  local args=() program
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  for program in dbus-run-session import xrandr "$@"; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
  done
  local xorg=/usr/lib/xorg/Xorg
  [ -x "$xorg" ] && [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    { echo "SKIP: Xorg's dummy driver is not installed"; exit 77; }
  local work status=0 server display
  work=$(mktemp -d /tmp/tevuna-desktop.XXXXXX)
  mkdir -p "$work/home" && mkdir -m 700 "$work/runtime"
  cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3200 1080
  EndSubSection
EndSection
CONF
  # Xorg itself, not its wrapper, takes a configuration file from anywhere; it picks a free
  # display and writes its number, once it accepts clients, to the pipe.
  exec {display_pipe}<> <(:)
  "$xorg" -config "$work/xorg.conf" -logfile "$work/Xorg.log" -displayfd "$display_pipe" \
    -noreset -nolisten tcp -novtswitch -sharevts >"$work/Xorg.out" 2>&1 &
  server=$!
  if ! read -r -t 30 display <&"$display_pipe"; then
    echo "SKIP: Xorg with the dummy driver does not start here:"; tail -5 "$work/Xorg.log"
    kill "$server" 2>/dev/null || true
    rm -rf "$work"
    exit 77
  fi
  exec {display_pipe}<&-
  # The modes: the same timings as a real 1920 x 1080 and 1280 x 1024 monitor. The driver
  # calls an output connected when asked after it got its mode: GTK reads the state without
  # asking, so the last plain query makes it current (else xfdesktop sees one monitor).
  export DISPLAY=:$display
  xrandr --newmode tevuna-1920x1080 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync &&
    xrandr --newmode tevuna-1280x1024 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync &&
    xrandr --addmode DUMMY0 tevuna-1920x1080 && xrandr --addmode DUMMY1 tevuna-1280x1024 &&
    xrandr --fb 3200x1080 --output DUMMY0 --mode tevuna-1920x1080 --pos 0x0 --primary \
      --output DUMMY1 --mode tevuna-1280x1024 --pos 1920x0 &&
    xrandr >/dev/null ||
    { echo "FAIL: the dummy driver's outputs cannot be set up"; status=1; }
  if [ "$status" -eq 0 ]; then
    TEVUNA_DESKTOP_INSIDE=1 WORK=$work HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
      XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime \
      dbus-run-session -- bash "${args[@]}" || status=$?
  fi
  local environ
  for environ in /proc/[0-9]*/environ; do
    grep -qzx "WORK=$work" "$environ" 2>/dev/null &&
      kill "$(basename "$(dirname "$environ")")" 2>/dev/null || true
  done
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$work"
  exit $status
}
