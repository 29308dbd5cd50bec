"""The shop simulator's own behaviour, as a shop client sees it over HTTP."""
import base64
import json
import os
import subprocess
import tempfile
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SIM = os.path.join(HERE, "..", "..", "tools", "sim", "prestashop", "prestashopsim.py")
KEY = "PYKEY0123456789ABCDEFGHIJKLMNOPQ"
READER = "READER456789ABCDEFGHIJKLMNOPQRST"


class SimTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        keys = os.path.join(cls.dir.name, "keys.json")
        with open(keys, "w") as f:
            json.dump({READER: {"customers": ["GET"]}}, f)
        cls.proc = subprocess.Popen(["/usr/bin/python3", SIM, "--port", "0", "--key", KEY, "--keys", keys],
                                    stdout=subprocess.PIPE, text=True)
        line = cls.proc.stdout.readline()
        cls.base = "http://127.0.0.1:%d/api/" % int(line.split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.proc.kill()
        cls.proc.wait(10)
        cls.dir.cleanup()

    def call(self, path, method="GET", body=None, key=KEY, ctype="application/xml"):
        req = urllib.request.Request(self.base + path, data=body, method=method)
        if key:
            req.add_header("Authorization", "Basic " + base64.b64encode((key + ":").encode()).decode())
        if body is not None:
            req.add_header("Content-Type", ctype)
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                return r.status, r.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def ids(self, query):
        status, body = self.call("customers?output_format=JSON&" + query)
        self.assertEqual(status, 200, body)
        data = json.loads(body)
        return [] if data == [] else [c["id"] for c in data["customers"]]

    def test_filters_sort_limit(self):
        cases = [
            ("filter[id]=[1|3]", [1, 3]),
            ("filter[id]=[2,3]", [2, 3]),
            ("filter[lastname]=%[ur]%", [3]),
            ("filter[lastname]=[Du]%", [1, 3]),
            ("filter[lastname]=%[tin]", [2]),
            ("filter[lastname]=[Nobody]", []),
            ("sort=[lastname_DESC]&limit=1,2", [3, 1]),  # Martin, Durand, Dupont
        ]
        for query, want in cases:
            self.assertEqual(self.ids(query.replace("[", "%5B").replace("]", "%5D").replace("|", "%7C")), want, query)

    def test_keys_and_permissions(self):
        self.assertEqual(self.call("customers/1", key=None)[0], 401)
        self.assertEqual(self.call("customers/1?ws_key=" + KEY, key=None)[0], 200)
        status, body = self.call("customers/1", key="NOPE")
        self.assertEqual(status, 401)
        self.assertIn("Invalid authentication key", body)
        self.assertEqual(self.call("customers/1", key=READER)[0], 200)
        self.assertEqual(self.call("orders/1", key=READER)[0], 401)
        self.assertEqual(self.call("customers/1", "DELETE", key=READER)[0], 401)

    def test_errors_and_writes(self):
        status, body = self.call("nothings")
        self.assertEqual(status, 400)
        self.assertIn("<code><![CDATA[22]]></code>", body)
        self.assertEqual(self.call("customers/99")[0], 404)
        doc = b"<prestashop><tax><id>5</id><rate>5.5</rate></tax></prestashop>"
        status, body = self.call("taxes", "POST", doc)
        self.assertEqual(status, 400)
        self.assertIn("id is forbidden", body)
        doc = b"<prestashop><tax><id></id><rate>5.5</rate><date_add>x</date_add></tax></prestashop>"
        status, body = self.call("taxes", "POST", doc)
        self.assertIn("not writable", body)
        doc = (b'<prestashop><tax><id></id><rate>5.5</rate><name><language id="1">T</language>'
               b'</name></tax></prestashop>')
        status, body = self.call("taxes", "POST", doc)
        self.assertEqual(status, 201, body)
        self.assertEqual(self.call("taxes/2", "HEAD"), (200, ""))
        self.assertEqual(self.call("taxes/2", "DELETE"), (200, ""))
        self.assertEqual(self.call("taxes/2")[0], 404)

    def test_schemas_and_json(self):
        status, body = self.call("customers?schema=synopsis")
        self.assertIn('<secure_key format="isMd5" read_only="true"/>', body)
        status, body = self.call("customers?schema=blank&output_format=JSON")
        self.assertEqual(json.loads(body)["customer"]["lastname"], "")
        status, body = self.call("products/1?output_format=JSON")
        self.assertEqual(json.loads(body)["product"]["name"][1]["value"], "T-shirt imprimé")


if __name__ == "__main__":
    unittest.main()
