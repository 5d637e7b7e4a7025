#!/usr/bin/env bash
# The memos beyond the window as a user reaches them, with real X input under openbox: Ctrl+F
# opens the search, typed text lists the dates and a click on one goes there; the options
# menu exports to an .ics file and imports an .md file through the real file dialog, and its
# 每天自动更新桌面 writes and removes the login entry. What the clicks did is read back from
# the files, through `tevuna --export` handed to the running window.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
SHOTS=${shots_root:+$shots_root/notes-menu}

export TEVUNA_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"
mkdir "$work/in"
printf 'renew the Passport\n带上照片\n' >"$work/in/2025-03-08.md"
printf 'passport photos\n' >"$work/in/2024-07-01.md"
QT_QPA_PLATFORM=offscreen "$program" --import "$work/in" >/dev/null

start_x_session openbox 1280x1024
launch_program
main=$window
sleep 2
click_main() {
  xdotool mousemove --window "$main" --sync "$1" "$2"
  xdotool click 1
  sleep 0.7
}
# What the running window holds, by its own export.
memo_of() {
  rm -rf "$work/check"
  QT_QPA_PLATFORM=offscreen "$program" --export "$work/check" >/dev/null || fail "export to check"
  cat "$work/check/$1.md" 2>/dev/null || true
}
close_message() {
  wait_message 20
  [ -n "$box" ] || fail "$1 said nothing"
  screenshot "$2" "$box"
  xdotool key Return
  window_gone "$program_pid" '^Tevuna桌面日历$' || true
  sleep 0.5
}

# Ctrl+F, the text, a click on the second date found (the older one).
xdotool windowactivate --sync "$main" 2>/dev/null || true
click_main 527 400 # the memo box has the focus, as when typing
xdotool key ctrl+f
search=$(find_window "$program_pid" 查找记事 20) || fail "Ctrl+F opened no search window"
sleep 1
# It stays clear of the calendar and the memo box (x from 315 in the window), once the window
# manager has done what it was asked.
clear_of_calendar() {
  eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/')"
  eval "$(xdotool getwindowgeometry --shell "$search" | sed 's/^/FIND_/')"
  [ $((FIND_X + FIND_WIDTH)) -le $((MAIN_X + 315)) ] || [ "$FIND_X" -ge $((MAIN_X + MAIN_WIDTH)) ] ||
    [ $((FIND_X + FIND_WIDTH)) -le "$MAIN_X" ]
}
for _ in $(seq 50); do clear_of_calendar && break; sleep 0.1; done
clear_of_calendar ||
  fail "the search window covers the calendar: $FIND_X+$FIND_WIDTH over $MAIN_X+$MAIN_WIDTH"
xdotool type --delay 60 passport
sleep 1
screenshot search "$search"
# The field, the count line, then the list: its second row.
xdotool mousemove --window "$search" --sync 120 94
xdotool click 1
sleep 1
click_main 527 400
xdotool key End
xdotool type --delay 60 " found"
screenshot main-after-click "$main"
# Ctrl+F again saves the box first, as leaving it would.
xdotool key ctrl+f
sleep 1
[ "$(memo_of 2024-07-01)" = "passport photos found" ] ||
  fail "the click did not go to 2024-07-01: it holds '$(memo_of 2024-07-01)'; $(ls "$work/check"; cat "$work/check"/*)"
echo "ok: Ctrl+F, typing and a click on a date go there"
xdotool key Escape
window_gone "$program_pid" 查找记事 || fail "Esc left the search window open"

# 导出和导入记事 ▸ 导出为日历文件(.ics)…, through the real file dialog.
menu_to_window 导出记事 Down Down Down Down Down Right Return
sleep 1
screenshot export-dialog "$dialog"
enter_file_name "$dialog" 导出记事 "$work/导出 记事"
close_message "the export" export-message
[ -f "$work/导出 记事.ics" ] || fail "no .ics written: $(ls "$work")"
grep -q 'SUMMARY:renew the Passport' "$work/导出 记事.ics" || fail "the .ics lacks the memo"
echo "ok: the menu exports an .ics through the file dialog"

# 导出和导入记事 ▸ 从日历文件或 .md 文件导入…
mkdir "$work/新的"
printf '从文件导入\n' >"$work/新的/2025-03-08.md"
menu_to_window '^导入记事$' Down Down Down Down Down Right Down Down Return
sleep 1
enter_file_name "$dialog" '^导入记事$' "$work/新的/2025-03-08.md"
close_message "the import" import-message
[ "$(memo_of 2025-03-08)" = "$(printf 'renew the Passport\n带上照片\n从文件导入')" ] ||
  fail "the import gave: $(memo_of 2025-03-08)"
echo "ok: the menu imports an .md file, added to the day's memo"

# 选项 ▸ 设置 ▸ 每天自动更新桌面, on and off.
entry="$work/config/autostart/tevuna-apply.desktop"
entry_is() { if [ "$1" = on ]; then grep -q -- '--apply' "$entry" 2>/dev/null; else [ ! -e "$entry" ]; fi; }
for want in on off; do
  for try in 1 2 3; do
    open_menu && xdotool key --delay 300 Down Down Down Down Down Down Down Down Right Return
    for _ in $(seq 30); do entry_is $want && break; sleep 0.1; done
    entry_is $want && break
    xdotool key Escape
  done
  entry_is $want || fail "the login entry is not $want after the option was clicked"
done
echo "ok: 每天自动更新桌面 writes and removes the login entry"
echo "notes menu real input: all checks passed"
