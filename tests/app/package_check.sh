#!/usr/bin/env bash
# Run by hand, never by CI: it installs the Debian package system-wide (apt-get, as root or
# through sudo) and removes it again.
#
# Builds and lints dist/tevuna_<version>_<arch>.deb (scripts/package.sh; --no-build takes the
# one already there), installs it with apt-get, which pulls what it needs, and runs the
# installed program as a new user would: under Xvfb on a session bus of its own, with a fresh
# HOME and no desktop named (the X root window takes the wallpaper). `tevuna --apply` must
# leave the application folder in ~/.local/share/tevuna as the README says, `tevuna --import`
# a memo in its notes, `--sync-setup` find the network module, `--remind` become the program in
# /usr/libexec/tevuna, and the window must paint (screenshots in build/package-check/). Then `apt-get remove` takes the program away and leaves the
# user's notes.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# Inside Xvfb and the session bus: the installed program, as the user runs it.
if [ "${1:-}" = --inside ]; then
  shots=$2
  folder=$HOME/.local/share/tevuna
  [ ! -e "$folder" ] || fail "the fresh home already has $folder"
  out=$(tevuna --apply) || fail "tevuna --apply failed: $out"
  echo "tevuna --apply: $out"
  for f in Data/UserData.db Data/BGPicList.ini Data/DailyApply.ini source/DeskTopBG/A1.bmp \
           source/DeskTopBG/Mix.bmp source/DeskTopBG/Content.bmp; do
    [ -s "$folder/$f" ] || fail "no $f in $folder after tevuna --apply"
  done
  # The X root back end puts the picture up as the root window's pixmap.
  xprop -root _XROOTPMAP_ID | grep -q 'pixmap id # 0x' || fail "no wallpaper on the X root window"
  import -window root "$shots/wallpaper.png"

  day=$(date +%Y-%m-%d)
  mkdir "$HOME/memos"
  printf 'packagecheck 安装包检查的记事\n' >"$HOME/memos/$day.md"
  out=$(tevuna --import "$HOME/memos/$day.md") || fail "tevuna --import failed: $out"
  echo "tevuna --import: $out"
  sqlite3 "$folder/Data/UserData.db" \
    "SELECT count(*) FROM UserCon WHERE conIndex = '${day//-/}' AND CAST(data AS TEXT) LIKE '%packagecheck%'" |
    grep -qx 1 || fail "the imported memo is not in Data/UserData.db"

  # The network module, from the library folder: the set-up reaches for the server (a closed
  # port here) rather than saying the module is missing.
  said=$(echo pw | timeout 60 tevuna --sync-setup http://127.0.0.1:9/ user 2>&1) &&
    fail "a sync set-up against a closed port succeeded: $said"
  ! grep -q '无法载入程序的网络部分' <<<"$said" || fail "no network module: $said"
  echo "tevuna --sync-setup (closed port): $said"

  # The resident reminders: the installed program becomes /usr/libexec/tevuna/tevuna-remind,
  # which stays while a yearly day has a reminder to come.
  cat >"$HOME/memos/yearly.ics" <<'ICS'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//tevuna//package check//ZH
BEGIN:VEVENT
UID:packagecheck-yearly@tevuna
DTSTAMP:20260101T000000Z
DTSTART;VALUE=DATE:20200601
RRULE:FREQ=YEARLY
SUMMARY:安装包检查的纪念日
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:安装包检查的纪念日
TRIGGER:-P1D
END:VALARM
END:VEVENT
END:VCALENDAR
ICS
  out=$(tevuna --import "$HOME/memos/yearly.ics") || fail "tevuna --import of a yearly day failed: $out"
  echo "tevuna --import: $out"
  tevuna --remind >"$shots/remind.txt" 2>&1 &
  pid=$!
  deadline=$((SECONDS + 30))
  until [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/libexec/tevuna/tevuna-remind ]; do
    kill -0 $pid 2>/dev/null || fail "tevuna --remind ended: $(cat "$shots/remind.txt")"
    [ $SECONDS -lt $deadline ] || fail "tevuna --remind did not become tevuna-remind"
    sleep 0.1
  done
  echo "tevuna --remind: running as /usr/libexec/tevuna/tevuna-remind"
  kill -TERM $pid
  wait $pid || fail "tevuna-remind did not end cleanly on SIGTERM"

  tevuna &
  pid=$!
  # The window shows, then paints: many colours where the empty screen had one or two.
  deadline=$((SECONDS + 60))
  until xdotool search --onlyvisible --class tevuna >/dev/null 2>&1; do
    kill -0 $pid 2>/dev/null || fail "tevuna ended before its window showed"
    [ $SECONDS -lt $deadline ] || fail "no tevuna window within 60 s"
    sleep 0.2
  done
  until import -window root "$shots/window.png" &&
        [ "$(identify -format %k "$shots/window.png")" -gt 200 ]; do
    [ $SECONDS -lt $deadline ] || fail "the window did not paint within 60 s"
    sleep 0.2
  done
  echo "window: $(xdotool search --onlyvisible --class tevuna getwindowname %@ | head -1)," \
       "screenshot $shots/window.png ($(identify -format '%wx%h, %k colours' "$shots/window.png"))"
  kill -TERM $pid
  wait $pid || fail "tevuna did not end cleanly on SIGTERM"
  exit 0
fi

build=1
[ "${1:-}" = --no-build ] && build=0
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
# The X server, the session bus, xdotool, ImageMagick and sqlite3.
bash "$top/scripts/deps.sh" --tests
[ $build = 0 ] || bash "$top/scripts/package.sh"
version=$(cd "$top" && dpkg-parsechangelog -S Version)
deb=$top/dist/tevuna_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb
[ -s "$deb" ] || fail "no $deb: run without --no-build"

export DEBIAN_FRONTEND=noninteractive
# Other apt runs on the machine are waited for, not failed on.
apt=("${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" install -y "$deb"
work=
# What the program left running in the test session (the window starts the resident reminders
# again as it ends) is stopped: every process with the session's home.
stop_session() {
  [ -n "$work" ] || return 0
  local environ
  for environ in /proc/[0-9]*/environ; do
    grep -qzx "HOME=$work/home" "$environ" 2>/dev/null &&
      kill "$(basename "$(dirname "$environ")")" 2>/dev/null || true
  done
}
trap 'stop_session; "${apt[@]}" remove -y tevuna >/dev/null 2>&1 || true' EXIT
libdir=/usr/lib/$(dpkg-architecture -q DEB_HOST_MULTIARCH)
for f in /usr/bin/tevuna /usr/libexec/tevuna/tevuna-remind "$libdir/tevuna/tevuna-network.so" \
         /usr/share/applications/tevuna.desktop /usr/share/metainfo/tevuna.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/tevuna.svg /usr/share/man/man1/tevuna.1.gz \
         /usr/share/doc/tevuna/copyright /usr/share/doc/tevuna/changelog.gz; do
  dpkg -S "$f" >/dev/null 2>&1 || fail "$f is not the package's"
  [ -s "$f" ] || fail "$f is missing after install"
done
[ "$(command -v tevuna)" = /usr/bin/tevuna ] || fail "tevuna is not /usr/bin/tevuna"
echo "installed: $(dpkg-query -W -f='${Package} ${Version}, ${Installed-Size} KiB' tevuna)"

shots=$top/build/package-check
rm -rf "$shots" && mkdir -p "$shots"
work=$(mktemp -d /tmp/tevuna-package.XXXXXX)
mkdir -p "$work/home" && mkdir -m 700 "$work/runtime"
# A fresh user: no desktop named, so the X root window takes the wallpaper.
env -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION -u TEVUNA_HOME \
  -u TEVUNA_DESKTOP -u XDG_DATA_HOME -u WAYLAND_DISPLAY -u DISPLAY \
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" \
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- \
  bash "${BASH_SOURCE[0]}" --inside "$shots"
stop_session

"${apt[@]}" remove -y tevuna
trap - EXIT
[ ! -e /usr/bin/tevuna ] || fail "/usr/bin/tevuna is still there after apt-get remove"
[ ! -e /usr/libexec/tevuna ] || fail "/usr/libexec/tevuna is still there after apt-get remove"
notes=$work/home/.local/share/tevuna/Data/UserData.db
[ -s "$notes" ] || fail "apt-get remove took the user's notes"
sqlite3 "$notes" "SELECT count(*) FROM UserCon WHERE CAST(data AS TEXT) LIKE '%packagecheck%'" | grep -qx 1 ||
  fail "the user's memo is gone from $notes after apt-get remove"
echo "removed: the program is gone, the user's notes stay ($notes)"
rm -rf "$work"
echo "package check passed"
