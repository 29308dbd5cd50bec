#!/usr/bin/env bash
# quirn's command-line rules: usage errors exit 2, failed orders exit 1 with
# the module's message on stderr, and -o never leaves a half-written file.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
QUIRN="$1/tools/quirn"
. "$ROOT/tests/support/clitest.sh"
start_work quirn-cli

# Usage errors.
check "no order" 2 "$QUIRN" ebics
check "unknown order" 2 "$QUIRN" ebics xyz
check "unknown option" 2 "$QUIRN" ebics hev --nope 1
check "option of another order" 2 "$QUIRN" ebics hev --format x
check "missing ids" 2 "$QUIRN" ebics hev --url http://127.0.0.1:1/
check "bad version" 2 "$QUIRN" ebics hev --url u --host-id h --partner-id p --user-id u --version 7
check "unknown command" 2 "$QUIRN" frobnicate
printf 'url=http://127.0.0.1:1/\nbogus=1\n' >"$WORK/bad.conf"
check "bad profile" 2 "$QUIRN" ebics hev --profile "$WORK/bad.conf"
expect_in "bad profile names the line" "$WORK/err" "bad.conf:2"

check "help lists orders" 0 "$QUIRN" ebics --help
expect_in "help names upload" "$WORK/out" "upload"
expect_in "help has an example" "$WORK/out" "example"
check "help of an order" 0 "$QUIRN" ebics fdl --help
for c in keys info help; do check "$c --help" 0 "$QUIRN" $c --help; expect_in "$c help example" "$WORK/out" "example"; done
check "pin on the command line" 2 "$QUIRN" ebics hev --pin 1234
expect_in "pin refusal says why" "$WORK/err" "process list"
head -c 300 /dev/urandom >"$WORK/random.conf"
printf 'x\0y=1\n' >>"$WORK/random.conf"
check "settings of random bytes" 1 "$QUIRN" --settings "$WORK/random.conf" ebics hev --url u --host-id h --partner-id p --user-id u

# A bank that answers HTML: the order fails with the module's message and no output file.
cp -r "$ROOT/tools/sim/ebicsbank/sample-data" "$WORK/data"
mkdir -p "$WORK/data/FDL/zip"
printf 'PK\003\004\000\000binary\000\377\376 container' >"$WORK/zip.bin"
head -c 1500 /dev/urandom >>"$WORK/zip.bin"
cp "$WORK/zip.bin" "$WORK/data/FDL/zip/statement.zip"
start_server PORT /usr/bin/python3 "$ROOT/tools/sim/ebicsbank/ebicsbank.py" --port 0 --state "$WORK/bank" \
  --data "$WORK/data"
"$QUIRN" keys new --cn "Cli User" --out "$WORK/keys" >/dev/null || exit 1
cat >"$WORK/p.conf" <<P
url=http://127.0.0.1:$PORT/ebics
host-id=SIMBANK
partner-id=P1
user-id=U1
sig-cert=$WORK/keys/A005.pfx
auth-cert=$WORK/keys/X002.pfx
enc-cert=$WORK/keys/E002.pfx
bank-keys=$WORK/bk
P
mkdir -p "$WORK/bk"
check "hev" 0 "$QUIRN" ebics hev --profile "$WORK/p.conf"
expect_in "hev lists versions" "$WORK/out" "H004"
check "ini" 0 "$QUIRN" ebics ini --profile "$WORK/p.conf"
check "hia" 0 "$QUIRN" ebics hia --profile "$WORK/p.conf"
check "hpb" 0 "$QUIRN" ebics hpb --profile "$WORK/p.conf"
[ -s "$WORK/bk/SIMBANK_H004X002.der" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL bank key file"; }
echo '["html:FDL"]' >"$WORK/bank/faults.json"
check "fdl against an HTML answer" 1 "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format camt.053.001.02 -o "$WORK/stmt.xml"
expect_in "post error text" "$WORK/err" "CEBICS::"
if [ -e "$WORK/stmt.xml" ] || ls "$WORK"/stmt.xml.* >/dev/null 2>&1; then
  fail=$((fail + 1)); echo "FAIL a failed download left an output file"; else pass=$((pass + 1)); fi
echo '[]' >"$WORK/bank/faults.json"
check "fdl into a missing folder" 1 "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format camt.053.001.02 -o "$WORK/nodir/stmt.xml"
expect_in "output error" "$WORK/err" "cannot write"
# The receipt's answer is spoilt: the statement is written all the same, with a warning.
echo '["badsig:FDL:Receipt"]' >"$WORK/bank/faults.json"
check "fdl" 0 "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format camt.053.001.02 -o "$WORK/stmt.xml"
expect_in "statement written" "$WORK/stmt.xml" "camt.053"
expect_in "receipt warning" "$WORK/err" "warning"
echo '[]' >"$WORK/bank/faults.json"
check "binary download" 0 "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format zip -o "$WORK/got.zip"
cmp -s "$WORK/zip.bin" "$WORK/got.zip" && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL binary download differs"; }
# A receipt answered too late: the statement is written, with a warning.
mkdir -p "$WORK/data/FDL/late"; echo "late statement" >"$WORK/data/FDL/late/a.txt"
echo '["stall:FDL:4:Receipt"]' >"$WORK/bank/faults.json"
check "late receipt answer" 0 env EBICS_TIMEOUT=1 timeout 60 "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format late -o "$WORK/late.txt"
expect_in "late statement written" "$WORK/late.txt" "late statement"
expect_in "late receipt warning" "$WORK/err" "warning"
echo '["rc:FDL:090005", "badsig:FDL"]' >"$WORK/bank/faults.json"
check "unsigned no-data answer" 1 "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format camt.053.001.02
echo '[]' >"$WORK/bank/faults.json"
check "fdl when nothing is left" 3 "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format camt.053.001.02 -o "$WORK/none.xml"
expect_in "no data said" "$WORK/err" "no download data available"
if [ -e "$WORK/none.xml" ] || [ -e "$WORK/none.xml.part" ]; then
  fail=$((fail + 1)); echo "FAIL no data left an output file"; else pass=$((pass + 1)); fi

# Uploads: refused when there is nothing to send, otherwise stored byte for byte.
stored() { cmp -s "$1" "$(ls -t "$WORK"/bank/uploads/"$2"/* | grep -v json | head -1)"; }
mkdir -p "$WORK/folder"; : >"$WORK/empty.xml"
check "upload of a folder" 1 "$QUIRN" ebics ful --profile "$WORK/p.conf" --format pain.001.001.03 --file "$WORK/folder"
check "upload of an empty file" 1 "$QUIRN" ebics ful --profile "$WORK/p.conf" --format pain.001.001.03 --file "$WORK/empty.xml"
check "binary upload" 0 "$QUIRN" ebics ful --profile "$WORK/p.conf" --format zip --file "$WORK/zip.bin"
stored "$WORK/zip.bin" FUL && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL binary upload differs"; }
printf '<Nm>\305\201\303\263d\305\272 \316\251 \342\202\254</Nm>\r\n' >"$WORK/pain.xml"
printf '<Nm>\305\201\303\263d\305\272 \316\251 \342\202\254</Nm>' >"$WORK/pain.sent"
check "UTF-8 pain upload" 0 "$QUIRN" ebics ful --profile "$WORK/p.conf" --format pain.001.001.03 --file "$WORK/pain.xml"
stored "$WORK/pain.sent" FUL && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL pain upload altered"; }
check "generic upload" 0 "$QUIRN" ebics upload --profile "$WORK/p.conf" --order-type CCT --file "$WORK/zip.bin"
stored "$WORK/zip.bin" CCT && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL generic upload differs"; }
echo '["badsig:FUL:Transfer"]' >"$WORK/bank/faults.json"
check "upload whose end is unknown" 1 "$QUIRN" ebics ful --profile "$WORK/p.conf" --format zip --file "$WORK/zip.bin"
expect_in "may have been accepted" "$WORK/err" "PTK ou HAC"
echo '[]' >"$WORK/bank/faults.json"

cp "$WORK/p.conf" "$WORK/pin.conf"; echo "pin=1234" >>"$WORK/pin.conf"; chmod 644 "$WORK/pin.conf"
check "pin in a profile others can read" 2 "$QUIRN" ebics hev --profile "$WORK/pin.conf"
chmod 600 "$WORK/pin.conf"
check "pin in a private profile" 0 "$QUIRN" ebics hev --profile "$WORK/pin.conf"
check "letter" 0 "$QUIRN" ebics letter --profile "$WORK/p.conf" -o "$WORK/letter.html"
expect_in "letter hash" "$WORK/letter.html" "Hash (SHA-256)"
check "letter with certificates" 0 "$QUIRN" ebics letter --profile "$WORK/p.conf" --cert-flag -o "$WORK/letter2.html"
expect_in "letter hashes the certificate" "$WORK/letter2.html" "of the certificate"

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
