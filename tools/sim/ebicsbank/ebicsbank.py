#!/usr/bin/python3
"""EBICS bank simulator (H003, H004, H005) on 127.0.0.1. See README.md beside this file."""

import argparse
import os
import signal
import sys
import time

sys.dont_write_bytecode = True   # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from simbank import faults as faults_mod  # noqa: E402
from simbank import server  # noqa: E402
from simbank.bank import Bank  # noqa: E402


def log(msg):
    stamp = time.strftime("%H:%M:%S", time.gmtime())
    sys.stderr.write(f"{stamp} ebicsbank: {msg}\n")
    sys.stderr.flush()


def main(argv=None):
    p = argparse.ArgumentParser(description="EBICS bank simulator on 127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one")
    p.add_argument("--state", required=True, help="folder for bank keys, subscribers, uploads")
    p.add_argument("--data", default=None, help="folder of download data, one folder per order type")
    p.add_argument("--host-id", default="SIMBANK")
    p.add_argument("--segment-size", type=int, default=1024 * 1024,
                   help="characters of base64 order data per download segment")
    p.add_argument("--padding", choices=("x923", "pkcs7"), default="x923",
                   help="padding of the AES order data the bank sends")
    p.add_argument("--tls-cert", default=None)
    p.add_argument("--tls-key", default=None)
    p.add_argument("--fault", action="append", default=[], help="fault switch (see README)")
    p.add_argument("--lax", action="store_true", help="do not validate requests against the schemas")
    args = p.parse_args(argv)

    if bool(args.tls_cert) != bool(args.tls_key):
        p.error("--tls-cert and --tls-key go together")
    if args.segment_size < 4:
        p.error("--segment-size must be at least 4")
    try:
        fixed = [faults_mod.Fault(s) for s in args.fault]
    except ValueError as exc:
        p.error(str(exc))
    os.makedirs(args.state, exist_ok=True)
    fault_set = faults_mod.FaultSet([f.switch for f in fixed], os.path.join(args.state, "faults.json"))
    bank = Bank(args.state, args.data, args.host_id, args.segment_size, args.padding, fault_set,
                args.lax, log)

    def ready(srv, port):
        def on_term(signum, frame):
            log("stopping")
            server.stopper(srv)
        signal.signal(signal.SIGTERM, on_term)
        signal.signal(signal.SIGINT, on_term)
        sys.stdout.write(f"PORT {port}\n")
        sys.stdout.flush()
        log(f"listening on {bank.url} (HostID {args.host_id})")

    server.serve(bank, args.port, args.tls_cert, args.tls_key, ready)
    return 0


if __name__ == "__main__":
    sys.exit(main())
