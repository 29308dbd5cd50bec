#!/usr/bin/env bash
# quirn shop from the outside: usage errors exit 2, shop failures exit 1 with
# the module's message on stderr, results on stdout, -o never leaves half a
# file; http and https against the shop simulator.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
QUIRN="$1/tools/quirn"
. "$ROOT/tests/support/clitest.sh"
start_work quirn-shop
unset PRESTASHOP_KEY PRESTASHOP_CAFILE PRESTASHOP_LOG
KEY=CLIKEY0123456789ABCDEFGHIJKLMNOP
CHECK_TIMEOUT=60
start_shop() {  # start_shop NAME [simulator options]: sets PORT; the shop's state in $WORK/NAME
  mkdir -p "$WORK/$1"
  start_server "SHOP_$1" /usr/bin/python3 "$ROOT/tools/sim/prestashop/prestashopsim.py" --port 0 --key "$KEY" \
    --state "$WORK/$1" --stall-seconds 4 "${@:2}"
  local var="SHOP_$1"
  PORT=${!var}
}

# Usage errors.
check "no shop" 2 "$QUIRN" shop
check "unknown shop" 2 "$QUIRN" shop shopify
check "no command" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1
check "no url" 2 "$QUIRN" shop prestashop read customers 1
check "no key" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1 read customers 1
expect_in "no key says where" "$WORK/err" "PRESTASHOP_KEY"
check "key on the command line" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1 --key "$KEY" read customers 1
export PRESTASHOP_KEY=$KEY
check "unknown type" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1 read nothings 1
check "unknown option" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1 read customers 1 --nope
check "image-get without -o" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1 image-get products 1 1
check "bad filter" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1 search customers --filter nofield
for t in 0 soon 86401 ""; do
  check "--timeout '$t'" 2 "$QUIRN" shop prestashop --url http://127.0.0.1:1 --timeout "$t" read customers 1
done
check "unreadable CA file" 1 "$QUIRN" shop prestashop --url http://127.0.0.1:1 --cafile "$WORK/none.pem" read customers 1
check "help" 0 "$QUIRN" shop --help
expect_in "help lists image-put" "$WORK/out" "image-put"
expect_in "help has an example" "$WORK/out" "Example"
check "help after the shop" 0 "$QUIRN" shop prestashop --help

start_shop http
U="http://127.0.0.1:$PORT"
S=("$QUIRN" shop prestashop --url "$U")
check "read" 0 "${S[@]}" read customers 1
expect_in "read prints the record" "$WORK/out" "<lastname><!\[CDATA\[Dupont\]\]></lastname>"
expect_in "read prints UTF-8" "$WORK/out" "Zoé"
check "read all" 0 "${S[@]}" read orders
[ "$(cat "$WORK/out")" = "$(printf '1\n2')" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL read all"; cat "$WORK/out"; }
check "search" 0 "${S[@]}" search addresses --filter id_customer=1 --display full --sort id_DESC --limit 1
expect_in "search sorted and limited" "$WORK/out" "Lyon"
check "search json" 0 "${S[@]}" --json search products --display id,reference
expect_in "search json fields" "$WORK/out" '"reference":"demo_2"'
check "search accents" 0 "${S[@]}" search customers --filter firstname=Léo
[ "$(cat "$WORK/out")" = "2" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL search accents"; cat "$WORK/out"; }
check "search raw interval" 0 "${S[@]}" search customers --query 'filter[id]=[2,3]'
[ "$(cat "$WORK/out")" = "$(printf '2\n3')" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL raw"; cat "$WORK/out"; }
check "list by owner" 0 "${S[@]}" list order_payments orders 2
[ "$(cat "$WORK/out")" = "2" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL list"; cat "$WORK/out"; }
check "blank" 0 "${S[@]}" blank customers --synopsis
expect_in "synopsis marks read-only fields" "$WORK/out" 'read_only="true"'

check "read for copy" 0 "${S[@]}" read customers 2
sed -e '0,/<id><!\[CDATA\[2\]\]><\/id>/s//<id><\/id>/' -e 's/Martin/Bernard/' "$WORK/out" >"$WORK/new.xml"
check "create" 0 "${S[@]}" create customers "$WORK/new.xml"
expect_in "create answers the new record" "$WORK/out" "<id><!\[CDATA\[4\]\]></id>"
printf '<prestashop><customer><id>4</id><lastname>Béranger</lastname></customer></prestashop>' >"$WORK/mod.xml"
check "modify" 0 "${S[@]}" modify customers 4 "$WORK/mod.xml"
expect_in "modify changed the field" "$WORK/out" "Béranger"
expect_in "modify kept the others" "$WORK/out" "leo@example.org"
check "delete" 0 "${S[@]}" delete customers 4
check "read deleted" 1 "${S[@]}" read customers 4
expect_in "the shop's message" "$WORK/err" "Id(s) not exists: 4"
check "path in the id" 1 "${S[@]}" read customers ../customers
expect_in "identifier refused" "$WORK/err" "identifiant valide"
check "widening filter" 1 "${S[@]}" search customers --filter 'lastname=[Dupont]'

printf 'GIF89a-cli-image' >"$WORK/up.gif"
check "image-put" 0 "${S[@]}" image-put products 2 "$WORK/up.gif"
expect_in "image-put answer" "$WORK/out" "up.gif"
IMG=$(sed -n 's/.*<id><!\[CDATA\[\([0-9]*\)\]\]><\/id>.*/\1/p' "$WORK/out")
check "image-get" 0 "${S[@]}" image-get products 2 "$IMG" -o "$WORK/got.gif"
cmp -s "$WORK/up.gif" "$WORK/got.gif" && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL image bytes"; }
check "image-get category" 0 "${S[@]}" image-get categories 3 -o "$WORK/cat.png"
[ -s "$WORK/cat.png" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL category image"; }

# A shop that fails: exit 1, the message on stderr, no output file.
echo '["status500"]' >"$WORK/http/faults.json"
check "image-get failing" 1 "${S[@]}" image-get products 1 1 -o "$WORK/none.png"
[ ! -e "$WORK/none.png" ] && [ ! -e "$WORK/none.png.part" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL half-written image"; }
echo '["html"]' >"$WORK/http/faults.json"
check "html answer" 1 "${S[@]}" read customers 1
expect_in "html answer message" "$WORK/err" "Erreur de dialogue avec Prestashop"
echo '["truncate"]' >"$WORK/http/faults.json"
check "cut answer" 1 "${S[@]}" read customers
echo '["stall", "stall"]' >"$WORK/http/faults.json"
check "stalled shop" 1 env PRESTASHOP_TIMEOUT=1 "${S[@]}" read customers 1
expect_in "stall reported" "$WORK/err" "exception"
# --timeout bounds each wait: two stalls of 4 s would end in a success after 8 s.
echo '["stall", "stall"]' >"$WORK/http/faults.json"
t0=$(date +%s)
check "stalled shop, --timeout" 1 "${S[@]}" --timeout 1 read customers 1
took=$(($(date +%s) - t0))
[ "$took" -lt 4 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL --timeout 1 took ${took}s"; }
echo '[]' >"$WORK/http/faults.json"
mkdir -p "$WORK/trace"
check "trace" 0 "${S[@]}" --trace "$WORK/trace/shop.log" read customers 1
cat "$WORK"/trace/* >"$WORK/trace.all" 2>/dev/null
expect_in "trace holds the request" "$WORK/trace.all" "customers/1"
expect_not_in "trace masks the key" "$WORK/trace.all" "$KEY"
expect_not_in "trace masks the key in Basic" "$WORK/trace.all" "$(printf '%s:' "$KEY" | base64)"
[ "$(stat -c %a "$WORK"/trace/*)" = 600 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL trace mode"; ls -l "$WORK/trace"; }
printf 'WRONGKEY\n' >"$WORK/wrong.key"
chmod 600 "$WORK/wrong.key"
check "wrong key" 1 "${S[@]}" --key-file "$WORK/wrong.key" read customers 1
expect_in "wrong key message" "$WORK/err" "Invalid authentication key"
check "missing key file" 1 "${S[@]}" --key-file "$WORK/none.key" read customers 1
check "no shop there" 1 "$QUIRN" shop prestashop --url "http://127.0.0.1:1" read customers 1

# https with a private authority: refused without it, accepted with it.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$WORK/ca.key" -out "$WORK/ca.pem" -days 2 \
  -subj "/CN=Shop Test CA" >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -keyout "$WORK/server.key" -out "$WORK/server.csr" -subj "/CN=localhost" \
  >/dev/null 2>&1
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$WORK/san.ext"
openssl x509 -req -in "$WORK/server.csr" -CA "$WORK/ca.pem" -CAkey "$WORK/ca.key" -CAcreateserial \
  -out "$WORK/server.pem" -days 2 -extfile "$WORK/san.ext" >/dev/null 2>&1
start_shop https --tls-cert "$WORK/server.pem" --tls-key "$WORK/server.key"
T=("$QUIRN" shop prestashop --url "https://localhost:$PORT")
check "https unknown authority" 1 "${T[@]}" read customers 1
check "https with the CA file" 0 "${T[@]}" --ca-file "$WORK/ca.pem" read customers 1
expect_in "https read" "$WORK/out" "Dupont"
check "https image" 0 "${T[@]}" --ca-file "$WORK/ca.pem" image-get products 1 2 -o "$WORK/https.gif"

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
