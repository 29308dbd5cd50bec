#!/usr/bin/env bash
# The main job: a whole EBICS session of quirn against the bundled bank
# simulator on 127.0.0.1. Usage: tools/demo.sh BUILD_DIR [3|4|5]
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:?usage: tools/demo.sh BUILD_DIR [3|4|5]}
VERSION=${2:-${DEMO_EBICS_VERSION:-4}}
QUIRN="$BUILD/tools/quirn"
PY=/usr/bin/python3

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quirn-demo.XXXXXX")
BANK_PID=
cleanup() {
  if [ -n "$BANK_PID" ]; then kill "$BANK_PID" 2>/dev/null; wait "$BANK_PID" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
# quirn's settings, stores and certificate store stay inside the demo folder.
export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_CONFIG_HOME"

step() { printf '\n== %s\n' "$*"; }
failed=0
run() {  # run LABEL command...: prints the output, remembers a failure
  local label=$1; shift
  step "$label"
  local status=0
  "$@" >"$WORK/step.out" || status=$?
  cat "$WORK/step.out"
  # Data printed without a final line break still leave the verdict on a line of its own.
  [ -s "$WORK/step.out" ] && [ -n "$(tail -c 1 "$WORK/step.out")" ] && echo
  if [ "$status" -eq 0 ]; then echo "-> ok"; else echo "-> FAILED ($label)"; failed=1; fi
}

step "Starting the bank simulator"
"$PY" "$ROOT/tools/sim/ebicsbank/ebicsbank.py" --port 0 --state "$WORK/bank" \
  --data "$ROOT/tools/sim/ebicsbank/sample-data" >"$WORK/bank.port" 2>"$WORK/bank.log" &
BANK_PID=$!
for _ in $(seq 1 100); do
  grep -q '^PORT ' "$WORK/bank.port" 2>/dev/null && break
  sleep 0.1
done
PORT=$(sed -n 's/^PORT //p' "$WORK/bank.port")
if [ -z "$PORT" ]; then echo "the simulator did not start:"; cat "$WORK/bank.log"; exit 1; fi
echo "bank on http://127.0.0.1:$PORT/ebics (pid $BANK_PID), EBICS version H00$VERSION"

run "Creating the subscriber's keys (A005, X002, E002)" \
  "$QUIRN" keys new --cn "Demo User" --out "$WORK/keys"

cat >"$WORK/profile.conf" <<PROFILE
url=http://127.0.0.1:$PORT/ebics
host-id=SIMBANK
partner-id=PARTNER1
user-id=USER1
version=$VERSION
sig-cert=$WORK/keys/A005.pfx
auth-cert=$WORK/keys/X002.pfx
enc-cert=$WORK/keys/E002.pfx
bank-keys=$WORK/bankkeys
PROFILE
mkdir -p "$WORK/bankkeys"
E=("$QUIRN" ebics)
P=(--profile "$WORK/profile.conf")

run "HEV: versions the bank supports" "${E[@]}" hev "${P[@]}"
run "INI: send the signature key" "${E[@]}" ini "${P[@]}"
run "HIA: send the authentication and encryption keys" "${E[@]}" hia "${P[@]}"
run "Initialisation letters" "${E[@]}" letter "${P[@]}" -o "$WORK/letters.html"
run "HPB: fetch and save the bank's keys" "${E[@]}" hpb "${P[@]}"
if [ "$VERSION" -ge 5 ]; then
  run "BTU: upload a payment file (pain.001)" "${E[@]}" btu "${P[@]}" --service SCT --msg-name pain.001 \
    --msg-version 03 --file "$ROOT/tools/demo/pain.001.001.03.xml"
  run "BTD: download the queued statement (camt.053)" "${E[@]}" btd "${P[@]}" --service EOP --msg-name camt.053 \
    -o "$WORK/statement.xml"
else
  run "FUL: upload a payment file (pain.001)" "${E[@]}" ful "${P[@]}" --format pain.001.001.03 \
    --file "$ROOT/tools/demo/pain.001.001.03.xml"
  run "FDL: download the queued statement (camt.053)" "${E[@]}" fdl "${P[@]}" --format camt.053.001.02 \
    -o "$WORK/statement.xml"
fi
[ -s "$WORK/statement.xml" ] && head -c 400 "$WORK/statement.xml" && echo " ..."
run "HPD: the bank's parameters" "${E[@]}" hpd "${P[@]}"
run "HAA: order types available" "${E[@]}" haa "${P[@]}"
run "PTK: customer protocol" "${E[@]}" ptk "${P[@]}"

step "Bank log"
cat "$WORK/bank.log"
if [ "$failed" -ne 0 ]; then
  echo; echo "The demo FAILED."
  exit 1
fi
echo; echo "Every step succeeded."
