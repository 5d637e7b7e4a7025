#!/usr/bin/python3
"""Between the sync and a real server: passes every request on, except the one it is told
to spoil, so a test can break a round at any of its requests.

Usage: flaky_proxy.py PORT TARGET_PORT
Control (answered by the proxy itself):
  GET /__fault/KIND/N   the N-th request from now (1: the next) gets KIND:
                        500, 401, 412  answered so, the server never sees it
                        drop           the connection closed, the server never sees it
                        cut            passed on (the server does it), the connection closed
                                       before the answer: a server or cable gone mid-request
                        late500        passed on, then answered 500
                        slow           passed on, answered after 2 s
  GET /__count          how many requests passed since the last /__fault
"""
import http.client
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TARGET = int(sys.argv[2])
lock = threading.Lock()
state = {"kind": None, "at": 0, "seen": 0}


class Proxy(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        if self.path.startswith("/__fault/"):
            _, _, kind, at = self.path.split("/")
            with lock:
                state.update(kind=kind, at=int(at), seen=0)
            return self.answer(200)
        if self.path == "/__count":
            with lock:
                return self.answer(200, str(state["seen"]).encode())
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        with lock:
            state["seen"] += 1
            fault = state["kind"] if state["seen"] == state["at"] else None
        if fault in ("500", "401", "412"):
            return self.answer(int(fault), b"spoiled")
        if fault == "drop":
            self.close_connection = True
            return
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("connection", "keep-alive", "proxy-connection")}
        upstream = http.client.HTTPConnection("127.0.0.1", TARGET, timeout=60)
        upstream.request(self.command, self.path, body=body, headers=headers)
        response = upstream.getresponse()
        data = response.read()
        upstream.close()
        if fault == "cut":
            self.close_connection = True
            return
        if fault == "late500":
            return self.answer(500, b"spoiled after")
        if fault == "slow":
            time.sleep(2)
        self.send_response(response.status)
        for k, v in response.getheaders():
            if k.lower() not in ("transfer-encoding", "connection", "content-length"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


ThreadingHTTPServer.daemon_threads = True
ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Proxy).serve_forever()
