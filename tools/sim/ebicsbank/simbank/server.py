"""HTTP(S) front of the simulated bank, with the transport faults."""

import http.server
import socket
import socketserver
import ssl
import sys
import threading
import time

from . import ebicscrypto as ec
from .responses import serialize

MAX_BODY = 64 * 1024 * 1024
HTML_PAGE = (b"<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>"
             b"<body><h1>Service temporarily unavailable</h1></body></html>\n")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, bank, tls_context=None):
        self.bank = bank
        self.tls_context = tls_context
        super().__init__(addr, Handler)

    def handle_error(self, request, client_address):
        # One line instead of a traceback: failed handshakes and dropped clients are routine here.
        exc = sys.exc_info()[1]
        self.bank.log(f"connection from {client_address[0]}:{client_address[1]} ended: {exc!r}"[:300])

    def get_request(self):
        sock, addr = super().get_request()
        if self.tls_context is not None:
            # The handshake runs in the handler thread, so one slow client blocks nobody.
            sock = self.tls_context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "EbicsBankSimulator/1.0"
    timeout = 120

    def setup(self):
        super().setup()
        if isinstance(self.connection, ssl.SSLSocket):
            try:
                self.connection.do_handshake()
            except (ssl.SSLError, OSError) as exc:
                self.server.bank.log(f"TLS handshake failed: {exc}")
                self.close_connection = True
                raise

    def log_message(self, fmt, *args):  # the bank keeps its own log
        pass

    def _read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            chunks, total = [], 0
            while True:
                line = self.rfile.readline(1024)
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                total += size
                if total > MAX_BODY:
                    return None
                chunks.append(self.rfile.read(size))
                self.rfile.readline(16)
        length = int(self.headers.get("Content-Length") or "0")
        if length > MAX_BODY:
            return None
        return self.rfile.read(length)

    def _send(self, status, body, ctype="text/plain; charset=UTF-8", length=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        self._send(405, b"EBICS requests are POSTed\n")

    def do_POST(self):
        bank = self.server.bank
        try:
            body = self._read_body()
        except (ValueError, OSError):
            self.close_connection = True
            return
        if body is None:
            self.close_connection = True
            self._send(413, b"request too large\n")
            return
        try:
            req = bank.peek(body)
        except ValueError as exc:
            bank.log(f"rejected: {exc}"[:300])
            self._send(400, b"not an EBICS request\n")
            return
        ot, phase = req.order_type or "?", req.phase
        fault = bank.faults.find({"close", "html", "empty", "http500", "rc", "stall",
                                  "truncate", "cut"}, ot, phase, bank.log)
        badsig = bank.faults.find({"badsig"}, ot, phase, bank.log)
        label = f"{req.version or 'H000'} {ot} {phase}"
        if fault is not None and fault.kind == "stall":
            bank.log(f"{label}: fault {fault.switch}, holding the answer {fault.seconds}s")
            time.sleep(fault.seconds)
        if fault is not None and fault.kind in ("close", "html", "empty", "http500"):
            bank.log(f"{label}: fault {fault.switch}")
            self._transport_fault(fault.kind)
            return
        if fault is not None and fault.kind == "rc":
            root = bank.error_response(req, fault.code)
            code = fault.code
            bank.log(f"{label}: fault {fault.switch}")
        else:
            try:
                root, code = bank.handle(req)
            except Exception as exc:  # a bug in the bank must not kill the connection silently
                bank.log(f"{label}: internal error {exc!r}")
                root = bank.error_response(req, "061099")
                code = "061099"
        renamed = bank.faults.find({"phase"}, ot, phase, bank.log)
        if renamed is not None:
            _rename_phase(root, renamed.code)
            bank.ec_resign(root, req)
            bank.log(f"{label}: fault {renamed.switch}")
        if badsig is not None:
            _corrupt_signature(root)
            bank.log(f"{label}: fault {badsig.switch}")
        data = serialize(root)
        tx = root.findtext(".//{*}TransactionID") or ""
        bank.log(f"{label} rc={code}" + (f" tx={tx}" if tx else ""))
        if fault is not None and fault.kind == "truncate":
            self.close_connection = True
            self._send(200, data[:len(data) // 2], length=len(data))
            return
        if fault is not None and fault.kind == "cut":
            data = data[:len(data) // 2]
        self._send(200, data, "text/xml; charset=UTF-8")

    def _transport_fault(self, kind):
        if kind == "close":
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if kind == "html":
            self._send(200, HTML_PAGE, "text/html; charset=UTF-8")
        elif kind == "empty":
            self._send(200, b"", "text/xml; charset=UTF-8")
        else:
            self._send(500, b"Internal Server Error\n")


def _rename_phase(root, name):
    for e in root.iter("{*}TransactionPhase"):
        e.text = name


def _corrupt_signature(root):
    sv = root.find(".//{%s}SignatureValue" % ec.DS)
    if sv is None or not sv.text:
        return
    raw = bytearray(ec.unb64(sv.text))
    raw[len(raw) // 2] ^= 0x01
    sv.text = ec.b64(bytes(raw))


def serve(bank, port, tls_cert=None, tls_key=None, on_ready=None):
    ctx = None
    if tls_cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(tls_cert, tls_key)
    server = Server(("127.0.0.1", port), bank, ctx)
    actual = server.server_address[1]
    bank.url = f"{'https' if ctx else 'http'}://127.0.0.1:{actual}/ebics"
    if on_ready:
        on_ready(server, actual)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()


def stopper(server):
    """Stops serve_forever from a signal handler (shutdown must run on another thread)."""
    threading.Thread(target=server.shutdown, daemon=True).start()

