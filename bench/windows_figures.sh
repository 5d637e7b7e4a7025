#!/usr/bin/env bash
# Figures of the Windows program (printed, never judged): the installer's size, the installed
# size, the first painted frame under Wine against the same program built for Linux on the
# same Xvfb (a ratio of medians), and the resident memory of each by then.
#   windows_figures.sh INSTALLER LINUX_PROGRAM      (RUNS turns, 5 unless set)
set -euo pipefail
installer=$(realpath "$1")
linux_program=$(realpath "$2")
runs=${RUNS:-5}
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
wineboot --init >/dev/null 2>&1
cp /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
for face in "Microsoft YaHei" "微软雅黑" "SimSun" "宋体"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "$face" \
    /t REG_SZ /d "Noto Sans CJK SC" /f >/dev/null 2>&1
done
wine "$installer" /S >/dev/null 2>&1
dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Tevuna桌面日历"

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

wine_ms=() wine_kib=() linux_ms=() linux_kib=()
for i in $(seq 0 "$runs"); do
  # Wine: the first-frame line comes through Wine's standard output; the peak from /proc.
  start=$(date +%s%3N)
  (cd "$dir" && TEVUNA_SCREENSHOT="$(winepath -w "$work/shot.png")" wine tevuna.exe \
    >"$work/wine.out" 2>/dev/null) &
  launcher=$!
  pid=
  for _ in $(seq 600); do
    pid=$(pgrep -f 'tevuna\.exe' | head -n1 || true)
    [ -n "$pid" ] && break
    sleep 0.02
  done
  peak=0
  while [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; do
    now=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$now" ] && peak=$now
    sleep 0.05
  done
  wait "$launcher" || true
  frame=$(tr -d '\r' <"$work/wine.out" | awk '/^first-frame / { print $2 }')
  # The first turn fills Wine's and the system's caches; it is not counted.
  if [ "$i" -gt 0 ] && [ -n "$frame" ]; then
    wine_ms+=($((frame - start)))
    wine_kib+=("$peak")
  fi

  start=$(date +%s%3N)
  line=$(TEVUNA_HOME="$work/linux" TEVUNA_SCREENSHOT="$work/linux.png" \
    /usr/bin/time -f 'rss %M' -o "$work/linux.rss" "$linux_program" 2>/dev/null | grep '^first-frame ')
  frame=$(awk '{ print $2 }' <<<"$line")
  if [ "$i" -gt 0 ]; then
    linux_ms+=($((frame - start)))
    linux_kib+=("$(awk '{ print $2 }' "$work/linux.rss")")
  fi
done

[ ${#wine_ms[@]} -gt 0 ] || { echo "no first frame under Wine"; exit 1; }
wm=$(median "${wine_ms[@]}") lm=$(median "${linux_ms[@]}")
wk=$(median "${wine_kib[@]}") lk=$(median "${linux_kib[@]}")
echo "Windows program (medians of $runs turns, after one not counted):"
echo "  installer:            $(du -k "$installer" | cut -f1) KiB"
echo "  installed:            $(du -sk "$dir" | cut -f1) KiB (notes database included)"
echo "  first frame, Wine:    $wm ms"
echo "  first frame, Linux:   $lm ms"
awk -v w="$wm" -v l="$lm" 'BEGIN { printf "  Wine / Linux:         %.2f\n", w / l }'
echo "  peak resident, Wine:  $wk KiB (the Wine process of tevuna.exe)"
echo "  peak resident, Linux: $lk KiB"
