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

# Flags of the libraries a harness links: "// fuzz-pkg:" names pkg-config
# packages, "// fuzz-link:" gives -l options as they stand.
harness_flags() {  # harness_flags HARNESS cflags|libs
  local pkgs links
  pkgs=$(grep '^// fuzz-pkg:' "$1" | sed 's|^// fuzz-pkg:||' | tr '\n' ' ') || true
  if [ -n "${pkgs// /}" ]; then pkg-config --"$2" $pkgs; fi
  if [ "$2" = libs ]; then
    links=$(grep '^// fuzz-link:' "$1" | sed 's|^// fuzz-link:||' | tr '\n' ' ') || true
    for token in $links; do [[ "$token" =~ ^-l[A-Za-z0-9_+.-]+$ ]] && printf '%s\n' "$token"; done
  fi
  return 0
}

# The string table and the compiled-in files, for harnesses that reach the
# module's messages and resources.
generate_messages() {
  local inputs
  mkdir -p "$OUT/generated"
  inputs=$(printf '%s;' "$ROOT"/src/resources/messages/*.tsv)
  cmake "-DOUT=$OUT/generated/messages.cpp" "-DIN=${inputs%;}" -P "$ROOT/cmake/gen_messages.cmake" >/dev/null
  inputs=$(printf '%s;' "$ROOT"/src/resources/blobs/*)
  cmake "-DOUT=$OUT/generated/blobs.cpp" "-DIN=${inputs%;}" -P "$ROOT/cmake/gen_blobs.cmake" >/dev/null
  inputs=$(printf '%s;' "$ROOT"/src/resources/magento/*.xml)
  cmake "-DOUT=$OUT/generated/magentotemplates.cpp" "-DIN=${inputs%;}" -P "$ROOT/cmake/gen_templates.cmake" >/dev/null
}

build() {  # build NAME HARNESS
  local name=$1 harness=$2 sources=()
  local pattern f
  while read -r pattern; do
    for f in $ROOT/$pattern; do [ -f "$f" ] && sources+=("$f"); done
  done < <(harness_sources "$harness")
  # shellcheck disable=SC2046
  "$CXX" -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$ROOT/src" -I"$ROOT/include" $(harness_flags "$harness" cflags) \
    "$harness" "${sources[@]}" $(harness_flags "$harness" libs) -o "$OUT/$name"
}

generate_messages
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
