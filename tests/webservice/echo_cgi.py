#!/usr/bin/python3
"""CGI peer of the web service client tests: echoes what the server received.

The answer (application/octet-stream) holds "METHOD m", "TARGET t", one
"HEADER Name: value" line per request header, "LENGTH n", an empty line and
the body as received. The query parameter "mode" asks for other answers
instead (see MODES)."""
import os
import sys
import urllib.parse


def request_text(body):
    lines = ["METHOD " + os.environ.get("REQUEST_METHOD", ""), "TARGET " + os.environ.get("REQUEST_URI", "")]
    for key in sorted(os.environ):
        if key.startswith("HTTP_"):
            name = "-".join(w.capitalize() for w in key[5:].split("_"))
            lines.append("HEADER %s: %s" % (name, os.environ[key]))
    if os.environ.get("CONTENT_TYPE"):
        lines.append("HEADER Content-Type: " + os.environ["CONTENT_TYPE"])
    lines.append("LENGTH %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


def answer(status, headers, body):
    out = sys.stdout.buffer
    out.write(("Status: %s\r\n" % status).encode())
    for name, value in headers:
        out.write(("%s: %s\r\n" % (name, value)).encode())
    out.write(b"Content-Length: %d\r\n\r\n" % len(body))
    out.write(body)
    out.flush()


def main():
    length = int(os.environ.get("CONTENT_LENGTH") or 0)
    body = sys.stdin.buffer.read(length) if length else b""
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(os.environ.get("REQUEST_URI", "")).query)
    mode = query.get("mode", [""])[0]
    if mode == "status":
        code = query.get("code", ["404"])[0]
        text = query.get("text", [""])[0].encode()
        answer(code + " Status", [("Content-Type", "text/plain")], text)
    elif mode == "cookies":
        answer("200 OK", [("Set-Cookie", "a=1; Path=/"), ("Set-Cookie", "b=two"), ("Content-Type", "text/plain")],
               b"cookies\n")
    elif mode == "json":
        answer("200 OK", [("Content-Type", "application/json; charset=utf-8"), ("X-Extra", "one")],
               '{"caf\u00e9":1}'.encode())
    elif mode == "related":
        parts = (b"--B1\r\nContent-Type: text/xml\r\nContent-ID: <att1>\r\n\r\n<a>attachment</a>\r\n"
                 b"--B1\r\nContent-Type: text/xml\r\nContent-ID: <root>\r\n\r\n<r>root</r>\r\n"
                 b"--B1\r\nContent-Type: application/octet-stream\r\nContent-ID: <att2>\r\n\r\n\x00\x01bin\r\n"
                 b"--B1--\r\n")
        answer("200 OK", [("Content-Type", 'multipart/related; boundary="B1"; start="<root>"; type="text/xml"')],
               parts)
    elif mode == "mixed":
        parts = b"--B2\r\nContent-Type: text/plain\r\n\r\none\r\n--B2--\r\n"
        answer("200 OK", [("Content-Type", "multipart/mixed; boundary=B2")], parts)
    else:
        answer("200 OK", [("Content-Type", "application/octet-stream")], request_text(body))


main()
