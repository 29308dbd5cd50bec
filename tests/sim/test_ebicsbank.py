"""The EBICS bank simulator, driven over HTTP by the small subscriber in ebicsclient.py."""

import datetime
import json
import os
import select
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cryptography import x509  # noqa: E402
from cryptography.hazmat.primitives import hashes, serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import rsa  # noqa: E402
from cryptography.x509.oid import NameOID  # noqa: E402
from lxml import etree  # noqa: E402

import ebicsclient as ec  # noqa: E402

PYTHON = "/usr/bin/python3"
KEYS = None


def keys():
    global KEYS
    if KEYS is None:
        KEYS = ec.Keys()
    return KEYS


class Sim:
    """One simulator process on a free port, stopped by its pid."""

    def __init__(self, *args, data=None, segment_size=None, env_dir=None):
        self.dir = env_dir or tempfile.mkdtemp(prefix="ebicsbank-")
        self.state = os.path.join(self.dir, "state")
        self.data = data or os.path.join(self.dir, "data")
        os.makedirs(self.data, exist_ok=True)
        cmd = [PYTHON, ec.SIM, "--port", "0", "--state", self.state, "--data", self.data]
        if segment_size:
            cmd += ["--segment-size", str(segment_size)]
        cmd += list(args)
        self.stderr = open(os.path.join(self.dir, "stderr.log"), "wb")
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.stderr)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        line = self.proc.stdout.readline().decode() if ready else ""
        if not line.startswith("PORT "):
            self.stop()
            raise RuntimeError(f"simulator did not start: {line!r} {self.log()}")
        self.port = int(line.split()[1])

    def log(self):
        with open(os.path.join(self.dir, "stderr.log"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def faults(self, specs):
        with open(os.path.join(self.state, "faults.json"), "w", encoding="utf-8") as f:
            json.dump({"faults": specs}, f)
        # A new mtime is what makes the bank read the file again.
        st = os.stat(os.path.join(self.state, "faults.json"))
        os.utime(os.path.join(self.state, "faults.json"), ns=(st.st_atime_ns, time.time_ns()))

    def stop(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait(5)
        self.proc.stdout.close()
        self.stderr.close()
        return self.proc.returncode

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


def ready_client(sim, version, **kw):
    c = ec.Client(sim.port, version, keys(), **kw)
    for step in (c.ini, c.hia, c.hpb):
        ans = step()
        if ans.code != "000000":
            raise AssertionError(f"{step.__name__}: {ans.code}")
    return c


class SimTest(unittest.TestCase):
    sim_args = ()
    segment_size = None

    @classmethod
    def setUpClass(cls):
        cls.sim = Sim(*cls.sim_args, segment_size=cls.segment_size)

    @classmethod
    def tearDownClass(cls):
        cls.sim.cleanup()

    def assertValid(self, client):
        """Every answer the client received validates against the schema of its version."""
        for ans in client.answers:
            ns = ans.root.nsmap.get(None)
            if ns is None and ans.root.tag == "html":
                continue    # the page of the html fault
            name = "H000" if ns == ec.H000 else {v: k for k, v in ec.NS.items()}[ns]
            schema = ec.schema(name)
            self.assertTrue(schema.validate(ans.root), f"{name}: {schema.error_log.last_error}\n"
                            f"{ans.body[:600]!r}")

    def put(self, rel, content):
        path = os.path.join(self.sim.data, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


class KeysAndAdminTest(SimTest):
    def test_hev_lists_versions_and_rejects_other_host(self):
        c = ec.Client(self.sim.port, "H004", keys())
        ans = c.hev()
        self.assertEqual(ans.text("ReturnCode"), "000000")
        versions = {e.get("ProtocolVersion"): e.text for e in ans.root.iter("{%s}VersionNumber" % ec.H000)}
        self.assertEqual(versions, {"H003": "02.40", "H004": "02.50", "H005": "03.00"})
        other = ec.Client(self.sim.port, "H004", keys(), host="OTHER").hev()
        self.assertEqual(other.text("ReturnCode"), "091011")
        self.assertValid(c)

    def test_ini_hia_hpb_each_version(self):
        for n, version in enumerate(("H003", "H004", "H005")):
            with self.subTest(version=version):
                c = ec.Client(self.sim.port, version, keys(), partner=f"P{n}", user="U1")
                early = c.hpb()
                self.assertEqual(early.code, "091002")     # no keys yet
                self.assertEqual(c.ini().code, "000000")
                self.assertEqual(c.ini().code, "091002")   # INI twice
                self.assertEqual(c.hpb().code, "091002")   # HIA missing
                self.assertEqual(c.hia().code, "000000")
                ans = c.hpb()
                self.assertEqual(ans.code, "000000")
                self.assertIsNone(ans.find("AuthSignature"))
                for role, got in (("x002", c.bank_auth), ("e002", c.bank_enc)):
                    with open(os.path.join(self.sim.state, "bank", role + ".cert.der"), "rb") as f:
                        self.assertEqual(got[1].public_bytes(serialization.Encoding.DER), f.read())
                self.assertTrue(ec.schema(version).validate(etree.fromstring(ans.order_data)))
                self.assertValid(c)

    def test_hpb_signed_by_another_key_fails_authentication(self):
        c = ready_client(self.sim, "H004", partner="PX", user="UX")
        c.keys = ec.Keys()
        self.assertEqual(c.hpb().code, "061001")
        self.assertValid(c)

    def test_admin_downloads_are_valid_documents(self):
        for n, version in enumerate(("H003", "H004", "H005")):
            c = ready_client(self.sim, version, partner=f"A{n}", user="U1")
            for ot in ("HPD", "HAA", "HTD", "HKD", "HAC"):
                with self.subTest(version=version, order=ot):
                    init, data, chain = c.download(ot)
                    self.assertEqual(init.code, "000000")
                    self.assertTrue(all(c.check_bank_signature(a) for a in chain))
                    self.assertEqual(chain[-1].tech, "011000")
                    doc = etree.fromstring(data)
                    if ot != "HAC":
                        s = ec.schema(version)
                        self.assertTrue(s.validate(doc), f"{s.error_log.last_error}")
                    self.assertEqual(c.download(ot)[0].code, "000000")   # still available
            self.assertValid(c)

    def test_request_checks(self):
        c = ready_client(self.sim, "H004", partner="PD", user="U1")
        init, _, _ = c.download("HPD", digests=(b"\0" * 32, c.bank_digest(c.bank_enc)))
        self.assertEqual(init.tech, "091008")
        # H005 compares the certificate hash: the key hash is refused.
        c5 = ready_client(self.sim, "H005", partner="PD5", user="U1")
        init, _, _ = c5.download("HPD", digests=(ec.hex_digest(c5.bank_auth[0]), c5.bank_digest(c5.bank_enc)))
        self.assertEqual(init.tech, "091008")
        # The same signed request twice, and a signed request changed afterwards.
        root, _ = c._init_request("HPD", "DZHNN", None)
        signed = c.sign(root)
        self.assertEqual(c.post(signed).code, "000000")
        self.assertEqual(c.post(signed).tech, "091103")
        root, _ = c._init_request("HPD", "DZHNN", None)
        tampered = c.sign(root).replace(b"<UserID>U1</UserID>", b"<UserID>U2</UserID>")
        self.assertEqual(c.post(tampered).tech, "091002")
        root, _ = c._init_request("HPD", "DZHNN", None)
        tampered = c.sign(root).replace(b"<SecurityMedium>0000", b"<SecurityMedium>0001")
        self.assertEqual(c.post(tampered).tech, "061001")
        broken = c.post(b'<?xml version="1.0"?><ebicsRequest xmlns="urn:org:ebics:H004" Version="H004">'
                        b'<header authenticate="true"/></ebicsRequest>')
        self.assertEqual(broken.tech, "091010")
        self.assertEqual(c.post(b"no xml").status, 400)
        self.assertValid(c)
        self.assertValid(c5)


class DownloadTest(SimTest):
    segment_size = 1000

    def test_fdl_in_segments_then_no_data(self):
        content = os.urandom(3000).hex().encode()     # does not compress: several segments
        self.put("FDL/camt.053/statement1.xml", content)
        c = ready_client(self.sim, "H004", partner="DL", user="U1")
        init, data, chain = c.download("FDL", c.params_fdl("camt.053"))
        self.assertEqual(data, content)
        n = int(init.text("NumSegments"))
        self.assertGreaterEqual(n, 2)
        self.assertEqual(len(chain), n + 1)
        self.assertEqual([a.find("SegmentNumber").get("lastSegment") for a in chain[:-1]],
                         ["false"] * (n - 1) + ["true"])
        self.assertIsNone(chain[1].find("DataEncryptionInfo"))   # the key comes once
        self.assertTrue(all(c.check_bank_signature(a) for a in chain))
        self.assertEqual(chain[-1].tech, "011000")
        again = c.download("FDL", c.params_fdl("camt.053"))[0]
        self.assertEqual((again.tech, again.business), ("000000", "090005"))
        self.assertValid(c)

    def test_negative_receipt_keeps_the_file_and_bad_segment_numbers(self):
        self.put("PTK/protocol.txt", b"protocol line\r\n" * 200)
        c = ready_client(self.sim, "H003", partner="DL3", user="U1")
        init, data, chain = c.download("PTK", receipt="1")
        self.assertEqual(chain[-1].tech, "011001")
        init, data, chain = c.download("PTK")
        self.assertEqual(data, b"protocol line\r\n" * 200)
        self.assertEqual(c.download("PTK")[0].code, "090005")
        # Transfer for a segment past the end, and for an unknown transaction.
        self.put("PTK/second.txt", os.urandom(2000).hex().encode())
        root, _ = c._init_request("PTK", "DZHNN", None)
        first = c.post(c.sign(root))
        tx = first.text("TransactionID")
        r, _ = c._phase_request(tx, "Transfer", 99, True)
        self.assertEqual(c.post(c.sign(r)).tech, "091104")
        r, _ = c._phase_request("0" * 32, "Transfer", 2, False)
        self.assertEqual(c.post(c.sign(r)).tech, "091101")
        self.assertValid(c)

    def test_download_switches(self):
        c = ready_client(self.sim, "H004", partner="DLS", user="U1")
        c5 = ready_client(self.sim, "H005", partner="DLS5", user="U1")
        # nolast: no answer of the transaction says it is the last one.
        self.put("FDL/nolast/a.xml", os.urandom(1500).hex().encode())
        self.sim.faults(["nolast:FDL"])
        init, data, chain = c.download("FDL", c.params_fdl("nolast"))
        self.assertEqual([a.find("SegmentNumber").get("lastSegment") for a in chain[:-1]],
                         ["false"] * (len(chain) - 1))
        # phase: the Initialisation answer names another phase, still signed by the bank.
        self.put("XPH/p.txt", b"protocol")
        self.sim.faults(["phase:XPH:Transfer:Initialisation"])
        root, _ = c._init_request("XPH", "DZHNN", None)
        first = c.post(c.sign(root))
        self.assertEqual(first.text("TransactionPhase"), "Transfer")
        self.assertTrue(c.check_bank_signature(first))
        # keyform: under H005 our E002 key is named by its exponent/modulus digest.
        self.sim.faults(["keyform:HAA"])
        first = c5.download("HAA")[0]
        self.assertEqual(ec.dec64(first.text("EncryptionPubKeyDigest")), ec.hex_digest(keys().enc[0].public_key()))
        # barekeys: HPB without certificates, PubKeyValue only.
        self.sim.faults(["barekeys:HPB"])
        ans = c.hpb()
        doc = etree.fromstring(ans.order_data)
        self.assertEqual(doc.findall(".//{%s}X509Data" % ec.DSIG), [])
        self.assertEqual(len(doc.findall(".//{%s}RSAKeyValue" % ec.DSIG)), 2)
        self.sim.faults([])
        self.assertValid(c)

    def test_btd_under_h005(self):
        self.put("BTD/camt.053/day.xml", b"<Document>statement</Document>")
        c = ready_client(self.sim, "H005", partner="DL5", user="U1")
        init, data, chain = c.download("BTD", c.params_bt("BTDOrderParams", "EOP", "camt.053"))
        self.assertEqual(data, b"<Document>statement</Document>")
        self.assertTrue(all(c.check_bank_signature(a) for a in chain))
        self.assertValid(c)


class UploadTest(SimTest):
    def uploaded(self, ot, tx):
        with open(os.path.join(self.sim.state, "uploads", ot, tx), "rb") as f:
            return f.read()

    def test_ful_in_segments_resumes_after_61101(self):
        c = ready_client(self.sim, "H004", partner="UL", user="U1")
        data = os.urandom(3300).hex().encode() + b"\r\n"     # three segments of 2000
        # (switch, how the client resumes, segment named in the 061101 answer)
        cases = [("61101:FUL:3", "after", "2"), ("61101:FUL:3", "resend", "2"),
                 ("61101:FUL:2:1:2", "resend", "2")]
        for switch, resume, named in cases:
            with self.subTest(switch=switch, resume=resume):
                self.sim.faults([switch])
                c.resume = resume
                init, last, chain = c.upload("FUL", data, c.params_ful("pain.001.001.03"), segment_size=2000)
                self.assertEqual((init.code, last.code), ("000000", "000000"))
                codes = [a.tech for a in chain[1:]]
                self.assertEqual(codes.count("061101"), 1)
                self.assertEqual(chain[codes.index("061101") + 1].text("SegmentNumber"), named)
                self.assertEqual(self.uploaded("FUL", init.text("TransactionID")), data)
                self.assertTrue(all(c.check_bank_signature(a) for a in chain))
        self.sim.faults([])
        with open(os.path.join(self.sim.state, "uploads", "FUL", init.text("TransactionID") + ".json"),
                  encoding="utf-8") as f:
            meta = json.load(f)
        self.assertEqual((meta["params"]["FileFormat"], meta["segments"]), ("pain.001.001.03", 3))
        self.assertValid(c)

    def test_ful_under_h003(self):
        c = ready_client(self.sim, "H003", partner="UL3", user="U1")
        init, last, chain = c.upload("FUL", b"line 1\r\nline 2\r\n\x1a", c.params_ful("DTAUS"))
        self.assertEqual(last.code, "000000")
        self.assertEqual(self.uploaded("FUL", init.text("TransactionID")), b"line 1\r\nline 2\r\n\x1a")
        self.assertValid(c)

    def test_h003_order_id_used_twice_is_refused(self):
        c = ready_client(self.sim, "H003", partner="UL3B", user="U1")
        self.assertEqual(c.upload("FUL", b"first", c.params_ful("DTAUS"))[1].code, "000000")
        self.assertEqual(c.upload("FUL", b"second", c.params_ful("DTAUS"))[1].code, "000000")
        c.fixed_order_id = used = "A%03d" % c.order_count
        init = c.upload("FUL", b"again", c.params_ful("DTAUS"))[0]
        self.assertEqual(init.code, "091115")
        # Another partner has its own numbers.
        other = ready_client(self.sim, "H003", partner="UL3C", user="U1")
        other.fixed_order_id = used
        self.assertEqual(other.upload("FUL", b"x", other.params_ful("DTAUS"))[1].code, "000000")
        self.assertValid(c)

    def test_repeated_61101_is_answered_each_time(self):
        c = ready_client(self.sim, "H004", partner="UL2", user="U1")
        self.sim.faults(["61101:FUL:1:5"])
        init, last, chain = c.upload("FUL", b"x" * 100, c.params_ful("pain.001.001.03"))
        self.sim.faults([])
        self.assertEqual(last.tech, "061101")     # the client gave up after two resumptions
        self.assertEqual(len(chain), 4)
        self.assertValid(c)

    def test_btu_h005_with_data_digest_and_bad_signatures(self):
        c = ready_client(self.sim, "H005", partner="UL5", user="U1")
        params = c.params_bt("BTUOrderParams", "SCT", "pain.001")
        init, last, _ = c.upload("BTU", b"<Document>pay</Document>\n", params)
        self.assertEqual(last.code, "000000")
        self.assertEqual(self.uploaded("BTU", init.text("TransactionID")), b"<Document>pay</Document>\n")
        # Signed by a key the bank does not know, and a signature over other data.
        init, last, _ = c.upload("BTU", b"data", params, sign_key=ec.Keys().sig[0])
        self.assertEqual(last.business, "091301")
        init, last, _ = c.upload("BTU", b"data", params, signed_data=b"other")
        self.assertEqual(last.business, "091301")
        self.assertValid(c)

    def test_pub_replaces_key_and_spr_suspends(self):
        c = ready_client(self.sim, "H004", partner="UP", user="U1")
        new_sig = ec.new_key_and_cert("sig2")
        init, last, _ = c.upload("PUB", c.signature_pub_key_order_data(new_sig))
        self.assertEqual(last.code, "000000")
        old = c.upload("FUL", b"abc", c.params_ful("pain.001.001.03"))[1]
        self.assertEqual(old.business, "091301")
        c.keys = ec.Keys()
        c.keys.auth, c.keys.enc, c.keys.sig = keys().auth, keys().enc, new_sig
        self.assertEqual(c.upload("FUL", b"abc", c.params_ful("pain.001.001.03"))[1].code, "000000")
        ans, _ = c.upload_init("SPR", b" ", attribute="UZHNN", segments=0)
        self.assertEqual(ans.code, "000000")
        self.assertEqual(c.download("HPD")[0].tech, "091002")
        self.assertValid(c)


class FaultTest(SimTest):
    sim_args = ("--fault", "http500:HAA", "--fault", "rc:HKD:091116")

    def test_transport_faults(self):
        c = ready_client(self.sim, "H004", partner="F1", user="U1")
        self.assertEqual(c.download("HAA")[0].status, 500)
        self.assertEqual(c.download("HKD")[0].business, "091116")
        cases = [("html:HTD", lambda a: a.status == 200 and a.body.startswith(b"<!DOCTYPE html>")),
                 ("empty:HTD", lambda a: a.status == 200 and a.body == b""),
                 ("cut:HTD", lambda a: a.status == 200 and a.root is None)]
        for switch, check in cases:
            with self.subTest(switch=switch):
                self.sim.faults([switch])
                root, _ = c._init_request("HTD", "DZHNN", None)
                try:
                    ans = c.post(c.sign(root))
                except Exception as exc:  # cut bodies do not parse
                    self.assertEqual(switch, "cut:HTD", exc)
                    continue
                self.assertTrue(check(ans))
        for switch in ("close:HTD", "truncate:HTD"):
            with self.subTest(switch=switch):
                self.sim.faults([switch])
                with self.assertRaises(Exception):
                    c.download("HTD")
        self.sim.faults(["stall:HTD:2"])
        c.timeout = 0.5
        with self.assertRaises(Exception):
            c.download("HTD")
        c.timeout = 10
        self.sim.faults(["badsig:HTD:Initialisation", "rc:FDL:090003"])
        init, _, chain = c.download("HTD")
        self.assertFalse(c.check_bank_signature(chain[0]))
        self.assertTrue(c.check_bank_signature(chain[1]))
        self.assertEqual(c.download("FDL", c.params_fdl("camt.053"))[0].business, "090003")
        self.sim.faults([])
        self.assertEqual(c.download("HTD")[0].code, "000000")
        self.assertValid(c)


def make_tls_cert(directory):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.now(datetime.timezone.utc)
    import ipaddress
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(1).not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                           critical=False)
            .sign(key, hashes.SHA256()))
    cert_path, key_path = os.path.join(directory, "tls.crt"), os.path.join(directory, "tls.key")
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return cert_path, key_path


class TlsAndLifecycleTest(unittest.TestCase):
    def test_tls_session_and_clean_stop(self):
        d = tempfile.mkdtemp(prefix="ebicsbank-tls-")
        cert, key = make_tls_cert(d)
        sim = Sim("--tls-cert", cert, "--tls-key", key, env_dir=d)
        try:
            ctx = ssl.create_default_context(cafile=cert)
            c = ready_client(sim, "H004", tls=ctx)
            self.assertEqual(c.download("HPD")[0].code, "000000")
            plain = ec.Client(sim.port, "H004", keys())
            with self.assertRaises(Exception):
                plain.hev()
            self.assertEqual(sim.stop(), 0)
            log = sim.log()
            self.assertIn("HPD Initialisation rc=000000", log)
            self.assertNotIn("PRIVATE KEY", log)
        finally:
            sim.cleanup()

    def test_state_survives_restart(self):
        d = tempfile.mkdtemp(prefix="ebicsbank-restart-")
        sim = Sim(env_dir=d)
        try:
            c = ready_client(sim, "H004")
            sim.stop()
            sim2 = Sim(env_dir=d)
            try:
                c.port = sim2.port
                self.assertEqual(c.download("HPD")[0].code, "000000")
            finally:
                sim2.stop()
        finally:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
