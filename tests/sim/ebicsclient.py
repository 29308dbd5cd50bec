"""A small EBICS subscriber written for the simulator's tests, independent of the bank's code."""

import base64
import copy
import datetime
import hashlib
import http.client
import os
import re
import zlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.x509.oid import NameOID
from lxml import etree

HERE = os.path.dirname(os.path.abspath(__file__))
XSD = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "sim", "ebicsbank", "xsd"))
SIM = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "sim", "ebicsbank", "ebicsbank.py"))

DSIG = "http://www.w3.org/2000/09/xmldsig#"
XSI_NS = "http://www.w3.org/2001/XMLSchema-instance"
H000 = "http://www.ebics.org/H000"
NS = {"H003": "http://www.ebics.org/H003", "H004": "urn:org:ebics:H004", "H005": "urn:org:ebics:H005"}
SIG_NS = {"H003": "http://www.ebics.org/S001", "H004": "http://www.ebics.org/S001",
          "H005": "http://www.ebics.org/S002"}
ALG_SHA256 = "http://www.w3.org/2001/04/xmlenc#sha256"
C14N_ALG = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"
REF = "#xpointer(//*[@authenticate='true'])"


def canonical(el):
    """Inclusive C14N of one element, copied under a fresh root (lxml 4.9 on libxml2 2.9 writes
    xmlns="" two levels down when it canonicalises a subtree in place)."""
    root = etree.Element(el.tag, nsmap=el.nsmap, attrib=dict(el.attrib))
    root.text = el.text
    for child in el:
        root.append(copy.deepcopy(child))
    return etree.tostring(root, method="c14n")

SCHEMA_FILES = {"H000": "H000/ebics_hev.xsd", "H003": "H003/ebics.xsd", "H004": "H004/ebics_H004.xsd",
                "H005": "H005/ebics_H005.xsd", "S001": "S001/ebics_signature.xsd",
                "S002": "S002/ebics_signature_S002.xsd"}
_schemas = {}


def schema(name):
    if name not in _schemas:
        _schemas[name] = etree.XMLSchema(etree.parse(os.path.join(XSD, SCHEMA_FILES[name])))
    return _schemas[name]


def enc64(b):
    return base64.b64encode(b).decode()


def dec64(t):
    return base64.b64decode("".join(t.split()))


def new_key_and_cert(cn):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30)).sign(key, hashes.SHA256()))
    return key, cert


def hex_digest(pub):
    n = pub.public_numbers()
    return hashlib.sha256(("%x %x" % (n.e, n.n)).encode()).digest()


def der_digest(cert):
    return hashlib.sha256(cert.public_bytes(serialization.Encoding.DER)).digest()


def strip_crlf(data):
    return re.sub(rb"[\r\n\x1a]", b"", data)


class Keys:
    """The subscriber's A005, X002 and E002 keys."""

    def __init__(self):
        self.sig = new_key_and_cert("sig")
        self.auth = new_key_and_cert("auth")
        self.enc = new_key_and_cert("enc")


class Answer:
    def __init__(self, status, body):
        self.status = status
        self.body = body
        self.root = None
        if status == 200 and body:
            self.root = etree.fromstring(body)

    def find(self, name):
        return self.root.find(".//{*}" + name) if self.root is not None else None

    def text(self, name):
        e = self.find(name)
        return (e.text or "").strip() if e is not None else None

    @property
    def tech(self):
        return self.text("header/{*}mutable/{*}ReturnCode")

    @property
    def business(self):
        if self.root is None:
            return None
        e = self.root.find("{*}body/{*}ReturnCode")
        return e.text.strip() if e is not None else None

    @property
    def code(self):
        """The first non-zero code, header first (how a client reads them)."""
        t = self.tech
        return t if t and t != "000000" else self.business


class Client:
    def __init__(self, port, version, keys, host="SIMBANK", partner="PARTNER1", user="USER1",
                 tls=None, timeout=10.0):
        self.port = port
        self.version = version
        self.ns = NS.get(version)
        self.keys = keys
        self.host, self.partner, self.user = host, partner, user
        self.tls = tls
        self.timeout = timeout
        self.answers = []            # every answer, to be checked against the schemas
        self.bank_auth = None        # (public key, certificate)
        self.bank_enc = None
        self.resume = "resend"       # on 061101: send the named segment again, or the one "after" it
        self.order_count = 0         # H003 OrderIDs A001, A002...
        self.fixed_order_id = None   # or this one every time

    # --- transport ---------------------------------------------------------

    def post(self, data):
        if self.tls:
            conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=self.timeout,
                                               context=self.tls)
        else:
            conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.timeout)
        try:
            conn.request("POST", "/ebics", body=data, headers={"Content-Type": "text/xml; charset=utf-8"})
            resp = conn.getresponse()
            ans = Answer(resp.status, resp.read())
        finally:
            conn.close()
        if ans.root is not None:
            self.answers.append(ans)
        return ans

    # --- documents ---------------------------------------------------------

    def E(self, parent, name, text=None, **attrs):
        e = etree.SubElement(parent, "{%s}%s" % (self.ns, name), **attrs)
        if text is not None:
            e.text = text
        return e

    def root(self, name):
        return etree.Element("{%s}%s" % (self.ns, name), nsmap={None: self.ns, "ds": DSIG},
                             Version=self.version, Revision="1")

    def order_details(self, static, order_type, attribute, params=None, unsecured=False):
        od = self.E(static, "OrderDetails")
        if self.version == "H005":
            self.E(od, "AdminOrderType", order_type)
            if unsecured:
                return od
        else:
            self.E(od, "OrderType", order_type)
            if self.version == "H003":
                # H003 banks refuse an OrderID the partner used before.
                self.order_count += 1
                self.E(od, "OrderID", self.fixed_order_id or "A%03d" % self.order_count)
            self.E(od, "OrderAttribute", attribute)
        if not unsecured:
            if params is not None:
                od.append(params)
            else:
                self.E(od, "StandardOrderParams")
        return od

    def nonce_static(self, header):
        st = self.E(header, "static")
        self.E(st, "HostID", self.host)
        self.E(st, "Nonce", os.urandom(16).hex().upper())
        self.E(st, "Timestamp", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"))
        self.E(st, "PartnerID", self.partner)
        self.E(st, "UserID", self.user)
        self.E(st, "Product", "simtest", Language="en")
        return st

    def sign(self, root):
        selected = root.xpath("//*[@authenticate='true']")
        digest = hashlib.sha256(b"".join(canonical(e) for e in selected)).digest()
        header = root.find("{%s}header" % self.ns)
        sig = etree.Element("{%s}AuthSignature" % self.ns)
        header.addnext(sig)
        si = etree.SubElement(sig, "{%s}SignedInfo" % DSIG)
        etree.SubElement(si, "{%s}CanonicalizationMethod" % DSIG, Algorithm=C14N_ALG)
        etree.SubElement(si, "{%s}SignatureMethod" % DSIG,
                         Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")
        ref = etree.SubElement(si, "{%s}Reference" % DSIG, URI=REF)
        tr = etree.SubElement(ref, "{%s}Transforms" % DSIG)
        etree.SubElement(tr, "{%s}Transform" % DSIG, Algorithm=C14N_ALG)
        etree.SubElement(ref, "{%s}DigestMethod" % DSIG, Algorithm=ALG_SHA256)
        etree.SubElement(ref, "{%s}DigestValue" % DSIG).text = enc64(digest)
        sv = self.keys.auth[0].sign(etree.tostring(si, method="c14n"), padding.PKCS1v15(), hashes.SHA256())
        etree.SubElement(sig, "{%s}SignatureValue" % DSIG).text = enc64(sv)
        return etree.tostring(root, xml_declaration=True, encoding="UTF-8")

    def check_bank_signature(self, ans):
        """True when an ebicsResponse carries a valid signature of the bank's X002 key."""
        root = ans.root
        selected = root.xpath("//*[@authenticate='true']")
        digest = hashlib.sha256(b"".join(canonical(e) for e in selected)).digest()
        si = root.find("{*}AuthSignature/{%s}SignedInfo" % DSIG)
        if si is None or dec64(si.findtext(".//{%s}DigestValue" % DSIG)) != digest:
            return False
        sv = dec64(root.findtext("{*}AuthSignature/{%s}SignatureValue" % DSIG))
        try:
            self.bank_auth[0].verify(sv, etree.tostring(si, method="c14n"), padding.PKCS1v15(), hashes.SHA256())
            return True
        except Exception:
            return False

    def key_info(self, parent, ns, tag, key, cert, version_tag, version):
        info = etree.SubElement(parent, "{%s}%s" % (ns, tag))
        xd = etree.SubElement(info, "{%s}X509Data" % DSIG)
        etree.SubElement(xd, "{%s}X509Certificate" % DSIG).text = enc64(
            cert.public_bytes(serialization.Encoding.DER))
        if self.version != "H005":
            n = key.public_key().public_numbers()
            pkv = etree.SubElement(info, "{%s}PubKeyValue" % ns)
            kv = etree.SubElement(pkv, "{%s}RSAKeyValue" % DSIG)
            etree.SubElement(kv, "{%s}Modulus" % DSIG).text = enc64(n.n.to_bytes(256, "big"))
            etree.SubElement(kv, "{%s}Exponent" % DSIG).text = enc64(n.e.to_bytes(3, "big"))
        etree.SubElement(info, "{%s}%s" % (ns, version_tag)).text = version

    def signature_pub_key_order_data(self, key_cert):
        sns = SIG_NS[self.version]
        doc = etree.Element("{%s}SignaturePubKeyOrderData" % sns, nsmap={None: sns, "ds": DSIG})
        self.key_info(doc, sns, "SignaturePubKeyInfo", key_cert[0], key_cert[1], "SignatureVersion", "A005")
        etree.SubElement(doc, "{%s}PartnerID" % sns).text = self.partner
        etree.SubElement(doc, "{%s}UserID" % sns).text = self.user
        return etree.tostring(doc, xml_declaration=True, encoding="UTF-8")

    # --- orders ------------------------------------------------------------

    def hev(self):
        root = etree.Element("{%s}ebicsHEVRequest" % H000, nsmap={None: H000})
        etree.SubElement(root, "{%s}HostID" % H000).text = self.host
        return self.post(etree.tostring(root, xml_declaration=True, encoding="UTF-8"))

    def _unsecured(self, order_type, order_data):
        root = self.root("ebicsUnsecuredRequest")
        header = self.E(root, "header", authenticate="true")
        st = self.E(header, "static")
        self.E(st, "HostID", self.host)
        self.E(st, "PartnerID", self.partner)
        self.E(st, "UserID", self.user)
        self.E(st, "Product", "simtest", Language="en")
        self.order_details(st, order_type, "DZNNN", unsecured=True)
        self.E(st, "SecurityMedium", "0000")
        self.E(header, "mutable")
        body = self.E(root, "body")
        dt = self.E(body, "DataTransfer")
        self.E(dt, "OrderData", enc64(zlib.compress(order_data)))
        return self.post(etree.tostring(root, xml_declaration=True, encoding="UTF-8"))

    def ini(self):
        return self._unsecured("INI", self.signature_pub_key_order_data(self.keys.sig))

    def hia(self):
        ns = self.ns
        doc = etree.Element("{%s}HIARequestOrderData" % ns, nsmap={None: ns, "ds": DSIG})
        self.key_info(doc, ns, "AuthenticationPubKeyInfo", *self.keys.auth, "AuthenticationVersion", "X002")
        self.key_info(doc, ns, "EncryptionPubKeyInfo", *self.keys.enc, "EncryptionVersion", "E002")
        etree.SubElement(doc, "{%s}PartnerID" % ns).text = self.partner
        etree.SubElement(doc, "{%s}UserID" % ns).text = self.user
        return self._unsecured("HIA", etree.tostring(doc, xml_declaration=True, encoding="UTF-8"))

    def decrypt(self, tk_b64, data_b64):
        key = self.keys.enc[0].decrypt(dec64(tk_b64), padding.PKCS1v15())
        d = Cipher(algorithms.AES(key), modes.CBC(b"\0" * 16)).decryptor()
        plain = d.update(dec64(data_b64)) + d.finalize()
        return zlib.decompress(plain[:-plain[-1]])

    def hpb(self):
        root = self.root("ebicsNoPubKeyDigestsRequest")
        header = self.E(root, "header", authenticate="true")
        st = self.nonce_static(header)
        self.order_details(st, "HPB", "DZHNN", unsecured=True)
        self.E(st, "SecurityMedium", "0000")
        self.E(header, "mutable")
        self.E(root, "body")
        ans = self.post(self.sign(root))
        if ans.code == "000000":
            plain = self.decrypt(ans.text("TransactionKey"), ans.text("OrderData"))
            ans.order_data = plain
            doc = etree.fromstring(plain)
            for tag, attr in (("AuthenticationPubKeyInfo", "bank_auth"), ("EncryptionPubKeyInfo", "bank_enc")):
                text = doc.findtext("{*}%s/{%s}X509Data/{%s}X509Certificate" % (tag, DSIG, DSIG))
                if text is None:
                    continue    # bare keys: the certificates known from before stay
                cert = x509.load_der_x509_certificate(dec64(text))
                setattr(self, attr, (cert.public_key(), cert))
        return ans

    def bank_digest(self, which):
        pub, cert = which
        return der_digest(cert) if self.version == "H005" else hex_digest(pub)

    def _init_request(self, order_type, attribute, params, num_segments=None, digests=None):
        root = self.root("ebicsRequest")
        header = self.E(root, "header", authenticate="true")
        st = self.nonce_static(header)
        self.order_details(st, order_type, attribute, params)
        bpk = self.E(st, "BankPubKeyDigests")
        auth_d, enc_d = digests or (self.bank_digest(self.bank_auth), self.bank_digest(self.bank_enc))
        self.E(bpk, "Authentication", enc64(auth_d), Version="X002", Algorithm=ALG_SHA256)
        self.E(bpk, "Encryption", enc64(enc_d), Version="E002", Algorithm=ALG_SHA256)
        self.E(st, "SecurityMedium", "0000")
        if num_segments is not None:
            self.E(st, "NumSegments", str(num_segments))
        mut = self.E(header, "mutable")
        self.E(mut, "TransactionPhase", "Initialisation")
        body = self.E(root, "body")
        return root, body

    def _phase_request(self, tx, phase, segment=None, last=False):
        root = self.root("ebicsRequest")
        header = self.E(root, "header", authenticate="true")
        st = self.E(header, "static")
        self.E(st, "HostID", self.host)
        self.E(st, "TransactionID", tx)
        mut = self.E(header, "mutable")
        self.E(mut, "TransactionPhase", phase)
        if segment is not None:
            self.E(mut, "SegmentNumber", str(segment), lastSegment="true" if last else "false")
        body = self.E(root, "body")
        return root, body

    def params_fdl(self, file_format):
        p = etree.Element("{%s}FDLOrderParams" % self.ns)
        self.E(p, "FileFormat", file_format, CountryCode="DE")
        return p

    def params_ful(self, file_format):
        p = etree.Element("{%s}FULOrderParams" % self.ns)
        self.E(p, "FileFormat", file_format, CountryCode="DE")
        return p

    def params_bt(self, tag, service, msg):
        p = etree.Element("{%s}%s" % (self.ns, tag))
        s = self.E(p, "Service")
        self.E(s, "ServiceName", service)
        self.E(s, "MsgName", msg)
        return p

    def download(self, order_type, params=None, receipt="0", digests=None):
        """Runs a download; returns (init answer, data or None, all answers of the transaction)."""
        root, _ = self._init_request(order_type, "DZHNN", params, digests=digests)
        first = self.post(self.sign(root))
        chain = [first]
        if first.code != "000000":
            return first, None, chain
        tx = first.text("TransactionID")
        n = int(first.text("NumSegments"))
        tk = first.text("TransactionKey")
        parts = [first.text("OrderData")]
        for seg in range(2, n + 1):
            r, _ = self._phase_request(tx, "Transfer", seg, seg == n)
            ans = self.post(self.sign(r))
            chain.append(ans)
            if ans.code != "000000":
                return first, None, chain
            parts.append(ans.text("OrderData"))
        r, body = self._phase_request(tx, "Receipt")
        rec = self.E(body, "TransferReceipt", authenticate="true")
        self.E(rec, "ReceiptCode", receipt)
        chain.append(self.post(self.sign(r)))
        return first, self.decrypt(tk, "".join(parts)), chain

    def _encrypt(self, key, data):
        raw = zlib.compress(data)
        n = 16 - len(raw) % 16
        e = Cipher(algorithms.AES(key), modes.CBC(b"\0" * 16)).encryptor()
        return e.update(raw + bytes([n]) * n) + e.finalize()

    def upload_init(self, order_type, data, params=None, segments=1, attribute="OZHNN",
                    sign_key=None, signed_data=None, signer_user=None):
        sign_key = sign_key or self.keys.sig[0]
        to_sign = data if signed_data is None else signed_data
        sv = sign_key.sign(strip_crlf(to_sign), padding.PKCS1v15(), hashes.SHA256())
        sns = SIG_NS[self.version]
        usd = etree.Element("{%s}UserSignatureData" % sns, nsmap={None: sns, "ds": DSIG})
        osd = etree.SubElement(usd, "{%s}OrderSignatureData" % sns)
        etree.SubElement(osd, "{%s}SignatureVersion" % sns).text = "A005"
        etree.SubElement(osd, "{%s}SignatureValue" % sns).text = enc64(sv)
        etree.SubElement(osd, "{%s}PartnerID" % sns).text = self.partner
        etree.SubElement(osd, "{%s}UserID" % sns).text = signer_user or self.user
        key = os.urandom(16)
        root, body = self._init_request(order_type, attribute, params, num_segments=segments)
        dt = self.E(body, "DataTransfer")
        dei = self.E(dt, "DataEncryptionInfo", authenticate="true")
        self.E(dei, "EncryptionPubKeyDigest", enc64(self.bank_digest(self.bank_enc)),
               Version="E002", Algorithm=ALG_SHA256)
        self.E(dei, "TransactionKey", enc64(self.bank_enc[0].encrypt(key, padding.PKCS1v15())))
        self.E(dt, "SignatureData", enc64(self._encrypt(key, etree.tostring(usd, xml_declaration=True,
                                                                             encoding="UTF-8"))),
               authenticate="true")
        if self.version == "H005":
            self.E(dt, "DataDigest", enc64(hashlib.sha256(strip_crlf(data)).digest()),
                   SignatureVersion="A005")
        ans = self.post(self.sign(root))
        return ans, key

    def upload(self, order_type, data, params=None, segment_size=1 << 20, **kw):
        """Runs an upload, resuming on 061101 up to twice; returns (init answer, last answer, chain)."""
        return self._upload_first(order_type, data, params, segment_size, **kw)

    def _encoded(self, data, key):
        return enc64(self._encrypt(key or b"\0" * 16, data))

    def _upload_first(self, order_type, data, params, segment_size, **kw):
        # The cipher text's length does not depend on the key, so a dummy key gives the count.
        size = len(self._encoded(data, None))
        count = max(1, -(-size // segment_size))
        init, key = self.upload_init(order_type, data, params, segments=count, **kw)
        chain = [init]
        if init.code != "000000":
            return init, init, chain
        tx = init.text("TransactionID")
        text = self._encoded(data, key)
        i, resumed = 0, 0
        last_ans = init
        while i < count:
            seg = i + 1
            r, body = self._phase_request(tx, "Transfer", seg, seg == count)
            dt = self.E(body, "DataTransfer")
            self.E(dt, "OrderData", text[i * segment_size:(i + 1) * segment_size])
            last_ans = self.post(self.sign(r))
            chain.append(last_ans)
            if last_ans.code == "061101" and resumed < 2:
                resumed += 1
                named = int(last_ans.text("SegmentNumber"))
                i = named if self.resume == "after" else named - 1
                continue
            if last_ans.code not in ("000000", "011101"):
                break
            i += 1
        return init, last_ans, chain
