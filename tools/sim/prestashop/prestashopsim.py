#!/usr/bin/env python3
"""PrestaShop webservice simulator on 127.0.0.1.

Speaks the shop's REST interface below /api/: XML (default) and JSON
(output_format=JSON) answers, the key as the Basic user name or ws_key,
per-key permissions, display, filter, sort, limit, schema=blank|synopsis,
GET/HEAD/POST/PUT/DELETE, product and category images, and the shop's own
error documents with its HTTP statuses. Prints "PORT <n>" when it listens.
"""
import argparse
import base64
import copy
import email.parser
import email.policy
import json
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shopschema  # noqa: E402

XLINK = "http://www.w3.org/1999/xlink"
METHODS = ("GET", "HEAD", "POST", "PUT", "DELETE")
IMAGE_TYPES = {"image/jpeg", "image/png", "image/gif", "image/webp"}


class ShopError(Exception):
    def __init__(self, status, code, message):
        super().__init__(message)
        self.status, self.code, self.message = status, code, message


class Shop:
    """The shop's content, shared by the request threads under one lock."""

    def __init__(self, keys, max_image):
        self.lock = threading.Lock()
        self.data, self.images = shopschema.seed()
        self.keys = keys  # key -> {resource or "*": set(methods)}
        self.max_image = max_image
        self.next_id = {res: max([int(i) for i in recs] or [0]) + 1 for res, recs in self.data.items()}
        self.next_image = 10

    def allowed(self, key, resource, method):
        perms = self.keys.get(key)
        if perms is None:
            return False
        methods = perms.get(resource, perms.get("*", set()))
        return method in methods or (method == "HEAD" and "GET" in methods)


def resource_shape(resource):
    s = shopschema.RESOURCES.get(resource)
    if not s:
        names = ", ".join(sorted(r for r, v in shopschema.RESOURCES.items()))
        raise ShopError(400, 22, 'Resource of type "%s" does not exists. Did you mean: %s' % (resource, names))
    return s


# ---------------------------------------------------------------- rendering

def href(base, *parts):
    return base + "/".join(str(p) for p in parts)


def cdata(el, text):
    el.text = etree.CDATA(text or "")


def xml_field(parent, name, flags, value, base, fmt=None, schema=None):
    el = etree.SubElement(parent, name)
    if schema == "synopsis":
        if fmt:
            el.set("format", fmt)
        if "r" in flags:
            el.set("required", "true")
        if "o" in flags:
            el.set("read_only", "true")
    if "l" in flags:
        for lang in shopschema.LANGUAGES:
            le = etree.SubElement(el, "language", id=lang)
            if schema is None:
                le.set("{%s}href" % XLINK, href(base, "languages", lang))
                cdata(le, (value or {}).get(lang, ""))
            elif schema == "synopsis" and fmt:
                le.set("format", fmt)
    elif schema is None:
        cdata(el, value)
    return el


def xml_record(parent, resource, rec, base, fields=None, schema=None):
    plural, singular, fdefs, assocs = resource_shape(resource)
    el = etree.SubElement(parent, singular)
    for name, flags, fmt in fdefs:
        if fields is not None and name not in fields:
            continue
        xml_field(el, name, flags, rec.get(name) if rec else None, base, fmt, schema)
    for name, value in sorted((rec or {}).get("_prices", {}).items()):
        cdata(etree.SubElement(el, name), value)
    if assocs and (fields is None or "associations" in fields):
        ae = etree.SubElement(el, "associations")
        for aname, aelem, api in assocs:
            group = etree.SubElement(ae, aname, nodeType=aelem, api=api or aname)
            for item in (rec or {}).get("associations", {}).get(aname, []) if schema is None else [{}]:
                ie = etree.SubElement(group, aelem)
                if schema is None and api:
                    ie.set("{%s}href" % XLINK, href(base, api, item.get("id", "")))
                for k in (item.keys() if schema is None else ["id"]):
                    sub = etree.SubElement(ie, k)
                    if schema is None:
                        cdata(sub, item[k])
    return el


def json_value(flags, value):
    if "l" in flags:
        return [{"id": lang, "value": (value or {}).get(lang, "")} for lang in shopschema.LANGUAGES]
    return value if value is not None else ""


def json_record(resource, rec, fields=None):
    plural, singular, fdefs, assocs = resource_shape(resource)
    out = {}
    for name, flags, fmt in fdefs:
        if fields is not None and name not in fields:
            continue
        v = rec.get(name)
        out[name] = int(v) if name == "id" and v and v.isdigit() else json_value(flags, v)
    out.update(sorted(rec.get("_prices", {}).items()))
    if assocs and (fields is None or "associations" in fields):
        a = {aname: copy.deepcopy(rec.get("associations", {}).get(aname, [])) for aname, _, _ in assocs}
        a = {k: v for k, v in a.items() if v}
        if a:
            out["associations"] = a
    return out


def document(build):
    root = etree.Element("prestashop", nsmap={"xlink": XLINK})
    build(root)
    return etree.tostring(root, xml_declaration=True, encoding="UTF-8", pretty_print=True)


def error_body(code, message, as_json):
    if as_json:
        return json.dumps({"errors": [{"code": code, "message": message}]}).encode(), "application/json"

    def build(root):
        errs = etree.SubElement(root, "errors")
        err = etree.SubElement(errs, "error")
        cdata(etree.SubElement(err, "code"), str(code))
        cdata(etree.SubElement(err, "message"), message)
    return document(build), "text/xml;charset=utf-8"


# ---------------------------------------------------------------- queries

FILTER_RE = re.compile(r"^(%?)\[(.*)\](%?)$", re.S)


def field_text(rec, name):
    v = rec.get(name)
    if isinstance(v, dict):
        return v.get("1", "")
    return "" if v is None else str(v)


def matches(value, expr):
    m = FILTER_RE.match(expr)
    if not m:
        return value == expr
    before, inner, after = m.groups()
    if before or after:
        v, x = value.lower(), inner.lower()
        if before and after:
            return x in v
        return v.startswith(x) if after else v.endswith(x)
    if "|" in inner:
        return value in inner.split("|")
    if "," in inner:
        lo, hi = inner.split(",", 1)
        try:
            return float(lo) <= float(value) <= float(hi)
        except ValueError:
            return lo <= value <= hi
    return value == inner


def sort_key(rec, name):
    v = field_text(rec, name)
    try:
        return (0, float(v), "")
    except ValueError:
        return (1, 0.0, v)


def select(resource, records, query):
    _, _, fdefs, _ = resource_shape(resource)
    names = {f[0] for f in fdefs}
    out = list(records.values())
    for key, val in query.items():
        m = re.match(r"^filter\[(\w+)\]$", key)
        if not m:
            continue
        if m.group(1) not in names:
            raise ShopError(400, 32, 'This filter does not exist for this linked table (%s)' % m.group(1))
        out = [r for r in out if matches(field_text(r, m.group(1)), val)]
    out.sort(key=lambda r: int(r["id"]))
    if "sort" in query:
        for part in reversed(query["sort"].strip("[]").split(",")):
            m = re.match(r"^(\w+)_(ASC|DESC)$", part)
            if not m or m.group(1) not in names:
                raise ShopError(400, 37, 'Unable to filter by this field (%s)' % part)
            out.sort(key=lambda r: sort_key(r, m.group(1)), reverse=m.group(2) == "DESC")
    if "limit" in query:
        parts = query["limit"].split(",")
        if not all(p.strip().isdigit() for p in parts):
            raise ShopError(400, 33, 'The "limit" value has to be formed as this example: "5,25" or "10"')
        start, count = (0, int(parts[0])) if len(parts) == 1 else (int(parts[0]), int(parts[1]))
        out = out[start:start + count]
    return out


def display_fields(resource, query):
    d = query.get("display")
    if d is None:
        return None
    if d == "full":
        return "full"
    _, _, fdefs, assocs = resource_shape(resource)
    names = {f[0] for f in fdefs} | ({"associations"} if assocs else set())
    wanted = [x for x in d.strip("[]").split(",") if x]
    for w in wanted:
        if w not in names:
            raise ShopError(400, 35, 'Unable to display this field "%s".' % w)
    return set(wanted)


def with_prices(resource, rec, query):
    """price[name][use_tax|use_ecotax|use_reduction] adds a computed price field."""
    if resource not in ("products", "combinations"):
        return rec
    extra = {}
    for key, val in query.items():
        m = re.match(r"^price\[(\w+)\]\[(use_tax|use_ecotax|use_reduction)\]$", key)
        if m:
            price = float(rec.get("price") or 0)
            if m.group(2) == "use_tax" and val == "1":
                price *= 1.2
            if m.group(2) == "use_reduction" and val == "1":
                price *= 0.9
            extra[m.group(1)] = "%.6f" % price
    if not extra:
        return rec
    rec = dict(rec)
    rec["_prices"] = extra
    return rec


# ---------------------------------------------------------------- writing

def parse_body(resource, body, creating):
    _, singular, fdefs, assocs = resource_shape(resource)
    try:
        root = etree.fromstring(body, etree.XMLParser(resolve_entities=False, no_network=True))
    except etree.XMLSyntaxError as e:
        raise ShopError(400, 127, "XML error : %s" % e)
    if root.tag != "prestashop" or root.find(singular) is None:
        raise ShopError(400, 89, 'Resource "%s" is missing or not at the root of the XML' % singular)
    el = root.find(singular)
    defs = {f[0]: f for f in fdefs}
    assoc_names = {a[0]: a for a in assocs}
    rec, given = {}, set()
    for child in el:
        name = child.tag
        if name == "associations":
            rec["associations"] = {}
            for group in child:
                if group.tag not in assoc_names:
                    raise ShopError(400, 90, 'Association "%s" does not exist' % group.tag)
                rec["associations"][group.tag] = [
                    {sub.tag: (sub.text or "").strip() for sub in item} for item in group]
            continue
        if name not in defs:
            raise ShopError(400, 90, 'Field "%s" does not exist for %s' % (name, singular))
        flags = defs[name][1]
        if "o" in flags:
            raise ShopError(400, 93, 'parameter "%s" not writable. Please remove this attribute of this XML' % name)
        if "l" in flags:
            rec[name] = {lang.get("id"): (lang.text or "") for lang in child.findall("language")}
        else:
            rec[name] = (child.text or "").strip()
        given.add(name)
    if creating and rec.get("id"):
        raise ShopError(400, 90, "id is forbidden when adding a new resource")
    if not creating and not rec.get("id"):
        raise ShopError(400, 41, "id is required when modifying a resource")
    return rec, given


def check_required(resource, rec):
    _, singular, fdefs, _ = resource_shape(resource)
    for name, flags, _ in fdefs:
        if "r" in flags:
            v = rec.get(name)
            empty = not v or (isinstance(v, dict) and not any(v.values()))
            if empty:
                raise ShopError(400, 41, "Validation error: \"Property %s->%s is empty.\"" % (
                    singular.capitalize(), name))


# ---------------------------------------------------------------- handler

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "Apache"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("sim: " + fmt % args + "\n")

    # Every method goes through one dispatcher.
    def do_GET(self):
        self.dispatch("GET")

    def do_HEAD(self):
        self.dispatch("HEAD")

    def do_POST(self):
        self.dispatch("POST")

    def do_PUT(self):
        self.dispatch("PUT")

    def do_DELETE(self):
        self.dispatch("DELETE")

    def do_PATCH(self):
        self.dispatch("PATCH")

    def send(self, status, body=b"", ctype="text/xml;charset=utf-8", extra=None, method="GET"):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("PSWS-Version", "1.7.8.11")
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if method != "HEAD":
            self.wfile.write(body)

    def fault(self):
        """One-shot fault switches from <state>/faults.json (a list of names)."""
        path = self.server.faults_file
        if not path or not os.path.exists(path):
            return None
        with self.server.shop.lock:
            try:
                with open(path) as f:
                    faults = json.load(f)
            except (OSError, ValueError):
                return None
            if not faults:
                return None
            name = faults.pop(0)
            with open(path, "w") as f:
                json.dump(faults, f)
        return name

    def read_body(self):
        n = int(self.headers.get("Content-Length") or 0)
        if n > self.server.max_body:
            raise ShopError(413, 0, "Request body too large")
        return self.rfile.read(n) if n else b""

    def key_of(self, query):
        auth = self.headers.get("Authorization", "")
        if auth.lower().startswith("basic "):
            try:
                user = base64.b64decode(auth[6:].strip()).decode("utf-8").split(":", 1)[0]
            except (ValueError, UnicodeDecodeError):
                user = ""
            if user:
                return user
        return query.get("ws_key", "")

    def dispatch(self, method):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        as_json = query.get("output_format", query.get("io_format", "")).upper() == "JSON"
        try:
            body = self.read_body() if method in ("POST", "PUT", "PATCH") else b""
            fault = self.fault()
            if fault and self.run_fault(fault, method):
                return
            self.serve(method, url.path, query, body, as_json)
        except ShopError as e:
            data, ctype = error_body(e.code, e.message, as_json)
            extra = {}
            if e.status == 401:
                extra["WWW-Authenticate"] = ('Basic realm="Welcome to PrestaShop Webservice, please enter the '
                                             'authentication key as the login. No password required."')
            self.send(e.status, data, ctype, extra, method)
        except Exception as e:  # the shop's own fatal error page
            self.send(500, ("<b>Fatal error</b>: %s" % e).encode(), "text/html", method=method)

    def run_fault(self, fault, method):
        if fault == "html":
            self.send(200, b"<html><body><h1>Maintenance</h1></body></html>", "text/html", method=method)
        elif fault == "text":
            self.send(200, b"Service unavailable, try later", "text/plain", method=method)
        elif fault == "status500":
            self.send(500, b"", "text/html", method=method)
        elif fault == "truncate":
            doc = b'<?xml version="1.0" encoding="UTF-8"?>\n<prestashop><customers><customer id="1"/><custo'
            self.send(200, doc, method=method)
        elif fault == "close":
            self.close_connection = True
            self.wfile.flush()
            self.connection.shutdown(2)
        elif fault == "stall":
            time.sleep(self.server.stall_seconds)
            return False
        elif fault == "bigimage":
            self.send(200, b"\x89PNG" + b"\0" * (4 << 20), "image/png", method=method)
        else:
            return False
        return True

    def serve(self, method, path, query, body, as_json):
        if not path.startswith("/api"):
            raise ShopError(404, 0, "Not found")
        parts = [urllib.parse.unquote(p) for p in path[len("/api"):].split("/") if p]
        shop = self.server.shop
        key = self.key_of(query)
        if not key:
            raise ShopError(401, 17, "Authentication key is empty")
        if key not in shop.keys:
            raise ShopError(401, 18, "Invalid authentication key")
        if method not in METHODS:
            raise ShopError(405, 23, "Method %s is not valid" % method)
        base = "http%s://%s/api/" % ("s" if self.server.tls else "", self.headers.get("Host", "127.0.0.1"))
        if not parts:
            return self.send_root(method, key, base, as_json)
        if parts[0] == "images":
            return self.serve_images(method, parts[1:], key, body, base, as_json)
        resource = parts[0]
        resource_shape(resource)
        if not shop.allowed(key, resource, method):
            raise ShopError(401, 21, "No permission for this authentication key")
        if len(parts) > 2:
            raise ShopError(400, 0, "Unknown path")
        rid = parts[1] if len(parts) == 2 else None
        if rid is not None and not rid.isdigit():
            raise ShopError(400, 87, "Invalid id: %s" % rid)
        with shop.lock:
            if method in ("GET", "HEAD"):
                return self.serve_get(method, resource, rid, query, base, as_json)
            if method == "POST":
                return self.serve_write(resource, None, body, base, as_json)
            if method == "PUT":
                return self.serve_write(resource, rid, body, base, as_json)
            return self.serve_delete(resource, rid, query)

    def send_root(self, method, key, base, as_json):
        names = sorted(r for r in shopschema.RESOURCES if self.server.shop.allowed(key, r, "GET"))
        if as_json:
            return self.send(200, json.dumps({"api": names}).encode(), "application/json", method=method)

        def build(root):
            api = etree.SubElement(root, "api", shopName="Simulated shop")
            for n in names:
                etree.SubElement(api, n, {"{%s}href" % XLINK: base + n, "get": "true"})
        self.send(200, document(build), method=method)

    def serve_get(self, method, resource, rid, query, base, as_json):
        plural, singular, _, _ = resource_shape(resource)
        records = self.server.shop.data[resource]
        schema = query.get("schema")
        if schema in ("blank", "synopsis"):
            if as_json:
                out = {singular: json_record(resource, {})}
                return self.send(200, json.dumps(out).encode(), "application/json", method=method)
            return self.send(200, document(lambda root: xml_record(root, resource, None, base, None, schema)),
                             method=method)
        if schema is not None:
            raise ShopError(400, 0, 'Please select a schema of type "synopsis" or "blank"')
        if rid is not None:
            rec = records.get(rid)
            if rec is None:
                raise ShopError(404, 87, "Id(s) not exists: %s" % rid)
            rec = with_prices(resource, rec, query)
            if as_json:
                return self.send(200, json.dumps({singular: json_record(resource, rec)}).encode(),
                                 "application/json", method=method)
            return self.send(200, document(lambda root: xml_record(root, resource, rec, base)), method=method)
        shown = display_fields(resource, query)
        found = [with_prices(resource, r, query) for r in select(resource, records, query)]
        if as_json:
            if not found:
                return self.send(200, b"[]", "application/json", method=method)
            fields = {"id"} if shown is None else (None if shown == "full" else shown)
            items = [json_record(resource, r, fields) for r in found]
            return self.send(200, json.dumps({plural: items}).encode(), "application/json", method=method)

        def build(root):
            lst = etree.SubElement(root, plural)
            for r in found:
                if shown is None:
                    etree.SubElement(lst, singular, {"id": r["id"], "{%s}href" % XLINK: href(base, resource, r["id"])})
                else:
                    xml_record(lst, resource, r, base, None if shown == "full" else shown)
        self.send(200, document(build), method=method)

    def serve_write(self, resource, rid, body, base, as_json):
        plural, singular, fdefs, _ = resource_shape(resource)
        records = self.server.shop.data[resource]
        if body.lstrip()[:1] != b"<":
            raise ShopError(400, 127, "XML error : the body is not an XML document")
        rec, given = parse_body(resource, body, rid is None)
        now = time.strftime("%Y-%m-%d %H:%M:%S")
        if rid is None:
            new = {name: ("" if "l" not in flags else {}) for name, flags, _ in fdefs}
            new.update(rec)
            new.setdefault("associations", {})
            check_required(resource, new)
            nid = str(self.server.shop.next_id[resource])
            self.server.shop.next_id[resource] += 1
            new.update(id=nid, date_add=now, date_upd=now)
            if resource == "orders":
                new["reference"] = "REF%06d" % int(nid)
            records[nid] = new
            status, out = 201, new
        else:
            if rid not in records:
                raise ShopError(404, 87, "Id(s) not exists: %s" % rid)
            if rec.get("id") != rid:
                raise ShopError(400, 90, "id is required when modifying a resource")
            cur = copy.deepcopy(records[rid])
            assoc = rec.pop("associations", None)
            cur.update(rec)
            if assoc is not None:
                cur.setdefault("associations", {}).update(assoc)
            check_required(resource, cur)
            cur["date_upd"] = now
            records[rid] = cur
            status, out = 200, cur
        if as_json:
            return self.send(status, json.dumps({singular: json_record(resource, out)}).encode(), "application/json")
        self.send(status, document(lambda root: xml_record(root, resource, out, base)))

    def serve_delete(self, resource, rid, query):
        records = self.server.shop.data[resource]
        ids = [rid] if rid else []
        if not rid and "id" in query:
            ids = [i for i in query["id"].strip("[]").split(",") if i]
        if not ids:
            raise ShopError(400, 0, "You have to set one or more id(s) to delete a resource")
        missing = [i for i in ids if i not in records]
        if missing:
            raise ShopError(404, 87, "Id(s) not exists: %s" % ", ".join(missing))
        for i in ids:
            del records[i]
        self.send(200, b"", "text/xml;charset=utf-8")

    # ------------------------------------------------------------ images

    def serve_images(self, method, parts, key, body, base, as_json):
        shop = self.server.shop
        if not parts or parts[0] not in ("products", "categories"):
            raise ShopError(400, 0, "Image type not supported: %s" % (parts[0] if parts else ""))
        kind = parts[0]
        if not shop.allowed(key, "images", "GET" if method == "HEAD" else method):
            raise ShopError(401, 21, "No permission for this authentication key")
        ids = parts[1:]
        if not ids or not all(i.isdigit() for i in ids) or len(ids) > 2:
            raise ShopError(400, 0, "Invalid image path")
        owner_res = "products" if kind == "products" else "categories"
        with shop.lock:
            if ids[0] not in shop.data[owner_res]:
                raise ShopError(404, 87, "Id(s) not exists: %s" % ids[0])
            store = shop.images[kind]
            if method == "POST" and self.headers.get("Content-Type", "").startswith("multipart/form-data"):
                fields, files = parse_multipart(self.headers.get("Content-Type"), body)
                if fields.get("ps_method") == "PUT" and len(ids) == 2 or (kind == "categories" and len(ids) == 1):
                    return self.store_image(kind, ids, files, replace=True, base=base)
                if len(ids) == 1:
                    return self.store_image(kind, ids, files, replace=False, base=base)
                raise ShopError(400, 0, "Invalid image path")
            if method == "DELETE":
                if kind == "products":
                    if len(ids) != 2 or ids[1] not in store.get(ids[0], {}):
                        raise ShopError(404, 66, "This image id does not exist")
                    del store[ids[0]][ids[1]]
                else:
                    if ids[0] not in store:
                        raise ShopError(404, 66, "This image id does not exist")
                    del store[ids[0]]
                return self.send(200, b"")
            if method not in ("GET", "HEAD"):
                raise ShopError(405, 23, "This method is not allowed with the image resource")
            if kind == "products" and len(ids) == 1:
                imgs = sorted(store.get(ids[0], {}), key=int)

                def build(root):
                    img = etree.SubElement(root, "image", id=ids[0])
                    for i in imgs:
                        etree.SubElement(img, "declination", {"id": i, "{%s}href" % XLINK: href(
                            base, "images", kind, ids[0], i)})
                return self.send(200, document(build), method=method)
            entry = store.get(ids[0], {}).get(ids[1]) if kind == "products" else store.get(ids[0])
            if entry is None:
                raise ShopError(404, 66, "This image id does not exist")
            ctype, data = entry
            self.send(200, data, ctype, method=method)

    def store_image(self, kind, ids, files, replace, base):
        shop = self.server.shop
        if "image" not in files:
            raise ShopError(400, 65, "Please set an \"image\" parameter with image data for value")
        fname, ctype, data = files["image"]
        if len(data) > shop.max_image:
            raise ShopError(400, 72, "The image size is too large (maximum allowed is %d KB)" % (shop.max_image // 1024))
        sniffed = sniff(data)
        if sniffed is None or ctype not in IMAGE_TYPES:
            raise ShopError(400, 73, "Image format not recognized, allowed formats are: .gif, .jpg, .png, .webp")
        store = shop.images[kind]
        if kind == "categories":
            store[ids[0]] = (sniffed, data)
            iid = ids[0]
        else:
            imgs = store.setdefault(ids[0], {})
            if replace:
                if ids[1] not in imgs:
                    raise ShopError(404, 66, "This image id does not exist")
                iid = ids[1]
            else:
                iid = str(shop.next_image)
                shop.next_image += 1
            imgs[iid] = (sniffed, data)

        def build(root):
            img = etree.SubElement(root, "image")
            cdata(etree.SubElement(img, "id"), iid)
            cdata(etree.SubElement(img, "id_product" if kind == "products" else "id_category"), ids[0])
            cdata(etree.SubElement(img, "filename"), fname)
        self.send(200, document(build))


def sniff(data):
    if data.startswith(b"\xff\xd8\xff"):
        return "image/jpeg"
    if data.startswith(b"\x89PNG"):
        return "image/png"
    if data.startswith(b"GIF8"):
        return "image/gif"
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "image/webp"
    return None


def parse_multipart(content_type, body):
    msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    if not msg.is_multipart():
        raise ShopError(400, 0, "Malformed multipart body")
    fields, files = {}, {}
    for part in msg.iter_parts():
        name = part.get_param("name", header="content-disposition")
        fname = part.get_param("filename", header="content-disposition")
        data = part.get_payload(decode=True) or b""
        if fname is not None:
            files[name] = (fname, part.get_content_type(), data)
        else:
            fields[name] = data.decode("utf-8", "replace")
    return fields, files


def load_keys(args):
    keys = {}
    for k in args.key:
        keys[k] = {"*": set(METHODS)}
    if args.keys:
        with open(args.keys) as f:
            for k, perms in json.load(f).items():
                keys[k] = {res: set(m) for res, m in perms.items()}
    return keys


def main(argv=None):
    p = argparse.ArgumentParser(description="PrestaShop webservice simulator on 127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one")
    p.add_argument("--key", action="append", default=[], help="a web service key with every permission")
    p.add_argument("--keys", help='JSON file {"KEY": {"resource" or "*": ["GET", ...]}}')
    p.add_argument("--state", help="folder holding faults.json (one-shot fault switches)")
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    p.add_argument("--max-image", type=int, default=1 << 20, help="largest image accepted (bytes)")
    p.add_argument("--stall-seconds", type=float, default=5.0)
    p.add_argument("--verbose", action="store_true")
    args = p.parse_args(argv)
    keys = load_keys(args)
    if not keys:
        p.error("give at least one --key or a --keys file")
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.shop = Shop(keys, args.max_image)
    server.verbose = args.verbose
    server.max_body = 16 << 20
    server.stall_seconds = args.stall_seconds
    server.faults_file = os.path.join(args.state, "faults.json") if args.state else None
    server.tls = bool(args.tls_cert)
    if args.tls_cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls_cert, args.tls_key)
        # The handshake runs on the request thread (at its first read), so that a
        # client that stalls in it holds up no other connection.
        server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
