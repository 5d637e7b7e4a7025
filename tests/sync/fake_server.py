#!/usr/bin/python3
"""A small HTTP server for what real calendar servers will not do on request.

Usage: fake_server.py PORT [LOG].  It serves the port on 127.0.0.1 and on 127.0.0.2, so that a
request meant for "another host" reaches it too; with LOG, every request is appended to that
file as "METHOD ADDRESS PATH".  The path says what to do with any request:
  /status/NNN/...     answer with status NNN
  /slow/SECONDS/...   wait, then answer an empty multistatus
  /huge/MB/...        stream MB megabytes of XML without saying how long it is
  /declared/MB/...    the same, after a Content-Length that says so
  /redirect/TARGET    301 to TARGET (percent-encoded)
  /never-matches/...  an empty calendar whose every PUT and DELETE fails its precondition (412)
  /trickle/SECONDS/...  a 207 whose body comes one byte every SECONDS, for ten minutes
  /hostile/cal/       a calendar with one memo whose answers also list hrefs outside it,
                      and whose multiget answers bring their data whatever was asked
  /rewrite/cal/       a calendar that changes the DESCRIPTION of every PUT and answers without
                      an ETag; /rewrite-etag/cal/ answers with one
"""
import http.server
import re
import sys
import threading
import time
import urllib.parse

EMPTY = b'<?xml version="1.0"?><multistatus xmlns="DAV:"/>'
PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 0
LOG = sys.argv[2] if len(sys.argv) > 2 else None
LOCK = threading.Lock()
# The calendars' objects: path (as sent) -> (etag, data), per calendar.
STORE = {}
VERSION = [0]


def event(uid, day, text):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Fake//EN\r\nBEGIN:VEVENT\r\n"
            "UID:%s\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:%s\r\n"
            "SUMMARY:%s\r\nDESCRIPTION:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
            % (uid, day, text, text)).encode()


def hostile_outside():
    """What a hostile calendar lists besides its own: none of it the client's business."""
    return {
        "/principal/x.ics": event("memo-20261202@tevuna", "20261202", "principal"),
        "/hostile/other/y.ics": event("memo-20261203@tevuna", "20261203", "other"),
        "http://127.0.0.2:%d/hostile/cal/evil.ics" % PORT:
            event("memo-20261204@tevuna", "20261204", "evil"),
        "/hostile/cal/../../z.ics": event("memo-20261205@tevuna", "20261205", "dots"),
        "/hostile/cal/%2e%2e/w.ics": event("phone-w@elsewhere", "20261206", "encoded"),
    }


def xml_text(data):
    return data.decode().replace("&", "&amp;").replace("<", "&lt;").encode()


def response(href, etag, data=None):
    prop = b"<getetag>" + etag.encode() + b"</getetag>"
    if data is not None:
        prop += b'<C:calendar-data>' + xml_text(data) + b"</C:calendar-data>"
    return (b"<response><href>" + href.encode() + b"</href><propstat><prop>" + prop +
            b"</prop><status>HTTP/1.1 200 OK</status></propstat></response>")


def multistatus(inner, token=True):
    return (b'<?xml version="1.0"?><multistatus xmlns="DAV:" '
            b'xmlns:C="urn:ietf:params:xml:ns:caldav">' + inner +
            (b"<sync-token>http://fake/sync/%d</sync-token>" % VERSION[0] if token else b"") +
            b"</multistatus>")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if LOG:
            with LOCK, open(LOG, "a") as log:
                log.write("%s %s %s\n" % (self.command, self.server.server_address[0], self.path))
        parts = self.path.split("/")
        what = parts[1] if len(parts) > 1 else ""
        arg = parts[2] if len(parts) > 2 else ""
        if what == "status":
            self.plain(int(arg), b"no")
        elif what == "slow":
            time.sleep(float(arg))
            self.plain(207, EMPTY)
        elif what in ("huge", "declared"):
            size = int(arg) * 1024 * 1024
            self.send_response(207)
            self.send_header("Content-Type", "application/xml")
            if what == "declared":
                self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"<!-- " + b"x" * (65536 - 9) + b" -->"
            try:
                for _ in range(size // len(chunk)):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif what == "never-matches":
            if self.command in ("PUT", "DELETE"):
                self.plain(412, b"")
            else:
                self.plain(207, b'<?xml version="1.0"?><multistatus xmlns="DAV:">'
                                b'<sync-token>http://fake/sync/1</sync-token></multistatus>')
        elif what == "trickle":
            self.send_response(207)
            self.send_header("Content-Type", "application/xml")
            self.end_headers()
            try:
                for _ in range(int(600 / float(arg))):
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(float(arg))
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif what in ("hostile", "rewrite", "rewrite-etag"):
            self.calendar(what, body)
        elif what == "redirect":
            self.send_response(301)
            self.send_header("Location", urllib.parse.unquote(arg))
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.plain(404, b"")

    def calendar(self, what, body):
        root = "/%s/cal/" % what
        with LOCK:
            store = STORE.setdefault(what, {})
            if what == "hostile" and not store:
                store[root + "good.ics"] = ('"g1"', event("memo-20261201@tevuna", "20261201", "好的"))
            if self.command == "PUT":
                data = body
                if what != "hostile":
                    data = re.sub(rb"DESCRIPTION:[^\r\n]*(\r\n[ \t][^\r\n]*)*", "DESCRIPTION:服务器改过".encode(), data)
                VERSION[0] += 1
                etag = '"v%d"' % VERSION[0]
                store[self.path] = (etag, data)
                self.send_response(201)
                if what != "rewrite":
                    self.send_header("ETag", etag)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if self.command == "DELETE":
                store.pop(self.path, None)
                VERSION[0] += 1
                self.plain(204, b"")
                return
            listed = dict(store)
            if what == "hostile":
                listed.update({href: ('"h"', data) for href, data in hostile_outside().items()})
        if self.command == "PROPFIND" and self.headers.get("Depth") == "0":
            self.plain(207, multistatus(
                b"<response><href>" + root.encode() + b"</href><propstat><prop><resourcetype>"
                b"<collection/><C:calendar/></resourcetype><supported-report-set>"
                b"<supported-report><report><sync-collection/></report></supported-report>"
                b"</supported-report-set></prop><status>HTTP/1.1 200 OK</status></propstat>"
                b"</response>", token=False))
        elif self.command == "REPORT" and b"calendar-multiget" in body:
            asked = re.findall(rb"<D:href>([^<]*)</D:href>", body)
            shown = {h: v for h, v in listed.items()
                     if what == "hostile" or h.encode() in asked}
            self.plain(207, multistatus(
                b"".join(response(h, e, d) for h, (e, d) in shown.items()), token=False))
        elif self.command in ("REPORT", "PROPFIND"):
            self.plain(207, multistatus(
                b"".join(response(h, e) for h, (e, _) in listed.items()),
                token=self.command == "REPORT"))
        elif self.command == "GET" and self.path in listed:
            self.plain(200, listed[self.path][1])
        else:
            self.plain(404, b"")

    def plain(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCALENDAR = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    other = Server(("127.0.0.2", PORT), Handler)
    threading.Thread(target=other.serve_forever, daemon=True).start()
    Server(("127.0.0.1", PORT), Handler).serve_forever()
