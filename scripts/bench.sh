#!/usr/bin/env bash
# Builds a Release build and prints the benchmark figures.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/deps.sh" --tests
build="$top/build/bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEVUNA_TESTS=OFF >/dev/null
cmake --build "$build"
"$build/bench/calendar_bench"
QT_QPA_PLATFORM=offscreen "$build/bench/notes_bench"
QT_QPA_PLATFORM=offscreen "$build/bench/search_bench"
"$build/bench/wallpaper_bench"
"$build/bench/picture_window_bench"
"$build/bench/memo_bench"
QT_QPA_PLATFORM=offscreen "$build/bench/calendarview_bench"
"$build/bench/yearly_marks_bench"
bash "$top/bench/startup.sh" "$build/src/app/tevuna" "$build/bench/bare_window"
bash "$top/bench/remind_memory.sh" "$build/src/app/tevuna"
bash "$top/bench/sync_bench.sh" "$build/bench/sync_bench"
# The Windows program under Wine against this one, where the Windows tool chain is built here.
if bash "$top/scripts/windows.sh" has-toolchain; then
  bash "$top/scripts/windows.sh" installer >/dev/null
  version=$(sed -n 's/^project(tevuna VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
  bash "$top/bench/windows_figures.sh" "$top/dist/Tevuna桌面日历-$version-win64.exe" \
    "$build/src/app/tevuna"
fi
