#!/usr/bin/env bash
# The real program where disks and folders are unkind: a full disk under an export, FIFOs and
# devices where files were expected, links in a folder of memos, and another account on the
# machine reading nothing of the notes.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" TEVUNA_HOME="$work/home"
mkdir -m 700 "$work/run"
# The usual umask, and folders another account may enter: only the program keeps it out.
umask 022
chmod 755 "$work"
full="$work/full"
# The small file system is unmounted before the work folder goes.
trap 'status=$?; umount -l "$full" 2>/dev/null || true; set +e; (exit $status); cleanup' EXIT
# A command that must end by itself, soon: a read that waits on a FIFO or never ends fails.
bounded() {
  local status=0
  timeout 60 "$@" >"$work/out.log" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "did not end: $*"
  return "$status"
}

mkdir "$work/in"
printf '银行 PIN 1234\n' >"$work/in/2026-01-05.md"
printf '第二天\n' >"$work/in/2026-01-06.md"
"$program" --import "$work/in" >/dev/null || fail "the first import"

# A full disk: the export says it failed, and what was exported before stays whole.
mkdir "$full"
if mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null; then
  "$program" --export "$full/memos.ics" >/dev/null || fail "export before the disk was full"
  cp "$full/memos.ics" "$work/good.ics"
  dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null || true
  ! bounded "$program" --export "$full/memos.ics" || fail "an export onto a full disk succeeded"
  cmp -s "$full/memos.ics" "$work/good.ics" || fail "a failed export changed the earlier file"
  ! bounded "$program" --export "$full/days" || fail "an export to a folder on a full disk succeeded"
  grep -q '无法写入' "$work/out.log" || fail "the failed export said: $(cat "$work/out.log")"
  [ -z "$(find "$full/days" -type f -empty)" ] || fail "empty files were left: $(ls -l "$full/days")"
  umount -l "$full"
else
  echo "full disk: skipped (no tmpfs can be mounted here)"
fi

# A FIFO and a link to a device, as a chosen file: refused at once, saying what they are.
mkfifo "$work/2026-01-07.md"
ln -s /dev/zero "$work/zero.ics"
for special in "$work/2026-01-07.md" "$work/zero.ics"; do
  ! bounded "$program" --import "$special" || fail "importing $special succeeded"
  grep -q '不是普通文件' "$work/out.log" || fail "import of $special said: $(cat "$work/out.log")"
done

# In a folder only its own regular files are read: a link to a secret, a link to nowhere, a
# FIFO and a folder are left out and counted.
mkdir "$work/links"
printf '私钥内容\n' >"$work/secret"
printf '文件夹里的记事\n' >"$work/links/2026-02-01.md"
ln -s "$work/secret" "$work/links/2026-02-02.md"
ln -s "$work/nowhere" "$work/links/2026-02-03.md"
mkfifo "$work/links/2026-02-04.md"
mkdir "$work/links/2026-02-05.md"
bounded "$program" --import "$work/links" || fail "folder import: $(cat "$work/out.log")"
grep -q '导入了 1 天的记事' "$work/out.log" && grep -q '4 个是链接或特殊文件' "$work/out.log" ||
  fail "folder import said: $(cat "$work/out.log")"
"$program" --export "$work/exported" >/dev/null
[ "$(cat "$work/exported/2026-02-01.md")" = '文件夹里的记事' ] || fail "the regular file was not imported"
! grep -rq '私钥' "$work/exported" || fail "a linked file was imported"

# With a FIFO as the holiday file the window still shows, and with one in the picture list
# --apply ends.
start_x_session openbox 1024x768
mv "$TEVUNA_HOME/Data/Holidays.ini" "$work/holidays.bak" 2>/dev/null || true
mkfifo "$TEVUNA_HOME/Data/Holidays.ini"
launch_program
# The window's database and its daily copy, made a few seconds after the start.
for _ in $(seq 300); do
  ls "$TEVUNA_HOME"/Data/backup/*.db >/dev/null 2>&1 && break
  sleep 0.1
done
ls "$TEVUNA_HOME"/Data/backup/*.db >/dev/null 2>&1 || fail "no daily copy was made"
exports="$work/private.ics"
QT_QPA_PLATFORM=offscreen "$program" --export "$exports" >/dev/null || fail "export with the window"

# Another account reads nothing the program keeps: not the database or its journal while the
# window runs, not a backup, not the lock, not an export. The account can read a plain file
# beside them, so a refusal is the program's doing.
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
printf 'plain\n' >"$work/plain.txt"
as_nobody cat "$work/plain.txt" >/dev/null || fail "the other account cannot read anything here"
while IFS= read -r -d '' file; do
  [ -p "$file" ] || [ -S "$file" ] && continue
  mode=$(stat -c %a "$file")
  case $file in
  */Data | */Data/* | */DeskTopBG | */DeskTopBG/*) [ -d "$file" ] && want=700 || want=600 ;;
  *) want=600 ;;
  esac
  [ "$mode" = "$want" ] || fail "$file is $mode, not $want"
  [ -d "$file" ] || ! as_nobody cat "$file" >/dev/null 2>&1 || fail "another account read $file"
done < <(find "$TEVUNA_HOME/Data" "$TEVUNA_HOME/source/DeskTopBG" "$exports" -print0)
ls "$TEVUNA_HOME"/Data/*-wal >/dev/null 2>&1 || echo "note: no journal file to check"
stop_x_session

# What an earlier version left readable is tightened at the next start.
chmod 755 "$TEVUNA_HOME/Data" "$TEVUNA_HOME/Data/backup" "$TEVUNA_HOME/source/DeskTopBG"
chmod 644 "$TEVUNA_HOME/Data/UserData.db" "$TEVUNA_HOME"/Data/backup/*.db \
  "$TEVUNA_HOME/source/DeskTopBG/A1.bmp"
"$program" --export "$work/again.ics" >/dev/null
for path in Data Data/UserData.db source/DeskTopBG source/DeskTopBG/A1.bmp; do
  [ -d "$TEVUNA_HOME/$path" ] && want=700 || want=600
  [ "$(stat -c %a "$TEVUNA_HOME/$path")" = $want ] || fail "$path was not tightened"
done
! as_nobody cat "$TEVUNA_HOME"/Data/backup/*.db >/dev/null 2>&1 || fail "a backup stayed readable"

start_x_session openbox 1024x768
pictures="$TEVUNA_HOME/source/DeskTopBG"
rm -f "$pictures/A1.bmp"
mkfifo "$pictures/A1.bmp"
status=0
TEVUNA_DESKTOP=x11 bounded "$program" --apply || status=$?
[ "$status" -ne 0 ] || fail "--apply with only a FIFO for a picture succeeded"
echo "edges: full disk, FIFOs and devices, links in a folder, another account"
