#!/usr/bin/env bash
# Chinese typed as users type it: real key presses under openbox through a real input method
# (fcitx5's pinyin over its Qt module, on a bus of the test's own). "nihao" and space put 你好
# into the memo box, the search field, a yearly day's name and the sync account's user name,
# and each is read back where it is kept (sqlite3). Then what breaks editors, each checked in
# the stored memo: another day clicked while a word is still being composed, Ctrl+F, the
# auto-save firing during a composition, every way out of the program with a composition open
# (the close image, 退出程序, the window manager's close, SIGTERM, the session's end through
# xsm), and Ctrl+Z right after a committed phrase. Screenshots go to the folder given second.
set -euo pipefail

qt_im_plugin=$(find /usr/lib/*/qt6/plugins/platforminputcontexts -name 'libfcitx5*' 2>/dev/null |
  head -n1 || true)
if ! command -v fcitx5 >/dev/null || ! command -v fcitx5-remote >/dev/null ||
  [ -z "$qt_im_plugin" ] || [ ! -e /usr/share/fcitx5/addon/pinyin.conf ]; then
  echo "SKIP: fcitx5 with pinyin and its Qt 6 module is not installed"
  exit 77
fi
# A session bus of its own, for the input method and the keyring.
[ -n "${TEVUNA_IME_BUS:-}" ] || TEVUNA_IME_BUS=1 exec dbus-run-session -- bash "$0" "$@"

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sync_servers.sh"
SHOTS=${shots_root:+$shots_root/input-method}
start_keyring # a home of the test's own, where the input method's profile goes too
export TEVUNA_HOME="$home" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"
start_x_session openbox 1280x1024

# ------------------------------------------------------------------------------ the input method
# One group: the US keyboard, and pinyin turned on by `fcitx5-remote -o`.
mkdir -p "$HOME/.config/fcitx5"
cat >"$HOME/.config/fcitx5/profile" <<'EOF'
[Groups/0]
Name=默认
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=默认
EOF
# Asked on the bus without starting anything: `fcitx5-remote` itself would have the bus start a
# second fcitx5 through its service file while the first is still coming up.
fcitx_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
}
fcitx5 -D --disable=wayland,waylandim,notificationitem,kimpanel,xim,ibusfrontend,fcitx4frontend \
  >"$work/fcitx5.log" 2>&1 &
fcitx_pid=$!
pids+=("$fcitx_pid")
for _ in $(seq 300); do fcitx_on_bus && break; sleep 0.1; done
fcitx_on_bus || fail "fcitx5 did not come on the bus: $(cat "$work/fcitx5.log")"
export QT_IM_MODULE=fcitx

# The candidate window fcitx5 maps while a word is being composed (and only then).
composing() {
  local id
  for id in $(xdotool search --all --onlyvisible --class fcitx 2>/dev/null); do
    [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$fcitx_pid" ] && return 0
  done
  return 1
}
wait_composing() {
  for _ in $(seq 100); do composing && return 0; sleep 0.1; done
  return 1
}
wait_composed() {
  for _ in $(seq 100); do composing || return 0; sleep 0.1; done
  return 1
}
# The input context fcitx5 has the focus in (one per window of the program), or nothing.
focused_context() {
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    org.fcitx.Fcitx.Controller1.DebugInfo 2>/dev/null |
    sed -n 's/.*IC \[\([0-9a-f]*\)\].*focus:1.*/\1/p' | head -n1
}
wait_context() {
  for _ in $(seq 100); do [ "$(focused_context)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
# Turns pinyin on for the field that has the focus, once fcitx5 has the focus there: in a
# window other than the one whose context is given (keys typed before that go past it).
# The context is left in context. A dialog's context made while its window was taking the
# focus is sometimes left without it: the focus then goes out of the field and back, as a
# user would move it (Shift+Tab, Tab), when a dialog is said second.
context=
pinyin_on() {
  local other=${1:-} in_dialog=${2:-} i
  for i in $(seq 150); do
    context=$(focused_context)
    [ -n "$context" ] && [ "$context" != "$other" ] && break
    [ -n "$in_dialog" ] && [ $((i % 30)) -eq 0 ] && xdotool key shift+Tab Tab
    sleep 0.1
  done
  [ -n "$context" ] && [ "$context" != "$other" ] ||
    fail "fcitx5 has no focus in the new field: $(dbus-send --session --print-reply \
      --dest=org.fcitx.Fcitx5 /controller org.fcitx.Fcitx.Controller1.DebugInfo 2>&1)"
  for _ in $(seq 100); do
    fcitx5-remote -o 2>/dev/null || true
    [ "$(fcitx5-remote 2>/dev/null)" = 2 ] && [ "$(fcitx5-remote -n 2>/dev/null)" = pinyin ] &&
      return 0
    sleep 0.1
  done
  fail "pinyin did not turn on: $(fcitx5-remote 2>&1) $(fcitx5-remote -n 2>&1)"
}
# Pinyin typed as a person types it; the candidate window shows while it is being composed.
compose() {
  xdotool type --delay 80 "$1"
  wait_composing || fail "typing $1 composed nothing"
}
# Space takes the first candidate.
commit_first() {
  xdotool key space
  wait_composed || fail "space left the composition open"
}

# ------------------------------------------------------------------------------ the stored memo
# The text of a stored memo: its RTF read as the program writes it (ASCII as it is, Chinese as
# \'hh GBK bytes, \uN for the rest), the header's tables left out.
memo_text() {
  sqlite3 "$db" "select hex(data) from UserCon where conIndex='$1'" | python3 -c '
import re, sys
rtf = bytes.fromhex(sys.stdin.read().strip()).decode("latin-1")
rtf = re.sub(r"\{\\(fonttbl|colortbl|\*)([^{}]|\{[^{}]*\})*\}", "", rtf)
out, raw, i = [], bytearray(), 0
def flush():
    out.append(raw.decode("gb18030")); raw.clear()
while i < len(rtf):
    c = rtf[i]
    if c == "\\":
        m = re.match(r"\\'\''([0-9a-fA-F]{2})", rtf[i:])
        if m:
            raw.append(int(m.group(1), 16)); i += 4; continue
        flush()
        m = re.match(r"\\u(-?\d+)\??", rtf[i:])
        if m:
            out.append(chr(int(m.group(1)) % 65536)); i += m.end(); continue
        m = re.match(r"\\([a-z]+)(-?\d+)? ?", rtf[i:])
        if m:
            out.append({"par": "\n", "line": "\n", "tab": "\t"}.get(m.group(1), "")); i += m.end(); continue
        out.append(rtf[i + 1]); i += 2; continue
    flush()
    if c not in "{}\r\n":
        out.append(c)
    i += 1
flush()
print("".join(out).rstrip("\n"))
'
}
# Polls until a day's stored memo reads as given (for the seconds given third, or ten).
wait_memo() {
  for _ in $(seq $((${3:-10} * 10))); do [ "$(memo_text "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

# ------------------------------------------------------------------------------ the main window
days=()
for d in 3 6 9 12 15 18 21 24 27; do [ "$d" -ne "$today" ] && days+=("$d"); done
# The main window's layout at 750 x 500 (the size of a first start).
grid_x=$((315 + 2 + 8))
grid_y=$((80 + 2 + 40))
cell_w=$(((423 - 4 - 15 - 6) / 7 - 1))
cell_h=$(((255 - 67 - 18) / 6 - 1))
start_program() {
  launch_program
  main=$window
  # The memo is loaded before the window shows; the window manager places and focuses it after.
  for _ in $(seq 100); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && break; sleep 0.1; done
}
# The weekday header takes the focus from the memo box and changes no date.
click_header() { click_at $((grid_x + 6 + cell_w / 2)) $((grid_y + 9)); }
click_memo() { click_at 526 420; }
# The memo box of a day, with pinyin on.
memo_of_day() {
  click_day "$1"
  click_memo
  pinyin_on
}
wait_ended() {
  for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
# The memo box's part of the main window as a PNG.
grab_memo() {
  xwd -id "$main" -silent | convert xwd:- -crop 420x200+318+300 +repage "$work/$1.png"
}

first_start
start_program

# ------------------------------------------------------------------------------ 你好 where it is typed
# The memo box.
memo_of_day "${days[0]}"
compose nihao
screenshot memo-composing
commit_first
click_day "${days[1]}"
wait_memo "$(key "${days[0]}")" 你好 ||
  fail "the memo box did not store 你好: '$(memo_text "$(key "${days[0]}")")'"
echo "ok: nihao and space store 你好 in the memo"

# The search field finds it; a click on the day found goes there, where 你好 is typed again.
click_memo
xdotool key ctrl+f
search=$(find_window "$program_pid" 查找记事 20) || fail "Ctrl+F opened no search window"
xdotool windowactivate --sync "$search" 2>/dev/null || true
main_context=$context
# Into the field, as a user does.
xdotool mousemove --window "$search" --sync 100 20
xdotool click 1
pinyin_on "$main_context" dialog
compose nihao
commit_first
# The list marks what it found in the line it shows (in #FFE27A).
marked() {
  xwd -id "$search" -silent | convert xwd:- -alpha off -fill black +opaque '#FFE27A' \
    -fill white -opaque '#FFE27A' -format '%[fx:int(mean*w*h+0.5)]' info:
}
for _ in $(seq 100); do [ "$(marked)" -gt 0 ] && break; sleep 0.1; done
[ "$(marked)" -gt 0 ] || fail "the search for 你好 marked nothing found"
screenshot search-found "$search"
# The field, the count line, then the list: its first row.
xdotool mousemove --window "$search" --sync 120 72
xdotool click 1
sleep 1
if ! window_gone "$program_pid" 查找记事; then
  xdotool windowactivate --sync "$search" 2>/dev/null || true
  xdotool key Escape
  window_gone "$program_pid" 查找记事 || fail "Esc left the search window open"
fi
click_memo
wait_context "$main_context" || fail "fcitx5 did not come back to the memo box"
pinyin_on
compose nihao
commit_first
click_header
wait_memo "$(key "${days[0]}")" 你好你好 ||
  fail "the search for 你好 did not lead to day ${days[0]}: it holds '$(memo_text "$(key "${days[0]}")")', day ${days[1]} '$(memo_text "$(key "${days[1]}")")'"
echo "ok: 你好 typed in the search field finds the day"

# A yearly day's name: the day's right-click menu, 每年的这一天…, the name, Enter for OK.
day_menu() {
  local popup
  xdotool mousemove --window "$main" --sync $((grid_x + 6 + cell_w / 2)) $((grid_y + 18 + cell_h / 2))
  local first=$(($(date -d "$year-$month-01" +%u) % 7 + 1))
  local i=$((first + $1 - 1))
  local row=$(((i - 1) / 7 + 1)) col=$(((i - 1) % 7 + 1))
  xdotool mousemove --window "$main" --sync $((grid_x + 6 + (col - 1) * cell_w + cell_w / 2)) \
    $((grid_y + 18 + (row - 1) * cell_h + cell_h / 2))
  xdotool click 3
  for _ in $(seq 100); do
    popup=$(xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null |
      grep -v "^$main\$" | head -n1 || true)
    [ -n "$popup" ] && { sleep 0.5; return 0; }
    sleep 0.1
  done
  return 1
}
dialog=
for try in 1 2 3; do
  if day_menu "${days[1]}"; then
    xdotool key --delay 300 Down Return
    dialog=$(find_window "$program_pid" 每年的这一天 10 || true)
    [ -n "$dialog" ] && break
  fi
  xdotool key Escape
  sleep 1
done
[ -n "$dialog" ] || fail "the day's menu did not open 每年的这一天"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
pinyin_on "$main_context" dialog
compose nihao
commit_first
xdotool key Return
window_gone "$program_pid" 每年的这一天 || fail "the dialog stayed open after OK"
names() { sqlite3 "$db" "select name from YearlyDay"; }
for _ in $(seq 50); do [ "$(names)" = 你好 ] && break; sleep 0.1; done
[ "$(names)" = 你好 ] || fail "the yearly day's name stored is '$(names)'"
echo "ok: 你好 typed as a yearly day's name is stored"

# ------------------------------------------------------------------------------ compositions cut short
# What the user sees of an open composition is the pinyin in the box ("ni hao", underlined):
# whatever ends it without a choice keeps exactly that, once.
shown=$'ni hao'

# Another day clicked: the pinyin shown is the memo of the day it was typed on, and nothing of
# it reaches the day clicked (a third day is clicked so that day would be saved too).
click_day "${days[0]}"
wait_context "$main_context" || true
memo_of_day "${days[2]}"
compose nihao
screenshot switch-composing
click_day "${days[3]}"
wait_composed || fail "the composition stayed open on another day"
click_day "${days[1]}"
wait_memo "$(key "${days[2]}")" "$shown" ||
  fail "another day clicked while composing stored '$(memo_text "$(key "${days[2]}")")'"
[ -z "$(memo_text "$(key "${days[3]}")")" ] ||
  fail "the composition went to the day clicked: '$(memo_text "$(key "${days[3]}")")'"
echo "ok: another day clicked while composing keeps the pinyin shown, on its own day"

# Ctrl+F saves the box before it searches: the pinyin shown goes in once.
memo_of_day "${days[4]}"
compose nihao
xdotool key ctrl+f
search=$(find_window "$program_pid" 查找记事 20) || fail "Ctrl+F opened no search window"
xdotool windowactivate --sync "$search" 2>/dev/null || true
xdotool key Escape
window_gone "$program_pid" 查找记事 || fail "Esc left the search window open"
click_day "${days[1]}"
wait_memo "$(key "${days[4]}")" "$shown" ||
  fail "Ctrl+F while composing stored '$(memo_text "$(key "${days[4]}")")'"
echo "ok: Ctrl+F while composing stores the pinyin shown once"

# The auto-save fires while a word is composed: the text before it is saved, the word stays
# open, and once chosen it is there once.
memo_of_day "${days[5]}"
compose nihao
commit_first
compose shijie
wait_memo "$(key "${days[5]}")" 你好 15 || fail "the auto-save did not save the memo"
screenshot autosave-composing
composing || fail "the auto-save ended the composition"
commit_first
click_day "${days[6]}"
wait_memo "$(key "${days[5]}")" 你好世界 ||
  fail "after the auto-save during composing the memo is '$(memo_text "$(key "${days[5]}")")'"
echo "ok: the auto-save during composing neither loses nor doubles the word"

# Ctrl+Z right after a chosen phrase takes back that phrase whole; what is stored is what the
# box shows (its pixels without the focus, before and after the day is loaded again).
memo_of_day "${days[7]}"
compose nihao
commit_first
compose shijie
commit_first
xdotool key ctrl+z
click_header
wait_memo "$(key "${days[7]}")" 你好 ||
  fail "Ctrl+Z after 世界 left '$(memo_text "$(key "${days[7]}")")'"
grab_memo undone
click_day "${days[6]}"
click_day "${days[7]}"
click_header
grab_memo reloaded
[ "$(compare -metric AE "$work/undone.png" "$work/reloaded.png" null: 2>&1)" = 0 ] ||
  fail "the box after Ctrl+Z differs from the memo stored"
echo "ok: Ctrl+Z right after a phrase takes it back whole, as stored"

# Every way out with a composition open keeps the pinyin shown: the close image, 选项 ▸
# 退出程序, the window manager's close (Alt+F4 under openbox) and SIGTERM.
leave_by() {
  case $1 in
  close-image)
    xdotool mousemove --window "$main" --sync 726 11
    xdotool mousemove --window "$main" --sync 729 11
    sleep 0.5
    xdotool click 1
    ;;
  exit-menu)
    # 退出程序 is the menu's last item: Up from none goes to it.
    open_menu || fail "the options menu did not open"
    xdotool key --delay 300 Up Return
    ;;
  wm-close) xdotool key alt+F4 ;;
  sigterm) kill -TERM "$program_pid" ;;
  esac
}
kill -TERM "$program_pid"
wait_ended || fail "the program did not end"
wait "$program_pid" 2>/dev/null || true
n=0
for way in close-image exit-menu wm-close sigterm; do
  day=${days[(3 + 3 * n) % 8]}
  n=$((n + 1))
  before=$(memo_text "$(key "$day")")
  start_program
  memo_of_day "$day"
  compose nihao
  leave_by "$way"
  wait_ended || fail "$way did not end the program"
  wait "$program_pid" 2>/dev/null || true
  [ "$(memo_text "$(key "$day")")" = "$before$shown" ] ||
    fail "$way while composing stored '$(memo_text "$(key "$day")")', not '$before$shown'"
  echo "ok: $way while composing keeps the pinyin shown"
done

# The end of the session through a real X session manager (xsm, its shutdown without
# interaction), with a composition open, and the auto-save off (memo scheme 0) so that only
# the session's requests can save.
day=${days[5]}
before=$(memo_text "$(key "$day")")
[ -f "$home/Data/FormSize.ini" ] || fail "no FormSize.ini after the program ended"
cp "$home/Data/FormSize.ini" "$work/FormSize.ini"
sed -i '1s/^[0-9]*/0/' "$home/Data/FormSize.ini"
mkdir -p "$work/xsm-home"
printf '%q\n' "$program" >"$work/xsm-home/.xsmstartup"
HOME="$work/xsm-home" xsm >>"$work/program.log" 2>&1 &
xsm_pid=$!
pids+=("$xsm_pid")
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tevuna桌面日历$' | head -n1) ||
  fail "the session did not start the program: $(cat "$work/program.log")"
program_pid=$(xdotool getwindowpid "$main")
pids+=("$program_pid")
xdotool windowactivate --sync "$main" 2>/dev/null || true
memo_of_day "$day"
compose nihao
kill -TERM "$xsm_pid"
wait_ended || fail "the session's end did not end the program"
[ "$(memo_text "$(key "$day")")" = "$before$shown" ] ||
  fail "the session's end while composing stored '$(memo_text "$(key "$day")")', not '$before$shown'"
echo "ok: the session's end while composing keeps the pinyin shown"
cp "$work/FormSize.ini" "$home/Data/FormSize.ini"

# ------------------------------------------------------------------------------ the sync account
# 选项 ▸ 设置 ▸ 同步…: the address typed as it is, the user name 你好 through pinyin, pinyin off
# for the password, Enter to connect, Enter to save; the server knows the user 你好.
start_radicale
printf '你好:pw-nihao\n' >>"$work/htpasswd"
start_program
click_memo
main_context=$(focused_context)
menu_to_window '^同步$' Up Up Right Up Return
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool type --delay 50 "$dav_url"
xdotool key Tab
pinyin_on "$main_context" dialog
compose nihao
screenshot sync-user-composing "$dialog"
commit_first
for _ in $(seq 100); do
  fcitx5-remote -c 2>/dev/null || true
  [ "$(fcitx5-remote 2>/dev/null)" = 1 ] && break
  sleep 0.1
done
xdotool key Tab
xdotool type --delay 50 pw-nihao
xdotool key Return
connected=$(find_window "$program_pid" '已连接' 60 || true)
[ -n "$connected" ] || fail "连接 as 你好 failed: $(tail -n 5 "$work/radicale.log")"
xdotool key Return
window_gone "$program_pid" '^同步' || fail "保存 left the account window open"
settings() { sqlite3 "$db" .dump | grep -a 'Sync' || true; }
for _ in $(seq 50); do settings | grep -q 你好 && break; sleep 0.1; done
settings | grep -q 你好 || fail "the user 你好 is not stored: $(settings)"
echo "ok: 你好 typed as the sync account's user name connects and is stored"
echo "input method real input: all checks passed"
