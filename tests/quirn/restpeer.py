#!/usr/bin/python3
"""HTTP peer of quirn rest's tests on 127.0.0.1: prints "PORT n" and serves

  /echo...     200: METHOD, TARGET, the headers as received, LENGTH, an empty line, the body
  /status/N    status N with the text "status N"
  /binary      the 256 byte values in order
  /challenge   401 with a Basic challenge unless Authorization is sent, then the echo
  /cookie      a cookie on the first visit, the echo once it comes back
  /loop/N      302 to /loop/N+1, for ever
  /stall       reads the request and never answers
  /cut         announces 1000 bytes, sends 10 and closes
  /flood       a body without length that never ends
  /headerflood header lines that never end

With --tls CERT KEY the server speaks TLS; --client-ca CA then asks for a client
certificate issued by CA and echoes its common name ("CLIENT cn")."""
import argparse
import socketserver
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def send(self, code, data, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def echo(self, body):
        lines = ["METHOD " + self.command, "TARGET " + self.path]
        lines += ["HEADER %s: %s" % (k, v) for k, v in self.headers.items()]
        cert = self.connection.getpeercert() if hasattr(self.connection, "getpeercert") else None
        if cert:
            lines.append("CLIENT " + dict(x[0] for x in cert["subject"]).get("commonName", ""))
        lines.append("LENGTH %d" % len(body))
        self.send(200, ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body,
                  [("Content-Type", "application/octet-stream")])

    def handle_any(self):
        body = self.body()
        p = self.path
        if p.startswith("/status/"):
            code = int(p.split("/")[2])
            self.send(code, b"status %d" % code, [("Content-Type", "text/plain")])
        elif p.startswith("/binary"):
            self.send(200, bytes(range(256)), [("Content-Type", "application/octet-stream")])
        elif p.startswith("/challenge") and not self.headers.get("Authorization"):
            self.send(401, b"", [("WWW-Authenticate", 'Basic realm="quirn"')])
        elif p.startswith("/cookie") and "probe=1" not in (self.headers.get("Cookie") or ""):
            self.send(200, b"first", [("Set-Cookie", "probe=1; Path=/")])
        elif p.startswith("/loop/"):
            n = int(p.split("/")[2].split("?")[0])
            self.send(302, b"", [("Location", "/loop/%d" % (n + 1))])
        elif p.startswith("/stall"):
            time.sleep(60)
        elif p.startswith("/cut"):
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif p.startswith("/flood"):
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
            chunk = b"x" * 65536
            try:
                for _ in range(100000):
                    self.wfile.write(chunk)
            except OSError:
                pass
            self.close_connection = True
        elif p.startswith("/headerflood"):
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            try:
                for i in range(1000000):
                    self.wfile.write(b"X-Flood-%d: yes\r\n" % i)
            except OSError:
                pass
            self.close_connection = True
        else:
            self.echo(body)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    ap.add_argument("--client-ca", help="require a client certificate issued by this CA")
    args = ap.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if args.tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls[0], args.tls[1])
        if args.client_ca:
            ctx.verify_mode = ssl.CERT_REQUIRED
            ctx.load_verify_locations(args.client_ca)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


main()
