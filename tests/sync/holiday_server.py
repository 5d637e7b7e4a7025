#!/usr/bin/env python3
"""A small web server for holiday-calendar subscriptions in tests.

Serves the files of a folder like `python3 -m http.server` (which answers If-Modified-Since
itself) and adds what a publisher's server does besides: a strong ETag for every file, and 304
for a matching If-None-Match. Each request is logged as one tab-separated line: method, path,
If-None-Match, If-Modified-Since, status. A few paths act as misbehaving servers:
/redirect-insecure sends the client on to plain http on another machine, /endless sends
calendar lines forever without a size.

usage: holiday_server.py FOLDER LOG PORTFILE
"""
import hashlib
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=FOLDER, **kwargs)

    def log_request(self, code="-", size="-"):
        with open(LOG, "a", encoding="utf-8") as log:
            log.write("\t".join([self.command, self.path,
                                 self.headers.get("If-None-Match", "-"),
                                 self.headers.get("If-Modified-Since", "-"),
                                 str(getattr(code, "value", code))]) + "\n")

    def log_message(self, *args):
        pass

    def etag(self, path):
        with open(path, "rb") as f:
            return '"' + hashlib.sha256(f.read()).hexdigest()[:32] + '"'

    def send_head(self):
        if self.path == "/redirect-insecure":
            self.send_response(302)
            self.send_header("Location", "http://example.com/holidays.ics")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if self.path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.end_headers()
            line = b"X-FILLER:" + b"x" * 60 + b"\r\n"
            try:
                self.wfile.write(b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n")
                while True:
                    self.wfile.write(line * 1000)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return None
        path = self.translate_path(self.path)
        if os.path.isfile(path):
            tag = self.etag(path)
            if self.headers.get("If-None-Match") == tag:
                self.send_response(304)
                self.send_header("ETag", tag)
                self.end_headers()
                return None
            self._etag = tag
        return super().send_head()

    def end_headers(self):
        tag = getattr(self, "_etag", None)
        if tag:
            self.send_header("ETag", tag)
            self._etag = None
        super().end_headers()

    def guess_type(self, path):
        return "text/calendar" if path.endswith(".ics") else super().guess_type(path)


FOLDER, LOG, PORTFILE = sys.argv[1:4]
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(PORTFILE + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(PORTFILE + ".tmp", PORTFILE)
server.serve_forever()
