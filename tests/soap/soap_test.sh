#!/usr/bin/env bash
# quirn soap from the shell against PHP's SoapServer (tools/sim/soap) on
# 127.0.0.1 under SOAP 1.1 and 1.2: values, structures, arrays, faults,
# hand-written envelopes; servers that answer with an HTML page or a fault,
# that stall, cut the answer or speak something else (tests/quirn/restpeer.py);
# the usage errors. Exit statuses 0/1/2, every run bounded in time.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
QUIRN="$1/tools/quirn"
. "$ROOT/tests/support/clitest.sh"
start_work quirn-soap
unset WEBSERVICE_CAFILE CLIENTWEBSERVICE_LOG WEBSERVICE_TIMEOUT WEBSERVICE_TIMEOUT_SECONDS
CHECK_TIMEOUT=30 CHECK_FIXED=1
expect_empty() {
  if [ -s "$2" ]; then fail=$((fail + 1)); echo "FAIL $1: $2 not empty"; head -c 2000 "$2"; else pass=$((pass + 1)); fi
}
free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# PHP's built-in server on a free port (tried again on another when it was taken meanwhile).
for _ in 1 2 3; do
  S=$(free_port)
  php -n -d extension=soap -d display_errors=stderr -d log_errors=0 -S "127.0.0.1:$S" \
    "$ROOT/tools/sim/soap/router.php" >"$WORK/php.log" 2>&1 &
  PHP_PID=$!
  for _ in $(seq 1 100); do listening "$S" && break; kill -0 "$PHP_PID" 2>/dev/null || break; sleep 0.1; done
  if listening "$S"; then PIDS+=("$PHP_PID"); break; fi
  kill "$PHP_PID" 2>/dev/null; S=
done
[ -n "$S" ] || { echo "the PHP server did not start"; cat "$WORK/php.log"; exit 1; }
start_server P /usr/bin/python3 "$ROOT/tests/quirn/restpeer.py"
U="http://127.0.0.1:$S/calc"
NS=(--namespace urn:quirn:calc)

# Usage errors.
check "no arguments" 2 "$QUIRN" soap
check "no operation" 2 "$QUIRN" soap "$U"
check "not a URL" 2 "$QUIRN" soap ftp://127.0.0.1/x add
check "unknown option" 2 "$QUIRN" soap --nope "$U" add
check "bad version" 2 "$QUIRN" soap --soap-version 1.3 "$U" add
check "bad parameter" 2 "$QUIRN" soap "$U" add a
check "auth without user" 2 "$QUIRN" soap --auth basic "$U" add
check "help" 0 "$QUIRN" soap --help
expect_in "help example" "$WORK/out" "Example:"
expect_in "help lists --body-file" "$WORK/out" "--body-file FILE"

# Values, structures, arrays and faults under both versions.
for v in 1.1 1.2; do
  check "add $v" 0 "$QUIRN" soap --soap-version "$v" "${NS[@]}" "$U" add a=2 b=40
  expect_in "add $v value" "$WORK/out" "<return>42</return>"
  expect_in "add $v element" "$WORK/out" "<ns1:addResponse>"
  check "person $v" 0 "$QUIRN" soap --soap-version "$v" "${NS[@]}" "$U" getPerson id=5
  expect_in "person $v name" "$WORK/out" "<name>Zoé Durand</name>"
  expect_in "person $v email" "$WORK/out" "<email>zoe5@example.org</email>"
  check "items $v" 0 "$QUIRN" soap --soap-version "$v" "${NS[@]}" "$U" listItems count=3
  expect_in "items $v" "$WORK/out" "<item>item 1</item><item>item 2</item><item>item 3</item>"
  check "text $v" 0 "$QUIRN" soap --soap-version "$v" "${NS[@]}" "$U" echoText 'text=café <&> ]]>'
  expect_in "text $v" "$WORK/out" "<return>café &lt;&amp;&gt; ]]&gt;</return>"
  check "fault $v" 1 "$QUIRN" soap --soap-version "$v" "${NS[@]}" "$U" divide a=7 b=0
  expect_empty "fault $v stdout" "$WORK/out"
done
check "fault 1.1 again" 1 "$QUIRN" soap "${NS[@]}" "$U" divide a=7 b=0
expect_in "fault 1.1 code and reason" "$WORK/err" "fault SOAP-ENV:Client: Division by zero"
check "fault 1.2 again" 1 "$QUIRN" soap --soap-version 1.2 "${NS[@]}" "$U" divide a=7 b=0
expect_in "fault 1.2 code and reason" "$WORK/err" "fault env:Sender: Division by zero"

# What each version goes as: media type and action.
check "info 1.1" 0 "$QUIRN" soap "${NS[@]}" "$U" requestInfo
expect_in "info 1.1 type" "$WORK/out" "<contentType>text/xml; charset=utf-8</contentType>"
expect_in "info 1.1 action" "$WORK/out" "<action>urn:quirn:calc/requestInfo</action>"
check "info 1.2 action" 0 "$QUIRN" soap --soap-version 1.2 "${NS[@]}" --action 'urn:other"x' "$U" requestInfo
expect_in "info 1.2 type" "$WORK/out" '<contentType>application/soap+xml; action="urn:other\"x"; charset=utf-8</contentType>'
expect_in "info 1.2 given action" "$WORK/out" "<action>urn:other\"x</action>"
check "action on two lines" 1 "$QUIRN" soap "${NS[@]}" --action $'a\r\nX-Evil: 1' "$U" requestInfo

# The whole envelope; a hand-written one, filled in.
check "envelope" 0 "$QUIRN" soap --envelope "${NS[@]}" "$U" add a=1 b=1
expect_in "envelope declaration" "$WORK/out" '<?xml version="1.0" encoding="UTF-8"?>'
expect_in "envelope root" "$WORK/out" "<SOAP-ENV:Envelope"
cat >"$WORK/body.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<s12:Envelope xmlns:s12="http://www.w3.org/2003/05/soap-envelope" xmlns:c="urn:quirn:calc">
  <s12:Body><c:echoText><text>écrit à la main</text></c:echoText></s12:Body>
</s12:Envelope>
XML
check "body file" 0 "$QUIRN" soap --body-file "$WORK/body.xml" "$U"
expect_in "body file sent as is" "$WORK/out" "<return>écrit à la main</return>"
check "body file filled" 0 "$QUIRN" soap --body-file "$WORK/body.xml" "$U" echoText 'text=rempli ça'
expect_in "body file filled value" "$WORK/out" "<return>rempli ça</return>"
check "body file missing" 1 "$QUIRN" soap --body-file "$WORK/none.xml" "$U"
check "bad operation name" 1 "$QUIRN" soap "${NS[@]}" "$U" 'add it' a=1
expect_in "bad operation name message" "$WORK/err" "n'est pas un nom XML valide"

# Servers that do not answer with the envelope asked for.
check "html error page" 1 "$QUIRN" soap "${NS[@]}" "http://127.0.0.1:$S/html-error" add a=1
expect_in "html error page" "$WORK/err" "HTTP/1.1 500 Internal Server Error) is not a SOAP envelope"
expect_empty "html error page stdout" "$WORK/out"
check "500 with a fault" 1 "$QUIRN" soap "${NS[@]}" "http://127.0.0.1:$S/fault500" add a=1
expect_in "500 with a fault" "$WORK/err" "fault SOAP-ENV:Server: Service en maintenance"
check "no envelope" 1 "$QUIRN" soap "${NS[@]}" "http://127.0.0.1:$S/notsoap" add a=1
expect_in "no envelope" "$WORK/err" "is not a SOAP envelope"
check "echo, not SOAP" 1 "$QUIRN" soap "${NS[@]}" "http://127.0.0.1:$P/echo" add a=1
check "stall" 1 "$QUIRN" soap --timeout 2 "${NS[@]}" "http://127.0.0.1:$P/stall" add a=1
check "cut mid-answer" 1 "$QUIRN" soap "${NS[@]}" "http://127.0.0.1:$P/cut" add a=1
CLOSED=$(free_port)
check "nobody listening" 1 "$QUIRN" soap --timeout 5 "${NS[@]}" "http://127.0.0.1:$CLOSED/calc" add a=1

# The socket trace names the action and masks credentials.
check "trace" 0 "$QUIRN" soap --trace "$WORK/ws.txt" -u alice:secret --auth basic "${NS[@]}" "$U" add a=1 b=2
cat "$WORK"/ws_*.txt >"$WORK/trace.all" 2>/dev/null
expect_in "trace action" "$WORK/trace.all" 'SOAPAction: "urn:quirn:calc/add"'
expect_in "trace masked" "$WORK/trace.all" "Authorization: ***"
if grep -q "YWxpY2U6c2VjcmV0" "$WORK/trace.all"; then
  fail=$((fail + 1)); echo "FAIL trace shows the credentials"; else pass=$((pass + 1)); fi

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
