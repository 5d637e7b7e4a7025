#!/usr/bin/env bash
# The real program's command line: memos with awkward texts imported from a folder of
# Markdown days, and yearly days (lunar ones as other calendars write them) from an iCalendar
# file, exported as an iCalendar file that a real iCalendar library reads back,
# exported as a folder, and imported into an empty application folder unchanged; today's card
# put onto the root window of an X server by `--apply` without any window; and the same
# commands handed to a window that is already running.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
python=/usr/bin/python3 # Debian's, with python3-icalendar
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"

# The memos: commas, semicolons, backslashes, line breaks, emoji, a line far over 75
# octets, blanks at the ends, a Windows line end, and dates far apart.
mkdir "$work/in"
"$python" - "$work/in" <<'PY'
import pathlib, sys
folder = pathlib.Path(sys.argv[1])
memos = {
    "2026-12-12": "买菜, 鸡蛋; 牛奶\\豆腐\n第二行",
    "2026-12-13": "第一行\n\n第三行\t缩进",
    "2026-01-01": "元旦 😀🎉 表情",
    "1999-12-31": "中" * 40 + "ab" + "x" * 30 + "😀末",
    "2100-12-31": "  leading blanks and trailing  ",
    "0001-01-01": "公元元年",
}
for day, text in memos.items():
    (folder / f"{day}.md").write_bytes((text + "\n").encode())
(folder / "2026-12-14.md").write_bytes("Windows 写的\r\n第二行\r\n".encode())
(folder / "readme.txt").write_text("not a memo")
PY

export TEVUNA_HOME="$work/home"
out=$("$program" --import "$work/in") || fail "import: $out"
echo "$out" | grep -q '导入了 7 天的记事' || fail "import said: $out"
# Yearly days as other programs write them: a lunar birthday by RFC 7529 with an alarm three
# days before at 09:00, one in a leap month, a Gregorian anniversary with an alarm on the day.
cat >"$work/yearly.ics" <<'ICS'
BEGIN:VCALENDAR
VERSION:2.0
BEGIN:VEVENT
UID:mama@example
SUMMARY:妈妈生日
DTSTART;VALUE=DATE:19660328
RRULE:FREQ=YEARLY;RSCALE=CHINESE;BYMONTH=3;BYMONTHDAY=8
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:-P2DT15H
END:VALARM
END:VEVENT
BEGIN:VEVENT
UID:baby@example
SUMMARY:小宝生日
DTSTART;VALUE=DATE:20200530
RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=4L;BYMONTHDAY=8;SKIP=BACKWARD
END:VEVENT
BEGIN:VEVENT
UID:wedding@example
SUMMARY:结婚纪念日
DTSTART;VALUE=DATE:20100520
RRULE:FREQ=YEARLY
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:PT9H
END:VALARM
END:VEVENT
END:VCALENDAR
ICS
out=$("$program" --import "$work/yearly.ics") || fail "import of yearly days: $out"
echo "$out" | grep -q '新增 3 个每年的日子' || fail "yearly import said: $out"
out=$("$program" --export "$work/memos.ics") || fail "export to .ics"
echo "$out" | grep -q '3 个每年的日子' || fail "export said: $out"
"$program" --export "$work/out" >/dev/null || fail "export to a folder"

# A real iCalendar library reads every memo back from the file, whose lines are folded.
"$python" - "$work/memos.ics" "$work/in" <<'PY' || fail "the .ics does not read back"
import datetime, icalendar, pathlib, sys
raw = pathlib.Path(sys.argv[1]).read_bytes()
for line in raw.split(b"\r\n"):
    assert len(line) <= 75, line
    line.decode("utf-8")  # a fold never splits a character
cal = icalendar.Calendar.from_ical(raw)

# The yearly days: this icalendar knows no RSCALE and keeps such a rule among the errors.
def rule(e):
    text = next((t for name, t in e.errors if name == "RRULE"), None)
    if text is None:
        return {k: [str(v) for v in vs] for k, vs in e["rrule"].items()}
    text = text.split(": ", 1)[1]
    return {k: v.split(",") for k, v in (part.split("=") for part in text.split(";"))}
def alarm(e):
    alarms = e.walk("VALARM")
    assert len(alarms) <= 1, alarms
    return (str(alarms[0]["action"]), alarms[0].decoded("trigger")) if alarms else None
yearly = {str(e["summary"]): e for e in cal.walk("VEVENT") if "rrule" in e or e.errors}
assert set(yearly) == {"妈妈生日", "小宝生日", "结婚纪念日"}, sorted(yearly)
mama, baby, wedding = yearly["妈妈生日"], yearly["小宝生日"], yearly["结婚纪念日"]
# Each rule goes out as it came in: Apple's without SKIP (OMIT), the other with BACKWARD.
assert rule(mama) == {"RSCALE": ["CHINESE"], "FREQ": ["YEARLY"], "BYMONTH": ["3"],
                      "BYMONTHDAY": ["8"]}, rule(mama)
assert mama.decoded("dtstart").year == 1966, mama.decoded("dtstart")
assert alarm(mama) == ("DISPLAY", datetime.timedelta(days=-3, hours=9)), alarm(mama)
assert rule(baby) == {"RSCALE": ["CHINESE"], "FREQ": ["YEARLY"], "BYMONTH": ["4L"],
                      "BYMONTHDAY": ["8"], "SKIP": ["BACKWARD"]}, rule(baby)
assert baby.decoded("dtstart") == datetime.date(2020, 5, 30) and alarm(baby) is None
assert rule(wedding) == {"FREQ": ["YEARLY"], "BYMONTH": ["5"], "BYMONTHDAY": ["20"]}, rule(wedding)
assert wedding.decoded("dtstart") == datetime.date(2010, 5, 20)
assert alarm(wedding) == ("DISPLAY", datetime.timedelta(hours=9)), alarm(wedding)
assert str(mama["uid"]) == "mama@example"

events = {e.decoded("dtstart"): e for e in cal.walk("VEVENT") if id(e) not in map(id, yearly.values())}
expected = {}
for f in pathlib.Path(sys.argv[2]).glob("*.md"):
    y, m, d = map(int, f.stem.split("-"))
    text = f.read_bytes().decode().replace("\r\n", "\n")
    expected[datetime.date(y, m, d)] = text[:-1] if text.endswith("\n") else text
assert set(events) == set(expected), (sorted(events), sorted(expected))
uids = set()
for day, text in expected.items():
    e = events[day]
    assert str(e["description"]) == text, (day, str(e["description"]), text)
    first = next(l for l in text.split("\n") if l.strip())
    assert str(e["summary"]) == first.strip(), (day, str(e["summary"]))
    assert e.decoded("dtend") == day + datetime.timedelta(days=1)
    uids.add(str(e["uid"]))
assert len(uids) == len(expected)
PY

# The folder holds each memo as it came in; through the .ics into an empty folder and out
# again gives the same files.
for f in "$work/in"/*.md; do
  name=$(basename "$f")
  expected=$(tr -d '\r' <"$f")
  [ "$(cat "$work/out/$name")" = "$expected" ] || fail "$name changed on the way"
done
export TEVUNA_HOME="$work/home2"
out=$("$program" --import "$work/memos.ics") || fail "import of the .ics"
echo "$out" | grep -q '导入了 7 天的记事.*新增 3 个每年的日子' || fail "import of the .ics said: $out"
# Our own file again: the yearly days are there already, none is added twice.
out=$("$program" --import "$work/memos.ics") || fail "second import of the .ics"
echo "$out" | grep -q '3 个每年的日子已经有了' || fail "second import of the .ics said: $out"
"$program" --export "$work/out2" >/dev/null
diff -r "$work/out" "$work/out2" || fail "the memos changed through the .ics"
# Importing the same again adds nothing.
"$program" --import "$work/out" | grep -q '没有导入新的内容\|已在记事里' || fail "a second import added text"
"$program" --export "$work/out3" >/dev/null
diff -r "$work/out" "$work/out3" || fail "a second import changed memos"

# A failure is one line on standard error and a non-zero status.
if "$program" --import "$work/nothing-here.ics" >"$work/stdout" 2>"$work/stderr"; then
  fail "an import of a missing file succeeded"
fi
[ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q '找不到' "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
[ ! -s "$work/stdout" ] || fail "a failure printed on stdout"
status=0
"$program" --export 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "a missing argument gave status $status"

# --apply onto the root window of a real X server: no window appears, the root shows Mix.bmp.
export TEVUNA_HOME="$work/home"
unset QT_QPA_PLATFORM
start_x_session openbox 1024x768
today=$(date +%Y-%m-%d)
printf '今天的记事 apply\n' >"$work/$today.md"
QT_QPA_PLATFORM=offscreen "$program" --import "$work/$today.md" >/dev/null
export TEVUNA_DESKTOP=x11
"$program" --apply >"$work/apply.log" 2>&1 || fail "--apply: $(cat "$work/apply.log")"
grep -q '设为桌面壁纸' "$work/apply.log" || fail "--apply said: $(cat "$work/apply.log")"
[ -z "$(xdotool search --onlyvisible --name Tevuna 2>/dev/null)" ] || fail "--apply showed a window"
mix="$TEVUNA_HOME/source/DeskTopBG/Mix.bmp"
[ -f "$mix" ] || fail "no Mix.bmp"
xwd -root -silent | convert xwd:- "$work/root.png"
convert "$mix" -resize '1024x768!' "$work/mix.png"
rmse=$( (compare -metric RMSE "$work/root.png" "$work/mix.png" null: 2>&1 || true) | sed 's/.*(\(.*\))/\1/')
awk -v e="$rmse" 'BEGIN { exit !(e < 0.05) }' || fail "the root window does not show Mix.bmp (RMSE $rmse)"

# With the window running, a later --apply and --import are done by it.
QT_QPA_PLATFORM=offscreen "$program" --export "$work/before" >/dev/null
launch_program
rm "$mix"
"$program" --apply >"$work/apply2.log" 2>&1 || fail "forwarded --apply: $(cat "$work/apply2.log")"
[ -f "$mix" ] || fail "the forwarded --apply wrote no Mix.bmp"
kill -0 "$program_pid" || fail "the window ended"
mkdir "$work/fwd"
printf '窗口开着时导入\n' >"$work/fwd/$today.md"
QT_QPA_PLATFORM=offscreen "$program" --import "$work/fwd" >"$work/import.log" 2>&1 || fail "forwarded import: $(cat "$work/import.log")"
grep -q '加在了原记事后面' "$work/import.log" || fail "forwarded import said: $(cat "$work/import.log")"
QT_QPA_PLATFORM=offscreen "$program" --export "$work/fwd-out" >/dev/null || fail "forwarded export"
[ "$(cat "$work/fwd-out/$today.md")" = "$(cat "$work/before/$today.md")"$'\n窗口开着时导入' ] ||
  fail "forwarded import gave: $(cat "$work/fwd-out/$today.md")"
echo "command line: import, export (.ics read by python3-icalendar, folders), --apply, forwarding"
