"""The simulated bank: subscribers, keys, transactions and the order handlers."""

import collections
import datetime
import json
import os
import secrets
import threading
import time

from cryptography import x509
from cryptography.hazmat.primitives import serialization

from . import ebicscrypto as ec
from . import orderdata, responses
from .protocol import (DS, HEV_NS, NAMESPACES, SIGNATURE_NS, VERSION_OF_NS, EbicsError,
                       code_name, parse_xml, validate)

KEYMGMT_ROOTS = {"ebicsUnsecuredRequest", "ebicsNoPubKeyDigestsRequest"}
# Administrative downloads that are always available and never used up.
STANDING = {"HPD", "HAA", "HTD", "HKD"}
MAX_SEGMENTS = 10000
MAX_TRANSACTIONS = 1000


class Request:
    """What is known of a request before it is processed (used to match faults)."""

    def __init__(self, root):
        self.root = root
        self.ns = etree_ns(root)
        self.kind = etree_local(root)
        self.version = VERSION_OF_NS.get(self.ns)
        self.order_type = None
        self.phase = None
        self.tx = None

    def q(self, path):
        """Finds a descendant by a slash-separated path of local names in the request's namespace."""
        e = self.root
        for part in path.split("/"):
            if e is None:
                return None
            e = e.find(f"{{{self.ns}}}{part}")
        return e

    def text(self, path):
        e = self.q(path)
        return (e.text or "").strip() if e is not None else ""


def etree_ns(e):
    tag = e.tag if isinstance(e.tag, str) else ""
    return tag[1:].split("}")[0] if tag.startswith("{") else ""


def etree_local(e):
    tag = e.tag if isinstance(e.tag, str) else ""
    return tag.split("}")[-1]


def stamp():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def write_json(path, data):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, sort_keys=True)
    os.replace(tmp, path)


class Transaction:
    def __init__(self, kind, version, order_type, sub_key):
        self.id = secrets.token_hex(16).upper()
        self.kind = kind                  # "download" or "upload"
        self.version = version
        self.order_type = order_type
        self.sub_key = sub_key
        self.created = time.time()
        self.segments = []                # download: base64 segments
        self.source = None                # download: data file served (relative path)
        self.num_segments = 0             # upload: announced count
        self.received = {}                # upload: segment number -> base64 text
        self.transaction_key = None       # upload: decrypted AES key
        self.signature = None             # upload: (signer key, signature version, value)
        self.data_digest = None           # upload: H005 DataDigest
        self.params = {}
        self.fault_hits = collections.Counter()
        self.order_id = None


class Bank:
    def __init__(self, state_dir, data_dir, host_id, segment_size, padding, faults, lax, log):
        self.state_dir = state_dir
        self.data_dir = data_dir
        self.host_id = host_id
        self.segment_size = max(4, segment_size - segment_size % 4)
        self.padding = padding
        self.faults = faults
        self.lax = lax
        self.log = log
        self.url = "http://127.0.0.1/"
        self.lock = threading.RLock()
        self.transactions = collections.OrderedDict()
        self.nonces = collections.OrderedDict()
        self.history = collections.defaultdict(lambda: collections.deque(maxlen=200))
        self.order_counter = 0
        os.makedirs(os.path.join(state_dir, "bank"), exist_ok=True)
        os.makedirs(os.path.join(state_dir, "uploads"), exist_ok=True)
        self._load_keys()
        self.subs_file = os.path.join(state_dir, "subscribers.json")
        self.subscribers = self._read_json(self.subs_file, {})
        self.fetched_file = os.path.join(state_dir, "fetched.json")
        self.fetched = set(self._read_json(self.fetched_file, []))
        self.order_ids_file = os.path.join(state_dir, "orderids.json")
        self.used_order_ids = self._read_json(self.order_ids_file, {})

    # --- state -------------------------------------------------------------

    @staticmethod
    def _read_json(path, default):
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return default

    def _load_keys(self):
        self.keys = {}
        for role in ("X002", "E002"):
            base = os.path.join(self.state_dir, "bank", role.lower())
            if not os.path.exists(base + ".key.pem"):
                key, cert = ec.make_self_signed(self.host_id, role)
                ec.write_private_pem(base + ".key.pem", key)
                with open(base + ".cert.pem", "wb") as f:
                    f.write(cert.public_bytes(serialization.Encoding.PEM))
                with open(base + ".cert.der", "wb") as f:
                    f.write(cert.public_bytes(serialization.Encoding.DER))
                with open(base + ".pub.pem", "wb") as f:
                    f.write(key.public_key().public_bytes(
                        serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo))
            with open(base + ".key.pem", "rb") as f:
                key = serialization.load_pem_private_key(f.read(), None)
            with open(base + ".cert.pem", "rb") as f:
                cert = x509.load_pem_x509_certificate(f.read())
            self.keys[role] = (key, cert)
            self.log(f"bank {role} key hash (H003/H004) {ec.exp_mod_digest(cert.public_key()).hex().upper()}"
                     f", certificate hash (H005) {ec.cert_digest(cert).hex().upper()}")

    def _save_subscribers(self):
        write_json(self.subs_file, self.subscribers)

    def _bank_digest(self, version, role):
        key, cert = self.keys[role]
        return ec.key_digest(version, key.public_key(), cert)

    @staticmethod
    def _sub_key(partner, user):
        return f"{partner}/{user}"

    @staticmethod
    def _public(entry):
        if entry.get("cert"):
            cert = x509.load_pem_x509_certificate(entry["cert"].encode())
            return cert.public_key(), cert
        return serialization.load_pem_public_key(entry["pem"].encode()), None

    def _ready(self, partner, user):
        sub = self.subscribers.get(self._sub_key(partner, user))
        if not sub or sub.get("state") != "Ready":
            raise EbicsError("091002", f"subscriber {partner}/{user} not ready")
        return sub

    def _record(self, sub_key, order_type, phase, code):
        if sub_key:
            self.history[sub_key].append({"time": stamp(), "order": order_type or "?",
                                          "phase": phase or "-", "code": code})

    # --- entry point -------------------------------------------------------

    def peek(self, data):
        """Parses a request and finds its order type and phase, or raises ValueError."""
        try:
            root = parse_xml(data)
        except Exception as exc:  # any parse failure means no EBICS document
            raise ValueError(f"not XML: {exc}") from exc
        req = Request(root)
        if req.ns == HEV_NS and req.kind == "ebicsHEVRequest":
            req.order_type, req.phase = "HEV", "Initialisation"
            return req
        if req.version is None:
            raise ValueError(f"unknown namespace {req.ns!r}")
        req.phase = req.text("header/mutable/TransactionPhase") or "Initialisation"
        if req.kind == "ebicsRequest" and req.phase != "Initialisation":
            with self.lock:
                req.tx = self.transactions.get(req.text("header/static/TransactionID").upper())
            req.order_type = req.tx.order_type if req.tx else "?"
        else:
            details = req.q("header/static/OrderDetails")
            if details is not None:
                for name in ("OrderType", "AdminOrderType"):
                    e = details.find(f"{{{req.ns}}}{name}")
                    if e is not None:
                        req.order_type = (e.text or "").strip().upper()
        return req

    def handle(self, req):
        """Processes a parsed request; returns (response tree, order type, phase, code)."""
        if req.order_type == "HEV":
            host = (req.root.findtext(f"{{{HEV_NS}}}HostID") or "").strip()
            code = "000000" if host == self.host_id else "091011"
            return responses.hev_response(code), code
        with self.lock:
            try:
                if not self.lax:
                    err = validate(req.version, req.root)
                    if err:
                        raise EbicsError("091010", err)
                if req.kind == "ebicsUnsecuredRequest":
                    return self._unsecured(req)
                if req.kind == "ebicsNoPubKeyDigestsRequest":
                    return self._hpb(req)
                if req.kind == "ebicsRequest":
                    return self._ebics_request(req)
                raise EbicsError("091005", f"{req.kind} not served")
            except EbicsError as err:
                self.log(f"{req.version} {req.order_type or '?'} {req.phase}: {err.code} "
                         f"{code_name(err.code)} {err.detail}"[:400])
                sub_key = req.tx.sub_key if req.tx else self._sub_key(
                    req.text("header/static/PartnerID"), req.text("header/static/UserID"))
                if sub_key in self.subscribers:   # the customer protocol (HAC) shows failures too
                    self._record(sub_key, req.order_type, req.phase, err.code)
                return self.error_response(req, err.code), err.code

    def error_response(self, req, code):
        if req.kind in KEYMGMT_ROOTS:
            return responses.keymgmt_response(req.version, code)
        if req.order_type == "HEV":
            return responses.hev_response(code)
        tx_id = req.text("header/static/TransactionID") or None
        if tx_id and (len(tx_id) != 32 or any(c not in "0123456789ABCDEFabcdef" for c in tx_id)):
            tx_id = None
        root = responses.ebics_response(req.version or "H004", req.phase, code, tx_id=tx_id)
        ec.sign_auth(root, self.keys["X002"][0], NAMESPACES[req.version or "H004"])
        return root

    # --- key management: INI, HIA ------------------------------------------

    def _check_host(self, req):
        if req.text("header/static/HostID") != self.host_id:
            raise EbicsError("091011", req.text("header/static/HostID"))

    def _unsecured(self, req):
        self._check_host(req)
        partner = req.text("header/static/PartnerID")
        user = req.text("header/static/UserID")
        if req.order_type not in ("INI", "HIA"):
            raise EbicsError("091005", req.order_type)
        raw = req.text("body/DataTransfer/OrderData")
        try:
            doc = parse_xml(ec.inflate(ec.unb64(raw), 1024 * 1024))
        except Exception as exc:  # bad base64, zlib or XML
            raise EbicsError("090004", f"order data: {exc}") from exc
        key = self._sub_key(partner, user)
        sub = self.subscribers.get(key) or {"partner": partner, "user": user, "state": "New"}
        state = sub["state"]
        if req.order_type == "INI":
            if state not in ("New", "PartlyInitialisedHIA", "Suspended"):
                raise EbicsError("091002", f"INI in state {state}")
            sub["sig"] = self._ini_key(req.version, doc, partner, user)
            if state == "Suspended":
                sub.pop("auth", None)
                sub.pop("enc", None)
            sub["state"] = "Ready" if "auth" in sub else "PartlyInitialisedINI"
        else:
            if state not in ("New", "PartlyInitialisedINI", "Suspended"):
                raise EbicsError("091002", f"HIA in state {state}")
            sub["auth"], sub["enc"] = self._hia_keys(req.version, doc, partner, user)
            if state == "Suspended":
                sub.pop("sig", None)
            sub["state"] = "Ready" if "sig" in sub else "PartlyInitialisedHIA"
        if "sig" in sub and "auth" in sub:
            sig_pub = self._public(sub["sig"])[0]
            for role in ("auth", "enc"):
                if ec.same_key(sig_pub, self._public(sub[role])[0]):
                    raise EbicsError("091218", f"{role} key equals the signature key")
        self.subscribers[key] = sub
        self._save_subscribers()
        self.log(f"subscriber {key}: {req.order_type} accepted, state {sub['state']}")
        return responses.keymgmt_response(req.version, "000000"), "000000"

    def _read_pub_key_info(self, info, ns, version_tag, allowed, bad_version_code, length_code,
                           min_bits):
        """Reads one *PubKeyInfo element: returns the stored key entry."""
        version = (info.findtext(f"{{{ns}}}{version_tag}") or "").strip()
        if version not in allowed:
            raise EbicsError(bad_version_code, version)
        cert_text = info.findtext(f"{{{DS}}}X509Data/{{{DS}}}X509Certificate")
        kv = info.find(f"{{{ns}}}PubKeyValue/{{{DS}}}RSAKeyValue")
        cert = pub = None
        try:
            if cert_text:
                cert = x509.load_der_x509_certificate(ec.unb64(cert_text))
                pub = cert.public_key()
            if kv is not None:
                kv_pub = ec.rsa_from_xml(kv.findtext(f"{{{DS}}}Modulus") or "",
                                         kv.findtext(f"{{{DS}}}Exponent") or "")
                if pub is not None and not ec.same_key(pub, kv_pub):
                    raise EbicsError("090004", "certificate and key value differ")
                pub = pub or kv_pub
        except EbicsError:
            raise
        except Exception as exc:  # undecodable certificate or key value
            raise EbicsError("090004", f"key: {exc}") from exc
        if pub is None or not hasattr(pub, "public_numbers") or not hasattr(pub, "key_size"):
            raise EbicsError("090004", "no RSA key")
        if not min_bits <= pub.key_size <= 4096:
            raise EbicsError(length_code, f"{pub.key_size} bits")
        entry = {"version": version,
                 "pem": pub.public_bytes(serialization.Encoding.PEM,
                                         serialization.PublicFormat.SubjectPublicKeyInfo).decode()}
        if cert is not None:
            entry["cert"] = cert.public_bytes(serialization.Encoding.PEM).decode()
        return entry

    def _check_owner(self, doc, ns, partner, user):
        if (doc.findtext(f"{{{ns}}}PartnerID") or "").strip() != partner or \
           (doc.findtext(f"{{{ns}}}UserID") or "").strip() != user:
            raise EbicsError("090004", "PartnerID/UserID differ from the request")

    def _ini_key(self, version, doc, partner, user):
        sns = SIGNATURE_NS[version]
        if doc.tag != f"{{{sns}}}SignaturePubKeyOrderData":
            raise EbicsError("090004", f"INI order data root {doc.tag}")
        if not self.lax:
            err = validate("S002" if version >= "H005" else "S001", doc)
            if err:
                raise EbicsError("090004", err)
        self._check_owner(doc, sns, partner, user)
        info = doc.find(f"{{{sns}}}SignaturePubKeyInfo")
        if info is None:
            raise EbicsError("090004", "no SignaturePubKeyInfo")
        return self._read_pub_key_info(info, sns, "SignatureVersion", ("A005", "A006"),
                                       "091201", "091204", 1536)

    def _hia_keys(self, version, doc, partner, user):
        ns = NAMESPACES[version]
        if doc.tag != f"{{{ns}}}HIARequestOrderData":
            raise EbicsError("090004", f"HIA order data root {doc.tag}")
        if not self.lax:
            err = validate(version, doc)
            if err:
                raise EbicsError("090004", err)
        self._check_owner(doc, ns, partner, user)
        auth_info = doc.find(f"{{{ns}}}AuthenticationPubKeyInfo")
        enc_info = doc.find(f"{{{ns}}}EncryptionPubKeyInfo")
        if auth_info is None or enc_info is None:
            raise EbicsError("090004", "key information missing")
        auth = self._read_pub_key_info(auth_info, ns, "AuthenticationVersion", ("X002",),
                                       "091202", "091205", 1024)
        enc = self._read_pub_key_info(enc_info, ns, "EncryptionVersion", ("E002",),
                                      "091203", "091206", 1024)
        return auth, enc

    # --- signed requests ---------------------------------------------------

    def _verify(self, req, sub):
        pub = self._public(sub["auth"])[0]
        if not ec.verify_auth(req.root, pub, req.ns):
            raise EbicsError("061001", "authentication signature")

    def _check_nonce(self, req):
        nonce = req.text("header/static/Nonce").upper()
        if nonce in self.nonces:
            raise EbicsError("091103", nonce)
        self.nonces[nonce] = True
        while len(self.nonces) > 100000:
            self.nonces.popitem(last=False)

    def _encrypt_for(self, version, sub, plain, order_type=None):
        enc_pub, enc_cert = self._public(sub["enc"])
        tk, cipher = ec.e002_encrypt(plain, enc_pub, self.padding)
        digest = ec.key_digest(version, enc_pub, enc_cert)
        if self.faults.find({"keyform"}, order_type, "Initialisation", self.log) is not None:
            # Some banks name the key by the other form: exponent/modulus under H005.
            other = ec.exp_mod_digest(enc_pub) if version >= "H005" or enc_cert is None \
                else ec.cert_digest(enc_cert)
            digest = other
        return digest, tk, ec.b64(cipher)

    def _hpb(self, req):
        self._check_host(req)
        if req.order_type != "HPB":
            raise EbicsError("091005", req.order_type)
        sub = self._ready(req.text("header/static/PartnerID"), req.text("header/static/UserID"))
        self._verify(req, sub)
        self._check_nonce(req)
        bare = self.faults.find({"barekeys"}, "HPB", "Initialisation", self.log) is not None
        plain = orderdata.hpb(req.version, self.host_id, self.keys["X002"][1], self.keys["E002"][1], bare)
        digest, tk, data = self._encrypt_for(req.version, sub, plain, "HPB")
        enc = responses.EncryptedData(req.version, digest, tk, data)
        self._record(self._sub_key(sub["partner"], sub["user"]), "HPB", "Initialisation", "000000")
        return responses.keymgmt_response(req.version, "000000", data=enc), "000000"

    def ec_resign(self, root, req):
        """Signs an answer again after a fault switch changed it (ebicsResponse only)."""
        if etree_local(root) != "ebicsResponse":
            return
        for sig in list(root.iter(f"{{{NAMESPACES[req.version or 'H004']}}}AuthSignature")):
            sig.getparent().remove(sig)
        ec.sign_auth(root, self.keys["X002"][0], NAMESPACES[req.version or "H004"])

    def _signed(self, root, version):
        ec.sign_auth(root, self.keys["X002"][0], NAMESPACES[version])
        return root

    def _ebics_request(self, req):
        self._check_host(req)
        if req.phase == "Initialisation":
            return self._initialisation(req)
        if req.phase not in ("Transfer", "Receipt"):
            raise EbicsError("061002", f"phase {req.phase}")
        tx = req.tx
        if tx is None or tx.version != req.version:
            raise EbicsError("091101", req.text("header/static/TransactionID"))
        sub = self.subscribers.get(tx.sub_key)
        if not sub or sub.get("state") != "Ready":
            raise EbicsError("091002", tx.sub_key)
        self._verify(req, sub)
        if req.phase == "Receipt":
            return self._receipt(req, tx)
        if tx.kind == "download":
            return self._download_transfer(req, tx)
        return self._upload_transfer(req, tx, sub)

    def _initialisation(self, req):
        partner = req.text("header/static/PartnerID")
        user = req.text("header/static/UserID")
        sub = self._ready(partner, user)
        self._verify(req, sub)
        self._check_nonce(req)
        for role, tag in (("X002", "Authentication"), ("E002", "Encryption")):
            e = req.q(f"header/static/BankPubKeyDigests/{tag}")
            if e is None or e.get("Version") != role or e.get("Algorithm") != ec.SHA256_URI:
                raise EbicsError("091008", f"{tag} digest missing or of another kind")
            try:
                sent = ec.unb64(e.text or "")
            except ec.CryptoError:
                sent = b""
            if sent != self._bank_digest(req.version, role):
                raise EbicsError("091008", f"{tag} digest does not match the bank key")
        sub_key = self._sub_key(partner, user)
        if req.q("body/DataTransfer") is not None:
            root, code = self._upload_init(req, sub, sub_key)
        else:
            root, code = self._download_init(req, sub, sub_key)
        self._record(sub_key, req.order_type, "Initialisation", code)
        return root, code

    # --- downloads ---------------------------------------------------------

    def _order_params(self, req):
        details = req.q("header/static/OrderDetails")
        params = {}
        if details is None:
            return params
        for e in details.iter():
            if not isinstance(e.tag, str) or e is details:
                continue
            name = etree_local(e)
            if len(e) == 0 and (e.text or "").strip():
                params[name] = e.text.strip()
            for k, v in e.attrib.items():
                params[f"{name}@{k}"] = v
        return params

    def _pick_file(self, order_type, params):
        if not self.data_dir:
            return None
        base = os.path.join(self.data_dir, order_type)
        subdirs = []
        for hint in (params.get("FileFormat"), params.get("MsgName"), params.get("ServiceName")):
            if hint and "/" not in hint and not hint.startswith("."):
                subdirs.append(os.path.join(base, hint))
        subdirs.append(base)
        for folder in subdirs:
            try:
                names = sorted(os.listdir(folder))
            except OSError:
                continue
            for name in names:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, self.data_dir)
                if name.startswith(".") or not os.path.isfile(path):
                    continue
                if order_type not in STANDING and rel in self.fetched:
                    continue
                return rel
        return None

    def _download_payload(self, req, sub):
        """(order data bytes, data file or None) or raises 090005."""
        ot = req.order_type
        params = self._order_params(req)
        rel = self._pick_file(ot, params)
        if rel:
            with open(os.path.join(self.data_dir, rel), "rb") as f:
                return f.read(), rel
        v = req.version
        if ot == "HPD":
            return orderdata.hpd(v, self.host_id, self.url), None
        if ot == "HAA":
            return orderdata.haa(v), None
        if ot == "HTD":
            return orderdata.htd(v, self.host_id, sub["user"]), None
        if ot == "HKD":
            return orderdata.hkd(v, self.host_id, sub["user"]), None
        if ot == "HAC":
            entries = list(self.history[self._sub_key(sub["partner"], sub["user"])])
            return orderdata.hac(sub["partner"], entries), None
        raise EbicsError("090005", f"nothing to download for {ot}")

    def _download_init(self, req, sub, sub_key):
        plain, rel = self._download_payload(req, sub)
        digest, tk, data = self._encrypt_for(req.version, sub, plain, req.order_type)
        tx = Transaction("download", req.version, req.order_type, sub_key)
        tx.source = rel
        size = self.segment_size
        tx.segments = [data[i:i + size] for i in range(0, len(data), size)] or [""]
        tx.key_info = (digest, tk)
        self._add_tx(tx)
        n = len(tx.segments)
        enc = responses.EncryptedData(req.version, digest, tk, tx.segments[0])
        self.log(f"{req.version} {tx.order_type} download {tx.id}: {len(plain)} bytes, "
                 f"{n} segment(s)" + (f", from {rel}" if rel else ""))
        never_last = self.faults.find({"nolast"}, tx.order_type, "Initialisation", self.log) is not None
        announced = self.faults.find({"segments"}, tx.order_type, "Initialisation", self.log)
        root = responses.ebics_response(req.version, "Initialisation", "000000", tx_id=tx.id,
                                        num_segments=announced.segment if announced else n, segment=1,
                                        last=n == 1 and not never_last,
                                        data=enc)
        return self._signed(root, req.version), "000000"

    def _download_transfer(self, req, tx):
        try:
            seg = int(req.text("header/mutable/SegmentNumber"))
        except ValueError:
            raise EbicsError("061002", "SegmentNumber missing") from None
        if not 1 <= seg <= len(tx.segments):
            raise EbicsError("091104", f"segment {seg} of {len(tx.segments)}")
        digest, tk = tx.key_info
        enc = responses.EncryptedData(req.version, digest, tk, tx.segments[seg - 1])
        never_last = self.faults.find({"nolast"}, tx.order_type, "Transfer", self.log) is not None
        root = responses.ebics_response(req.version, "Transfer", "000000", tx_id=tx.id,
                                        num_segments=len(tx.segments), segment=seg,
                                        last=seg == len(tx.segments) and not never_last, data=enc,
                                        with_key=False)
        self._record(tx.sub_key, tx.order_type, "Transfer", "000000")
        return self._signed(root, req.version), "000000"

    def _receipt(self, req, tx):
        if tx.kind != "download":
            raise EbicsError("061002", "receipt for an upload")
        receipt = req.text("body/TransferReceipt/ReceiptCode")
        if receipt not in ("0", "1"):
            raise EbicsError("061002", f"ReceiptCode {receipt!r}")
        code = "011000" if receipt == "0" else "011001"
        if receipt == "0" and tx.source and tx.order_type not in STANDING:
            self.fetched.add(tx.source)
            write_json(self.fetched_file, sorted(self.fetched))
        self.transactions.pop(tx.id, None)
        self._record(tx.sub_key, tx.order_type, "Receipt", code)
        root = responses.ebics_response(req.version, "Receipt", code, tx_id=tx.id)
        return self._signed(root, req.version), code

    def _add_tx(self, tx):
        self.transactions[tx.id] = tx
        while len(self.transactions) > MAX_TRANSACTIONS:
            self.transactions.popitem(last=False)

    # --- uploads -----------------------------------------------------------

    def _next_order_id(self):
        self.order_counter += 1
        n = self.order_counter % (36 ** 3)
        digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        return "A" + digits[n // 1296] + digits[n // 36 % 36] + digits[n % 36]

    def _take_order_id(self, req, sub):
        """H003: the client numbers its orders and a partner never repeats one (091115)."""
        if req.version != "H003":
            return self._next_order_id()
        order_id = req.text("header/static/OrderDetails/OrderID").upper()
        used = self.used_order_ids.setdefault(sub["partner"], [])
        if order_id in used:
            raise EbicsError("091115", f"OrderID {order_id} of partner {sub['partner']}")
        used.append(order_id)
        write_json(self.order_ids_file, self.used_order_ids)
        return order_id

    def _upload_init(self, req, sub, sub_key):
        dt = req.q("body/DataTransfer")
        ns = req.ns
        dei = dt.find(f"{{{ns}}}DataEncryptionInfo")
        sd = dt.find(f"{{{ns}}}SignatureData")
        if dei is None or sd is None:
            raise EbicsError("061002", "upload without DataEncryptionInfo/SignatureData")
        epk = dei.find(f"{{{ns}}}EncryptionPubKeyDigest")
        try:
            sent = ec.unb64(epk.text or "") if epk is not None else b""
        except ec.CryptoError:
            sent = b""
        if epk is None or epk.get("Version") != "E002" or sent != self._bank_digest(req.version, "E002"):
            raise EbicsError("091008", "EncryptionPubKeyDigest does not match the bank key")
        try:
            tkey = ec.unwrap_transaction_key(ec.unb64(dei.findtext(f"{{{ns}}}TransactionKey") or ""),
                                             self.keys["E002"][0])
            usd = parse_xml(ec.e002_decrypt(tkey, ec.unb64(sd.text or "")))
        except Exception as exc:  # undecryptable key or signature file
            raise EbicsError("091111", f"signature data: {exc}") from exc
        signer, sig_version, sig_value = self._signature(req.version, usd, sub)
        tx = Transaction("upload", req.version, req.order_type, sub_key)
        tx.transaction_key = tkey
        tx.signature = (signer, sig_version, sig_value)
        tx.params = self._order_params(req)
        if req.version >= "H005":
            dd = dt.find(f"{{{ns}}}DataDigest")
            if dd is None or dd.get("SignatureVersion") != sig_version:
                raise EbicsError("091113", "DataDigest missing or of another signature version")
            tx.data_digest = (dd.text or "").strip()
        try:
            tx.num_segments = int(req.text("header/static/NumSegments") or "0")
        except ValueError:
            raise EbicsError("061002", "NumSegments") from None
        if req.order_type == "SPR":
            return self._spr(req, tx, sub)
        if tx.num_segments < 1:
            raise EbicsError("091113", "an upload needs at least one segment")
        if tx.num_segments > MAX_SEGMENTS:
            raise EbicsError("091118", str(tx.num_segments))
        tx.order_id = self._take_order_id(req, sub)
        self._add_tx(tx)
        self.log(f"{req.version} {tx.order_type} upload {tx.id}: {tx.num_segments} segment(s) announced")
        root = responses.ebics_response(req.version, "Initialisation", "000000", tx_id=tx.id,
                                        order_id=tx.order_id)
        return self._signed(root, req.version), "000000"

    def _signature(self, version, usd, sub):
        """Checks the UserSignatureData and returns (signer's public key, version, value)."""
        sns = SIGNATURE_NS[version]
        if usd.tag != f"{{{sns}}}UserSignatureData":
            raise EbicsError("091111", f"signature root {usd.tag}")
        if not self.lax:
            err = validate("S002" if version >= "H005" else "S001", usd)
            if err:
                raise EbicsError("091111", err)
        osd = usd.find(f"{{{sns}}}OrderSignatureData")
        if osd is None:
            raise EbicsError("091111", "no OrderSignatureData")
        partner = (osd.findtext(f"{{{sns}}}PartnerID") or "").strip()
        user = (osd.findtext(f"{{{sns}}}UserID") or "").strip()
        signer = self.subscribers.get(self._sub_key(partner, user))
        if partner != sub["partner"] or not signer or "sig" not in signer:
            raise EbicsError("091301", f"signer {partner}/{user} unknown")
        sig_version = (osd.findtext(f"{{{sns}}}SignatureVersion") or "").strip()
        if sig_version != signer["sig"]["version"]:
            raise EbicsError("091301", f"signature version {sig_version}")
        try:
            value = ec.unb64(osd.findtext(f"{{{sns}}}SignatureValue") or "")
        except ec.CryptoError:
            raise EbicsError("091111", "SignatureValue") from None
        return self._public(signer["sig"])[0], sig_version, value

    def _spr(self, req, tx, sub):
        pub, sig_version, value = tx.signature
        if not ec.verify_order_signature(sig_version, pub, value, b" "):
            raise EbicsError("091301", "SPR signature")
        if tx.data_digest is not None and tx.data_digest != ec.b64(ec.data_digest(b" ")):
            raise EbicsError("091113", "DataDigest does not match the order data")
        sub["state"] = "Suspended"
        self._save_subscribers()
        self.log(f"subscriber {tx.sub_key} suspended")
        root = responses.ebics_response(req.version, "Initialisation", "000000")
        return self._signed(root, req.version), "000000"

    def _upload_transfer(self, req, tx, sub):
        seg_el = req.q("header/mutable/SegmentNumber")
        try:
            seg = int((seg_el.text or "").strip())
        except (AttributeError, ValueError):
            raise EbicsError("061002", "SegmentNumber missing") from None
        for f in self.faults.all(self.log):
            if f.kind == "61101" and f.matches(tx.order_type, "Transfer") and f.segment == seg \
               and tx.fault_hits[f.switch] < f.times:
                tx.fault_hits[f.switch] += 1
                return self._recovery(req, tx, f.named or max(seg - 1, 1), f"fault {f.switch}")
        if not 1 <= seg <= tx.num_segments:
            raise EbicsError("091104", f"segment {seg} of {tx.num_segments}")
        expected = len(tx.received) + 1
        if seg > expected:
            return self._recovery(req, tx, max(expected - 1, 1), f"segment {seg} arrived, {expected} expected")
        data = req.text("body/DataTransfer/OrderData")
        if not data:
            raise EbicsError("061002", "OrderData missing")
        if len(data) > self.segment_size * 2 + 16 and len(data) > 1024 * 1024 + 16:
            raise EbicsError("091009", f"{len(data)} characters")
        tx.received[seg] = "".join(data.split())
        for later in [k for k in tx.received if k > seg]:
            del tx.received[later]
        last = seg_el.get("lastSegment") in ("true", "1") or seg == tx.num_segments
        self._record(tx.sub_key, tx.order_type, "Transfer", "000000")
        if not last:
            root = responses.ebics_response(req.version, "Transfer", "000000", tx_id=tx.id,
                                            segment=seg, last=False, order_id=tx.order_id)
            return self._signed(root, req.version), "000000"
        self.transactions.pop(tx.id, None)
        code = self._finish_upload(tx, sub)
        if code == "000000" and seg < tx.num_segments:
            code = "011101"
        root = responses.ebics_response(req.version, "Transfer", code, tx_id=tx.id, segment=seg,
                                        last=True, order_id=tx.order_id)
        return self._signed(root, req.version), code

    def _recovery(self, req, tx, named, why):
        # The answer names the recovery point: the last segment the bank holds. A segment
        # sent again is accepted, so a client that resends the named segment also recovers.
        self.log(f"{req.version} {tx.order_type} upload {tx.id}: 061101 naming segment {named} ({why})")
        self._record(tx.sub_key, tx.order_type, "Transfer", "061101")
        root = responses.ebics_response(req.version, "Transfer", "061101", tx_id=tx.id,
                                        segment=named, last=named == tx.num_segments)
        return self._signed(root, req.version), "061101"

    def _finish_upload(self, tx, sub):
        joined = "".join(tx.received[k] for k in sorted(tx.received))
        try:
            plain = ec.e002_decrypt(tx.transaction_key, ec.unb64(joined))
        except Exception as exc:  # bad base64, cipher text or zlib stream
            raise EbicsError("090004", f"order data: {exc}") from exc
        pub, sig_version, value = tx.signature
        if not ec.verify_order_signature(sig_version, pub, value, plain):
            raise EbicsError("091301", "order signature")
        if tx.data_digest is not None and tx.data_digest != ec.b64(ec.data_digest(plain)):
            raise EbicsError("091113", "DataDigest does not match the order data")
        if tx.order_type == "PUB":
            self._pub(tx, sub, plain)
        folder = os.path.join(self.state_dir, "uploads", tx.order_type)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, tx.id), "wb") as f:
            f.write(plain)
        write_json(os.path.join(folder, tx.id + ".json"),
                   {"order_type": tx.order_type, "version": tx.version, "subscriber": tx.sub_key,
                    "order_id": tx.order_id, "segments": len(tx.received), "params": tx.params,
                    "signature_version": sig_version, "time": stamp(), "size": len(plain)})
        self.log(f"{tx.version} {tx.order_type} upload {tx.id}: {len(plain)} bytes stored")
        return "000000"

    def _pub(self, tx, sub, plain):
        try:
            doc = parse_xml(plain)
        except Exception as exc:  # not XML
            raise EbicsError("090004", f"PUB order data: {exc}") from exc
        entry = self._ini_key(tx.version, doc, sub["partner"], sub["user"])
        new_pub = self._public(entry)[0]
        for role in ("auth", "enc"):
            if ec.same_key(new_pub, self._public(sub[role])[0]):
                raise EbicsError("091218", f"new signature key equals the {role} key")
        sub["sig"] = entry
        self._save_subscribers()
        self.log(f"subscriber {tx.sub_key}: signature key replaced")

