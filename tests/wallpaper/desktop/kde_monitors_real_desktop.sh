#!/usr/bin/env bash
# KDE Plasma for real on two monitors of different sizes: plasmashell on Xorg's dummy driver
# (two RandR outputs) in a session bus of its own, settings in a fresh home. Plasma numbers
# its screens itself; set_wallpaper gives each monitor its own picture of its own size, and
# each monitor's part of the root window, read back, must show that picture unscaled. Twice,
# the second time with new pictures; then again once the other monitor is the primary.
set -euo pipefail
tool=$1
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"
source "$(dirname "${BASH_SOURCE[0]}")/monitor_check.sh"
desktop_on_two_monitors KDE "$0" "$@" -- plasmashell gdbus

plasmashell --no-respawn >"$work/plasmashell.log" 2>&1 &
# The shell is up once a script sees a desktop on each screen.
desktops=
for _ in $(seq 300); do
  desktops=$(gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
    --method org.kde.PlasmaShell.evaluateScript \
    'print(desktops().filter(function(d) { return d.screen >= 0; }).length)' 2>/dev/null || true)
  [ "$desktops" = "('2',)" ] && break
  sleep 0.2
done
[ "$desktops" = "('2',)" ] ||
  { echo "FAIL: Plasma shows no desktop on each screen ($desktops)"; tail -30 "$work/plasmashell.log"; exit 1; }

two_monitor_applies
# The other monitor made the primary while Plasma runs: the program now lists it first, and
# Plasma renumbers its screens or not; each monitor must still show its own picture.
xrandr --output DUMMY1 --primary
two_monitors="DUMMY1 1920 0 1280 1024 1 1280 1024 primary
DUMMY0 0 0 1920 1080 1 1920 1080 other"
check_listed_monitors "$two_monitors" "$tool"
noise_picture "$pictures/Mix.bmp" 1280 1024 5
noise_picture "$pictures/Mix.2.bmp" 1920 1080 6
"$tool" --per-monitor DUMMY1="$pictures/Mix.bmp" DUMMY0="$pictures/Mix.2.bmp" \
  2>"$work/apply.err" || fail "another primary: $(cat "$work/apply.err")"
check_monitor_pictures "another primary" DUMMY1="$pictures/Mix.bmp" DUMMY0="$pictures/Mix.2.bmp"
echo "Plasma's screens: $(gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
  --method org.kde.PlasmaShell.evaluateScript 'desktops().forEach(function(d) {
    var g = screenGeometry(d.screen); print(d.screen + ":" + g.x + "," + g.y + " "); })')"
[ "$failures" -eq 0 ] || { echo "--- plasmashell log (tail)"; tail -30 "$work/plasmashell.log"; exit 1; }
