"""An HTTP peer that misbehaves on purpose, for clients that must stay bounded.

The request path picks the behaviour:
  /ok            200 with a short body, connection kept open
  /flood-chunked 200, chunked, chunks without end
  /flood-header  a status line, then one header line without end
  /flood-length  200 announcing 1 TB, then bytes without end
  /trickle       200 announcing 1 MB, then one byte every 50 ms
  /stall         reads the request, never answers
  /close         reads the request, closes without a word
  /garbage       answers bytes that are not HTTP
Every request's body is appended, one line each, to the --log file, so that a
test can count how often the same request arrived. Prints "PORT n" once
listening on 127.0.0.1; ends on SIGTERM, or alone after --lifetime seconds.
"""
import argparse
import signal
import socket
import socketserver
import sys
import threading
import time

LOG_LOCK = threading.Lock()
ARGS = None


def read_request(f):
    line = f.readline(65536)
    if not line:
        return None, b""
    parts = line.split()
    path = parts[1].decode("latin-1") if len(parts) > 1 else "/"
    length = 0
    while True:
        h = f.readline(65536)
        if h in (b"\r\n", b"\n", b""):
            break
        name, _, value = h.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    body = f.read(length) if length else b""
    return path, body


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        deadline = time.monotonic() + ARGS.flood_seconds
        while True:
            try:
                path, body = read_request(self.rfile)
            except (OSError, ValueError):
                return
            if path is None:
                return
            if ARGS.log:
                with LOG_LOCK, open(ARGS.log, "ab") as log:
                    log.write(body.replace(b"\n", b" ") + b"\n")
            w = self.wfile
            try:
                if path == "/ok":
                    w.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok")
                    w.flush()
                    continue
                if path == "/flood-chunked":
                    w.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                    chunk = b"4000\r\n" + b"x" * 0x4000 + b"\r\n"
                    while time.monotonic() < deadline:
                        w.write(chunk)
                elif path == "/flood-header":
                    w.write(b"HTTP/1.1 200 OK\r\nX-Endless: ")
                    piece = b"a" * 65536
                    while time.monotonic() < deadline:
                        w.write(piece)
                elif path == "/flood-length":
                    w.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n")
                    piece = b"y" * 65536
                    while time.monotonic() < deadline:
                        w.write(piece)
                elif path == "/trickle":
                    w.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")
                    while time.monotonic() < deadline:
                        w.write(b"z")
                        w.flush()
                        time.sleep(0.05)
                elif path == "/stall":
                    time.sleep(ARGS.flood_seconds)
                elif path == "/garbage":
                    w.write(b"\x00\x01garbage that is no HTTP\r\n\r\n")
                # /close and anything else: close without a word.
            except OSError:
                pass
            return


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--log")
    ap.add_argument("--flood-seconds", type=float, default=60)
    ap.add_argument("--lifetime", type=float, default=300)
    ARGS = ap.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    timer = threading.Timer(ARGS.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    sys.exit(0)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    main()
