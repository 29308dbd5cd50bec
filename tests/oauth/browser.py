#!/usr/bin/python3
"""A scripted browser for the OAuth 2 tests: opens the authorization URL,
follows the provider's redirect to the loopback listener, and appends
"<status>" (and the page's alert class) to $OAUTH_BROWSER_LOG.

$OAUTH_BROWSER_MODE: follow (default), wrong-state, error, none (never
connects), idle-first (a spare connection that sends nothing, then follow).
"""
import http.client
import os
import re
import socket
import sys
import urllib.parse


def get(url):
    u = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(u.hostname, u.port, timeout=20)
    conn.request("GET", u.path + ("?" + u.query if u.query else ""))
    r = conn.getresponse()
    return r.status, r.getheader("Location"), r.read().decode("utf-8", "replace")


def main():
    mode = os.environ.get("OAUTH_BROWSER_MODE", "follow")
    log = os.environ.get("OAUTH_BROWSER_LOG")
    if mode == "none":
        return 0
    status, location, _ = get(sys.argv[1])
    if status not in (301, 302, 303) or not location:
        return 1
    u = urllib.parse.urlsplit(location)
    query = urllib.parse.parse_qs(u.query)
    if mode == "wrong-state":
        query["state"] = ["not-the-state"]
    if mode == "error":
        query = {"state": query["state"], "error": ["access_denied"],
                 "error_description": ["L'utilisateur a refusé <b>"]}
    if mode == "idle-first":
        s = socket.create_connection((u.hostname, u.port))
        s.close()
    target = urllib.parse.urlunsplit((u.scheme, u.netloc, u.path or "/", urllib.parse.urlencode(query, doseq=True), ""))
    status, _, page = get(target)
    if log:
        alert = re.search(r'class="alert alert-(\w+)"', page)
        with open(log, "a") as f:
            f.write("%d %s\n" % (status, alert.group(1) if alert else "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
