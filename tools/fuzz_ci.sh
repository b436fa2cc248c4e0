#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed number of
# inputs from a copy of its committed corpus (the committed corpus is never
# written). A crash, leak, sanitizer report, timeout or excess allocation
# fails the script; the input that caused it is left in fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLIN_FUZZ=ON \
  -DQUORLIN_TESTS=OFF -DQUORLIN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

# Inputs per target: about ten seconds each at the rates of a CI machine.
declare -A runs=([console]=2000 [execute]=4000 [usertree]=4000 [trees]=400 [params]=3000)
findings=$PWD/fuzz-findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in console execute usertree trees params; do
  cp -r "fuzz/corpus/$t" "$work/$t"
  echo "-- fuzz_$t: ${runs[$t]} inputs"
  status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    "$build/fuzz/fuzz_$t" -runs="${runs[$t]}" -seed=1 -timeout=20 -rss_limit_mb=2560 \
      -max_total_time=60 -dict="$build/fuzz/quorlin.dict" -artifact_prefix="$findings/$t-" \
      "$work/$t" >"$work/$t.log" 2>&1 || status=$?
  grep -E '^#[0-9]+.DONE' "$work/$t.log" || true
  if [ "$status" -ne 0 ] || ls "$findings/$t"-* >/dev/null 2>&1; then
    tail -40 "$work/$t.log" >&2
    echo "fuzz_$t: a finding (exit status $status); its input is in fuzz-findings/" >&2
    exit 1
  fi
done
