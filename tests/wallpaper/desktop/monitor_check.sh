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
# primary) and 1280 x 1024 (DUMMY1) to its right (screen_check.sh's Xorg of two monitors),
# inside a session bus of its own, as private_x_session does; Qt and GTK see two screens named
# after the outputs. Inside, it returns at once.
private_two_monitor_x_session() { # script args... -- programs...
  MONITORS="DUMMY0:1920x1080+0+0 DUMMY1:1280x1024+1920+0"
  TWO_MONITORS=1 private_x_session "$@"
}
