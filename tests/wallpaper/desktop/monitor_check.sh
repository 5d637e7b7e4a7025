# Sourced by the real-desktop tests after screen_check.sh: one picture per monitor, each
# judged on its own monitor. The caller defines shoot_monitor NAME FILE (a screenshot of that
# monitor alone, at its real pixels; desktop_on_two_monitors below defines it) and
# picture_owner where the desktop runs as another user.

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

# The opening of the tests of a desktop on two monitors of different sizes: 1920 x 1080
# (DUMMY0, the primary) and 1280 x 1024 (DUMMY1) to its right, on screen_check.sh's Xorg of
# two monitors, whose outputs Qt and GTK see as two screens named after them. Runs the calling
# script again there, inside a session bus of its own, as private_x_session does (skips, 77,
# where a program is missing or the server cannot start here). Inside: work, pictures (a folder
# with spaces and Chinese in its name), the desktop named to the program, two_monitors as
# set_wallpaper --monitors must list them (checked here) and shoot_monitor.
desktop_on_two_monitors() { # XDG_CURRENT_DESKTOP script args... -- programs...
  local desktop=$1
  shift
  MONITORS="DUMMY0:1920x1080+0+0 DUMMY1:1280x1024+1920+0"
  TWO_MONITORS=1 private_x_session "$@"
  work=$WORK
  trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT
  pictures="$work/壁纸 测试 dir/家 目录"
  mkdir -p "$pictures"
  export XDG_CURRENT_DESKTOP=$desktop QT_QPA_PLATFORM=xcb
  two_monitors="DUMMY0 0 0 1920 1080 1 1920 1080 primary
DUMMY1 1920 0 1280 1024 1 1280 1024 other"
  check_listed_monitors "$two_monitors" "$tool"
  # A monitor's part of the screen: its rectangle of the root window, as two_monitors says
  # now.
  shoot_monitor() { # name file
    local rect
    rect=$(echo "$two_monitors" |
      awk -v n="$1" '$1 == n { printf "%dx%d+%d+%d", $7, $8, $2, $3 }')
    import -window root -crop "$rect" +repage "$2"
  }
}

# Two applies of a picture of random pixels per monitor, new pictures the second time, each
# judged on its monitor.
two_monitor_applies() {
  local seeds
  for seeds in "1 2" "3 4"; do
    noise_picture "$pictures/Mix.bmp" 1920 1080 "${seeds% *}"
    noise_picture "$pictures/Mix.2.bmp" 1280 1024 "${seeds#* }"
    "$tool" --per-monitor DUMMY0="$pictures/Mix.bmp" DUMMY1="$pictures/Mix.2.bmp" \
      2>"$work/apply.err" || fail "pictures $seeds: $(cat "$work/apply.err")"
    check_monitor_pictures "two monitors, pictures $seeds" DUMMY0="$pictures/Mix.bmp" \
      DUMMY1="$pictures/Mix.2.bmp"
  done
}
