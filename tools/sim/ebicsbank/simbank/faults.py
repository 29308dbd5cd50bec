"""Fault switches: set on the command line and in <state>/faults.json (re-read per request).

A switch is KIND:ORDERTYPE[:ARG...]; ORDERTYPE "*" matches every order type. Kinds:
  http500:OT[:PHASE]          HTTP 500 instead of an answer (the request is not processed)
  rc:OT:CODE[:PHASE]          answer with that EBICS return code (not processed)
  61101:OT:SEG[:TIMES[:NAMED]] answer upload segment SEG with 061101 (recovery sync), TIMES
                              times per transaction (default 1); the answer names segment
                              NAMED as the recovery point (default SEG - 1, the last one the
                              bank holds; 1 for SEG 1)
  badsig:OT[:PHASE]           processed, but the response signature is corrupted
  html:OT[:PHASE]             HTTP 200 with an HTML page (not processed)
  empty:OT[:PHASE]            HTTP 200 with an empty body (not processed)
  truncate:OT[:PHASE]         processed; half the body is sent under the full Content-Length,
                              then the connection is closed
  cut:OT[:PHASE]              processed; half the body is sent as a complete answer
  close:OT[:PHASE]            the connection is closed without an answer (not processed)
  stall:OT:SECONDS[:PHASE]    the answer is held back SECONDS seconds, then sent
  keyform:OT                  the subscriber's E002 key is named in DataEncryptionInfo by the
                              other digest form (exponent/modulus under H005, certificate before)
  nolast:OT                   download answers never say lastSegment="true"
  barekeys:HPB                HPB sends the bank keys as PubKeyValue only (no X509Data)
  phase:OT:NAME[:PHASE]       the answer names the transaction phase NAME
  segments:OT:N               download Initialisation answers announce N segments, whatever
                              the data take (lastSegment still tells the truth)
badsig applies on top of the first other matching switch (rc, 61101 ...).
PHASE is Initialisation, Transfer or Receipt; without it every phase matches.
"""

import json
import os

KINDS = {"http500", "rc", "61101", "badsig", "html", "empty", "truncate", "cut", "close", "stall",
         "keyform", "nolast", "phase", "segments", "barekeys"}
PHASES = {"Initialisation", "Transfer", "Receipt"}


class Fault:
    def __init__(self, switch):
        parts = switch.strip().split(":")
        if len(parts) < 2 or parts[0] not in KINDS or not parts[1]:
            raise ValueError(f"bad fault switch: {switch!r}")
        self.switch = switch.strip()
        self.kind = parts[0]
        self.order_type = parts[1].upper()
        rest = parts[2:]
        self.phase = None
        self.code = None
        self.seconds = 0.0
        self.segment = 0
        self.times = 1
        self.named = None
        if self.kind == "rc":
            if not rest or not rest[0].isdigit() or len(rest[0]) > 6:
                raise ValueError(f"rc needs a return code: {switch!r}")
            self.code = rest[0].zfill(6)
            rest = rest[1:]
        elif self.kind == "phase":
            if not rest or rest[0] not in PHASES:
                raise ValueError(f"phase needs a phase name: {switch!r}")
            self.code = rest[0]
            rest = rest[1:]
        elif self.kind == "segments":
            if not rest or not rest[0].isdigit():
                raise ValueError(f"segments needs a count: {switch!r}")
            self.segment = int(rest[0])
            rest = rest[1:]
        elif self.kind == "stall":
            if not rest:
                raise ValueError(f"stall needs seconds: {switch!r}")
            self.seconds = float(rest[0])
            rest = rest[1:]
        elif self.kind == "61101":
            if not rest or not rest[0].isdigit():
                raise ValueError(f"61101 needs a segment number: {switch!r}")
            self.segment = int(rest[0])
            if len(rest) > 1:
                self.times = int(rest[1])
            if len(rest) > 2:
                self.named = int(rest[2])
            rest = []
        if rest:
            if rest[0] not in PHASES or len(rest) > 1:
                raise ValueError(f"bad phase in fault switch: {switch!r}")
            self.phase = rest[0]

    def matches(self, order_type, phase):
        if self.order_type not in ("*", (order_type or "").upper()):
            return False
        return self.phase is None or self.phase == phase


class FaultSet:
    def __init__(self, specs, control_file):
        self.fixed = [Fault(s) for s in specs]
        self.control_file = control_file
        self._cache = (None, [])

    def _dynamic(self, log):
        try:
            st = os.stat(self.control_file)
        except OSError:
            return []
        key = (st.st_mtime_ns, st.st_size)
        if self._cache[0] == key:
            return self._cache[1]
        faults = []
        try:
            with open(self.control_file, encoding="utf-8") as f:
                data = json.load(f)
            if isinstance(data, dict):
                data = data.get("faults", [])
            faults = [Fault(s) for s in data]
        except (OSError, ValueError) as exc:
            log(f"faults.json ignored: {exc}")
        self._cache = (key, faults)
        return faults

    def find(self, kinds, order_type, phase, log):
        for f in self.fixed + self._dynamic(log):
            if f.kind in kinds and f.matches(order_type, phase):
                return f
        return None

    def all(self, log):
        return self.fixed + self._dynamic(log)
