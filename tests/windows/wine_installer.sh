#!/usr/bin/env bash
# The Windows installer and program as a Windows user meets them, under Wine on Xvfb with a
# window manager, in a fresh Wine prefix:
#   bash wine_installer.sh INSTALLER [SCREENSHOT_FOLDER]
# A silent install per user; the program started from where the installer put it, a memo
# typed by real key presses and pasted Chinese, kept as GBK RTF in Data/UserData.db; the card
# applied by a click and the confirmation, read back from the registry and from
# SystemParametersInfo; a second start handing over to the first; --apply, --export and
# --import without a window; a reminder from the notification area, the window it opens, and a
# search there; an upgrade over the install and an uninstall that both keep the notes. Two
# monitors, as Wine shows them to programs. Skips (77) without Wine.
set -euo pipefail
command -v wine >/dev/null && command -v x86_64-w64-mingw32-gcc >/dev/null || exit 77
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
installer=$(realpath "$1")
source "$here/../e2e/x_session.sh"
program=
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No .NET or browser engine: Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Every Windows process of the prefix ends with it (errexit off: the status is handed on).
trap 'status=$?; set +e; wineserver -k 2>/dev/null; (exit $status); cleanup' EXIT
# Two monitors of one desktop: the card goes on the primary's picture through the registry,
# since Wine has no per-monitor wallpaper object (IDesktopWallpaper).
# (Without RandR, which Xvfb gives one monitor, Wine reads them from Xinerama.)
XVFB_ARGS="+xinerama -screen 1 800x600x24 -extension RANDR" start_x_session

# ------------------------------------------------------------------------------ the prefix
wineboot --init >"$work/wine.log" 2>&1 || fail "wineboot: $(cat "$work/wine.log")"
# The faces Windows users have, as Noto CJK (the program asks for 微软雅黑 and 宋体).
fonts="$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$fonts/"
cp /usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc "$fonts/" 2>/dev/null || true
substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for face in "Microsoft YaHei" "微软雅黑" "SimSun" "宋体" "NSimSun" "新宋体"; do
  wine reg add "$substitutes" /v "$face" /t REG_SZ /d "Noto Sans CJK SC" /f >>"$work/wine.log" 2>&1
done
# Wine's own windows (the notification area's balloon) in Tahoma, with Chinese from Noto, as a
# Chinese Windows links its UI font to its Chinese one.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
  /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK SC' /f >>"$work/wine.log" 2>&1
x86_64-w64-mingw32-gcc -municode -O2 -o "$work/wallpaper_query.exe" "$here/wallpaper_query.c"

# Wine names the Windows user after the Unix one.
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
dir="$user_dir/AppData/Local/Programs/Tevuna桌面日历"
db="$dir/Data/UserData.db"
exe="$dir/tevuna.exe"
winpath() { winepath -w "$1" 2>/dev/null; }
# The data of a value (a string as it is, a number as dword:…), or empty. Through an exported
# .reg file (UTF-16): reg query prints Chinese in the console's code page.
reg_value() { # key value
  rm -f "$work/value.reg"
  wine reg export "$1" "$(winpath "$work/value.reg")" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$work/value.reg" | tr -d '\r' |
    sed -n "s/^\"$2\"=\"\\(.*\\)\"\$/\\1/p; s/^\"$2\"=\\(dword:.*\\)/\\1/p" |
    sed 's/\\\\/\x01/g; s/\\"/"/g; s/\x01/\\/g'
}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tevuna'

# ------------------------------------------------------------------------------ install
wine "$installer" /S >>"$work/wine.log" 2>&1 || fail "the silent install failed"
[ -f "$exe" ] || fail "no program where the installer should put it: $(ls "$user_dir/AppData/Local/Programs" 2>&1)"
[ -d "$dir/Data" ] || fail "the installer made no Data folder beside the program"
[ -f "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tevuna桌面日历.lnk" ] ||
  fail "no Start-menu entry"
[ "$(reg_value "$uninstall_key" DisplayName)" = Tevuna桌面日历 ] ||
  fail "the installer left no entry for Apps & features"

# ------------------------------------------------------------------------------ the window
# Started as Windows starts it: from its own folder, with no TEVUNA_HOME.
unset TEVUNA_HOME
start_program() {
  (cd "$dir" && exec wine "$exe" "$@") >>"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  main=
  for _ in $(seq 600); do
    main=$(xdotool search --all --onlyvisible --name '^Tevuna桌面日历' 2>/dev/null | head -n1 || true)
    [ -n "$main" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
    sleep 0.1
  done
  [ -n "$main" ] || fail "no main window under Wine: $(cat "$work/program.log")"
  xdotool windowmove --sync "$main" 0 0 2>/dev/null || true
  sleep 2 # the first frame and the memo's load
}
# Waits until no window of the program is on the screen and its process has ended.
wait_program_end() {
  for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$program_pid" 2>/dev/null || fail "the program did not end"
}
click_at() {
  xdotool mousemove --window "$main" --sync "$1" "$2"
  xdotool click 1
  sleep 0.5
}
# The id of a visible window whose name matches, waiting up to the seconds given; empty if none.
visible_window() {
  local w=
  for _ in $(seq $(($2 * 10))); do
    w=$(xdotool search --all --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
# True once no visible window's name matches, within five seconds.
window_closed() {
  for _ in $(seq 50); do
    xdotool search --all --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
focused() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ] && return 0
    sleep 0.1
  done
  return 1
}

start_program
SHOTS=$shots_root screenshot wine-main "$main"
[ -f "$db" ] || fail "the program made no notes database in its folder's Data"

# A memo typed into the memo box: ASCII by key presses, Chinese pasted from the clipboard.
today_key=$(date +%Y%m%d)
click_at 520 400
focused || fail "the window did not get the focus"
xdotool type --delay 60 "wine memo"
printf '你好' | xclip -selection clipboard -i
xdotool key ctrl+v
sleep 0.5
SHOTS=$shots_root screenshot wine-memo "$main"
# Leaving through the close image saves what was typed.
xdotool mousemove --window "$main" --sync 718 11
sleep 0.5
xdotool click 1
wait_program_end
memo=$(sqlite3 "$db" "select hex(data) from UserCon where conIndex='$today_key'")
[ -n "$memo" ] || fail "no memo stored for $today_key"
printf '%s' "$memo" | xxd -r -p >"$work/memo.rtf"
grep -aq '^{\\rtf1' "$work/memo.rtf" || fail "the memo is not RTF: $(head -c 80 "$work/memo.rtf")"
grep -aq 'wine memo' "$work/memo.rtf" || fail "the typed text is not in the memo"
# 你好 in GBK: C4 E3 BA C3, as RTF escapes.
grep -aqi "\\\\'c4\\\\'e3\\\\'ba\\\\'c3" "$work/memo.rtf" ||
  fail "the pasted 你好 is not in the memo as GBK: $(cat "$work/memo.rtf")"

# ------------------------------------------------------------------------------ the card
start_program
# 添加到桌面, then yes on the confirmation.
click_at 696 59
ask=$(visible_window 更换桌面壁纸 30)
[ -n "$ask" ] || fail "the confirmation did not open"
SHOTS=$shots_root screenshot wine-confirmation "$ask"
# 确定, by a click on it (the confirmation is 343 by 155, the button below its middle).
closed=
for _ in 1 2 3; do
  xdotool mousemove --window "$ask" --sync 205 130
  xdotool click 1
  window_closed 更换桌面壁纸 && closed=yes && break
done
[ -n "$closed" ] || fail "the confirmation stayed open"
for _ in $(seq 300); do
  [ -n "$(reg_value 'HKCU\Control Panel\Desktop' Wallpaper)" ] && break
  sleep 0.1
done
registry=$(reg_value 'HKCU\Control Panel\Desktop' Wallpaper)
system=$(wine "$work/wallpaper_query.exe" | tr -d '\r')
[ -n "$registry" ] || fail "the registry holds no wallpaper after the apply"
[ "$registry" = "$system" ] || fail "the registry says $registry, SystemParametersInfo $system"
wallpaper=$(realpath "$(winepath -u "$registry" 2>/dev/null)")
[ -s "$wallpaper" ] || fail "the wallpaper file $registry is missing or empty"
[ "$wallpaper" = "$(realpath "$dir/source/DeskTopBG/Mix.bmp")" ] ||
  fail "the wallpaper is not the card: $registry"
# The card's picture: a bitmap of the primary monitor's size; the second monitor's was made
# too, so the program saw both and took the per-monitor way, which Wine refuses.
[ "$(identify -format '%wx%h' "$wallpaper")" = 1024x768 ] ||
  fail "the wallpaper is $(identify -format '%wx%h' "$wallpaper"), not the primary's 1024x768"
second_monitor="$dir/source/DeskTopBG/Mix.2.bmp"
[ -f "$second_monitor" ] && [ "$(identify -format '%wx%h' "$second_monitor")" = 800x600 ] ||
  fail "no 800x600 picture of the second monitor: $(cd "$dir/source/DeskTopBG" && identify ./*.bmp 2>&1)"
[ "$(reg_value 'HKCU\Control Panel\Desktop' WallpaperStyle)" = 2 ] || fail "the wallpaper is not stretched"

# A second start hands over to the first and ends; the first stays.
second=0
(cd "$dir" && timeout 60 wine "$exe") >"$work/second.log" 2>&1 || second=$?
[ "$second" = 0 ] || fail "the second start ended with $second: $(cat "$work/second.log")"
kill -0 "$program_pid" 2>/dev/null || fail "the first window ended on the second start"
[ "$(xdotool search --all --onlyvisible --name '^Tevuna桌面日历$' | wc -l)" -le 2 ] ||
  fail "a second window opened"
# The picture window, looked at in its screenshot, and closed again.
click_at 158 390
pictures=$(visible_window 背景图片选择 20)
[ -n "$pictures" ] || fail "the picture window did not open"
SHOTS=$shots_root screenshot wine-pictures "$pictures"
xdotool windowactivate --sync "$pictures" 2>/dev/null || true
xdotool key Escape
window_closed 背景图片选择 || fail "the picture window stayed open"
xdotool mousemove --window "$main" --sync 718 11
sleep 0.5
xdotool click 1
wait_program_end

# ------------------------------------------------------------------------------ tasks
# As the Run key starts it at logon: from another folder, with no window.
out=$( (cd "$work" && timeout 120 wine "$exe" --apply) 2>&1 | tr -d '\r') ||
  fail "--apply without a window failed: $out"
printf '%s\n' "$out" | grep -q '设为桌面壁纸' || fail "--apply said: $out"
export_dir="$work/exported"
mkdir -p "$export_dir"
out=$( (cd "$dir" && timeout 120 wine "$exe" --export "$(winpath "$export_dir/notes.ics")") 2>&1 |
  tr -d '\r') || fail "--export failed: $out"
grep -q 'wine memo' "$export_dir/notes.ics" || fail "the exported calendar lacks the memo"
printf '# %s\n\nimported under wine\n' "$(date -d tomorrow +%F)" >"$work/import.md"
cp "$work/import.md" "$work/$(date -d tomorrow +%F).md"
out=$( (cd "$dir" && timeout 120 wine "$exe" --import "$(winpath "$work/$(date -d tomorrow +%F).md")") 2>&1 |
  tr -d '\r') || fail "--import failed: $out"
[ "$(sqlite3 "$db" "select count(*) from UserCon where conIndex='$(date -d tomorrow +%Y%m%d)'")" = 1 ] ||
  fail "the imported memo is not in the database: $out"

# ------------------------------------------------------------------------------ reminders
# A Gregorian day three days from now, reminded 7 days before at 00:00: due at once. The
# resident reminders show it from the notification area; a click there opens the window on
# that day, which takes the reminders over.
day=$(date -d '+3 days' +%F)
day_key=$(date -d "$day" +%Y%m%d)
sqlite3 "$db" "insert into YearlyDay(name, lunar, month, day, firstYear, remindDays, remindMinutes)
  values('生日测试', 0, $(date -d "$day" +%-m), $(date -d "$day" +%-d), 2000, 7, 0)"
shown_for() {
  sqlite3 "$db" "select count(*) from ReminderShown join YearlyDay on id = yearlyDay
    where name = '生日测试' and occurrence = '$day_key'"
}
(cd "$dir" && exec wine "$exe" --remind) >>"$work/program.log" 2>&1 &
remind_pid=$!
pids+=("$remind_pid")
for _ in $(seq 300); do [ "$(shown_for)" -ge 1 ] && break; sleep 0.1; done
[ "$(shown_for)" -eq 1 ] || fail "the reminder was not shown: $(cat "$work/program.log")"
# The message: Wine's balloon, an unnamed window of Wine's desktop program (explorer.exe), the
# one that keeps the notification area, of a balloon's size.
balloon_shown() {
  xwininfo -root -children 2>/dev/null | awk '/\(has no name\): \("explorer.exe"/ {
    split($(NF - 1), g, /[x+]/); if (g[1] >= 100 && g[2] >= 40 && g[2] <= 200) found = 1 }
    END { exit !found }'
}
balloon=
for _ in $(seq 100); do balloon_shown && balloon=yes && break; sleep 0.1; done
sleep 1
SHOTS=$shots_root screenshot wine-reminder
[ -n "$balloon" ] || fail "no message from the notification area: $(xwininfo -root -children)"
tray=$(xdotool search --all --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n1 || true)
[ -n "$tray" ] || fail "no notification area"
# Wine reports no click on its balloon (Windows does, and the program opens the day then);
# a click on the icon does the same, as on Windows.
xdotool mousemove --window "$tray" --sync 8 10
xdotool click 1
main=$(visible_window '^Tevuna桌面日历' 60)
[ -n "$main" ] || fail "a click on the icon opened no window: $(cat "$work/program.log")"
program_pid=$(pgrep -f 'tevuna\.exe --day' | head -n1)
for _ in $(seq 300); do kill -0 "$remind_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$remind_pid" 2>/dev/null || fail "--remind still runs beside the window"
sleep 2
xdotool windowmove --sync "$main" 0 0 2>/dev/null || true
click_at 520 400
focused || fail "the window opened by the reminder did not get the focus"
xdotool type --delay 60 "birthday"
# Search (Ctrl+F): the memo imported above, found and opened by a click on its row.
xdotool key ctrl+f
search=$(visible_window 查找记事 20)
[ -n "$search" ] || fail "Ctrl+F opened no search window"
sleep 1
xdotool type --delay 60 "imported"
sleep 1
SHOTS=$shots_root screenshot wine-search "$search"
# The caption Wine draws, the field, the count line, then the list: its first row.
xdotool mousemove --window "$search" --sync 120 96
xdotool click 1
sleep 1
click_at 520 400
xdotool key End
xdotool type --delay 60 " searched"
xdotool mousemove --window "$main" --sync 718 11
sleep 0.5
xdotool click 1
for _ in $(seq 300); do pgrep -f 'tevuna\.exe' | grep -qx "$program_pid" || break; sleep 0.1; done
sqlite3 "$db" "select data from UserCon where conIndex='$day_key'" | grep -aq birthday ||
  fail "the window opened by the reminder was not on $day"
sqlite3 "$db" "select data from UserCon where conIndex='$(date -d tomorrow +%Y%m%d)'" |
  grep -aq searched || fail "the search did not open the imported memo's day"
# The first reminder turned on the reminders at logon: the Run key starts this program.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
[ "$(reg_value "$run_key" TevunaReminders)" = "\"$(winpath "$exe")\" --remind" ] ||
  fail "the Run key holds \"$(reg_value "$run_key" TevunaReminders)\" for the reminders"

# ------------------------------------------------------------------------------ upgrade, uninstall
before=$(sha256sum "$db" | cut -d' ' -f1)
wine "$installer" /S >>"$work/wine.log" 2>&1 || fail "the upgrade failed"
[ "$(sha256sum "$db" | cut -d' ' -f1)" = "$before" ] || fail "the upgrade changed the notes"
# The uninstaller runs in place (_?=) so that its end is the uninstall's end.
wine "$dir/uninstall.exe" /S "_?=$(winpath "$dir")" >>"$work/wine.log" 2>&1 || true
[ ! -f "$exe" ] || fail "the uninstall left the program"
[ -z "$(reg_value "$uninstall_key" DisplayName)" ] || fail "the uninstall left its entry"
[ -z "$(reg_value "$run_key" TevunaReminders)" ] || fail "the uninstall left the logon entry"
[ "$(sha256sum "$db" | cut -d' ' -f1)" = "$before" ] || fail "the uninstall removed or changed the notes"
echo "PASS: installed, typed, applied, handed over, exported, imported, reminded, searched, upgraded and uninstalled under Wine"
