#!/usr/bin/python3
"""A small HTTP server for what real calendar servers will not do on request.

Usage: fake_server.py PORT.  The path says what to do with any request:
  /status/NNN/...     answer with status NNN
  /slow/SECONDS/...   wait, then answer an empty multistatus
  /huge/MB/...        stream MB megabytes of XML without saying how long it is
  /declared/MB/...    the same, after a Content-Length that says so
  /redirect/TARGET    301 to TARGET (percent-encoded)
  /never-matches/...  an empty calendar whose every PUT and DELETE fails its precondition (412)
"""
import http.server
import sys
import time
import urllib.parse

EMPTY = b'<?xml version="1.0"?><multistatus xmlns="DAV:"/>'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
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
        elif what == "redirect":
            self.send_response(301)
            self.send_header("Location", urllib.parse.unquote(arg))
            self.send_header("Content-Length", "0")
            self.end_headers()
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
    Server(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
