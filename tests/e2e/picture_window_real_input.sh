#!/usr/bin/env bash
# The picture window from the real program under a window manager, by real clicks and keys and
# the real file dialog: a PNG and a WebP go in as they are, a HEIC is named in a message, one
# picture is picked with its thumbnail and the card's preview shown, and 确定 keeps it. Checks
# the list file and the picture folder; the window's screenshot goes to the folder given second.
set -euo pipefail
SHOTS=${2:-}

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
command -v convert >/dev/null || exit 77
start_x_session openbox 1280x1024

outside="$work/outside"
mkdir -p "$outside/假期 照片"
convert -size 1200x800 gradient:orange-purple "$outside/假期 照片/海边 sunset.png"
convert -size 1600x1200 gradient:green-navy "$outside/假期 照片/山.webp"
# The start of a phone's HEIC photo: its "ftyp" box of brand "heic".
printf '\0\0\0\030ftypheic\0\0\0\0mif1heic' >"$outside/假期 照片/IMG_0001.heic"
head -c 64 /dev/zero >>"$outside/假期 照片/IMG_0001.heic"

folder="$home/source/DeskTopBG"
list="$home/Data/BGPicList.ini"
export TEVUNA_HOME="$home" QT_SCALE_FACTOR=1
launch_program
main=$window

click_in() {
  xdotool mousemove --window "$1" --sync "$2" "$3"
  xdotool click 1
}
# 添加, the file name typed into the real file dialog, Enter; then the message, if one shows,
# kept as a screenshot (its words are the widget tests' to check) and closed.
add_picture() {
  click_in "$pictures" 144 316
  local dialog
  dialog=$(find_window "$program_pid" '^打开' 20)
  [ -n "$dialog" ] || fail "no file dialog"
  enter_file_name "$dialog" '^打开' "$1"
  message=
  wait_message 4
  if [ -n "$box" ]; then
    screenshot "message-$(basename "$1")" "$box"
    message=shown
    xdotool key Return
    for _ in $(seq 100); do
      xdotool search --all --onlyvisible --pid "$program_pid" "" 2>/dev/null | grep -qx "$box" || break
      sleep 0.1
    done
  fi
}
list_lines() { iconv -f GBK -t UTF-8 "$list" | tr -d '\r' | tr '\n' '|'; }

click_in "$main" 158 390 # 选择壁纸
pictures=$(find_window "$program_pid" 背景图片选择 20)
[ -n "$pictures" ] || fail "the picture window did not open"

add_picture "$outside/假期 照片/海边 sunset.png"
[ -z "$message" ] || fail "the PNG was refused: $message"
add_picture "$outside/假期 照片/山.webp"
[ -z "$message" ] || fail "the WebP was refused: $message"
add_picture "$outside/假期 照片/IMG_0001.heic"
[ -n "$message" ] || fail "adding the HEIC showed no message"
echo "ok: a PNG and a WebP go in, the HEIC is named as a format not supported"

[ "$(list_lines)" = "A1.bmp|A1.bmp|海边 sunset.png|山.webp|" ] || fail "the list: $(list_lines)"
cmp "$folder/海边 sunset.png" "$outside/假期 照片/海边 sunset.png" || fail "the PNG was not kept as it is"
cmp "$folder/山.webp" "$outside/假期 照片/山.webp" || fail "the WebP was not kept as it is"
[ ! -e "$folder/IMG_0001.heic" ] && [ ! -e "$folder/海边 sunset.bmp" ] && [ ! -e "$folder/山.bmp" ] ||
  fail "the folder holds what it should not: $(ls "$folder")"

# The PNG picked: a click on the first row, then Down; the thumbnails are kept beside the
# pictures once made.
click_in "$pictures" 120 66
xdotool key Down
for _ in $(seq 200); do
  [ -f "$folder/.thumbnails/海边 sunset.png.png" ] && [ -f "$folder/.thumbnails/山.webp.png" ] && break
  sleep 0.1
done
[ -f "$folder/.thumbnails/海边 sunset.png.png" ] && [ -f "$folder/.thumbnails/山.webp.png" ] ||
  fail "no thumbnails kept: $(ls -a "$folder/.thumbnails" 2>&1)"
sleep 1.5 # the preview of a 1200 x 800 picture on a worker, then painted
screenshot picture-window "$pictures"
click_in "$pictures" 245 316 # 确定
window_gone "$program_pid" 背景图片选择 || fail "确定 left the picture window open"
[ "$(list_lines)" = "海边 sunset.png|A1.bmp|海边 sunset.png|山.webp|" ] ||
  fail "the list after 确定: $(list_lines)"
echo "ok: the PNG picked and kept by 确定, thumbnails kept beside the pictures"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "picture window real input: all checks passed"
