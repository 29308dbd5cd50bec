#!/usr/bin/env bash
# quirn maps and quirn translate from the shell against the Google simulator:
# output, exit statuses, and servers that stall, close, flood or lie. Every
# quirn run is bounded in time.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
QUIRN="$1/tools/quirn"
. "$ROOT/tests/support/clitest.sh"
start_work quirn-google
unset GOOGLE_API_KEY GOOGLE_BUILTIN_APIKEY QUIRN_SETTINGS
CHECK_TIMEOUT=60 CHECK_SHOW='out err'

start_server PORT /usr/bin/python3 "$ROOT/tools/sim/google/googlesim.py" --port 0 --stall-seconds 4
printf 'GOOGLE_MAPS_URL=http://127.0.0.1:%s/\nGOOGLE_TRANSLATE_URL=http://127.0.0.1:%s/\nGOOGLE_API_KEY=simkey\n' \
  "$PORT" "$PORT" >"$WORK/settings.conf"
chmod 600 "$WORK/settings.conf"
Q=("$QUIRN" --settings "$WORK/settings.conf")

# Usage.
check "maps help" 0 "${Q[@]}" maps --help
expect_in "maps help text" "$WORK/out" "--waypoint PLACE"
check "translate help" 0 "${Q[@]}" translate --help
check "maps one place" 2 "${Q[@]}" maps Paris
check "maps bad mode" 2 "${Q[@]}" maps Paris Lyon --mode boat
check "maps bad time" 2 "${Q[@]}" maps Paris Lyon --depart tomorrow
check "maps depart and arrive" 2 "${Q[@]}" maps Paris Lyon --depart now --arrive now
check "translate without --to" 2 "${Q[@]}" translate hello

# Routes.
check "maps" 0 "${Q[@]}" maps Paris Lyon
expect_in "maps leg" "$WORK/out" "leg 1: Paris -> Lyon: "
expect_in "maps step in French, UTF-8" "$WORK/out" "Tourner à droite vers Lyon"
expect_in "maps total" "$WORK/out" "^total: "
check "maps waypoints" 0 "${Q[@]}" maps Paris Mâcon --waypoint Dijon --mode transit --depart 2030-01-02T08:30 --language en
expect_in "second leg" "$WORK/out" "leg 2: Dijon -> Mâcon"
expect_in "fare" "$WORK/out" "fare: 2,50 €"
check "maps json" 0 "${Q[@]}" maps Paris Lyon --json
/usr/bin/python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert len(r["points"]) == 4 and r["legs"][0]["distance"] == r["distance"]' \
  "$WORK/out" && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL maps json shape"; cat "$WORK/out"; }
check "no route" 1 "${Q[@]}" maps ocean Lyon
expect_in "no route text" "$WORK/err" "ZERO_RESULTS"
check "refused key" 1 env GOOGLE_API_KEY=other "${Q[@]}" maps Paris Lyon
expect_in "refused key text" "$WORK/err" "REQUEST_DENIED: The provided API key is invalid."
check "no key" 1 "$QUIRN" --settings /dev/null maps Paris Lyon
expect_in "no key text" "$WORK/err" "GOOGLE_API_KEY"

# Servers that misbehave: each a failure with a reason, never a hang or a crash.
check "server closes" 1 "${Q[@]}" maps '!close' Lyon
check "server lies" 1 "${Q[@]}" maps '!lie' Lyon
expect_in "lie text" "$WORK/err" "illisible"
check "server floods" 1 "${Q[@]}" maps '!flood' Lyon
check "server stalls" 1 "${Q[@]}" maps '!stall' Lyon
check "nobody listens" 1 env GOOGLE_MAPS_URL=http://127.0.0.1:1/ "${Q[@]}" maps Paris Lyon

# Translations: one a line, in order (when the module has its REST client).
if "${Q[@]}" translate --to fr hello >"$WORK/out" 2>"$WORK/err"; then
  check "translate" 0 "${Q[@]}" translate --to fr hello tea "good evening"
  printf 'bonjour\nthé\n[fr] good evening\n' | diff - "$WORK/out" >/dev/null && pass=$((pass + 1)) ||
    { fail=$((fail + 1)); echo "FAIL translate lines"; cat "$WORK/out"; }
  printf 'hello\nstreet\n' | timeout 60 "${Q[@]}" translate --from en --to fr >"$WORK/out" 2>"$WORK/err"
  printf 'bonjour\nrue\n' | diff - "$WORK/out" >/dev/null && pass=$((pass + 1)) ||
    { fail=$((fail + 1)); echo "FAIL translate stdin"; cat "$WORK/out" "$WORK/err"; }
  check "translate refused" 1 env GOOGLE_API_KEY=other "${Q[@]}" translate --to fr hello
  expect_in "translate refusal text" "$WORK/err" "API key not valid"
  check "translate bad language" 1 "${Q[@]}" translate --to xx hello
  expect_in "bad language text" "$WORK/err" "Invalid Value"
else
  expect_in "translate without a REST client" "$WORK/err" "client de service web"
fi

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
