#!/usr/bin/python3
"""A second, independent CalDAV client (python3-caldav), as a phone would be.

Usage: phone.py CALENDAR_URL USER PASSWORD COMMAND [ARGS]
  list                    one line per event: UID, a tab, DESCRIPTION with newlines as \\n
  put UID DATE TEXT       creates or replaces the all-day event UID on DATE (YYYYMMDD)
  delete UID              removes the event UID
"""
import sys

import caldav


def events(calendar):
    for event in calendar.events():
        component = event.icalendar_instance.walk("VEVENT")[0]
        yield str(component.get("UID")), str(component.get("DESCRIPTION", "")), event


def main():
    url, user, password, command, *args = sys.argv[1:]
    client = caldav.DAVClient(url, username=user or None, password=password or None)
    calendar = client.calendar(url=url)
    if command == "list":
        for uid, text, _ in events(calendar):
            print(uid + "\t" + text.replace("\n", "\\n"))
    elif command == "put":
        uid, date, text = args
        escaped = text.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,").replace("\n", "\\n")
        ics = (
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\n"
            f"UID:{uid}\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:{date}\r\n"
            f"SUMMARY:{text.splitlines()[0] if text else ''}\r\nDESCRIPTION:{escaped}\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n")
        for other, _, event in events(calendar):
            if other == uid:  # an edit keeps the resource where it is
                event.data = ics
                event.save()
                return
        calendar.save_event(ics)
    elif command == "delete":
        (uid,) = args
        for other, _, event in events(calendar):
            if other == uid:
                event.delete()
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
