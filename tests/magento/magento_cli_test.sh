#!/usr/bin/env bash
# quirn shop magento from the outside: usage errors exit 2, shop failures exit
# 1 with the module's message on stderr, records on stdout; a shop that
# stalls, closes or answers with a page that is no SOAP.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
QUIRN="$1/tools/quirn"
. "$ROOT/tests/support/clitest.sh"
start_work quirn-magento
unset MAGENTO_KEY MAGENTO_USER MAGENTO_CAFILE MAGENTO_LOG MAGENTO_TIMEOUT
KEY=CLI-MAGENTO-KEY-0123456789
CHECK_TIMEOUT=60

mkdir -p "$WORK/sim"
start_server PORT /usr/bin/python3 "$ROOT/tools/sim/magento/magentosim.py" --port 0 --user "erp:$KEY" \
  --state "$WORK/sim" --stall-seconds 6
U="http://127.0.0.1:$PORT"

# Usage errors.
check "help" 0 "$QUIRN" shop magento --help
expect_in "help has an example" "$WORK/out" "Example"
expect_in "help lists order-comment" "$WORK/out" "order-comment ID --status STATUS --comment TEXT"
check "shop help names magento" 0 "$QUIRN" shop --help
check "no url" 2 "$QUIRN" shop magento --user erp order 1
check "no user" 2 "$QUIRN" shop magento --url "$U" order 1
check "no key" 2 "$QUIRN" shop magento --url "$U" --user erp order 1
expect_in "no key says where" "$WORK/err" "MAGENTO_KEY"
check "key on the command line" 2 "$QUIRN" shop magento --url "$U" --user erp --key "$KEY" order 1
export MAGENTO_KEY=$KEY
S=("$QUIRN" shop magento --url "$U" --user erp)
check "unknown command" 2 "${S[@]}" invoice 1
check "order without id" 2 "${S[@]}" order
check "comment without status" 2 "${S[@]}" order-comment 100000001 --comment x
check "bad filter" 2 "${S[@]}" orders --filter status

# Reads.
check "order" 0 "${S[@]}" order 100000001
expect_in "order record" "$WORK/out" "<result xsi:type=\"ns1:salesOrderEntity\">"
expect_in "options as elements" "$WORK/out" "<idx_7>Gravure &lt;A&amp;B&gt;</idx_7>"
expect_in "UTF-8 out" "$WORK/out" "<idx__under>souligné</idx__under>"
check "orders" 0 "${S[@]}" orders --filter status=eq:pending
[ "$(cat "$WORK/out")" = "$(printf '100000001\n100000004')" ] && pass=$((pass + 1)) || {
  fail=$((fail + 1)); echo "FAIL orders: $(cat "$WORK/out")"; }
check "orders like, full" 0 "${S[@]}" orders --filter "customer_lastname=like:Lég%" --full
expect_in "orders full" "$WORK/out" "<increment_id xsi:type=\"xsd:string\">100000002</increment_id>"
check "customer" 0 "${S[@]}" customer 2
expect_in "customer UTF-8" "$WORK/out" "Léger &amp; Fils"
check "addresses" 0 "${S[@]}" addresses 1
[ "$(cat "$WORK/out")" = "$(printf '11\n12')" ] && pass=$((pass + 1)) || {
  fail=$((fail + 1)); echo "FAIL addresses: $(cat "$WORK/out")"; }
check "address" 0 "${S[@]}" address 21
expect_in "address" "$WORK/out" "<city xsi:type=\"xsd:string\">Nantes</city>"
check "address to a file" 0 "${S[@]}" address 21 -o "$WORK/address.xml"
expect_in "address file" "$WORK/address.xml" "Nantes"

# Changes.
check "comment" 0 "${S[@]}" order-comment 100000002 --status holded --comment "Colis <retardé> & ]]>" --notify
expect_in "comment says true" "$WORK/out" "true"
check "comment read back" 0 "${S[@]}" order 100000002
expect_in "comment kept as text" "$WORK/out" "Colis &lt;retardé&gt; &amp; ]]&gt;"
expect_in "customer notified" "$WORK/out" "<is_customer_notified xsi:type=\"xsd:string\">1</is_customer_notified>"
check "cancel" 0 "${S[@]}" order-state 100000002 cancel
check "cancel twice" 1 "${S[@]}" order-state 100000002 cancel
expect_in "cancel twice says why" "$WORK/err" "Order status not changed"

# Failures.
check "unknown order" 1 "${S[@]}" order 999
expect_in "unknown order message" "$WORK/err" "Requested order not exists."
check "non-digit customer" 1 "${S[@]}" customer "1 or 1=1"
expect_in "non-digit message" "$WORK/err" "nombre entier"
MAGENTO_KEY=wrong check "wrong key" 1 "${S[@]}" order 100000001
expect_in "wrong key message" "$WORK/err" "Access denied."
echo '["none", "html"]' >"$WORK/sim/faults.json"
check "html page" 1 "${S[@]}" order 100000001
expect_in "html page message" "$WORK/err" "statut HTTP 503"
echo '["none", "close"]' >"$WORK/sim/faults.json"
check "closed" 1 "${S[@]}" customer 1
expect_in "closed message" "$WORK/err" "Une exception est survenue"
echo '["none", "stall"]' >"$WORK/sim/faults.json"
start=$(date +%s)
export MAGENTO_TIMEOUT=2
check "stall" 1 "${S[@]}" customer 1
unset MAGENTO_TIMEOUT
elapsed=$(($(date +%s) - start))
[ "$elapsed" -lt 6 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL stall: $elapsed s, the time-out is 2 s"; }
echo '["none", "stall"]' >"$WORK/sim/faults.json"
start=$(date +%s)
check "stall, --timeout" 1 "${S[@]}" --timeout 2 customer 1
elapsed=$(($(date +%s) - start))
[ "$elapsed" -lt 6 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL --timeout 2 took $elapsed s"; }
check "bad --timeout" 2 "${S[@]}" --timeout 2s customer 1
check "trace" 0 "${S[@]}" --trace "$WORK/magento.log" customer 1
cat "$WORK"/magento*.log >"$WORK/trace.all" 2>/dev/null
expect_in "trace holds the call" "$WORK/trace.all" "customerCustomerInfo"
expect_not_in "trace masks the key" "$WORK/trace.all" "$KEY"
[ "$(stat -c %a "$WORK"/magento*.log)" = 600 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL trace mode"; ls -l "$WORK"/magento*.log; }
check "refused connection" 1 "$QUIRN" shop magento --url http://127.0.0.1:1 --user erp order 1
check "nothing left half written" 1 "${S[@]}" order 999 -o "$WORK/none.xml"
[ ! -e "$WORK/none.xml" ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL -o left a file"; }

[ "$fail" = 0 ] || cat "$WORK/sim/calls.jsonl" | tail -12
echo "quirn shop magento: $pass passed, $fail failed"
[ "$fail" = 0 ]
