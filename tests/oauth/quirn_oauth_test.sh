#!/usr/bin/env bash
# quirn rest --auth oauth2|oauth1 and quirn oauth2 from the shell: the
# browser (tests/oauth/browser.py as $BROWSER) follows the provider's
# redirect to quirn's listener; tokens are kept, reused, refreshed and
# forgotten; OAuth 1.0a requests are checked by oauthlib. Providers that
# stall, lie or refuse end with status 1 and no secret shown.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
QUIRN="$BUILD/tools/quirn"
NPM="$BUILD/tests/oauth/npm"
. "$ROOT/tests/support/clitest.sh"
start_work quirn-oauth
export BROWSER="/usr/bin/python3 $ROOT/tests/oauth/browser.py"
export OAUTH_BROWSER_LOG="$WORK/browser.log" OAUTH_BROWSER_MODE=follow
unset QUIRN_BROWSER QUIRN_SETTINGS CLIENTWEBSERVICE_LOG WEBSERVICE_TIMEOUT
CHECK_TIMEOUT=40 CHECK_FIXED=1 CHECK_SHOW='out err'
stat_of() { curl -s "http://127.0.0.1:$P/stats" | sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p"; }

# The provider's packages, installed once into the build tree.
mkdir -p "$NPM"
(cd "$NPM" && flock install.lock sh -c "test -f node_modules/oauth2-mock-server/package.json || \
  (cp '$ROOT/tests/oauth/package.json' '$ROOT/tests/oauth/package-lock.json' . && npm ci --no-audit --no-fund --silent)") \
  >"$WORK/npm.log" 2>&1 || { echo "npm ci failed"; cat "$WORK/npm.log"; exit 1; }
cp "$ROOT/tests/oauth/oauth2_provider.mjs" "$NPM/oauth2_provider.mjs.$$" && mv "$NPM/oauth2_provider.mjs.$$" "$NPM/oauth2_provider.mjs"

start_server P node "$NPM/oauth2_provider.mjs" --secret s3cret --ttl 2
start_server O /usr/bin/python3 "$ROOT/tests/oauth/oauth1_provider.py"
# A token endpoint that accepts and never answers.
start_server S /usr/bin/python3 -c 'import socket,time
s=socket.socket(); s.bind(("127.0.0.1",0)); s.listen(8); print("PORT",s.getsockname()[1],flush=True)
c=[]
while True: c.append(s.accept()); time.sleep(0.1)'
B="http://127.0.0.1:$P"
mkdir -p "$XDG_CONFIG_HOME/quirn"
SETTINGS="$XDG_CONFIG_HOME/quirn/settings.conf"
printf 'QUIRN_OAUTH2_CLIENT_SECRET=s3cret\nQUIRN_OAUTH1_CONSUMER_SECRET=consumer secret&/~\nQUIRN_OAUTH1_TOKEN_SECRET=fixed secret\n' >"$SETTINGS"
chmod 600 "$SETTINGS"
OAUTH2=(--auth oauth2 --client-id app --auth-url "$B/authorize" --token-url "$B/token" --scope 'read write')

# One browser round trip, then the kept token, then a refresh after expiry.
check "first call" 0 "$QUIRN" rest "${OAUTH2[@]}" GET "$B/resource"
expect_in "resource" "$WORK/out" '"ok":true'
expect_in "page" "$WORK/browser.log" "200 success"
[ "$(stat -c %a "$XDG_CONFIG_HOME/quirn/tokens")" = 600 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL tokens mode"; }
check "kept token" 0 "$QUIRN" rest "${OAUTH2[@]}" GET "$B/resource"
[ "$(stat_of authorize)" = 1 ] && [ "$(stat_of code)" = 1 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL reuse: $(curl -s "$B/stats")"; }
sleep 2.5
check "refreshed" 0 "$QUIRN" rest "${OAUTH2[@]}" GET "$B/resource"
[ "$(stat_of refresh)" = 1 ] && [ "$(stat_of authorize)" = 1 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL refresh: $(curl -s "$B/stats")"; }

# Authorization alone, then forgetting.
check "authorize" 0 "$QUIRN" oauth2 authorize --client-id app --auth-url "$B/authorize" --token-url "$B/token" --scope 'read write'
expect_in "authorize says where" "$WORK/out" "$XDG_CONFIG_HOME/quirn/tokens"
[ "$(stat_of authorize)" = 2 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL authorize count"; }
check "forget" 0 "$QUIRN" oauth2 forget --token-url "$B/token" --client-id app
expect_in "forget" "$WORK/out" "forgot 1 token"
OAUTH_BROWSER_MODE=none check "nobody authorizes" 1 "$QUIRN" rest "${OAUTH2[@]}" --auth-timeout 2 GET "$B/resource"
expect_in "time-out message" "$WORK/err" "trop de temps"
OAUTH_BROWSER_MODE=wrong-state check "wrong state" 1 "$QUIRN" rest "${OAUTH2[@]}" GET "$B/resource"
expect_in "state message" "$WORK/err" "state"
expect_not_in "state not shown" "$WORK/err" "not-the-state"

# A server named alone: client and OpenID configuration from the protected
# settings, the endpoints from the provider's discovery document.
printf 'QUIRN_PROTECTED_SETTINGS_KEY=key-88\nOAUTH2_PROTECTED_SETTINGS_KEY=key-88\n' >>"$SETTINGS"
printf '[oauth2 example.org]\nclientid=app\nclientsecret=s3cret\nscope=read\nopenidconfiguration=%s\n' \
  "$B/.well-known/openid-configuration" >"$XDG_CONFIG_HOME/quirn/protected-settings"
chmod 600 "$XDG_CONFIG_HOME/quirn/protected-settings"
check "authorize a server" 0 "$QUIRN" oauth2 authorize --server https://api.example.org/
expect_in "server named" "$WORK/out" "https://api.example.org/"
[ "$(stat_of authorize)" = 4 ] && pass=$((pass + 1)) || { fail=$((fail + 1)); echo "FAIL discovery: $(curl -s "$B/stats")"; }
check "forget discovered" 0 "$QUIRN" oauth2 forget --token-url "$B/token"
expect_in "forgot discovered" "$WORK/out" "forgot 1 token"

# Providers that lie, stall or refuse.
check "HTML token answer" 1 "$QUIRN" rest --auth oauth2 --client-id app --auth-url "$B/authorize" \
  --token-url "$B/fault/html/token" GET "$B/resource"
expect_in "HTML message" "$WORK/err" "text/html"
expect_not_in "HTML not shown" "$WORK/err" "leaked"
check "malformed JSON" 1 "$QUIRN" rest --auth oauth2 --client-id app --auth-url "$B/authorize" \
  --token-url "$B/fault/badjson/token" GET "$B/resource"
expect_not_in "JSON not shown" "$WORK/err" "leaked"
check "stalled token endpoint" 1 "$QUIRN" rest --timeout 2 --auth oauth2 --client-id app --auth-url "$B/authorize" \
  --token-url "http://127.0.0.1:$S/token" GET "$B/resource"
check "wrong secret" 1 "$QUIRN" rest "${OAUTH2[@]}" --client-secret wrong GET "$B/resource"
expect_in "refusal" "$WORK/err" "client secret"
expect_not_in "secret not shown" "$WORK/err" "s3cret"
chmod 644 "$SETTINGS"  # readable by others: its secrets are ignored
check "public settings file" 1 "$QUIRN" rest "${OAUTH2[@]}" GET "$B/resource"
expect_in "ignored" "$WORK/err" "readable by others"
chmod 600 "$SETTINGS"

# OAuth 1.0a against oauthlib.
O1=(--auth oauth1 --consumer-key consumer-key)
check "oauth1 exchange" 0 "$QUIRN" rest "${O1[@]}" --request-token-url "http://127.0.0.1:$O/request_token" \
  --access-token-url "http://127.0.0.1:$O/access_token" GET "http://127.0.0.1:$O/resource/x" --param 'q=a b/~'
expect_in "oauth1 token" "$WORK/out" '"token": "at-'
check "oauth1 form" 0 "$QUIRN" rest "${O1[@]}" --token fixed-token POST "http://127.0.0.1:$O/resource" --param 'name=a b & c/~+'
expect_in "oauth1 fixed token" "$WORK/out" '"token": "fixed-token"'
check "oauth1 wrong secret" 1 "$QUIRN" rest "${O1[@]}" --consumer-secret nope --token fixed-token GET "http://127.0.0.1:$O/resource"
expect_in "oauth1 refusal" "$WORK/err" "signature_invalid"

# Usage errors.
check "oauth2 without client" 2 "$QUIRN" rest --auth oauth2 --auth-url "$B/authorize" --token-url "$B/token" GET "$B/resource"
check "bad port" 2 "$QUIRN" rest "${OAUTH2[@]}" --redirect-port 0 GET "$B/resource"
check "options without scheme" 2 "$QUIRN" rest --client-id app GET "$B/resource"
check "oauth1 half exchange" 2 "$QUIRN" rest "${O1[@]}" --request-token-url "$B/x" GET "$B/resource"
check "unknown action" 2 "$QUIRN" oauth2 frobnicate
check "help" 0 "$QUIRN" rest --help
expect_in "help lists oauth2" "$WORK/out" "--redirect-port P"

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
