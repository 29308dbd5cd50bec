#!/usr/bin/python3
"""Google Maps Directions and Cloud Translation (v2) on 127.0.0.1, for tests.

Prints "PORT <n>" on its first line once it listens. Answers in the services'
documented shapes; which answer comes is chosen by the request itself (see
README.md). Control endpoints, not counted as requests:
  GET /_sim/stats   {"directions": n, "translate": n, "total": n}
  GET /_sim/last    the last counted request: method, target, headers, body
  GET /_sim/reset   counters and the last request back to zero
"""

import argparse
import hashlib
import json
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

DIRECTIONS_PATH = "/maps/api/directions/json"
TRANSLATE_PATH = "/language/translate/v2"
MAX_GET_TARGET = 2048   # longer GET request targets get 414, as Google does

WORDS = {
    ("hello", "fr"): "bonjour", ("thank you", "fr"): "merci", ("tea", "fr"): "thé",
    ("good morning", "de"): "guten Morgen", ("hello", "de"): "hallo", ("hello", "es"): "hola",
    ("bonjour", "en"): "hello", ("thé", "en"): "tea", ("street", "fr"): "rue",
}
LANGUAGES = {"en", "fr", "de", "es", "it", "nl", "pt", "ja", "zh"}
MODES = {"driving": "DRIVING", "walking": "WALKING", "bicycling": "BICYCLING", "transit": "TRANSIT"}
STEP_TEXT = {
    "en": ["Head <b>north</b> on <b>{}</b>", "Turn <b>right</b> towards <b>{}</b>"],
    "fr": ["Prendre la direction <b>nord</b> sur <b>{}</b>", "Tourner à <b>droite</b> vers <b>{}</b>"],
}


class State:
    def __init__(self, key):
        self.key = key
        self.lock = threading.Lock()
        self.counts = {"directions": 0, "translate": 0}
        self.last = {}

    def count(self, kind, record):
        with self.lock:
            self.counts[kind] += 1
            self.last = record

    def stats(self):
        with self.lock:
            return dict(self.counts, total=sum(self.counts.values()))


def figure(text, low, high):
    """A stable number between low and high drawn from a text."""
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return low + int.from_bytes(digest[:4], "big") % (high - low + 1)


def location(text):
    return {"lat": figure(text + "lat", 43000, 50000) / 1000.0,
            "lng": figure(text + "lng", -1000, 7000) / 1000.0}


def value_text(value, unit):
    if unit == "m":
        return {"text": f"{value / 1000.0:.1f} km", "value": value}
    return {"text": f"{max(1, value // 60)} mins", "value": value}


def directions_leg(start, end, mode, language, with_traffic):
    steps = []
    texts = STEP_TEXT.get(language, STEP_TEXT["en"])
    travel = MODES.get(mode, "DRIVING")
    for i, text in enumerate(texts):
        distance = figure(f"{start}|{end}|{i}", 100, 40000)
        speed = {"WALKING": 1.3, "BICYCLING": 4.5}.get(travel, 13.0)
        steps.append({
            "distance": value_text(distance, "m"),
            "duration": value_text(int(distance / speed), "s"),
            "start_location": location(f"{start}|{i}"),
            "end_location": location(end) if i == len(texts) - 1 else location(f"{start}|{i + 1}"),
            "html_instructions": text.format(end if i else start),
            "travel_mode": "WALKING" if travel == "TRANSIT" and i == 0 else travel,
            "polyline": {"points": "a~l~Fjk~uOwHJy@P"},
        })
    distance = sum(s["distance"]["value"] for s in steps)
    duration = sum(s["duration"]["value"] for s in steps)
    leg = {
        "distance": value_text(distance, "m"),
        "duration": value_text(duration, "s"),
        "start_address": start, "start_location": location(start),
        "end_address": end, "end_location": location(end),
        "steps": steps, "traffic_speed_entry": [], "via_waypoint": [],
    }
    if with_traffic:
        leg["duration_in_traffic"] = value_text(duration + duration // 5, "s")
    return leg


def directions(params, state):
    """(HTTP status, body) of a Directions request."""
    origin = params.get("origin", "")
    destination = params.get("destination", "")
    key = params.get("key", "")
    places = [origin, destination]

    def status(code, message=None, **extra):
        body = {"geocoded_waypoints": [], "routes": [], "status": code}
        if message:
            body["error_message"] = message
        body.update(extra)
        return body

    if key != state.key:
        return status("REQUEST_DENIED", "The provided API key is invalid.")
    if not origin or not destination:
        missing = "origin" if not origin else "destination"
        return status("INVALID_REQUEST", f"Invalid request. Missing the '{missing}' parameter.")
    mode = params.get("mode", "driving")
    if mode not in MODES:
        return status("INVALID_REQUEST", f"Invalid request. Invalid 'mode' parameter. '{mode}' is not a valid travel mode.")
    if "nowhere" in places:
        return status("NOT_FOUND", geocoded_waypoints=[
            {"geocoder_status": "ZERO_RESULTS"} if p == "nowhere" else {"geocoder_status": "OK", "place_id": "x"}
            for p in places])
    if "ocean" in places:
        return status("ZERO_RESULTS")
    if "overlimit" in places:
        return status("OVER_QUERY_LIMIT", "You have exceeded your rate-limit for this API.")
    if "unknown" in places:
        return status("UNKNOWN_ERROR")
    if "noroute" in places:
        return {"geocoded_waypoints": [], "routes": [], "status": "OK"}
    waypoints = [w for w in params.get("waypoints", "").split("|") if w]
    stops = [origin] + waypoints + [destination]
    language = params.get("language", "en")
    with_traffic = mode == "driving" and "departure_time" in params
    legs = [directions_leg(a, b, mode, language, with_traffic) for a, b in zip(stops, stops[1:])]
    route = {"bounds": {}, "copyrights": "Map data simulated", "legs": legs,
             "overview_polyline": {"points": "a~l~Fjk~uOwHJy@P"}, "summary": f"{origin} - {destination}",
             "warnings": [], "waypoint_order": list(range(len(waypoints)))}
    if mode == "transit":
        route["fare"] = {"currency": "EUR", "value": 2.5, "text": "2,50 €"}
    return {"geocoded_waypoints": [{"geocoder_status": "OK", "place_id": p} for p in stops],
            "routes": [route], "status": "OK"}


def google_error(code, message, reason, status, domain="global"):
    return code, {"error": {"code": code, "message": message,
                            "errors": [{"message": message, "domain": domain, "reason": reason}],
                            "status": status}}


def translate(params, state):
    """(HTTP status, body) of a Translation v2 request; params hold lists."""
    key = params.get("key", [""])[0]
    if not key:
        return google_error(403, "The request is missing a valid API key.", "forbidden", "PERMISSION_DENIED")
    if key != state.key:
        return google_error(400, "API key not valid. Please pass a valid API key.", "badRequest",
                            "INVALID_ARGUMENT")
    texts = params.get("q", [])
    target = params.get("target", [""])[0]
    source = params.get("source", [""])[0]
    if not target:
        return google_error(400, "Missing required field target", "required", "INVALID_ARGUMENT")
    if not texts:
        return google_error(400, "Missing required field q", "required", "INVALID_ARGUMENT")
    if target not in LANGUAGES or (source and source not in LANGUAGES):
        return google_error(400, "Invalid Value", "invalid", "INVALID_ARGUMENT")
    if "!ratelimit" in texts:
        return google_error(403, "User Rate Limit Exceeded", "userRateLimitExceeded", "PERMISSION_DENIED",
                            "usageLimits")
    if "!backend" in texts:
        return google_error(500, "Backend Error", "backendError", "INTERNAL")
    out = []
    for text in texts:
        item = {"translatedText": "" if text == "!empty" else WORDS.get((text.lower(), target), f"[{target}] {text}")}
        if not source:
            item["detectedSourceLanguage"] = "fr" if text in ("bonjour", "thé") else "en"
        out.append(item)
    return 200, {"data": {"translations": out}}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "googlesim/1"

    def log_message(self, fmt, *args):
        sys.stderr.write("googlesim: " + (fmt % args) + "\n")

    def send_json(self, code, body, content_type="application/json; charset=UTF-8"):
        data = json.dumps(body, ensure_ascii=False).encode("utf-8")
        self.send_bytes(code, data, content_type)

    def send_bytes(self, code, data, content_type):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        self.handle_request(self.read_body())

    def handle_request(self, body):
        state = self.server.state
        parts = urlsplit(self.path)
        if parts.path.startswith("/_sim/"):
            return self.control(parts.path, state)
        record = {"method": self.command, "target": self.path, "headers": dict(self.headers.items()),
                  "body": body.decode("utf-8", "replace")}
        if parts.path == DIRECTIONS_PATH and self.command == "GET":
            state.count("directions", record)
            flat = {k: v[0] for k, v in parse_qs(parts.query, keep_blank_values=True).items()}
            if self.misbehave(flat.get("origin", "")):
                return
            return self.send_json(200, directions(flat, state))
        # Below any base path, so that a long base address can push a GET past the limit.
        if parts.path.endswith(TRANSLATE_PATH):
            state.count("translate", record)
            if self.command == "GET" and len(self.path) > MAX_GET_TARGET:
                html = b"<html><body><h1>414.</h1> The requested URL is too large to process.</body></html>"
                return self.send_bytes(414, html, "text/html; charset=UTF-8")
            query = parse_qs(parts.query, keep_blank_values=True)
            if self.command == "POST":
                for k, v in parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True).items():
                    query.setdefault(k, []).extend(v)
            code, answer = translate(query, state)
            return self.send_json(code, answer)
        self.send_json(404, {"error": {"code": 404, "message": "Not Found", "status": "NOT_FOUND"}})

    def misbehave(self, origin):
        """Faults named by the origin: the server stalls, floods, closes or lies."""
        if origin == "!stall":
            time.sleep(self.server.stall_seconds)
            self.close_connection = True
            return True
        if origin == "!close":
            self.close_connection = True
            return True
        if origin == "!lie":
            self.send_bytes(200, b"<html>this is not JSON</html>", "application/json")
            return True
        if origin == "!flood":
            self.send_bytes(200, b"[" + b"0," * (10 * 1024 * 1024) + b"0]", "application/json")
            return True
        return False

    def control(self, path, state):
        if path == "/_sim/stats":
            return self.send_json(200, state.stats())
        if path == "/_sim/last":
            with state.lock:
                return self.send_json(200, state.last)
        if path == "/_sim/reset":
            with state.lock:
                state.counts = {k: 0 for k in state.counts}
                state.last = {}
            return self.send_json(200, state.stats())
        return self.send_json(404, {})


def main(argv=None):
    p = argparse.ArgumentParser(description="Google Directions and Translation simulator on 127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one")
    p.add_argument("--key", default="simkey", help="the one API key accepted")
    p.add_argument("--stall-seconds", type=float, default=30.0, help="how long the !stall origin waits")
    args = p.parse_args(argv)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.state = State(args.key)
    server.stall_seconds = args.stall_seconds

    def on_term(signum, frame):
        threading.Thread(target=server.shutdown, daemon=True).start()
    signal.signal(signal.SIGTERM, on_term)
    signal.signal(signal.SIGINT, on_term)
    sys.stdout.write(f"PORT {server.server_address[1]}\n")
    sys.stdout.flush()
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
