"""Administrative order data (HPB, HPD, HAA, HTD, HKD, HAC) built for one protocol version."""

import datetime

from cryptography.hazmat.primitives import serialization
from lxml import etree

from . import ebicscrypto
from .protocol import DS, NAMESPACES, XML_DECL

# Order types the simulated bank offers, with their transfer direction and description.
ORDER_TYPES = [
    ("FDL", "Download", "File download"),
    ("FUL", "Upload", "File upload"),
    ("PTK", "Download", "Customer protocol"),
    ("HAC", "Download", "Customer protocol (XML)"),
    ("STA", "Download", "Account statements"),
]
# H005 names business transactions by service instead of order type.
SERVICES = [
    ("BTD", "EOP", "camt.053", "Daily statement"),
    ("BTU", "SCT", "pain.001", "Credit transfer"),
]
ACCOUNT_IBAN = "DE89370400440532013000"
BANK_BIC = "SIMBDEFFXXX"


def now_stamp():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%fZ")[:-4] + "Z"


def _doc(root):
    return XML_DECL + etree.tostring(root, encoding="UTF-8", xml_declaration=False)


def _el(parent, ns, name, text=None, **attrs):
    e = etree.SubElement(parent, f"{{{ns}}}{name}", **attrs)
    if text is not None:
        e.text = text
    return e


def key_info(parent, ns, version, cert, role, bare=False):
    """AuthenticationPubKeyInfo / EncryptionPubKeyInfo of a bank key (bare: the key value only)."""
    tag = "AuthenticationPubKeyInfo" if role == "X002" else "EncryptionPubKeyInfo"
    info = _el(parent, ns, tag)
    if not bare:
        xd = etree.SubElement(info, f"{{{DS}}}X509Data")
        ser = etree.SubElement(xd, f"{{{DS}}}X509IssuerSerial")
        etree.SubElement(ser, f"{{{DS}}}X509IssuerName").text = cert.issuer.rfc4514_string()
        etree.SubElement(ser, f"{{{DS}}}X509SerialNumber").text = str(cert.serial_number)
        etree.SubElement(xd, f"{{{DS}}}X509Certificate").text = ebicscrypto.b64(
            cert.public_bytes(serialization.Encoding.DER))
    if version < "H005" or bare:
        nums = cert.public_key().public_numbers()
        pkv = _el(info, ns, "PubKeyValue")
        kv = etree.SubElement(pkv, f"{{{DS}}}RSAKeyValue")
        etree.SubElement(kv, f"{{{DS}}}Modulus").text = ebicscrypto.int_b64(nums.n)
        etree.SubElement(kv, f"{{{DS}}}Exponent").text = ebicscrypto.int_b64(nums.e)
        _el(pkv, ns, "TimeStamp", now_stamp())
    _el(info, ns, "AuthenticationVersion" if role == "X002" else "EncryptionVersion", role)


def hpb(version, host_id, auth_cert, enc_cert, bare=False):
    ns = NAMESPACES[version]
    root = etree.Element(f"{{{ns}}}HPBResponseOrderData", nsmap={None: ns, "ds": DS})
    key_info(root, ns, version, auth_cert, "X002", bare)
    key_info(root, ns, version, enc_cert, "E002", bare)
    _el(root, ns, "HostID", host_id)
    return _doc(root)


def hpd(version, host_id, url):
    ns = NAMESPACES[version]
    root = etree.Element(f"{{{ns}}}HPDResponseOrderData", nsmap={None: ns})
    ap = _el(root, ns, "AccessParams")
    _el(ap, ns, "URL", url, valid_from=now_stamp())
    _el(ap, ns, "Institute", "EBICS bank simulator")
    _el(ap, ns, "HostID", host_id)
    pp = _el(root, ns, "ProtocolParams")
    v = _el(pp, ns, "Version")
    _el(v, ns, "Protocol", "H003 H004 H005")
    _el(v, ns, "Authentication", "X002")
    _el(v, ns, "Encryption", "E002")
    _el(v, ns, "Signature", "A005 A006")
    _el(pp, ns, "Recovery", supported="true")
    _el(pp, ns, "PreValidation", supported="false")
    if version < "H005":
        _el(pp, ns, "X509Data", supported="true", persistent="false")
    _el(pp, ns, "ClientDataDownload", supported="false")
    _el(pp, ns, "DownloadableOrderData", supported="true")
    return _doc(root)


def _service(parent, ns, name, msg):
    s = _el(parent, ns, "Service")
    _el(s, ns, "ServiceName", name)
    _el(s, ns, "MsgName", msg)
    return s


def haa(version):
    ns = NAMESPACES[version]
    root = etree.Element(f"{{{ns}}}HAAResponseOrderData", nsmap={None: ns})
    if version < "H005":
        _el(root, ns, "OrderTypes", " ".join(t for t, d, _ in ORDER_TYPES if d == "Download"))
    else:
        for _, svc, msg, _ in SERVICES:
            _service(root, ns, svc, msg)
    return _doc(root)


def _partner_info(parent, ns, version, host_id):
    pi = _el(parent, ns, "PartnerInfo")
    ai = _el(pi, ns, "AddressInfo")
    _el(ai, ns, "Name", "Simulated customer")
    _el(ai, ns, "City", "Frankfurt")
    bi = _el(pi, ns, "BankInfo")
    _el(bi, ns, "HostID", host_id)
    acc = _el(pi, ns, "AccountInfo", ID="ACC1", Currency="EUR")
    _el(acc, ns, "AccountNumber", ACCOUNT_IBAN, international="true")
    _el(acc, ns, "BankCode", BANK_BIC, international="true")
    _el(acc, ns, "AccountHolder", "Simulated customer")
    if version < "H005":
        for otype, direction, desc in ORDER_TYPES:
            oi = _el(pi, ns, "OrderInfo")
            _el(oi, ns, "OrderType", otype)
            _el(oi, ns, "TransferType", direction)
            _el(oi, ns, "Description", desc)
    else:
        for otype, svc, msg, desc in SERVICES:
            oi = _el(pi, ns, "OrderInfo")
            _el(oi, ns, "AdminOrderType", otype)
            _service(oi, ns, svc, msg)
            _el(oi, ns, "Description", desc)


def _user_info(parent, ns, version, user_id):
    ui = _el(parent, ns, "UserInfo")
    _el(ui, ns, "UserID", user_id, Status="1")
    _el(ui, ns, "Name", "Simulated user")
    if version < "H005":
        perm = _el(ui, ns, "Permission", AuthorisationLevel="E")
        _el(perm, ns, "OrderTypes", " ".join(t for t, _, _ in ORDER_TYPES))
        _el(perm, ns, "AccountID", "ACC1")
    else:
        for otype, svc, msg, _ in SERVICES:
            perm = _el(ui, ns, "Permission", AuthorisationLevel="E")
            _el(perm, ns, "AdminOrderType", otype)
            _service(perm, ns, svc, msg)
            _el(perm, ns, "AccountID", "ACC1")


def htd(version, host_id, user_id):
    ns = NAMESPACES[version]
    root = etree.Element(f"{{{ns}}}HTDResponseOrderData", nsmap={None: ns})
    _partner_info(root, ns, version, host_id)
    _user_info(root, ns, version, user_id)
    return _doc(root)


def hkd(version, host_id, user_id):
    ns = NAMESPACES[version]
    root = etree.Element(f"{{{ns}}}HKDResponseOrderData", nsmap={None: ns})
    _partner_info(root, ns, version, host_id)
    _user_info(root, ns, version, user_id)
    return _doc(root)


HAC_NS = "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03"


def hac(partner_id, entries):
    """Customer protocol as a pain.002 status report, one entry per logged order."""
    root = etree.Element(f"{{{HAC_NS}}}Document", nsmap={None: HAC_NS})
    rpt = _el(root, HAC_NS, "CstmrPmtStsRpt")
    hdr = _el(rpt, HAC_NS, "GrpHdr")
    _el(hdr, HAC_NS, "MsgId", "HAC" + datetime.datetime.now().strftime("%Y%m%d%H%M%S"))
    _el(hdr, HAC_NS, "CreDtTm", datetime.datetime.now().strftime("%Y-%m-%dT%H:%M:%S"))
    agt = _el(_el(hdr, HAC_NS, "InitgPty"), HAC_NS, "Id")
    _el(_el(_el(agt, HAC_NS, "OrgId"), HAC_NS, "Othr"), HAC_NS, "Id", partner_id)
    info = _el(rpt, HAC_NS, "OrgnlGrpInfAndSts")
    _el(info, HAC_NS, "OrgnlMsgId", "EBICS")
    _el(info, HAC_NS, "OrgnlMsgNmId", "EBICS")
    for e in entries:
        st = _el(info, HAC_NS, "StsRsnInf")
        rsn = _el(st, HAC_NS, "Rsn")
        _el(rsn, HAC_NS, "Prtry", e["code"])
        _el(st, HAC_NS, "AddtlInf", f"{e['time']} {e['order']} {e['phase']}"[:105])
    return _doc(root)
