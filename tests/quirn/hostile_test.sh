#!/usr/bin/env bash
# quirn ebics as an outsider sees it, against servers that flood, stall, close
# or lie, and against the bank many times in a row: every run ends on its own
# within its time, with bounded memory, and exits without hanging or aborting.
#   hostile_test.sh BUILD_DIR [MAX_RSS_MB]
# MAX_RSS_MB (default 400) allows for the sanitizers' own memory; a release
# build stays far below it.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
QUIRN="$1/tools/quirn"
MAX_RSS_KB=$((${2:-400} * 1024))
PY=/usr/bin/python3
. "$ROOT/tests/support/clitest.sh"
start_work quirn-hostile
# Short limits, so that a flood of a few seconds passes both.
export EBICS_TIMEOUT=3 EBICS_MAX_ORDER_DATA=4194304

# run_bounded NAME EXPECTED_STATUS SECONDS command...: the status, the time
# and the peak resident memory of one quirn run.
run_bounded() {
  local name=$1 want=$2 limit=$3; shift 3
  local t0=$SECONDS
  timeout -s KILL "$limit" /usr/bin/time -f '%M' -o "$WORK/rss" "$@" >"$WORK/out" 2>"$WORK/err"
  local got=$? took=$((SECONDS - t0))
  local rss
  rss=$(tail -n 1 "$WORK/rss" 2>/dev/null)
  if sanitizer_report "$WORK/err"; then
    fail=$((fail + 1)); echo "FAIL $name: a sanitizer's report (status $got)"; head -c 6000 "$WORK/err"
  elif [ "$got" != "$want" ]; then
    fail=$((fail + 1)); echo "FAIL $name: status $got (expected $want) after ${took}s"; tail -n 5 "$WORK/err"
  elif [ -z "$rss" ] || [ "$rss" -gt "$MAX_RSS_KB" ]; then
    fail=$((fail + 1)); echo "FAIL $name: peak memory ${rss:-?} kB over $MAX_RSS_KB kB"
  else
    pass=$((pass + 1)); echo "ok   $name: ${took}s, peak ${rss} kB"
  fi
}

# Servers that misbehave: each order fails (status 1) well within the limit.
start_server HOSTILE "$PY" "$ROOT/tests/support/hostile_http.py" --flood-seconds 30 --lifetime 240
for path in flood-chunked flood-length flood-header trickle stall close garbage; do
  run_bounded "hev against /$path" 1 20 "$QUIRN" ebics hev --url "http://127.0.0.1:$HOSTILE/$path" \
    --host-id H --partner-id P --user-id U
  grep -q "CEBICS::__sPost" "$WORK/err" && pass=$((pass + 1)) || {
    fail=$((fail + 1)); echo "FAIL /$path: no post error on stderr"; cat "$WORK/err"; }
done
# Nothing listens on a closed port: a prompt failure.
run_bounded "hev against a closed port" 1 20 "$QUIRN" ebics hev --url "http://127.0.0.1:1/ebics" \
  --host-id H --partner-id P --user-id U

# The bank, order after order: each process prints its result and exits.
start_server PORT "$PY" "$ROOT/tools/sim/ebicsbank/ebicsbank.py" --port 0 --state "$WORK/bank" \
  --data "$ROOT/tools/sim/ebicsbank/sample-data"
"$QUIRN" keys new --cn "Hostile User" --out "$WORK/keys" >/dev/null || exit 1
mkdir -p "$WORK/bk"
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
for order in ini hia hpb; do run_bounded "$order" 0 30 "$QUIRN" ebics "$order" --profile "$WORK/p.conf"; done
# A signature certificate that names a folder is an error, not an abort.
mkdir -p "$WORK/cert.d"
run_bounded "sig-cert naming a folder" 1 30 "$QUIRN" ebics ini --profile "$WORK/p.conf" --sig-cert "$WORK/cert.d"
# A bank that announces two thousand million segments and sends one: nothing
# may be set aside for the announced count. Only without the sanitizers,
# whose shadow memory an address-space limit would not leave room for.
if ! ldd "$QUIRN" 2>/dev/null | grep -q libasan; then
  echo '["segments:FDL:2000000000"]' >"$WORK/bank/faults.json"
  run_bounded "fdl announcing 2e9 segments in 1 GiB of address space" 0 30 \
    env -u EBICS_MAX_ORDER_DATA prlimit --as=$((1024 * 1024 * 1024)) "$QUIRN" ebics fdl --profile "$WORK/p.conf" --format camt.053.001.02 \
    -o "$WORK/statement.xml"
  echo '[]' >"$WORK/bank/faults.json"
fi
ROUNDS=${HOSTILE_ROUNDS:-8}
for i in $(seq 1 "$ROUNDS"); do
  for order in hev hpb htd haa hpd; do
    run_bounded "$order round $i" 0 30 "$QUIRN" ebics "$order" --profile "$WORK/p.conf"
  done
done

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
