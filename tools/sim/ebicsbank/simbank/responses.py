"""Builders of the bank's answers: ebicsResponse, ebicsKeyManagementResponse, ebicsHEVResponse."""

from lxml import etree

from . import ebicscrypto
from .protocol import (DS, HEV_NS, NAMESPACES, RELEASES, XML_DECL, XSI, is_technical,
                       report_text)


def _el(parent, ns, name, text=None, **attrs):
    e = etree.SubElement(parent, f"{{{ns}}}{name}", **attrs)
    if text is not None:
        e.text = text
    return e


def _root(version, name):
    ns = NAMESPACES[version]
    return ns, etree.Element(f"{{{ns}}}{name}", nsmap={None: ns, "ds": DS, "xsi": XSI},
                             Version=version, Revision="1")


def split_code(code):
    """(header code, body code) for one return code."""
    if is_technical(code):
        return code, "000000"
    return "000000", code


def serialize(root):
    return XML_DECL + etree.tostring(root, encoding="UTF-8", xml_declaration=False)


class EncryptedData:
    """DataEncryptionInfo + OrderData of an answer."""

    def __init__(self, version, recipient_digest, encrypted_key, order_data_b64):
        self.version = version
        self.digest = recipient_digest
        self.encrypted_key = encrypted_key
        self.order_data = order_data_b64

    def add(self, body, ns, with_key=True):
        dt = _el(body, ns, "DataTransfer")
        if with_key:
            dei = _el(dt, ns, "DataEncryptionInfo", authenticate="true")
            _el(dei, ns, "EncryptionPubKeyDigest", ebicscrypto.b64(self.digest), Version="E002",
                Algorithm=ebicscrypto.SHA256_URI)
            _el(dei, ns, "TransactionKey", ebicscrypto.b64(self.encrypted_key))
        _el(dt, ns, "OrderData", self.order_data)


def ebics_response(version, phase, code, *, tx_id=None, num_segments=None, segment=None,
                   last=False, order_id=None, data=None, with_key=True):
    """An unsigned ebicsResponse tree; the caller signs it."""
    head_code, body_code = split_code(code)
    ns, root = _root(version, "ebicsResponse")
    header = _el(root, ns, "header", authenticate="true")
    static = _el(header, ns, "static")
    if tx_id:
        _el(static, ns, "TransactionID", tx_id)
    if num_segments is not None:
        _el(static, ns, "NumSegments", str(num_segments))
    mutable = _el(header, ns, "mutable")
    _el(mutable, ns, "TransactionPhase", phase)
    if segment is not None:
        _el(mutable, ns, "SegmentNumber", str(segment), lastSegment="true" if last else "false")
    if order_id and version >= "H004":
        _el(mutable, ns, "OrderID", order_id)
    _el(mutable, ns, "ReturnCode", head_code)
    _el(mutable, ns, "ReportText", report_text(code if head_code != "000000" else "000000"))
    body = _el(root, ns, "body")
    if data is not None:
        data.add(body, ns, with_key)
    _el(body, ns, "ReturnCode", body_code, authenticate="true")
    return root


def keymgmt_response(version, code, *, data=None):
    head_code, body_code = split_code(code)
    ns, root = _root(version, "ebicsKeyManagementResponse")
    header = _el(root, ns, "header", authenticate="true")
    _el(header, ns, "static")
    mutable = _el(header, ns, "mutable")
    _el(mutable, ns, "ReturnCode", head_code)
    _el(mutable, ns, "ReportText", report_text(code if head_code != "000000" else "000000"))
    body = _el(root, ns, "body")
    if data is not None:
        data.add(body, ns)
    _el(body, ns, "ReturnCode", body_code, authenticate="true")
    return root


def hev_response(code):
    root = etree.Element(f"{{{HEV_NS}}}ebicsHEVResponse", nsmap={None: HEV_NS, "xsi": XSI})
    src = _el(root, HEV_NS, "SystemReturnCode")
    _el(src, HEV_NS, "ReturnCode", code)
    _el(src, HEV_NS, "ReportText", report_text(code))
    if code == "000000":
        for version, release in RELEASES:
            _el(root, HEV_NS, "VersionNumber", release, ProtocolVersion=version)
    return root
