#!/usr/bin/env python3
"""Writes icalendar_written.ics, a holiday calendar as the Python icalendar library writes it
(Debian: python3-icalendar): folded long lines, escaped commas and semicolons, date-time
values, an alarm inside an event and an event that only names a festival. Run by hand; the
result is committed, so the tests need no Python. chinese-days-2024-2026.ics is the
subscription calendar of the chinese-days package 1.5.7 (MIT, see chinese-days-LICENSE)."""
import datetime
import pathlib

from icalendar import Alarm, Calendar, Event

cal = Calendar()
cal.add('prodid', '-//Tevuna test samples//icalendar//ZH')
cal.add('version', '2.0')


def event(uid, summary, start, end=None, description=None, duration=None):
    e = Event()
    e.add('uid', uid)
    e.add('summary', summary)
    e.add('dtstart', start)
    if end is not None:
        e.add('dtend', end)
    if duration is not None:
        e.add('duration', duration)
    if description is not None:
        e.add('description', description)
    cal.add_component(e)
    return e


d = datetime.date
event('a@tevuna', '春节 假期 第1天/共9天', d(2027, 2, 6), d(2027, 2, 15),
      description='国务院办公厅通知：2月6日（农历腊月三十）至14日放假调休，共9天；'
                  '请注意安排工作, 以及值班; 详见通知原文。这一行很长，会被折行。')
event('b@tevuna', '春节 补班', d(2027, 2, 20))
ev = event('c@tevuna', '国庆节 (休)', datetime.datetime(2027, 10, 1, 0, 0),
           datetime.datetime(2027, 10, 8, 0, 0))
alarm = Alarm()
alarm.add('action', 'DISPLAY')
alarm.add('description', '上班提醒')
alarm.add('trigger', datetime.timedelta(hours=-1))
ev.add_component(alarm)
event('d@tevuna', '元旦（休）', d(2027, 1, 1), duration=datetime.timedelta(days=1))
event('e@tevuna', '情人节', d(2027, 2, 14))

out = pathlib.Path(__file__).with_name('icalendar_written.ics')
out.write_bytes(cal.to_ical())
