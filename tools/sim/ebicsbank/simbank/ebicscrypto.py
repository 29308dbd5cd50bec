"""Cryptographic pieces of the bank side: key digests, E002, A005/A006, X002 signatures."""

import base64
import copy
import datetime
import hashlib
import os
import zlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.x509.oid import NameOID
from lxml import etree

DS = "http://www.w3.org/2000/09/xmldsig#"
C14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"
RSA_SHA256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"
SHA256_URI = "http://www.w3.org/2001/04/xmlenc#sha256"
EBICS_REF_URI = "#xpointer(//*[@authenticate='true'])"

# Inflating client data stops here: an upload is never larger than this.
MAX_INFLATED = 256 * 1024 * 1024


class CryptoError(Exception):
    pass


def b64(data):
    return base64.b64encode(data).decode("ascii")


def unb64(text):
    try:
        return base64.b64decode("".join(text.split()), validate=True)
    except (ValueError, TypeError) as exc:
        raise CryptoError("bad base64") from exc


# --- bank keys -------------------------------------------------------------

def make_self_signed(host_id, usage):
    """A fresh RSA 2048 key with a self-signed certificate for one bank key role."""
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([
        x509.NameAttribute(NameOID.COMMON_NAME, f"{host_id} {usage}"),
        x509.NameAttribute(NameOID.ORGANIZATION_NAME, "EBICS bank simulator"),
        x509.NameAttribute(NameOID.COUNTRY_NAME, "DE"),
    ])
    now = datetime.datetime.now(datetime.timezone.utc)
    if usage == "X002":
        ku = x509.KeyUsage(True, False, False, False, False, False, False, False, False)
    else:
        ku = x509.KeyUsage(False, False, True, True, False, False, False, False, False)
    cert = (x509.CertificateBuilder()
            .subject_name(name).issuer_name(name)
            .public_key(key.public_key())
            # 63 bits: schema validators choke on the 160-bit serials of random_serial_number().
            .serial_number(int.from_bytes(os.urandom(8), "big") >> 1 | 1)
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=3650))
            .add_extension(ku, critical=True)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    return key, cert


def write_private_pem(path, key):
    data = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)


# --- digests ---------------------------------------------------------------

def exp_mod_digest(pub):
    """SHA-256 over "exponent modulus" in lower-case hex without leading zeros."""
    nums = pub.public_numbers()
    text = f"{nums.e:x} {nums.n:x}"
    return hashlib.sha256(text.encode("ascii")).digest()


def cert_digest(cert):
    return hashlib.sha256(cert.public_bytes(serialization.Encoding.DER)).digest()


def key_digest(version, pub, cert=None):
    """Public key digest as EBICS uses it: certificate hash from H005 on, key hash before."""
    if version >= "H005" and cert is not None:
        return cert_digest(cert)
    return exp_mod_digest(pub)


def rsa_from_xml(modulus_b64, exponent_b64):
    n = int.from_bytes(unb64(modulus_b64), "big")
    e = int.from_bytes(unb64(exponent_b64), "big")
    if n <= 0 or e <= 1:
        raise CryptoError("bad RSA key value")
    return rsa.RSAPublicNumbers(e, n).public_key()


def int_b64(value):
    return b64(value.to_bytes((value.bit_length() + 7) // 8, "big"))


def same_key(a, b):
    return a.public_numbers() == b.public_numbers()


# --- order data: zlib + AES-128-CBC + RSA transaction key (E002) -------------

def pad(data, scheme):
    n = 16 - len(data) % 16
    if scheme == "pkcs7":
        return data + bytes([n]) * n
    return data + b"\x00" * (n - 1) + bytes([n])   # ANSI X9.23


def unpad(data):
    # Accept both X9.23 and PKCS#7: only the count byte is read.
    if not data or len(data) % 16:
        raise CryptoError("bad cipher text length")
    n = data[-1]
    if n < 1 or n > 16:
        raise CryptoError("bad padding")
    return data[:-n]


def aes_encrypt(key, data, scheme):
    enc = Cipher(algorithms.AES(key), modes.CBC(b"\x00" * 16)).encryptor()
    return enc.update(pad(data, scheme)) + enc.finalize()


def aes_decrypt(key, data):
    if len(data) % 16:
        raise CryptoError("bad cipher text length")
    dec = Cipher(algorithms.AES(key), modes.CBC(b"\x00" * 16)).decryptor()
    return unpad(dec.update(data) + dec.finalize())


def inflate(data, limit=MAX_INFLATED):
    d = zlib.decompressobj()
    try:
        out = d.decompress(data, limit)
    except zlib.error as exc:
        raise CryptoError("bad zlib data") from exc
    if d.unconsumed_tail:
        raise CryptoError("order data too large")
    return out


def e002_encrypt(plain, recipient_pub, scheme):
    """Returns (encrypted transaction key, cipher text of the compressed data)."""
    key = os.urandom(16)
    cipher = aes_encrypt(key, zlib.compress(plain), scheme)
    return recipient_pub.encrypt(key, padding.PKCS1v15()), cipher


def unwrap_transaction_key(encrypted_key, priv):
    try:
        key = priv.decrypt(encrypted_key, padding.PKCS1v15())
    except ValueError as exc:
        raise CryptoError("transaction key not decryptable") from exc
    if len(key) != 16:
        raise CryptoError("transaction key is not 128 bits")
    return key


def e002_decrypt(transaction_key, cipher):
    return inflate(aes_decrypt(transaction_key, cipher))


# --- order signatures (A005 / A006) ----------------------------------------

def a005_input(data):
    """The bytes the order signature covers: CR, LF and Ctrl-Z are left out."""
    return data.replace(b"\r", b"").replace(b"\n", b"").replace(b"\x1a", b"")


def verify_order_signature(version, pub, signature, data):
    pad_ = padding.PKCS1v15() if version == "A005" else padding.PSS(
        mgf=padding.MGF1(hashes.SHA256()), salt_length=32)
    try:
        pub.verify(signature, a005_input(data), pad_, hashes.SHA256())
        return True
    except Exception:  # any verification failure counts as a bad signature
        return False


def data_digest(data):
    return hashlib.sha256(a005_input(data)).digest()


# --- X002: XML signature over the authenticate="true" elements ------------

def _selected(root):
    sel = root.xpath("//*[@authenticate='true']")
    chosen = set(sel)
    # An element already inside a selected one is in its ancestor's canonical form.
    return [e for e in sel if not any(a in chosen for a in e.iterancestors())]


def canonical(el):
    """Inclusive C14N of one element. lxml 4.9 on libxml2 2.9 writes xmlns="" on default-namespace
    elements two levels down when it canonicalises a subtree in place, so the subtree is copied
    under a fresh root that declares every namespace in scope."""
    root = etree.Element(el.tag, nsmap=el.nsmap, attrib=dict(el.attrib))
    root.text = el.text
    for child in el:
        root.append(copy.deepcopy(child))
    return etree.tostring(root, method="c14n", exclusive=False, with_comments=False)


def auth_digest(root):
    data = b"".join(canonical(e) for e in _selected(root))
    return hashlib.sha256(data).digest()


def sign_auth(root, priv, ns):
    """Adds AuthSignature right after header, signed with the bank's X002 key."""
    header = root.find(f"{{{ns}}}header")
    sig = etree.Element(f"{{{ns}}}AuthSignature")
    header.addnext(sig)
    si = etree.SubElement(sig, f"{{{DS}}}SignedInfo")
    etree.SubElement(si, f"{{{DS}}}CanonicalizationMethod", Algorithm=C14N)
    etree.SubElement(si, f"{{{DS}}}SignatureMethod", Algorithm=RSA_SHA256)
    ref = etree.SubElement(si, f"{{{DS}}}Reference", URI=EBICS_REF_URI)
    tr = etree.SubElement(ref, f"{{{DS}}}Transforms")
    etree.SubElement(tr, f"{{{DS}}}Transform", Algorithm=C14N)
    etree.SubElement(ref, f"{{{DS}}}DigestMethod", Algorithm=SHA256_URI)
    etree.SubElement(ref, f"{{{DS}}}DigestValue").text = b64(auth_digest(root))
    value = priv.sign(etree.tostring(si, method="c14n"), padding.PKCS1v15(), hashes.SHA256())
    etree.SubElement(sig, f"{{{DS}}}SignatureValue").text = b64(value)
    return sig


def verify_auth(root, pub, ns):
    """True when the request's AuthSignature is a valid X002 signature by pub."""
    sigs = root.findall(f"{{{ns}}}AuthSignature")
    if len(sigs) != 1:
        return False
    sig = sigs[0]
    si = sig.find(f"{{{DS}}}SignedInfo")
    sv = sig.find(f"{{{DS}}}SignatureValue")
    if si is None or sv is None:
        return False
    cm = si.find(f"{{{DS}}}CanonicalizationMethod")
    sm = si.find(f"{{{DS}}}SignatureMethod")
    refs = si.findall(f"{{{DS}}}Reference")
    if cm is None or cm.get("Algorithm") != C14N or sm is None or sm.get("Algorithm") != RSA_SHA256:
        return False
    if len(refs) != 1 or refs[0].get("URI") != EBICS_REF_URI:
        return False
    ref = refs[0]
    for t in ref.findall(f"{{{DS}}}Transforms/{{{DS}}}Transform"):
        if t.get("Algorithm") != C14N:
            return False
    dm = ref.find(f"{{{DS}}}DigestMethod")
    dv = ref.find(f"{{{DS}}}DigestValue")
    if dm is None or dm.get("Algorithm") != SHA256_URI or dv is None or not dv.text:
        return False
    try:
        if unb64(dv.text) != auth_digest(root):
            return False
        pub.verify(unb64(sv.text or ""), etree.tostring(si, method="c14n"),
                   padding.PKCS1v15(), hashes.SHA256())
        return True
    except Exception:  # bad base64 or a failed RSA check
        return False
