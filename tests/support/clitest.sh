# Shared by the command-line test scripts (sourced, not run): the pass and
# fail counters, the checks, the scratch folder and the start of servers.
# The script calls start_work first, and may set:
#   CHECK_TIMEOUT  seconds each checked command may run (unset: no limit)
#   CHECK_FIXED    1: expect_in and expect_not_in look for the text as it is;
#                  otherwise as a grep pattern
#   CHECK_SHOW     the files a failed check shows: "err" (default) or "out err"
pass=0 fail=0
# start_work NAME: WORK, a scratch folder removed at exit, where the servers
# of PIDS are stopped; quirn's settings and stores (XDG_CONFIG_HOME) inside it.
start_work() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  PIDS=()
  trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$WORK"' EXIT
  export XDG_CONFIG_HOME="$WORK/config"
}
# start_server VAR command...: runs a server that prints "PORT <n>" as its
# first line in the background (output in $WORK/VAR.port and .log, pid in
# PIDS) and sets VAR to its port, or exits when it does not start.
start_server() {
  local var=$1; shift
  "$@" >"$WORK/$var.port" 2>"$WORK/$var.log" &
  local pid=$!
  PIDS+=("$pid")
  for _ in $(seq 1 100); do
    grep -q '^PORT ' "$WORK/$var.port" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local port; port=$(sed -n 's/^PORT //p' "$WORK/$var.port")
  [ -n "$port" ] || { echo "$var did not start: $*"; cat "$WORK/$var.log"; exit 1; }
  printf -v "$var" '%s' "$port"
}
# A sanitizer's report on stderr fails a check whatever the status: a leak
# in a run expected to fail would otherwise hide behind its exit status 1.
sanitizer_report() {  # sanitizer_report FILE: true when FILE holds a sanitizer's report
  grep -qE '(ERROR|SUMMARY): [A-Za-z]+Sanitizer' "$1"
}
check() {  # check NAME EXPECTED_STATUS command...
  local name=$1 want=$2; shift 2
  if [ -n "${CHECK_TIMEOUT:-}" ]; then
    timeout "$CHECK_TIMEOUT" "$@" >"$WORK/out" 2>"$WORK/err"
  else
    "$@" >"$WORK/out" 2>"$WORK/err"
  fi
  local got=$? f
  if sanitizer_report "$WORK/err"; then
    fail=$((fail + 1)); echo "FAIL $name: a sanitizer's report (status $got)"; head -c 6000 "$WORK/err"
  elif [ "$got" = "$want" ]; then pass=$((pass + 1)); else
    fail=$((fail + 1)); echo "FAIL $name: status $got, expected $want"
    for f in ${CHECK_SHOW:-err}; do head -c 2000 "$WORK/$f"; done
  fi
}
_clitest_has() {  # _clitest_has FILE TEXT
  if [ "${CHECK_FIXED:-0}" = 1 ]; then grep -qF -- "$2" "$1"; else grep -q -- "$2" "$1"; fi
}
expect_in() {  # expect_in NAME FILE TEXT
  if _clitest_has "$2" "$3"; then pass=$((pass + 1)); else
    fail=$((fail + 1)); echo "FAIL $1: '$3' not in $2"; head -c 2000 "$2"; fi
}
expect_not_in() {  # expect_not_in NAME FILE TEXT
  if _clitest_has "$2" "$3"; then fail=$((fail + 1)); echo "FAIL $1: '$3' in $2"; else pass=$((pass + 1)); fi
}
