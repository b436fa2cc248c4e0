#!/usr/bin/env bash
# Long fuzzing: every target for the given seconds (default 3600) with the
# given workers each (default: a fifth of the cores), from the committed
# corpus into a growing one under fuzz-long/, then the line coverage per file
# of the grown corpora. Prints executions and executions per second per
# target. Findings are left in fuzz-long/findings/.
#   bash tools/fuzz_long.sh [seconds] [workers]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-3600}
workers=${2:-$(( $(nproc) / 5 > 0 ? $(nproc) / 5 : 1 ))}
targets="console execute usertree trees params"
out=$PWD/fuzz-long
mkdir -p "$out/findings"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLIN_FUZZ=ON \
  -DQUORLIN_TESTS=OFF -DQUORLIN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

for t in $targets; do
  mkdir -p "$out/corpus/$t" "$out/logs/$t"
  cp -rn "fuzz/corpus/$t/." "$out/corpus/$t/"
  (cd "$out/logs/$t" && ASAN_OPTIONS=detect_leaks=1 \
     "$root/build-fuzz/fuzz/fuzz_$t" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
       -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
       -dict="$root/build-fuzz/fuzz/quorlin.dict" -artifact_prefix="$out/findings/$t-" \
       "$out/corpus/$t" >run.log 2>&1) &
done
wait

echo "target      executions   exec/s"
for t in $targets; do
  line=$(grep -E '^#[0-9]+' "$out/logs/$t/run.log" | tail -1)
  execs=$(echo "$line" | sed -nE 's/^#([0-9]+).*/\1/p')
  rate=$(echo "$line" | sed -nE 's/.*exec\/s:? ([0-9]+).*/\1/p')
  printf '%-10s %12s %8s\n' "$t" "${execs:-0}" "${rate:-0}"
done
echo "findings: $(ls "$out/findings" | wc -l)"

# Coverage: the targets again with source-based coverage, each run once over
# its grown corpus.
CC=clang CXX=clang++ cmake -S . -B build-fuzz-cov -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLIN_FUZZ=ON \
  -DQUORLIN_TESTS=OFF -DQUORLIN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build build-fuzz-cov -j"$(nproc)" >/dev/null
rm -f "$out"/cov-*.profraw
objects=()
for t in $targets; do
  # Given as files, every input runs once, whatever the fuzzer would keep.
  find "$out/corpus/$t" -type f -print0 |
    LLVM_PROFILE_FILE="$out/cov-$t-%p.profraw" ASAN_OPTIONS=detect_leaks=0 \
      xargs -0 -n 200 "$root/build-fuzz-cov/fuzz/fuzz_$t" -timeout=60 -rss_limit_mb=4096 >"$out/cov-$t.log" 2>&1 ||
    echo "a coverage run of $t failed (see $out/cov-$t.log)"
  objects+=(-object "build-fuzz-cov/fuzz/fuzz_$t")
done
llvm-profdata merge -sparse "$out"/cov-*.profraw -o "$out/cov.profdata"
llvm-cov report "${objects[@]:1}" -instr-profile="$out/cov.profdata" src/ > "$out/coverage.txt"
cat "$out/coverage.txt"
