#!/usr/bin/env bash
# The whole program where users see it: GNOME Shell on two monitors of different sizes
# (Xorg's dummy driver, 1920x1080 primary with 1280x1024 beside it), a 4000x3000 photo as the
# background, a memo of thirty lines typed by real key presses and the apply clicked with the
# real pointer and confirmed. Then the screen, monitor by monitor: the primary shows Mix.bmp
# 1:1 with the card 230x420 where it belongs, the other its plain picture at its own size, and
# the photo's circle stays round on both. Again at 200 % (Xft.dpi 192, as a desktop scaled to
# 200 % sets it): the card 460x840 real pixels, its text twice as tall. And at 100 % with the
# primary to the right of the other monitor. Screenshots go to the folder given second.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

source "$here/../wallpaper/desktop/screen_check.sh"
MONITORS="DUMMY0:1920x1080+0+0 DUMMY1:1280x1024+1920+0"
TWO_MONITORS=1 private_x_session "$0" "$@" -- gnome-shell gsettings gdbus dconf xdotool xrandr \
  xrdb compare /usr/libexec/dconf-service

# Inside the session: the X server with the two monitors and a session bus are up, HOME is
# fresh. x_session.sh's helpers (launch_program, find_window, fail…) drive the program.
source "$here/x_session.sh"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
export XDG_CURRENT_DESKTOP=GNOME
pictures="$work/pictures"
mkdir -p "$pictures"
shoot() { import -window root "$1"; }

# ------------------------------------------------------------------------------ the desktop
# A system bus of our own answers that logind is not there (see gnome_real_desktop.sh).
dbus-daemon --session --nofork --address="unix:path=$work/system-bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/system-bus" ] && break; sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus"
gsettings set org.gnome.desktop.interface enable-animations false
gnome-shell --x11 >"$work/shell.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -q 'GNOME Shell started' "$work/shell.log" && break; sleep 0.1; done
grep -q 'GNOME Shell started' "$work/shell.log" || fail "gnome-shell did not start: $(tail -20 "$work/shell.log")"
# mutter gives each output its preferred mode: the monitors as MONITORS says, again.
lay_out_monitors || fail "the monitors are not as laid out"
# The shell starts in the overview; its D-Bus property leaves it, and says when it is left.
overview() { # Get|Set arguments...
  local method=$1
  shift
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method "org.freedesktop.DBus.Properties.$method" "$@" 2>/dev/null
}
leave_overview() {
  overview Set org.gnome.Shell OverviewActive '<false>' >/dev/null || true
  [ "$(overview Get org.gnome.Shell OverviewActive)" = "(<false>,)" ]
}
for _ in $(seq 100); do leave_overview && break; sleep 0.1; done
leave_overview || fail "the overview stays open"

# ------------------------------------------------------------------------------ the photo
# Four quadrants of their own dark colours, a little grain, and a black circle 1200 pixels
# across in the middle; dark enough that the card, mixed into it, is the brightest thing.
photo="$work/photo.jpg"
convert -size 2000x1500 xc:'rgb(150,40,40)' xc:'rgb(30,110,60)' +append \
  \( -size 2000x1500 xc:'rgb(40,60,150)' xc:'rgb(120,100,30)' +append \) -append \
  -attenuate 0.3 +noise Gaussian -fill black -draw 'circle 2000,1500 2600,1500' \
  -quality 92 "$photo"

# ------------------------------------------------------------------------------ judging
# The bounding box "WxH+X+Y" of the largest connected area of a picture's white pixels.
largest_white() { # picture
  convert "$1" -define connected-components:verbose=true -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" || $NF == "gray(255)" { split($3, a, "x"); n = $4 + 0
      if (n > best) { best = n; box = $2 } } END { print box }'
}
# The box of a monitor's dark blob (the photo's circle) within a region of a screenshot.
dark_box() { # shot region
  convert "$1" -crop "$2" +repage -colorspace Gray -threshold 12% -negate "$work/dark.png"
  largest_white "$work/dark.png"
}
# The heights of the runs of rows with ink in a picture, one a line.
ink_runs() { # picture
  local h
  h=$(identify -format '%h' "$1")
  convert "$1" -colorspace Gray -threshold 40% -negate -scale "1x$h!" -depth 8 txt:- |
    sed -n 's/^0,\([0-9]*\):.*gray(\([0-9.]*\)).*/\2/p; s/^0,\([0-9]*\):.*(\([0-9.]*\)).*/\2/p' |
    awk '{ if ($1 > 0) run++; else if (run) { print run; run = 0 } } END { if (run) print run }'
}
# How many rows at the top of the primary the shell's panel takes: black from its left edge.
panel_height() { # shot
  convert "$1" -crop "1x200+$((px + 4))+0" +repage -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && $0 !~ /#000000/ && h == "" { h = $2 } END { print h }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
rmse() { # a b
  compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p' || true
}
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a < b) }'; }

card_text_height=
# The primary's and the other monitor's left edges on the screen.
px=0
sx=1920
run() { # scale [name of the run]
  local scale=$1 home="$work/home-${2:-$1}" shots=${shots_root:+$shots_root/wallpaper-monitors-${2:-$1}}
  local folder="$home/source/DeskTopBG"
  SHOTS=$shots
  [ -z "$shots" ] || mkdir -p "$shots"
  mkdir -p "$folder" "$home/Data"
  cp "$photo" "$folder/photo.jpg"
  printf 'photo.jpg\r\nphoto.jpg\r\n' >"$home/Data/BGPicList.ini"
  export TEVUNA_HOME=$home
  # At 200 % a desktop sets Xft.dpi to 192; Qt reads it when it starts and scales by 2.
  if [ "$scale" = 2 ]; then
    echo 'Xft.dpi: 192' | xrdb -merge
  else
    xrdb -remove 2>/dev/null || true
  fi

  launch_program
  main=$window
  # The memo box lies below the calendar in the memo panel (315, 80): a click there, then
  # thirty lines, more than the card holds.
  xdotool mousemove --window "$main" --sync $((520 * scale)) $((400 * scale))
  xdotool click 1
  # Keys go where the shell has put the focus: typed once the click has given it to us.
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ] && break
    sleep 0.1
  done
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ] || fail "the window did not get the focus"
  # (xdotool types a newline as no key at all: Return is pressed for it.)
  local k
  for k in $(seq -w 1 30); do
    xdotool type --delay 8 "line $k of the memo"
    xdotool key Return
  done
  # 添加到桌面, then yes on the confirmation.
  xdotool mousemove --window "$main" --sync $((696 * scale)) $((59 * scale))
  xdotool click 1
  local ask
  ask=$(find_window "$program_pid" 更换桌面壁纸 30)
  [ -n "$ask" ] || fail "the confirmation did not open"
  xdotool windowactivate --sync "$ask" 2>/dev/null || true
  xdotool key Return
  window_gone "$program_pid" 更换桌面壁纸 || fail "the confirmation stayed open"
  # Both monitors' pictures written, and no message from the program.
  for _ in $(seq 600); do [ -f "$folder/Mix.2.bmp" ] && break; sleep 0.1; done
  [ -f "$folder/Mix.bmp" ] && [ -f "$folder/Mix.2.bmp" ] ||
    fail "no pictures of the monitors: $(ls "$folder")"
  box=
  wait_message 2
  if [ -n "$box" ]; then
    screenshot message "$box"
    fail "the apply showed a message (screenshot kept)"
  fi
  # The program out of the way: the whole of both monitors is the desktop's.
  xdotool windowminimize --sync "$main"

  local size
  size=$(identify -format '%wx%h' "$folder/Mix.bmp")
  [ "$size" = 1920x1080 ] || fail "Mix.bmp is $size, not the primary's 1920x1080"
  size=$(identify -format '%wx%h' "$folder/Mix.2.bmp")
  [ "$size" = 1280x1024 ] || fail "Mix.2.bmp is $size, not the second monitor's 1280x1024"
  cp "$folder/Mix.bmp" "$pictures/DUMMY0.bmp"
  cp "$folder/Mix.2.bmp" "$pictures/DUMMY1.bmp"

  # Each monitor its picture 1:1 below the panel (and the shell's notices), and the card's
  # place on the primary the same as in Mix.bmp where the panel leaves it to be seen (the
  # shell's top bar, 32 pixels, hides the top of a card 30 pixels from the top at 100 %); the
  # shell redraws in its own time.
  local cw=$((230 * scale)) ch=$((420 * scale))
  # cx: the card's left edge in the primary's picture; on the screen px more.
  local cx=$((1920 - 52 * scale - cw)) cy=$((30 * scale)) report card_error ok='' seen
  for _ in $(seq 40); do
    if report=$(monitors_match 120); then
      panel=$(panel_height "$work/shot.png")
      seen=$((cy > panel ? cy : panel))
      convert "$work/shot.png" -crop "${cw}x$((cy + ch - seen))+$((px + cx))+$seen" +repage \
        "$work/card-screen.png"
      convert "$folder/Mix.bmp" -crop "${cw}x$((cy + ch - seen))+$cx+$seen" +repage \
        "$work/card-mix.png"
      card_error=$(rmse "$work/card-screen.png" "$work/card-mix.png")
      below "$card_error" 0.02 && { ok=1; break; }
    fi
    # An overview the shell went into late covers the desktop: out of it again.
    leave_overview || true
    sleep 0.2
  done
  [ -z "$shots" ] || cp "$work/shot.png" "$shots/screen.png"
  [ -n "$ok" ] || fail "at ${scale}00 % the screen is not the monitors' pictures: $report; card RMSE ${card_error:-not compared}"
  echo "ok ($scale): $(echo "$report" | paste -sd';')"
  echo "ok ($scale): the card's place on the screen is Mix.bmp's (RMSE $card_error)"

  # The card found on the screen as the largest bright block of the primary's right half.
  convert "$work/shot.png" -crop "960x1080+$((px + 960))+0" +repage -colorspace Gray -threshold 55% \
    "$work/bright.png"
  local card
  card=$(largest_white "$work/bright.png")
  local expected="${cw}x$((cy + ch - seen))+$((cx - 960))+$seen"
  [ "$card" = "$expected" ] ||
    fail "at scale $scale the card on the screen is $card (in the primary's right half), not $expected"
  echo "ok ($scale): the card on the screen is ${card%%+*} real pixels at $((px + cx)),$seen" \
    "(the panel is $panel pixels tall)"

  # The circle: 1200 of 4000 photo pixels across, cover-scaled by 0.48 on the primary (576)
  # and by 1024/3000 on the other (410); round on both.
  local circle w h
  for entry in "DUMMY0 1300x960+$px+120 576" "DUMMY1 1280x1024+$sx+0 410"; do
    read -r name region across <<<"$entry"
    circle=$(dark_box "$work/shot.png" "$region")
    w=${circle%%x*}; h=${circle#*x}; h=${h%%+*}
    awk -v w="$w" -v h="$h" -v d="$across" 'BEGIN { exit !(w - d <= 3 && d - w <= 3 &&
      h - d <= 3 && d - h <= 3) }' ||
      fail "at scale $scale the circle on $name is ${w}x$h, not ${across}x$across"
    echo "ok ($scale): the circle on $name is ${w}x$h (round, $across expected)"
  done
  # The second monitor has no card: nothing there as bright as it.
  convert "$work/shot.png" -crop "1280x1024+$sx+0" +repage -colorspace Gray -threshold 55% \
    "$work/bright2.png"
  local bright2
  bright2=$(convert "$work/bright2.png" -format '%[fx:mean]' info:)
  below "$bright2" 0.001 || fail "the second monitor shows something bright (a card?): $bright2"
  echo "ok ($scale): no card on the second monitor"

  # The text's height: the median height of the card's rows of ink (day numbers and memo
  # lines), in real pixels; twice that of 100 % at 200 %.
  convert "$work/card-screen.png" -crop "$((cw - 8 * scale))x$((ch - 8 * scale - seen + cy))+$((4 * scale))+0" \
    +repage "$work/card-inner.png"
  local height
  height=$(ink_runs "$work/card-inner.png" | median)
  echo "ok ($scale): the card's text rows are $height real pixels tall (median)"
  if [ "$scale" = 1 ]; then
    card_text_height=$height
  else
    awk -v a="$card_text_height" -v b="$height" 'BEGIN { exit !(b >= 1.8 * a && b <= 2.2 * a) }' ||
      fail "the card's text is $height pixels tall at 200 %, $card_text_height at 100 %: not twice"
    echo "ok: the card's text at 200 % is twice as tall as at 100 % ($height / $card_text_height)"
  fi
  if [ -n "$shots" ]; then
    cp "$work/card-screen.png" "$shots/card-on-screen.png"
    convert "$work/shot.png" -crop "1920x1080+$px+0" +repage "$shots/primary.png"
    convert "$work/shot.png" -crop "1280x1024+$sx+0" +repage "$shots/second.png"
  fi
  # What was typed is what the program kept: thirty lines in order (RTF keeps ASCII as is).
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  local typed
  typed=$(sqlite3 "$home/Data/UserData.db" "select data from UserCon" |
    grep -ao 'line [0-9][0-9] of the memo' | paste -sd'|')
  [ "$typed" = "$(for k in $(seq -w 1 30); do echo "line $k of the memo"; done | paste -sd'|')" ] ||
    fail "the memo kept is not the thirty lines typed: $typed"
  echo "ok ($scale): the memo kept is the thirty lines typed"
}

run 1
run 2
# The primary on the right of the other: the spanned picture puts each monitor's part where
# it lies, and the card still goes on the primary.
MONITORS="DUMMY0:1920x1080+1280+0 DUMMY1:1280x1024+0+0"
px=1280
sx=0
lay_out_monitors || fail "the monitors were not laid out with the primary on the right"
run 1 primary-right
echo "wallpaper on two monitors by real input: all checks passed"
