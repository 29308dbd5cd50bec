#!/usr/bin/env bash
# Builds and runs every fuzz/*_fuzz.cpp harness under ASan and UBSan for a
# bounded time each: ./fuzz/run.sh [seconds per harness, default 60] [name...]
# A harness names the sources it needs on "// fuzz-sources:" lines (globs,
# relative to the repository), or in a clang++ command in its opening
# comment. Seeds come from fuzz/corpus/<name>/; the growing corpus and any
# crash inputs stay in build-fuzz/. Exit status 1 when a harness failed to
# build or found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_EACH=${1:-60}
shift || true
ONLY=()
# Harnesses are named with or without their "_fuzz" suffix (xml or xml_fuzz).
for n in "$@"; do ONLY+=("${n%_fuzz}"); done
CXX=${CXX_FUZZ:-clang++}
OUT=$ROOT/build-fuzz
mkdir -p "$OUT"

# The sources a harness needs: its "// fuzz-sources:" line, else the src/
# files named in the clang++ command of its opening comment. Only plain path
# characters, globs and braces are taken, then expanded by the shell.
harness_sources() {  # harness_sources HARNESS
  local line
  line=$(grep '^// fuzz-sources:' "$1" | sed 's|^// fuzz-sources:||' | tr '\n' ' ') || true
  if [ -z "$line" ]; then
    line=$(sed -n '1,/^#include/p' "$1" | grep '^//' | grep -oE 'src/[A-Za-z0-9_/.,{}*-]+\.cpp' | tr '\n' ' ')
  fi
  local token
  for token in $line; do
    [[ "$token" =~ ^[A-Za-z0-9_/.,{}*-]+$ ]] || continue
    eval "printf '%s\n' $token"
  done
}

build() {  # build NAME HARNESS
  local name=$1 harness=$2 sources=()
  local pattern f
  while read -r pattern; do
    for f in $ROOT/$pattern; do [ -f "$f" ] && sources+=("$f"); done
  done < <(harness_sources "$harness")
  "$CXX" -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$ROOT/src" -I"$ROOT/include" \
    "$harness" "${sources[@]}" -o "$OUT/$name"
}

status=0
# A name that matches no harness is an error, not a run of nothing.
for n in "${ONLY[@]}"; do
  if [ ! -e "fuzz/${n}_fuzz.cpp" ]; then
    echo "== $n: no harness fuzz/${n}_fuzz.cpp" >&2
    status=1
  fi
done
for harness in fuzz/*_fuzz.cpp; do
  [ -e "$harness" ] || continue
  name=$(basename "$harness" _fuzz.cpp)
  if ((${#ONLY[@]})) && [[ ! " ${ONLY[*]} " == *" $name "* ]]; then continue; fi
  echo "== $name: building" >&2
  if ! build "$name" "$harness"; then
    echo "== $name: BUILD FAILED" >&2
    status=1
    continue
  fi
  corpus=$OUT/corpus/$name
  artifacts=$OUT/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $name: running ${SECONDS_EACH}s" >&2
  if ! ASAN_OPTIONS=detect_leaks=1 "$OUT/$name" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2560 \
    -max_len=65536 -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "${seeds[@]}"; then
    echo "== $name: FAILED (inputs in $artifacts)" >&2
    status=1
  fi
done
exit $status
