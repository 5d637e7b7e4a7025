#!/usr/bin/env bash
# Start-up to the first painted main window against the floor, a bare Qt Widgets window with a
# few Chinese labels (bench/bare_window): each paints, saves a picture of its window and ends.
# Runs them in pairs under one Xvfb and prints the median wall time and peak memory of each and
# the ratios.   startup.sh PROGRAM [BARE_WINDOW]   (RUNS pairs, 9 unless set)
set -euo pipefail
program=$1
bare=${2:-$(dirname "$program")/../../bench/bare_window}
runs=${RUNS:-9}
home=$(mktemp -d)
trap 'rm -rf "$home"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
# One run: wall milliseconds and peak resident KiB, separated by a space.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$home/rss" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(cat "$home/rss")"
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
app_ms=() app_kib=() bare_ms=() bare_kib=()
for i in $(seq 0 "$runs"); do
  read -r ms kib < <(TEVUNA_HOME="$home" TEVUNA_SCREENSHOT="$home/shot.png" measure "$program")
  # The first run creates the working files and warms the caches: not counted.
  [ "$i" -gt 0 ] && app_ms+=("$ms") app_kib+=("$kib")
  read -r ms kib < <(BARE_SCREENSHOT="$home/bare.png" measure "$bare")
  [ "$i" -gt 0 ] && bare_ms+=("$ms") bare_kib+=("$kib")
done
a=$(median "${app_ms[@]}") b=$(median "${bare_ms[@]}")
am=$(median "${app_kib[@]}") bm=$(median "${bare_kib[@]}")
echo "start-up to first paint, median of $runs pairs: program $a ms, bare window $b ms," \
  "ratio $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
echo "peak memory: program $(awk -v k="$am" 'BEGIN { printf "%.1f", k / 1024 }') MiB," \
  "bare window $(awk -v k="$bm" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
