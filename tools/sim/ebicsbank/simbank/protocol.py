"""Protocol versions, namespaces, return codes and the schemas of each version."""

import os
import threading

from lxml import etree

XML_DECL = b'<?xml version="1.0" encoding="UTF-8"?>\n'
HEV_NS = "http://www.ebics.org/H000"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
DS = "http://www.w3.org/2000/09/xmldsig#"

NAMESPACES = {
    "H003": "http://www.ebics.org/H003",
    "H004": "urn:org:ebics:H004",
    "H005": "urn:org:ebics:H005",
}
VERSION_OF_NS = {ns: v for v, ns in NAMESPACES.items()}
SIGNATURE_NS = {"H003": "http://www.ebics.org/S001", "H004": "http://www.ebics.org/S001",
                "H005": "http://www.ebics.org/S002"}
# What HEV announces: protocol version and EBICS release.
RELEASES = [("H003", "02.40"), ("H004", "02.50"), ("H005", "03.00")]

# Return codes with their symbolic names and short texts.
CODES = {
    "000000": ("EBICS_OK", "OK"),
    "011000": ("EBICS_DOWNLOAD_POSTPROCESS_DONE", "Positive acknowledgement received"),
    "011001": ("EBICS_DOWNLOAD_POSTPROCESS_SKIPPED", "Negative acknowledgement received"),
    "011101": ("EBICS_TX_SEGMENT_NUMBER_UNDERRUN", "Segment number not reached"),
    "031001": ("EBICS_ORDER_PARAMS_IGNORED", "Unknown order parameters are ignored"),
    "061001": ("EBICS_AUTHENTICATION_FAILED", "Authentication signature error"),
    "061002": ("EBICS_INVALID_REQUEST", "Message not EBICS-conformant"),
    "061099": ("EBICS_INTERNAL_ERROR", "Internal EBICS error"),
    "061101": ("EBICS_TX_RECOVERY_SYNC", "Synchronisation necessary"),
    "090003": ("EBICS_AUTHORISATION_ORDER_TYPE_FAILED", "Subscriber not entitled to submit orders of this type"),
    "090004": ("EBICS_INVALID_ORDER_DATA_FORMAT", "Invalid order data format"),
    "090005": ("EBICS_NO_DOWNLOAD_DATA_AVAILABLE", "No download data available"),
    "090006": ("EBICS_UNSUPPORTED_REQUEST_FOR_ORDER_INSTANCE", "Request for this order instance not supported"),
    "091002": ("EBICS_INVALID_USER_OR_USER_STATE", "Subscriber unknown or subscriber state inadmissible"),
    "091003": ("EBICS_USER_UNKNOWN", "Subscriber unknown"),
    "091004": ("EBICS_INVALID_USER_STATE", "Subscriber state inadmissible"),
    "091005": ("EBICS_INVALID_ORDER_TYPE", "Order type inadmissible"),
    "091006": ("EBICS_UNSUPPORTED_ORDER_TYPE", "Order type not supported"),
    "091008": ("EBICS_BANK_PUBKEY_UPDATE_REQUIRED", "Bank key invalid"),
    "091009": ("EBICS_SEGMENT_SIZE_EXCEEDED", "Segment size exceeded"),
    "091010": ("EBICS_INVALID_XML", "XML invalid according to EBICS XML schema"),
    "091011": ("EBICS_INVALID_HOST_ID", "The transmitted HostID is unknown on the bank's side"),
    "091101": ("EBICS_TX_UNKNOWN_TXID", "Transaction ID invalid"),
    "091102": ("EBICS_TX_ABORT", "Transaction cancelled"),
    "091103": ("EBICS_TX_MESSAGE_REPLAY", "Suspected message replay"),
    "091104": ("EBICS_TX_SEGMENT_NUMBER_EXCEEDED", "Segment number exceeded"),
    "091112": ("EBICS_INVALID_ORDER_PARAMS", "Invalid order parameters"),
    "091113": ("EBICS_INVALID_REQUEST_CONTENT", "Message content semantically not compliant to EBICS"),
    "091114": ("EBICS_INVALID_SIGNATURE_FILE_FORMAT", "Signature file format invalid"),
    "091115": ("EBICS_ORDERID_ALREADY_EXISTS", "The OrderID was already used by this partner"),
    "091116": ("EBICS_PROCESSING_ERROR", "Processing error"),
    "091117": ("EBICS_MAX_ORDER_DATA_SIZE_EXCEEDED", "Maximum order data size exceeded"),
    "091118": ("EBICS_MAX_SEGMENTS_EXCEEDED", "Maximum number of segments exceeded"),
    "091201": ("EBICS_KEYMGMT_UNSUPPORTED_VERSION_SIGNATURE", "Unsupported signature version"),
    "091202": ("EBICS_KEYMGMT_UNSUPPORTED_VERSION_AUTHENTICATION", "Unsupported authentication version"),
    "091203": ("EBICS_KEYMGMT_UNSUPPORTED_VERSION_ENCRYPTION", "Unsupported encryption version"),
    "091204": ("EBICS_KEYMGMT_KEYLENGTH_ERROR_SIGNATURE", "Signature key length not allowed"),
    "091205": ("EBICS_KEYMGMT_KEYLENGTH_ERROR_AUTHENTICATION", "Authentication key length not allowed"),
    "091206": ("EBICS_KEYMGMT_KEYLENGTH_ERROR_ENCRYPTION", "Encryption key length not allowed"),
    "091218": ("EBICS_KEYMGMT_DUPLICATE_KEY", "Key already used"),
    "091301": ("EBICS_SIGNATURE_VERIFICATION_FAILED", "Verification of the order signature failed"),
}

# Codes that belong in the header (technical); all others go into the body (business).
TECHNICAL = {"011000", "011001", "011101", "031001", "061001", "061002", "061099", "061101",
             "091002", "091003", "091004", "091005", "091006", "091008", "091009", "091010",
             "091011", "091101", "091102", "091103", "091104", "091112", "091113", "091117",
             "091118"}


def report_text(code):
    name, text = CODES.get(code, ("EBICS_UNKNOWN", "Return code set by the simulator"))
    return f"[{name}] {text}"


def code_name(code):
    return CODES.get(code, ("?", ""))[0]


def is_technical(code):
    return code in TECHNICAL


class EbicsError(Exception):
    """A request ends with this EBICS return code."""

    def __init__(self, code, detail=""):
        super().__init__(f"{code} {detail}".strip())
        self.code = code
        self.detail = detail


# --- schemas ---------------------------------------------------------------

XSD_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "xsd")
_SCHEMA_FILES = {
    "H000": "H000/ebics_hev.xsd",
    "H003": "H003/ebics.xsd",
    "H004": "H004/ebics_H004.xsd",
    "H005": "H005/ebics_H005.xsd",
    "S001": "S001/ebics_signature.xsd",
    "S002": "S002/ebics_signature_S002.xsd",
}
_schemas = {}
_lock = threading.Lock()


def schema(name):
    """The compiled schema of a version (all documents of that version validate against it)."""
    with _lock:
        if name not in _schemas:
            parser = etree.XMLParser(no_network=True, resolve_entities=False, load_dtd=False)
            doc = etree.parse(os.path.join(XSD_DIR, _SCHEMA_FILES[name]), parser)
            _schemas[name] = etree.XMLSchema(doc)
        return _schemas[name]


def _without_long_serials(doc):
    """libxml2 cannot hold xs:integer values of more than about 24 digits, but certificate
    serial numbers reach 49: such serials are replaced by a short number before validating."""
    serials = [e for e in doc.iter(f"{{{DS}}}X509SerialNumber")
               if e.text and len(e.text.strip()) > 18 and e.text.strip().lstrip("-").isdigit()]
    if not serials:
        return doc
    copy = etree.fromstring(etree.tostring(doc))
    for e in copy.iter(f"{{{DS}}}X509SerialNumber"):
        if e.text and len(e.text.strip()) > 18 and e.text.strip().lstrip("-").isdigit():
            e.text = "1"
    return copy


def validate(name, doc):
    """None when doc is valid, else the first error text."""
    s = schema(name)
    doc = _without_long_serials(doc)
    with _lock:  # a compiled schema is not safe to share between threads
        ok = s.validate(doc)
        err = None if ok else str(s.error_log.last_error)
    return err


def parse_xml(data):
    parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False,
                             huge_tree=True, remove_comments=False)
    return etree.fromstring(data, parser)
