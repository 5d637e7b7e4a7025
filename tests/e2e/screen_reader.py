#!/usr/bin/python3
"""Reads the running program through the accessibility bus as a screen reader does, and drives
it by real keys (xdotool) and by the accessibility actions. Arguments: the program's process id,
the folder for screenshots (may be empty). Prints one "ok: ..." line a check; exits 1 on the
first failure."""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])
shots = sys.argv[2] if len(sys.argv) > 2 else ""
scale = int(os.environ.get("QT_SCALE_FACTOR", "1"))
tag = f"({scale * 100} %)"
FRAME = "#1F4E99"  # the focus frame's colour


def fail(text):
    print(f"FAIL {tag}: {text}")
    sys.exit(1)


def ok(text):
    print(f"ok {tag}: {text}")


def pump(seconds=0.0):
    """Lets the bus deliver what is pending (events, answers) for a while."""
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.time() >= end:
            return
        time.sleep(0.02)


def wait_for(what, probe, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        pump()
        try:
            found = probe()
        except Exception:  # an object that went away while it was read: read again
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail(what)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(app, role, name=None, pattern=None, showing=True):
    for node in walk(app):
        if node.getRole() != role:
            continue
        if name is not None and node.name != name:
            continue
        if pattern is not None and not re.search(pattern, node.name or ""):
            continue
        if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
            continue
        return node
    return None


def focused(app):
    """The innermost focused object: a day rather than its table."""
    found = None
    for node in walk(app):
        if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() != pyatspi.ROLE_FILLER:
            found = node
    return found


def act(node, action):
    iface = node.queryAction()
    for i in range(iface.nActions):
        if iface.getName(i) == action:
            iface.doAction(i)
            return
    fail(f"{node.name!r} has no {action} action")


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "150", *keys], check=True)


def frame_pixels(node):
    """Pixels of the focus frame's colour in and just round an object, on the screen."""
    # Qt 6.4's bridge gives extents in the program's own (scaled) pixels, not the screen's.
    x, y, w, h = (v * scale for v in node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    m = 4 * scale
    geometry = f"{w + 2 * m}x{h + 2 * m}+{max(0, x - m)}+{max(0, y - m)}"
    xwd = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    out = subprocess.run(
        ["convert", "xwd:-", "-crop", geometry, "+repage", "-alpha", "off", "-fuzz", "8%",
         "-fill", "black", "+opaque", FRAME, "-fill", "white", "-opaque", FRAME,
         "-format", "%[fx:int(mean*w*h+0.5)]", "info:"],
        input=xwd, check=True, capture_output=True).stdout
    return int(out.decode().strip() or 0)


def screenshot(name):
    if shots:
        os.makedirs(shots, exist_ok=True)
        subprocess.run(f"xwd -root -silent | convert xwd:- '{shots}/{name}-{scale}.png'",
                       shell=True, check=False)


# Focus events as a screen reader hears them: the names of the objects that took the focus.
heard = []


def on_focus(event):
    # The name is read later: a call back to the program from inside the event may fail.
    if event.source is not None and (event.type.startswith("focus") or event.detail1 == 1):
        heard.append(event.source)


def heard_names():
    names = []
    for source in heard:
        try:
            names.append(source.name)
        except Exception:
            pass
    return names


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused", "focus:")

app = wait_for("the program never showed on the accessibility bus", application, 60)
today = time.localtime()
table = wait_for("no calendar table", lambda: find(app, pyatspi.ROLE_TABLE))

# 1. The month as a table of 42 cells, every day named with its weekday and lunar date.
if table.childCount != 42:
    fail(f"the calendar table has {table.childCount} cells, not 42")
days = {}
for i in range(table.childCount):
    cell = table.getChildAtIndex(i)
    if cell.getRole() != pyatspi.ROLE_TABLE_CELL:
        fail(f"cell {i} is a {cell.getRoleName()}")
    m = re.match(r"^(\d+)年(\d+)月(\d+)日 星期[一二三四五六日]，农历闰?[正二三四五六七八九十冬腊]"
                 r"[一二]?月(初[一二三四五六七八九十]|十[一二三四五六七八九]|二十|廿[一二三四五六七八九]|三十)",
                 cell.name)
    if m:
        if (int(m[1]), int(m[2])) != (today.tm_year, today.tm_mon):
            fail(f"a day of another month: {cell.name}")
        days[int(m[3])] = (i, cell)
month_days = (GLib.DateTime.new_local(today.tm_year, today.tm_mon % 12 + 1, 1, 0, 0, 0)
              if today.tm_mon < 12 else GLib.DateTime.new_local(today.tm_year + 1, 1, 1, 0, 0, 0)
              ).add_days(-1).get_day_of_month()
if sorted(days) != list(range(1, month_days + 1)):
    fail(f"named days {sorted(days)} are not the month's 1..{month_days}")
ok(f"the calendar is a table of 42 cells; its {month_days} days are named with their lunar dates")

# 2. Today chosen at the start, selected and focused.
start = days[today.tm_mday][1]
state = start.getState()
if not (state.contains(pyatspi.STATE_SELECTED) and state.contains(pyatspi.STATE_FOCUSED)):
    fail(f"today's cell is not selected and focused: {start.name}")
if not start.name.endswith("今天"):
    fail(f"today's cell does not say so: {start.name}")
ok(f"today is the focused, selected cell: {start.name}")

# 3. A day chosen through the cell's press action, then the next one by a real Right key.
day = next(d for d in range(3, month_days)
           if d != today.tm_mday and days[d][0] % 7 != 6 and d + 1 != today.tm_mday)
act(days[day][1], "Press")
wait_for(f"the press on day {day} did not choose it",
         lambda: days[day][1].getState().contains(pyatspi.STATE_SELECTED))
window = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name",
                         "Tevuna"], capture_output=True, text=True).stdout.split()[0]
subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
heard.clear()
key("Right")
after = days[day + 1][1]
wait_for(f"after Right the focused object is not day {day + 1}",
         lambda: focused(app) is not None and focused(app).name == after.name)
wait_for(f"no focus event named day {day + 1}: heard {heard_names()}",
         lambda: after.name in heard_names())
if not after.getState().contains(pyatspi.STATE_SELECTED):
    fail("the day Right moved to is not selected")
memo = wait_for("the memo box is not named for the chosen day",
                lambda: find(app, pyatspi.ROLE_TEXT,
                             f"{today.tm_year}年{today.tm_mon}月{day + 1}日的记事"))
ok(f"Right moves the focus to the next day, heard as \"{after.name}\"; the memo box is "
   f"\"{memo.name}\"")
screenshot("day-focused")
if frame_pixels(after) < 20:
    fail("the focused day shows no focus frame")
ok("the focused day shows its focus frame")

# 4. The day's menu by Shift+F10 and by the menu key. A menu is no child of the application
# on the bus (a screen reader hears of it by its events): its window is looked for.
def popup():
    shown = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), ""],
                           capture_output=True, text=True).stdout.split()
    return [w for w in shown if w != window]


for keys in (["shift+F10"], ["Menu"]):
    key(*keys)
    wait_for(f"{keys[0]} opened no day menu", popup)
    key("Escape")
    wait_for(f"the day menu of {keys[0]} did not close", lambda: not popup())
ok("Shift+F10 and the menu key open the day's menu")

# 5. Every control named, and Shift+Tab goes back through the window in reading order.
for name in ["最小化", "关闭", "插入对号 √", "插入叉号 ×", "插入今天的日期", "给选中的文字上色",
             "选项", "添加到桌面", "选择壁纸", "上一个月", "下一个月", "上一年", "下一年", "今天"]:
    if find(app, pyatspi.ROLE_PUSH_BUTTON, name) is None:
        fail(f"no button named {name}")
ok("the pictures, labels and arrows are buttons named in Chinese")
expected = ["今天", "下一年", "上一年", f"{today.tm_year}年，选择年份", "下一个月", "上一个月",
            f"{today.tm_mon}月，选择月份", "详细黄历", "选择壁纸", "添加到桌面", "选项",
            "给选中的文字上色", "插入今天的日期", "插入叉号 ×", "插入对号 √", "关闭", "最小化"]
for name in expected:
    key("shift+Tab")
    wait_for(f"Shift+Tab did not reach {name}; the focus is on "
             f"{focused(app).name if focused(app) else None!r}",
             lambda: focused(app) is not None and focused(app).name == name)
    # Buttons whose style shows no focus of their own carry the frame too.
    if name in ("上一个月", "插入对号 √"):
        width = focused(app).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[2] * scale
        wait_for(f"no focus frame round {name}", lambda: frame_pixels(focused(app)) >= width, 5)
ok("Shift+Tab goes back through the window in reading order, the focus framed on the way")
# Forward again to 添加到桌面: the frame shows round it while it has the focus.
button = find(app, pyatspi.ROLE_PUSH_BUTTON, "添加到桌面")
before = frame_pixels(button)
for name in ["关闭", "插入对号 √", "插入叉号 ×", "插入今天的日期", "给选中的文字上色", "选项",
             "添加到桌面"]:
    key("Tab")
    wait_for(f"Tab did not reach {name}",
             lambda: focused(app) is not None and focused(app).name == name)
pump(0.5)
screenshot("button-focused")
framed = frame_pixels(button)
if framed - before < 2 * (button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[2]):
    fail(f"no focus frame round 添加到桌面 ({before} pixels before, {framed} with the focus)")
ok(f"a focus frame shows round the focused picture button ({framed - before} pixels)")

# 6. Enter on 添加到桌面 (the keyboard) and the press action (a screen reader) both lead to the
# confirmation, whose buttons are named.
def confirmation():
    return find(app, pyatspi.ROLE_PUSH_BUTTON, pattern="^(确定|取消)$")


for how in ("Return", "action"):
    if how == "Return":
        key("Return")
    else:
        act(find(app, pyatspi.ROLE_PUSH_BUTTON, "添加到桌面"), "Press")
    wait_for(f"{how} on 添加到桌面 did not open the confirmation", confirmation)
    dialog = wait_for("the confirmation is no dialog on the bus",
                      lambda: find(app, pyatspi.ROLE_DIALOG, pattern="^更换桌面壁纸"))
    names = sorted({n.name for n in walk(dialog) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON})
    if names != ["关闭", "取消", "确定"]:
        fail(f"the confirmation's buttons are named {names}")
    key("Escape")
    wait_for("Esc did not close the confirmation", lambda: confirmation() is None)
ok(f"Enter and the press action on 添加到桌面 open the confirmation (buttons {names})")

# 7. The month stepped by the keyboard keeps the focus on its arrow; the table follows.
subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
act(find(app, pyatspi.ROLE_PUSH_BUTTON, "今天"), "Press")
wait_for("今天 did not go back to today",
         lambda: table.name == f"{today.tm_year}年{today.tm_mon}月 日历")
for name in ["今天", "下一年", "上一年", f"{today.tm_year}年，选择年份", "下一个月"]:
    key("shift+Tab")
    wait_for(f"Shift+Tab did not reach {name}",
             lambda: focused(app) is not None and focused(app).name == name)
key("space")
nxt = (today.tm_year + (today.tm_mon == 12), today.tm_mon % 12 + 1)
wait_for("Space on 下一个月 did not show the next month",
         lambda: table.name == f"{nxt[0]}年{nxt[1]}月 日历")
if focused(app) is None or focused(app).name != "下一个月":
    fail("the focus left 下一个月 after its step")
ok(f"Space on 下一个月 shows {table.name} and keeps the focus for the next step")

# 8. Enter on 选项 opens the options menu.
for name in ["上一个月", f"{nxt[1]}月，选择月份", "详细黄历", "选择壁纸", "添加到桌面", "选项"]:
    key("shift+Tab")
    wait_for(f"Shift+Tab did not reach {name}",
             lambda: focused(app) is not None and focused(app).name == name)
key("Return")
wait_for("Enter on 选项 opened no menu", popup)
key("Escape")
wait_for("Esc did not close the options menu", lambda: not popup())
ok("Enter on 选项 opens the options menu")

# 9. The search window (Ctrl+F) is a window on the bus, its field named and focused, so a
# screen reader speaks in it.
key("ctrl+f")
search = wait_for("Ctrl+F showed no search window named 查找记事",
                  lambda: find(app, pyatspi.ROLE_FRAME, "查找记事"))
wait_for("the search field is not focused and named",
         lambda: focused(app) is not None and focused(app).name == "要查找的文字")
ok(f"Ctrl+F opens {search.getRoleName()} \"{search.name}\" with the focus on \"要查找的文字\"")
