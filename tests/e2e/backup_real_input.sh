#!/usr/bin/env bash
# The restore as a user meets it, with real X input under openbox: the day's copy is made at
# start-up, before the day's edits; restoring it asks first, saying how many memos would go;
# "不恢复" changes nothing; after "恢复" the notes kept aside head the same list, and choosing
# them brings the day's memo back. The stored memos are read back from the database.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
SHOTS=${shots_root:+$shots_root/backup}
export TEVUNA_HOME="$home"
today=$(date +%Y%m%d)

start_x_session openbox 1280x1024
first_start
sqlite3 "$db" "insert into UserCon(conIndex, data) values('20200101', 'olderword')"
launch_program
main=$window
# The day's copy comes a few seconds after the window.
for _ in $(seq 300); do [ -f "$home/Data/backup/UserData-$today.db" ] && break; sleep 0.1; done
[ -f "$home/Data/backup/UserData-$today.db" ] || fail "no copy of the day was made"
# Today's memo, typed after the copy: the memo box holds today's date.
xdotool mousemove --window "$main" --sync 526 420 click 1
sleep 0.5
xdotool type --delay 50 todayword
sleep 0.3

# 从备份恢复记事…: the list, Enter on its first entry (the day's copy), then the question.
restore_first() {
  menu_to_window 从备份恢复记事 Down Down Down Down Down Down Return
  screenshot "list-$1" "$dialog"
  xdotool key Return
  window_gone "$program_pid" 从备份恢复记事 || fail "the list stayed open"
}
restore_first 1
wait_message 20
[ -n "$box" ] || fail "restoring a copy without today's memo did not ask first"
screenshot question "$box"
xdotool key Return # the default answer: 不恢复
window_gone "$program_pid" '^Tevuna桌面日历$' || true
sleep 0.5
[ "$(count_word "$today" todayword)" -eq 1 ] || fail "不恢复 changed the notes"
echo "ok: a restore that would drop a memo asks first, and 不恢复 changes nothing"

restore_first 2
wait_message 20
[ -n "$box" ] || fail "the second restore did not ask"
xdotool key shift+Tab space # 恢复
sleep 1
wait_message 20 # what the restore did
[ -n "$box" ] || fail "the restore said nothing"
xdotool key Return
sleep 0.5
[ "$(count_word "$today" todayword)" -eq 0 ] || fail "恢复 left today's memo in place"
[ "$(count_word 20200101 olderword)" -eq 1 ] || fail "the restore lost the older memo"

# The notes kept aside come first in the list: restoring them undoes the restore.
restore_first 3
wait_message 20
[ -n "$box" ] || fail "undoing the restore said nothing"
xdotool key Return
sleep 0.5
[ "$(count_word "$today" todayword)" -eq 1 ] || fail "the notes kept aside did not bring today's memo back"
echo "ok: the notes kept before a restore are in the list and undo it"
echo "backup real input: all checks passed"
