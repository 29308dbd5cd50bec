#!/usr/bin/env bash
# Builds the example host from the installed files only, the way the host
# guide tells a developer to, and runs it against the simulators.
# Usage: run_example.sh BUILD_DIR SANITIZED(0|1)
set -uo pipefail
BUILD=$1 SANITIZED=${2:-0}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ws-example.XXXXXX")
BANK_PID= WWW_PID=
cleanup() {
  for pid in $BANK_PID $WWW_PID; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" || { cat "$WORK/install.log"; fail "cmake --install"; }

# What the guide's "Building a host" section does.
export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
pkg-config --cflags webservice | grep -q -- "-I" || fail "pkg-config --cflags webservice"
MODULE_DIR=$(pkg-config --variable=moduledir webservice)
[ -f "$MODULE_DIR/WEBSERVICE.so" ] || fail "no WEBSERVICE.so in pkg-config's moduledir $MODULE_DIR"
[ -f "$PREFIX/share/man/man1/quirn.1" ] || fail "quirn.1 is not installed"
cp -r "$PREFIX/share/doc/webservice/examples/minimal-host" "$WORK/minimal-host"
flags=()
# A module built with the sanitizers needs a host built with them.
[ "$SANITIZED" = 1 ] && flags=(-DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize=vptr")
cmake -S "$WORK/minimal-host" -B "$WORK/minimal-host/build" -G Ninja "${flags[@]}" >"$WORK/configure.log" 2>&1 ||
  { cat "$WORK/configure.log"; fail "configuring the example"; }
cmake --build "$WORK/minimal-host/build" >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; fail "building the example"; }
HOST="$WORK/minimal-host/build/minimal-host"

# The installed simulator, as the guide says.
/usr/bin/python3 "$PREFIX/share/webservice/ebicsbank/ebicsbank.py" --port 0 --state "$WORK/bank" \
  >"$WORK/bank.port" 2>"$WORK/bank.log" &
BANK_PID=$!
for _ in $(seq 1 100); do grep -q '^PORT ' "$WORK/bank.port" 2>/dev/null && break; sleep 0.1; done
PORT=$(sed -n 's/^PORT //p' "$WORK/bank.port")
[ -n "$PORT" ] || { cat "$WORK/bank.log"; fail "the bank simulator did not start"; }

timeout 120 "$HOST" hev "http://127.0.0.1:$PORT/ebics" SIMBANK >"$WORK/out" 2>"$WORK/err" ||
  { cat "$WORK/err"; fail "hev exited $?"; }
grep -qx "H004 02.50" "$WORK/out" || { cat "$WORK/out"; fail "hev did not list H004 02.50"; }
echo "hev: $(tr '\n' ' ' <"$WORK/out")"
GUIDE="$PREFIX/share/doc/webservice/host-guide.md"
while IFS= read -r line; do
  grep -qxF -- "$line" "$GUIDE" || fail "the guide does not show the output line '$line'"
done <"$WORK/out"

# An error comes back as a code and the module's message.
timeout 120 "$HOST" hev "http://127.0.0.1:$PORT/ebics" NOSUCHBANK >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" = 1 ] || { cat "$WORK/err"; fail "hev with an unknown HostID exited $status, not 1"; }
grep -q "0x46002328.*INVALID_HOST_ID" "$WORK/err" || { cat "$WORK/err"; fail "no EBICS error record"; }
# The module's messages end their lines with CR LF.
first=$(head -1 "$WORK/err" | tr -d '\r')
echo "hev, unknown HostID: $first"
grep -qxF -- "$first" "$GUIDE" || fail "the guide shows another error than '$first'"

# A REST GET against a web server on 127.0.0.1.
mkdir "$WORK/www"
echo "hello from 127.0.0.1" >"$WORK/www/hello.txt"
/usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$WORK/www" >"$WORK/www.log" 2>&1 &
WWW_PID=$!
for _ in $(seq 1 100); do grep -q ' port [0-9]' "$WORK/www.log" 2>/dev/null && break; sleep 0.1; done
WWW_PORT=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$WORK/www.log" | head -1)
[ -n "$WWW_PORT" ] || { cat "$WORK/www.log"; fail "the web server did not start"; }
timeout 120 "$HOST" get "http://127.0.0.1:$WWW_PORT/hello.txt" >"$WORK/out" 2>"$WORK/err" ||
  { cat "$WORK/err"; fail "get exited $?"; }
printf 'HTTP 200\nhello from 127.0.0.1\n' | cmp -s - "$WORK/out" || { cat "$WORK/out"; fail "get printed something else"; }
while IFS= read -r line; do
  grep -qxF -- "$line" "$GUIDE" || fail "the guide does not show the output line '$line'"
done <"$WORK/out"
echo "get: $(tr '\n' ' ' <"$WORK/out")"
timeout 120 "$HOST" get "http://127.0.0.1:$WWW_PORT/missing" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" = 1 ] || fail "get of a missing page exited $status, not 1"
grep -q "^GET failed: 0x4600177A" "$WORK/err" || { cat "$WORK/err"; fail "no HTTP status error for a 404"; }

"$HOST" >/dev/null 2>&1
[ $? = 2 ] || fail "no arguments should be a usage error (2)"
echo "ok"
