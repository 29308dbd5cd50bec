#!/usr/bin/env python3
"""Magento SOAP API v2 simulator on 127.0.0.1.

Answers POST requests below /api/v2_soap/ in Magento's RPC/encoded shapes:
login, endSession, salesOrderInfo, salesOrderList (filter and
complex_filter), salesOrderAddComment, salesOrderCancel, salesOrderHold,
salesOrderUnhold, customerCustomerInfo, customerAddressList and
customerAddressInfo. Sessions expire after --session-lifetime seconds.
Faults are SOAP-ENV:Fault with Magento's numeric fault codes. Product
options of order items are PHP-serialized text. Prints "PORT <n>" when it
listens.

With --state DIR, every call is appended to DIR/calls.jsonl (name and
arguments, the session replaced by "<session>") and DIR/faults.json holds
one-shot faults taken by the next requests in order: "html" (an HTML error
page, status 503), "truncate" (a body shorter than its Content-Length),
"close" (the connection closed without an answer), "text" (plain text,
status 200), "expire" (the session of the request expires before it runs),
"nofault" (status 500 with an empty SOAP body), "stall" (no answer for
--stall-seconds).
"""
import argparse
import copy
import json
import os
import re
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from lxml import etree

SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
SOAP_ENC = "http://schemas.xmlsoap.org/soap/encoding/"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
XSD = "http://www.w3.org/2001/XMLSchema"
URN = "urn:Magento"
NSMAP = {"SOAP-ENV": SOAP_ENV, "ns1": URN, "xsd": XSD, "xsi": XSI, "SOAP-ENC": SOAP_ENC}


class Fault(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code, self.message = str(code), message


# ------------------------------------------------------------ PHP serialize

def php_serialize(value):
    """PHP's serialize() of dicts, lists, strings, ints, floats, bools, None
    and PhpObject; string lengths are UTF-8 byte counts as in PHP."""
    if value is None:
        return "N;"
    if isinstance(value, bool):
        return "b:%d;" % int(value)
    if isinstance(value, int):
        return "i:%d;" % value
    if isinstance(value, float):
        return "d:%r;" % value
    if isinstance(value, str):
        return 's:%d:"%s";' % (len(value.encode("utf-8")), value)
    if isinstance(value, PhpObject):
        body = "".join(php_serialize(k) + php_serialize(v) for k, v in value.props.items())
        return 'O:%d:"%s":%d:{%s}' % (len(value.cls.encode()), value.cls, len(value.props), body)
    items = value.items() if isinstance(value, dict) else enumerate(value)
    items = list(items)
    body = "".join(php_serialize(k) + php_serialize(v) for k, v in items)
    return "a:%d:{%s}" % (len(items), body)


class PhpObject:
    def __init__(self, cls, props):
        self.cls, self.props = cls, props


def nested_options(depth):
    value = "bottom"
    for _ in range(depth):
        value = {"level": value}
    return php_serialize(value)


# ------------------------------------------------------------------- data

def seed():
    customers = {
        1: {"customer_id": 1, "created_at": "2024-01-10 09:00:00", "updated_at": "2024-01-10 09:00:00",
            "increment_id": "", "store_id": 1, "website_id": 1, "created_in": "Default Store View",
            "email": "jeanne.dupont@example.com", "firstname": "Jeanne", "lastname": "Dupont",
            "group_id": 1, "dob": "1980-04-02 00:00:00", "gender": 2, "default_billing": "11",
            "default_shipping": "12"},
        2: {"customer_id": 2, "created_at": "2024-02-01 10:30:00", "updated_at": "2024-02-03 08:00:00",
            "increment_id": "", "store_id": 1, "website_id": 1, "created_in": "Default Store View",
            "email": "rene.leger@example.com", "firstname": "René", "lastname": "Léger & Fils",
            "group_id": 1, "dob": "", "gender": 1, "default_billing": "21", "default_shipping": "21"},
    }
    addresses = {
        11: {"customer_id": 1, "firstname": "Jeanne", "lastname": "Dupont", "company": "",
             "street": "12 rue des Lilas", "city": "Lyon", "region": "Rhône", "postcode": "69001",
             "country_id": "FR", "telephone": "0400000000", "is_default_billing": True,
             "is_default_shipping": False},
        12: {"customer_id": 1, "firstname": "Jeanne", "lastname": "Dupont", "company": "Atelier <Dupont>",
             "street": "3 quai Saint-Antoine", "city": "Lyon", "region": "Rhône", "postcode": "69002",
             "country_id": "FR", "telephone": "0400000001", "is_default_billing": False,
             "is_default_shipping": True},
        21: {"customer_id": 2, "firstname": "René", "lastname": "Léger", "company": "Léger & Fils",
             "street": "1 place du Marché", "city": "Nantes", "region": "Loire-Atlantique",
             "postcode": "44000", "country_id": "FR", "telephone": "0200000000",
             "is_default_billing": True, "is_default_shipping": True},
    }
    rich = php_serialize({
        "info_buyRequest": {"uenc": "aHR0cDovL3Nob3A=", "product": "42", "qty": 2,
                            "options": {"7": "Gravure <A&B>", "8": ["rouge", "bleu"]}},
        "options": [{"label": "Couleur", "value": "Rouge cerise", "option_id": 7},
                    {"label": "Taille & coupe", "value": "M ]]> L", "option_id": 8}],
        "my key": "espace", "1abc": "chiffre", "<x>": "chevrons", "_under": "souligné",
        "simple_sku": "TSHIRT-M", "price": 19.9, "gift": True, "note": None,
        "object": PhpObject("Varien_Object", {"name": "objet", "_data": "protégé"}),
    })
    orders = {}

    def order(inc, oid, cust, status, state, created, total, items):
        addr = addresses[11 if cust == 1 else 21]
        orders[inc] = {
            "increment_id": inc, "order_id": oid, "customer_id": cust, "status": status, "state": state,
            "created_at": created, "updated_at": created, "grand_total": total, "subtotal": total,
            "base_currency_code": "EUR", "order_currency_code": "EUR",
            "customer_email": customers[cust]["email"], "customer_firstname": customers[cust]["firstname"],
            "customer_lastname": customers[cust]["lastname"], "shipping_method": "flatrate_flatrate",
            "shipping_address": dict(addr, address_type="shipping"),
            "billing_address": dict(addr, address_type="billing"),
            "items": items, "payment": {"method": "checkmo", "amount_ordered": total},
            "status_history": [],
        }

    def item(iid, sku, name, qty, price, options):
        return {"item_id": iid, "sku": sku, "name": name, "qty_ordered": qty, "price": price,
                "product_type": "simple", "product_options": options}

    order("100000001", 1, 1, "pending", "new", "2024-03-01 10:00:00", "39.8000",
          [item(1, "TSHIRT-M", "T-shirt", "2.0000", "19.9000", rich),
           item(2, "MUG", "Mug", "1.0000", "0.0000", php_serialize({"info_buyRequest": {"qty": 1}}))])
    order("100000002", 2, 2, "processing", "processing", "2024-03-05 15:20:00", "12.5000",
          [item(3, "BOOK", "Livre", "1.0000", "12.5000", "")])
    order("100000003", 3, 1, "complete", "complete", "2024-04-01 08:00:00", "5.0000",
          [item(4, "PEN", "Stylo", "1.0000", "5.0000", 'a:2:{s:3:"qty";i:1;s:5:"label";s:3:"ab')])
    order("100000004", 4, 2, "pending", "new", "2024-04-02 08:00:00", "7.0000",
          [item(5, "DEEP", "Profond", "1.0000", "7.0000", nested_options(200))])
    order("100000005", 5, 2, "canceled", "canceled", "2024-04-03 08:00:00", "9.0000",
          [item(6, "LIAR", "Menteur", "1.0000", "9.0000", 'a:1:{s:4:"note";s:900000:"abc";}')])
    return customers, addresses, orders


class Store:
    def __init__(self, users, lifetime):
        self.lock = threading.Lock()
        self.users = users  # username -> api key
        self.lifetime = lifetime
        self.sessions = {}  # session id -> expiry (monotonic)
        self.customers, self.addresses, self.orders = seed()


# ------------------------------------------------------------- rendering

def typed(parent, name, value):
    el = etree.SubElement(parent, name)
    if isinstance(value, bool):
        el.set("{%s}type" % XSI, "xsd:string")
        el.text = "1" if value else "0"
    elif isinstance(value, dict):
        el.set("{%s}type" % XSI, "ns1:salesOrderAddressEntity")
        for k, v in value.items():
            typed(el, k, v)
    elif isinstance(value, list):
        el.set("{%s}type" % XSI, "SOAP-ENC:Array")
        el.set("{%s}arrayType" % SOAP_ENC, "ns1:entity[%d]" % len(value))
        for entry in value:
            typed(el, "item", entry)
    else:
        el.set("{%s}type" % XSI, "xsd:int" if isinstance(value, int) else "xsd:string")
        el.text = "" if value is None else str(value)
    return el


def envelope():
    env = etree.Element("{%s}Envelope" % SOAP_ENV, nsmap=NSMAP)
    env.set("{%s}encodingStyle" % SOAP_ENV, SOAP_ENC)
    return env, etree.SubElement(env, "{%s}Body" % SOAP_ENV)


def answer(call, name, build):
    env, body = envelope()
    resp = etree.SubElement(body, "{%s}%sResponse" % (URN, call))
    el = etree.SubElement(resp, name)
    build(el)
    return etree.tostring(env, xml_declaration=True, encoding="UTF-8")


def fault_document(code, message):
    env = etree.Element("{%s}Envelope" % SOAP_ENV, nsmap={"SOAP-ENV": SOAP_ENV})
    body = etree.SubElement(env, "{%s}Body" % SOAP_ENV)
    f = etree.SubElement(body, "{%s}Fault" % SOAP_ENV)
    etree.SubElement(f, "faultcode").text = code
    etree.SubElement(f, "faultstring").text = message
    return etree.tostring(env, xml_declaration=True, encoding="UTF-8")


def scalar(el, value):
    el.set("{%s}type" % XSI, "xsd:string")
    el.text = value


def record(el, xsi_type, rec):
    el.set("{%s}type" % XSI, xsi_type)
    for k, v in rec.items():
        typed(el, k, v)


def array(el, xsi_type, entity, records):
    el.set("{%s}type" % XSI, xsi_type)
    el.set("{%s}arrayType" % SOAP_ENC, "ns1:%s[%d]" % (entity, len(records)))
    for rec in records:
        record(etree.SubElement(el, "item"), "ns1:" + entity, rec)


# ------------------------------------------------------------ filtering

ORDER_FIELDS = {"increment_id", "order_id", "customer_id", "status", "state", "created_at", "updated_at",
                "grand_total", "customer_email", "customer_firstname", "customer_lastname"}


def like(pattern, text):
    rx = "".join(".*" if c == "%" else "." if c == "_" else re.escape(c) for c in pattern)
    return re.fullmatch(rx, text, re.S | re.I) is not None


def number_or_text(a, b):
    try:
        return float(a), float(b)
    except ValueError:
        return a, b


def matches(value, op, arg):
    value = "" if value is None else str(value)
    if op in ("eq", "neq"):
        return (value == arg) == (op == "eq")
    if op in ("like", "nlike"):
        return like(arg, value) == (op == "like")
    if op in ("in", "nin"):
        return (value in [a.strip() for a in arg.split(",")]) == (op == "in")
    if op in ("null", "notnull"):
        return (value == "") == (op == "null")
    a, b = number_or_text(value, arg)
    if op in ("gt", "lt", "gteq", "lteq", "from", "to"):
        return {"gt": a > b, "lt": a < b, "gteq": a >= b, "lteq": a <= b, "from": a >= b, "to": a <= b}[op]
    raise Fault(101, "Invalid filters given. Details in error message.")


def read_filters(filters):
    out = []
    if filters is None:
        return out
    simple = filters.find("filter")
    if simple is not None:
        for entity in simple.findall("item"):
            out.append((entity.findtext("key") or "", "eq", entity.findtext("value") or ""))
    complex_ = filters.find("complex_filter")
    if complex_ is not None:
        items = complex_.findall("item")
        declared = complex_.get("{%s}arrayType" % SOAP_ENC, "")
        m = re.search(r"\[(\d*)\]$", declared)
        if m and m.group(1) and int(m.group(1)) != len(items):
            raise Fault("SOAP-ENV:Client", "Array size %s does not match its %d items" % (m.group(1), len(items)))
        for entity in items:
            value = entity.find("value")
            if value is None:
                raise Fault(101, "Invalid filters given. Details in error message.")
            out.append((entity.findtext("key") or "", value.findtext("key") or "", value.findtext("value") or ""))
    for field, op, _ in out:
        if field not in ORDER_FIELDS:
            raise Fault(101, "Invalid filters given. Details in error message.")
    return out


# ------------------------------------------------------------- the calls

def digits(args, name):
    value = (args.get(name) or "").strip()
    if not re.fullmatch(r"-?\d+", value):
        raise Fault("SOAP-ENV:Client", "Invalid value for %s: an integer is expected" % name)
    return int(value)


def order_list_entity(o):
    return {k: o[k] for k in ("increment_id", "order_id", "customer_id", "status", "state", "created_at",
                              "updated_at", "grand_total", "customer_email", "customer_firstname",
                              "customer_lastname")}


class Api:
    def __init__(self, store, expire_next):
        self.s = store
        self.expire_next = expire_next

    def session(self, args):
        sid = args.get("sessionId") or ""
        with self.s.lock:
            expiry = self.s.sessions.get(sid)
            if expiry is not None and self.expire_next:
                self.s.sessions[sid] = expiry = 0
            if expiry is None or expiry < time.monotonic():
                self.s.sessions.pop(sid, None)
                raise Fault(5, "Session expired. Try to relogin.")
            return sid

    def login(self, args):
        user, key = args.get("username") or "", args.get("apiKey") or ""
        if user not in self.s.users or not secrets.compare_digest(self.s.users[user].encode(), key.encode()):
            raise Fault(2, "Access denied.")
        sid = secrets.token_hex(16)
        with self.s.lock:
            self.s.sessions[sid] = time.monotonic() + self.s.lifetime
        return answer("login", "loginReturn", lambda el: scalar(el, sid))

    def endSession(self, args):
        sid = self.session(args)
        with self.s.lock:
            self.s.sessions.pop(sid, None)
        return answer("endSession", "endSessionReturn", lambda el: scalar(el, "true"))

    def _order(self, args):
        inc = (args.get("orderIncrementId") or "").strip()
        o = self.s.orders.get(inc)
        if o is None:
            raise Fault(100, "Requested order not exists.")
        return o

    def salesOrderInfo(self, args):
        self.session(args)
        with self.s.lock:
            o = copy.deepcopy(self._order(args))
        return answer("salesOrderInfo", "result", lambda el: self._render_order(el, o))

    @staticmethod
    def _render_order(el, o):
        el.set("{%s}type" % XSI, "ns1:salesOrderEntity")
        for k, v in o.items():
            if k == "items":
                array(etree.SubElement(el, "items"), "ns1:salesOrderItemEntityArray", "salesOrderItemEntity", v)
            elif k == "status_history":
                array(etree.SubElement(el, "status_history"), "ns1:salesOrderStatusHistoryEntityArray",
                      "salesOrderStatusHistoryEntity", v)
            else:
                typed(el, k, v)

    def salesOrderList(self, args, call_el):
        self.session(args)
        filters = read_filters(call_el.find("filters"))
        with self.s.lock:
            found = [order_list_entity(o) for o in self.s.orders.values()
                     if all(matches(o.get(f), op, v) for f, op, v in filters)]
        return answer("salesOrderList", "result",
                      lambda el: array(el, "ns1:salesOrderListEntityArray", "salesOrderListEntity", found))

    def _change(self, call, args, allowed_from, new_status, new_state):
        self.session(args)
        with self.s.lock:
            o = self._order(args)
            if o["state"] not in allowed_from:
                raise Fault(103, "Order status not changed. Details in error message.")
            o["status"], o["state"] = new_status, new_state
        return answer(call, "result", lambda el: scalar(el, "true"))

    def salesOrderCancel(self, args):
        return self._change("salesOrderCancel", args, ("new", "processing", "holded"), "canceled", "canceled")

    def salesOrderHold(self, args):
        return self._change("salesOrderHold", args, ("new", "processing"), "holded", "holded")

    def salesOrderUnhold(self, args):
        return self._change("salesOrderUnhold", args, ("holded",), "pending", "new")

    STATUSES = {"pending", "processing", "holded", "complete", "closed", "canceled", "pending_payment",
                "fraud", "payment_review"}

    def salesOrderAddComment(self, args):
        self.session(args)
        status = (args.get("status") or "").strip()
        notify = (args.get("notify") or "").strip()
        if status not in self.STATUSES or notify not in ("", "0", "1", "true", "false"):
            raise Fault(102, "Invalid data given. Details in error message.")
        with self.s.lock:
            o = self._order(args)
            o["status"] = status
            o["status_history"].append({"created_at": time.strftime("%Y-%m-%d %H:%M:%S"), "status": status,
                                        "comment": args.get("comment") or "",
                                        "is_customer_notified": "1" if notify in ("1", "true") else "0"})
        return answer("salesOrderAddComment", "result", lambda el: scalar(el, "true"))

    def customerCustomerInfo(self, args):
        self.session(args)
        cid = digits(args, "customerId")
        with self.s.lock:
            c = self.s.customers.get(cid)
            if c is None:
                raise Fault(102, "Customer not exists.")
            c = dict(c)
        return answer("customerCustomerInfo", "customerInfo",
                      lambda el: record(el, "ns1:customerCustomerEntity", c))

    @staticmethod
    def _address(aid, a):
        rec = {"customer_address_id": aid, "created_at": "2024-01-10 09:00:00"}
        rec.update({k: v for k, v in a.items() if k != "customer_id"})
        return rec

    def customerAddressList(self, args):
        self.session(args)
        cid = digits(args, "customerId")
        with self.s.lock:
            if cid not in self.s.customers:
                raise Fault(101, "Customer not exists.")
            found = [self._address(aid, a) for aid, a in sorted(self.s.addresses.items()) if a["customer_id"] == cid]
        return answer("customerAddressList", "result",
                      lambda el: array(el, "ns1:customerAddressEntityArray", "customerAddressEntityItem", found))

    def customerAddressInfo(self, args):
        self.session(args)
        aid = digits(args, "addressId")
        with self.s.lock:
            a = self.s.addresses.get(aid)
            if a is None:
                raise Fault(102, "Address not exists.")
            rec = self._address(aid, a)
        return answer("customerAddressInfo", "info",
                      lambda el: record(el, "ns1:customerAddressEntityItem", rec))


CALLS_WITH_ELEMENT = {"salesOrderList"}


# -------------------------------------------------------------- HTTP side

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "Apache"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("magentosim: " + fmt % args + "\n")

    def take_fault(self):
        path = self.server.faults_file
        if not path:
            return None
        with self.server.faults_lock:
            try:
                with open(path) as f:
                    faults = json.load(f)
            except (OSError, ValueError):
                return None
            if not faults:
                return None
            first = faults.pop(0)
            with open(path, "w") as f:
                json.dump(faults, f)
            return first

    def send(self, status, body, ctype="text/xml; charset=utf-8", length=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def journal(self, call, args):
        if not self.server.calls_file:
            return
        args = dict(args)
        if "sessionId" in args:
            args["sessionId"] = "<session>" if args["sessionId"] else ""
        if "apiKey" in args:
            args["apiKey"] = "<key>"
        with self.server.faults_lock:
            with open(self.server.calls_file, "a", encoding="utf-8") as f:
                f.write(json.dumps({"call": call, "args": args}, ensure_ascii=False) + "\n")

    def do_GET(self):
        self.send(404, b"<html><body><h1>404 Not Found</h1></body></html>", "text/html")

    def do_POST(self):
        if not self.path.startswith("/api/v2_soap"):
            return self.do_GET()
        length = int(self.headers.get("Content-Length") or 0)
        if length > self.server.max_body:
            self.send(413, b"<html><body>Request Entity Too Large</body></html>", "text/html")
            return
        raw = self.rfile.read(length)
        # An HTTP client may send a request again, byte for byte, on a new
        # connection when a kept-alive one fails: a close or a stall holds for
        # those tries too.
        with self.server.faults_lock:
            fault = self.server.repeat_faults.get(raw)
        if fault is None:
            fault = self.take_fault()
            if fault in ("close", "stall"):
                with self.server.faults_lock:
                    self.server.repeat_faults[raw] = fault
        if fault == "stall":
            time.sleep(self.server.stall_seconds)
            self.close_connection = True
            return
        if fault == "close":
            self.close_connection = True
            return
        if fault == "html":
            self.send(503, b"<html><head><title>503 Service Unavailable</title></head><body><h1>Service "
                           b"Unavailable</h1><p>The server is temporarily unable<br> to serve your request.</p>"
                           b"</body></html>", "text/html; charset=iso-8859-1")
            return
        if fault == "text":
            self.send(200, b"Fatal error: Allowed memory size exhausted", "text/plain")
            return
        if fault == "nofault":
            env, _ = envelope()
            self.send(500, etree.tostring(env, xml_declaration=True, encoding="UTF-8"))
            return
        status, body = self.dispatch(raw, expire=(fault == "expire"))
        if fault == "truncate":
            self.close_connection = True
            self.send(status, body[: len(body) // 2], length=len(body))
            return
        self.send(status, body)

    def dispatch(self, raw, expire):
        try:
            parser = etree.XMLParser(resolve_entities=False, no_network=True, huge_tree=False)
            doc = etree.fromstring(raw, parser)
            body = doc.find("{%s}Body" % SOAP_ENV)
            if doc.tag != "{%s}Envelope" % SOAP_ENV or body is None or len(body) == 0:
                raise Fault("SOAP-ENV:Client", "Bad Request")
            call_el = body[0]
            call = etree.QName(call_el).localname
            args = {etree.QName(c).localname: (c.text or "") for c in call_el}
            complex_ = call_el.find("filters/complex_filter")
            if complex_ is not None:
                args["filters"] = {"complex_filter": complex_.get("{%s}arrayType" % SOAP_ENC, ""),
                                   "items": [[e.findtext("key"), e.findtext("value/key"), e.findtext("value/value")]
                                             for e in complex_.findall("item")]}
            self.journal(call, args)
            api = Api(self.server.store, expire)
            fn = getattr(api, call, None) if not call.startswith("_") else None
            if fn is None or call == "session":
                raise Fault("SOAP-ENV:Server", "Procedure '%s' not present" % call)
            return 200, (fn(args, call_el) if call in CALLS_WITH_ELEMENT else fn(args))
        except etree.XMLSyntaxError:
            return 500, fault_document("SOAP-ENV:Client", "Bad Request")
        except Fault as f:
            return 500, fault_document(f.code, f.message)
        except Exception as e:  # noqa: BLE001 - the shop answers every request
            return 500, fault_document("SOAP-ENV:Server", "Internal Error: %s" % e)


def main(argv=None):
    p = argparse.ArgumentParser(description="Magento SOAP API v2 simulator on 127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one")
    p.add_argument("--user", action="append", default=[], help="USER:APIKEY of an API user (repeatable)")
    p.add_argument("--session-lifetime", type=float, default=3600.0, help="seconds a session lives")
    p.add_argument("--state", help="folder for calls.jsonl and faults.json")
    p.add_argument("--stall-seconds", type=float, default=5.0)
    p.add_argument("--verbose", action="store_true")
    args = p.parse_args(argv)
    users = {}
    for entry in args.user:
        name, sep, key = entry.partition(":")
        if not sep or not name or not key:
            p.error("--user takes USER:APIKEY")
        users[name] = key
    if not users:
        p.error("give at least one --user USER:APIKEY")
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.store = Store(users, args.session_lifetime)
    server.verbose = args.verbose
    server.stall_seconds = args.stall_seconds
    server.max_body = 4 << 20
    server.faults_lock = threading.Lock()
    server.repeat_faults = {}
    server.faults_file = os.path.join(args.state, "faults.json") if args.state else None
    server.calls_file = os.path.join(args.state, "calls.jsonl") if args.state else None
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
