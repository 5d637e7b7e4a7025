#!/usr/bin/python3
"""A second, independent CalDAV client (python3-caldav), as a phone would be.

Usage: phone.py CALENDAR_URL USER PASSWORD COMMAND [ARGS]
  list                    one line per event: UID, a tab, DESCRIPTION with newlines as \\n
  put UID DATE TEXT       creates or replaces the all-day event UID on DATE (YYYYMMDD)
  delete UID              removes the event UID
  rename UID SUMMARY      gives the event UID another SUMMARY, the rest as it was
  putraw NAME FILE        PUTs FILE's bytes as they are at NAME in the calendar
  dump                    one line per object on the server: its href, a tab, its bytes (base64)
  range FROM TO           the UIDs of the events the server finds from FROM to TO (YYYYMMDD),
                          through its own time-range query
"""
import base64
import datetime
import sys
import urllib.parse
import xml.etree.ElementTree as ET

import caldav
import requests
import requests.auth


def events(calendar):
    for event in calendar.events():
        component = event.icalendar_instance.walk("VEVENT")[0]
        yield str(component.get("UID")), str(component.get("DESCRIPTION", "")), event


def raw_auth(url, user, password):
    if not user:
        return None
    # The login the server asks for: Digest, or Basic in UTF-8, as the program sends it
    # (requests alone would take Latin-1).
    challenge = requests.request("PROPFIND", url, headers={"Depth": "0"})
    if challenge.headers.get("WWW-Authenticate", "").lower().startswith("digest"):
        return requests.auth.HTTPDigestAuth(user, password)
    return (user.encode(), password.encode())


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
    elif command == "rename":
        uid, summary = args
        for other, _, event in events(calendar):
            if other == uid:
                event.icalendar_instance.walk("VEVENT")[0]["SUMMARY"] = summary
                event.save()
    elif command == "putraw":
        name, path = args
        with open(path, "rb") as f:
            body = f.read()
        answer = requests.put(urllib.parse.urljoin(url, urllib.parse.quote(name)), data=body,
                              headers={"Content-Type": "text/calendar; charset=utf-8"},
                              auth=raw_auth(url, user, password))
        if answer.status_code not in (200, 201, 204):
            sys.exit(f"PUT {name}: {answer.status_code} {answer.text}")
    elif command == "dump":
        auth = raw_auth(url, user, password)
        listing = requests.request(
            "PROPFIND", url, headers={"Depth": "1", "Content-Type": "application/xml"}, auth=auth,
            data=b'<propfind xmlns="DAV:"><prop><resourcetype/></prop></propfind>')
        if listing.status_code != 207:
            sys.exit(f"PROPFIND: {listing.status_code}")
        own = urllib.parse.urlparse(url).path
        hrefs = sorted(
            urllib.parse.unquote(r.find("{DAV:}href").text)
            for r in ET.fromstring(listing.content).findall("{DAV:}response")
            if r.find(".//{DAV:}resourcetype/{DAV:}collection") is None)
        for href in hrefs:
            if href.rstrip("/") == urllib.parse.unquote(own).rstrip("/"):
                continue
            got = requests.get(urllib.parse.urljoin(url, urllib.parse.quote(href)), auth=auth)
            if got.status_code != 200:
                sys.exit(f"GET {href}: {got.status_code}")
            print(href + "\t" + base64.b64encode(got.content).decode())
    elif command == "range":
        start, end = (datetime.datetime.strptime(day, "%Y%m%d") for day in args)
        for event in calendar.date_search(start, end):
            print(str(event.icalendar_instance.walk("VEVENT")[0].get("UID")))
    elif command == "delete":
        (uid,) = args
        for other, _, event in events(calendar):
            if other == uid:
                event.delete()
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
