#!/usr/bin/env bash
# quirn rest from the shell against restpeer.py on 127.0.0.1 (plain and TLS):
# the curl-like options, exit statuses 0/1/2, -o written whole or not at all,
# and servers that stall, close mid-answer, redirect for ever and flood.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
QUIRN="$1/tools/quirn"
. "$ROOT/tests/support/clitest.sh"
start_work quirn-rest
unset WEBSERVICE_CAFILE CLIENTWEBSERVICE_LOG WEBSERVICE_TIMEOUT
CHECK_TIMEOUT=30 CHECK_FIXED=1
start_peer() { start_server "$1" /usr/bin/python3 "$ROOT/tests/quirn/restpeer.py" "${@:2}"; }  # VAR [--tls CERT KEY]

# A CA and a server certificate for 127.0.0.1.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$WORK/ca.key" -out "$WORK/ca.pem" -days 2 \
  -subj "/CN=quirn test CA" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$WORK/srv.key" -out "$WORK/srv.csr" -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' >"$WORK/srv.ext"
openssl x509 -req -in "$WORK/srv.csr" -CA "$WORK/ca.pem" -CAkey "$WORK/ca.key" -CAcreateserial \
  -out "$WORK/srv.pem" -days 2 -extfile "$WORK/srv.ext" 2>/dev/null || { echo "no certificates"; exit 1; }

# A client certificate from the same CA, as PEM (certificate and key) and as
# PKCS#12 with a password.
openssl req -newkey rsa:2048 -nodes -keyout "$WORK/cli.key" -out "$WORK/cli.csr" -subj "/CN=quirn client" 2>/dev/null
printf 'extendedKeyUsage=clientAuth\n' >"$WORK/cli.ext"
openssl x509 -req -in "$WORK/cli.csr" -CA "$WORK/ca.pem" -CAkey "$WORK/ca.key" -CAcreateserial \
  -out "$WORK/cli.crt" -days 2 -extfile "$WORK/cli.ext" 2>/dev/null || { echo "no client certificate"; exit 1; }
cat "$WORK/cli.crt" "$WORK/cli.key" >"$WORK/cli.pem"
printf 'p12pass\n' >"$WORK/p12.pw" && chmod 600 "$WORK/p12.pw"
openssl pkcs12 -export -in "$WORK/cli.crt" -inkey "$WORK/cli.key" -out "$WORK/cli.p12" -passout pass:p12pass 2>/dev/null \
  || { echo "no PKCS#12 file"; exit 1; }

start_peer P
start_peer T --tls "$WORK/srv.pem" "$WORK/srv.key"
start_peer C --tls "$WORK/srv.pem" "$WORK/srv.key" --client-ca "$WORK/ca.pem"
U="http://127.0.0.1:$P"

# Usage errors.
check "no arguments" 2 "$QUIRN" rest
check "one argument" 2 "$QUIRN" rest GET
check "unknown option" 2 "$QUIRN" rest --nope GET "$U/"
check "unknown method" 2 "$QUIRN" rest FETCH "$U/"
check "not a URL" 2 "$QUIRN" rest GET ftp://127.0.0.1/x
check "two bodies" 2 "$QUIRN" rest POST "$U/" -d a -F b=c
check "bearer without token" 2 "$QUIRN" rest GET "$U/" --auth bearer
check "bad header" 2 "$QUIRN" rest GET "$U/" -H nocolon
check "bad timeout" 2 "$QUIRN" rest GET "$U/" --timeout 0
check "help" 0 "$QUIRN" rest --help
expect_in "help example" "$WORK/out" "Example:"
expect_in "help lists --cert-password" "$WORK/out" "--cert-password FILE"

# What the server receives.
check "get" 0 "$QUIRN" rest get "$U/echo/items?x=1" --param 'b=x y' -H 'X-A: b c' -H 'Accept: text/plain'
expect_in "get method" "$WORK/out" "METHOD GET"
expect_in "get target" "$WORK/out" "TARGET /echo/items?x=1&b=x%20y"
expect_in "get header" "$WORK/out" "HEADER X-A: b c"
expect_in "get user agent" "$WORK/out" "HEADER User-Agent: QUIRN/"
check "include" 0 "$QUIRN" rest -i GET "$U/echo"
[ "$(head -1 "$WORK/out" | tr -d '\r')" = "HTTP/1.0 200 OK" ] || [ "$(head -1 "$WORK/out" | tr -d '\r')" = "HTTP/1.1 200 OK" ] \
  && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL include: $(head -1 "$WORK/out")"; }
expect_in "include headers" "$WORK/out" "Content-Length:"
check "post json" 0 "$QUIRN" rest POST "$U/echo" -d '{"name":"café"}'
expect_in "json type" "$WORK/out" "HEADER Content-Type: application/json; charset=utf-8"
expect_in "json body" "$WORK/out" '{"name":"café"}'
check "post text beyond cp1252" 0 "$QUIRN" rest POST "$U/echo" -d 'Ωmega'
expect_in "utf-8 bytes kept" "$WORK/out" "Ωmega"
check "post form" 0 "$QUIRN" rest POST "$U/echo" --param a=1 --param 'b=x&y'
expect_in "form type" "$WORK/out" "HEADER Content-Type: application/x-www-form-urlencoded"
expect_in "form body" "$WORK/out" "a=1&b=x%26y"
printf 'file body\n' >"$WORK/body.txt"
check "data file" 0 "$QUIRN" rest PUT "$U/echo" --data-file "$WORK/body.txt" --content-type text/x-note
expect_in "data file type" "$WORK/out" "HEADER Content-Type: text/x-note"
expect_in "data file body" "$WORK/out" "file body"
printf '<doc/>' >"$WORK/up.xml"
check "multipart" 0 "$QUIRN" rest POST "$U/echo" -F name=value -F "doc=@$WORK/up.xml" -F "raw=@$WORK/body.txt;type=application/x-raw"
expect_in "multipart type" "$WORK/out" "HEADER Content-Type: multipart/form-data; boundary=--------------------------QUIRN"
expect_in "multipart field" "$WORK/out" 'Content-Disposition: form-data; name="name"'
expect_in "multipart file" "$WORK/out" 'name="doc"; filename="up.xml"'
expect_in "multipart typed" "$WORK/out" "Content-Type: application/x-raw"
check "delete" 0 "$QUIRN" rest DELETE "$U/echo/1"
expect_in "delete method" "$WORK/out" "METHOD DELETE"
check "formula header" 0 "$QUIRN" rest GET "$U/echo/f" --header-formula 'X-Sig=="M:" & METHOD & " P:" & PATH'
expect_in "formula value" "$WORK/out" "HEADER X-Sig: M:GET P:/echo/f"

check "formula cannot inject a header" 1 "$QUIRN" rest GET "$U/echo" --header-formula 'X-F=="a" & CHAR(13) & CHAR(10) & "X-Evil: 1"'

# Credentials.
check "basic" 0 "$QUIRN" rest GET "$U/echo" -u 'alice:s3cr:et' --auth basic
expect_in "basic header" "$WORK/out" "HEADER Authorization: Basic YWxpY2U6czNjcjpldA=="
check "url user info" 0 "$QUIRN" rest GET "http://bob:pw@127.0.0.1:$P/echo"
expect_in "url basic" "$WORK/out" "HEADER Authorization: Basic Ym9iOnB3"
expect_in "url target" "$WORK/out" "TARGET /echo"
check "bearer" 0 "$QUIRN" rest GET "$U/echo" --token T0K3N
expect_in "bearer header" "$WORK/out" "HEADER Authorization: Bearer T0K3N"
check "challenge answered" 0 "$QUIRN" rest GET "$U/challenge" -u carol:pw
expect_in "challenge basic" "$WORK/out" "HEADER Authorization: Basic Y2Fyb2w6cHc="
check "challenge without user" 1 "$QUIRN" rest GET "$U/challenge"
check "cookie probe" 0 "$QUIRN" rest GET "$U/cookie" --cookie-probe
expect_in "probe cookie sent" "$WORK/out" "HEADER Cookie: probe=1"

# Output.
check "binary" 0 "$QUIRN" rest GET "$U/binary" -o "$WORK/bin.out"
python3 -c 'import sys; sys.exit(open(sys.argv[1],"rb").read() != bytes(range(256)))' "$WORK/bin.out" \
  && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL binary body not byte for byte"; }
check "binary stdout" 0 "$QUIRN" rest GET "$U/binary"
cmp -s "$WORK/out" "$WORK/bin.out" && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL binary stdout"; }
check "404" 1 "$QUIRN" rest GET "$U/status/404" -o "$WORK/nothing.out"
expect_in "404 message" "$WORK/err" "status 404"
if [ -e "$WORK/nothing.out" ] || [ -e "$WORK/nothing.out.part" ]; then
  fail=$((fail + 1)); echo "FAIL a failed request left an output file"; else pass=$((pass + 1)); fi
check "connection refused" 1 "$QUIRN" rest GET "http://127.0.0.1:1/"

# TLS: the peer's CA by option or by setting, else refused.
check "tls untrusted" 1 "$QUIRN" rest GET "https://127.0.0.1:$T/echo"
check "tls cafile" 0 "$QUIRN" rest GET "https://127.0.0.1:$T/echo/tls" --cafile "$WORK/ca.pem"
expect_in "tls target" "$WORK/out" "TARGET /echo/tls"
WEBSERVICE_CAFILE="$WORK/ca.pem" check "tls setting" 0 "$QUIRN" rest GET "https://127.0.0.1:$T/echo"
check "client cert pem" 0 "$QUIRN" rest GET "https://127.0.0.1:$C/echo" --cafile "$WORK/ca.pem" --cert "$WORK/cli.pem"
expect_in "client cert seen" "$WORK/out" "CLIENT quirn client"
check "client cert p12" 0 "$QUIRN" rest GET "https://127.0.0.1:$C/echo" --cafile "$WORK/ca.pem" \
  --cert "$WORK/cli.p12" --cert-password "$WORK/p12.pw"
expect_in "p12 cert seen" "$WORK/out" "CLIENT quirn client"
check "client cert wrong password" 1 "$QUIRN" rest GET "https://127.0.0.1:$C/echo" --cafile "$WORK/ca.pem" \
  --cert "$WORK/cli.p12"
check "no client cert" 1 "$QUIRN" rest GET "https://127.0.0.1:$C/echo" --cafile "$WORK/ca.pem"
# A PEM without its key: the toolkit's French reason reaches the terminal once
# converted (it was shown as UTF-8 bytes read as Windows-1252).
check "client cert without key" 1 "$QUIRN" rest GET "https://127.0.0.1:$C/echo" --cafile "$WORK/ca.pem" \
  --cert "$WORK/cli.crt"
expect_in "reason readable" "$WORK/err" "clé privée"
expect_not_in "reason not converted twice" "$WORK/err" "Ã"
printf 'pw\n' >"$WORK/pw" && chmod 644 "$WORK/pw"
check "cert password readable by others" 1 "$QUIRN" rest GET "$U/echo" --cert "$WORK/srv.pem" --cert-password "$WORK/pw"
expect_in "cert password mode" "$WORK/err" "chmod 600"

# The trace: the exchange is there, the credentials are not.
# (an answer that does not echo the request: only the request may show the credentials)
check "trace" 0 "$QUIRN" rest GET "$U/status/200" -u dave:topsecret --auth basic --trace "$WORK/ws.txt"
if ls "$WORK"/ws_*.txt >/dev/null 2>&1; then
  cat "$WORK"/ws_*.txt >"$WORK/trace.all"
  expect_in "trace request" "$WORK/trace.all" "GET /status/200"
  expect_in "trace masked" "$WORK/trace.all" "Authorization: ***"
  expect_not_in "trace masks" "$WORK/trace.all" "ZGF2ZTp0b3BzZWNyZXQ="
else
  fail=$((fail + 1)); echo "FAIL no trace file in $WORK"
fi

# Servers that misbehave: each ends in a failure within the time limit.
check "stall" 1 "$QUIRN" rest GET "$U/stall" --timeout 2
check "cut mid-answer" 1 "$QUIRN" rest GET "$U/cut"
check "redirect for ever" 1 "$QUIRN" rest GET "$U/loop/0"
expect_in "redirect message" "$WORK/err" "loop"
check "flood" 1 "$QUIRN" rest GET "$U/flood" -o "$WORK/flood.out"
[ -e "$WORK/flood.out" ] && { fail=$((fail + 1)); echo "FAIL flood left a file"; } || pass=$((pass + 1))
check "header flood" 1 "$QUIRN" rest GET "$U/headerflood"

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
