#!/usr/bin/env bash
# Start-up to the first painted main window against the floor, a bare Qt Widgets window with a
# few Chinese labels (bench/bare_window): each paints, prints the moment and its memory, saves a
# picture of its window and ends. Beside them the peer calendar users would pick instead
# (orage), to its first window. Runs them in turns under one Xvfb and prints the medians of each
# and the ratios.   startup.sh PROGRAM [BARE_WINDOW]   (RUNS turns, 9 unless set)
set -euo pipefail
program=$1
bare=${2:-$(dirname "$program")/../../bench/bare_window}
runs=${RUNS:-9}
home=$(mktemp -d)
trap 'rm -rf "$home"; for p in ${watcher:-} ${xvfb:-}; do kill "$p" 2>/dev/null; done; true' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
# The moment (milliseconds since the epoch) each top-level window maps, one a line in
# $home/maps: the one clock that reads a program that prints nothing (orage) the same way as
# this one.
: >"$home/maps"
xev -root -event substructure 2>/dev/null | while IFS= read -r line; do
  case $line in
  MapNotify*) at=${EPOCHREALTIME/./} ;;
  *"override NO"*) [ -n "${at:-}" ] && echo "$((at / 1000))" >>"$home/maps" && at= ;;
  *) at= ;;
  esac
done &
watcher=$!
sleep 0.3
# The first window mapped after the line count given, waiting for it up to 20 s; empty if none.
map_after() {
  local map=""
  for _ in $(seq 2000); do
    map=$(sed -n "$(($1 + 1))p" "$home/maps")
    [ -n "$map" ] && break
    sleep 0.01
  done
  echo "$map"
}
# One run: milliseconds from the start to the first frame, the peak resident KiB by then, its
# anonymous and file-backed KiB (as the program prints them on that frame), and the peak
# resident KiB of the whole run (/usr/bin/time), and milliseconds to its window's map,
# separated by spaces.
measure() {
  local start line maps
  maps=$(wc -l <"$home/maps")
  start=$(date +%s%3N)
  line=$(/usr/bin/time -f %M -o "$home/rss" "$@" 2>/dev/null | grep '^first-frame ')
  read -r _ frame _ peak _ anon _ files <<<"$line"
  echo "$((frame - start)) $peak $anon $files $(cat "$home/rss") $(($(map_after "$maps") - start))"
}
# orage to its first window, with a home of its own (its first start makes its files there):
# milliseconds to the map and its peak resident KiB by a moment later, when it is ended.
measure_orage() {
  local start maps pid map
  maps=$(wc -l <"$home/maps")
  start=$(date +%s%3N)
  HOME="$home/orage" XDG_CONFIG_HOME="$home/orage/.config" XDG_DATA_HOME="$home/orage/.local" \
    /usr/bin/time -f %M -o "$home/orage-rss" orage >/dev/null 2>&1 &
  pid=$!
  map=$(map_after "$maps")
  sleep 0.3
  pkill -P "$pid" || true
  wait "$pid" 2>/dev/null || true
  echo "$((map - start)) $(tail -n 1 "$home/orage-rss")"
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
declare -A fig
names=(ms peak anon files run map)
for i in $(seq 0 "$runs"); do
  for who in app bare orage; do
    if [ "$who" = app ]; then
      read -r -a row < <(TEVUNA_HOME="$home" TEVUNA_SCREENSHOT="$home/shot.png" measure "$program")
    elif [ "$who" = bare ]; then
      read -r -a row < <(BARE_SCREENSHOT="$home/bare.png" measure "$bare")
    else
      read -r -a row < <(measure_orage)
      [ "$i" -gt 0 ] || continue
      fig[orage-map]+="${row[0]} "
      fig[orage-run]+="${row[1]} "
      continue
    fi
    # The first run creates the working files and warms the caches: not counted.
    [ "$i" -gt 0 ] || continue
    for n in 0 1 2 3 4 5; do fig[$who-${names[n]}]+="${row[n]} "; done
  done
done
# A start that shows a memo of today: its text is laid out (and shaped) before the first frame.
memo_home="$home/with-memo"
mkdir -p "$memo_home/import"
printf '今天开会，带上 AV 设备和 Tevuna 的说明。\n第二行\n' >"$memo_home/import/$(date +%F).md"
TEVUNA_HOME="$memo_home" "$program" --import "$memo_home/import" >/dev/null
for i in $(seq 0 "$runs"); do
  read -r -a row < <(TEVUNA_HOME="$memo_home" TEVUNA_SCREENSHOT="$home/memo.png" measure "$program")
  [ "$i" -gt 0 ] || continue
  fig[memo-ms]+="${row[0]} "
  fig[memo-peak]+="${row[1]} "
done
for key in "${!fig[@]}"; do
  # shellcheck disable=SC2086
  fig[$key]=$(median ${fig[$key]})
done
echo "start-up to the first painted frame, median of $runs pairs: program ${fig[app-ms]} ms," \
  "bare window ${fig[bare-ms]} ms, ratio" \
  "$(awk -v a="${fig[app-ms]}" -v b="${fig[bare-ms]}" 'BEGIN { printf "%.2f", a / b }')"
echo "peak memory by the first frame: program $(mib "${fig[app-peak]}") MiB," \
  "bare window $(mib "${fig[bare-peak]}") MiB"
echo "  resident then, anonymous + file-backed (fonts and libraries, shared and reclaimable):" \
  "program $(mib "${fig[app-anon]}") + $(mib "${fig[app-files]}") MiB," \
  "bare window $(mib "${fig[bare-anon]}") + $(mib "${fig[bare-files]}") MiB"
echo "with a memo of today in the memo box: program ${fig[memo-ms]} ms, $(mib "${fig[memo-peak]}") MiB" \
  "by the first frame"
echo "peak memory of the whole run (with the saved picture): program $(mib "${fig[app-run]}") MiB," \
  "bare window $(mib "${fig[bare-run]}") MiB"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "to the first window mapped (one clock for all): program ${fig[app-map]} ms, bare window" \
  "${fig[bare-map]} ms, orage ${fig[orage-map]} ms; program against orage" \
  "$(ratio "${fig[app-map]}" "${fig[orage-map]}"), its first painted frame against orage's map" \
  "$(ratio "${fig[app-ms]}" "${fig[orage-map]}")"
echo "orage's peak memory by a moment after its first window: $(mib "${fig[orage-run]}") MiB;" \
  "the program's whole run against it $(ratio "${fig[app-run]}" "${fig[orage-run]}")"
