#!/usr/bin/env bash
# Makes the committed seed corpora of the fuzz targets from the test
# fixtures and the typed lines of the end-to-end cases, minimised by
# libFuzzer's merge (only inputs that add coverage stay). Needs the fuzz
# build: CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUORLIN_FUZZ=ON -DQUORLIN_TESTS=OFF
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT
mkdir -p "$raw"/{console,execute,usertree,trees,params}

# The typed lines of each end-to-end case, after the seed data file (the
# scratch folder holds only the seed fixtures, so other files are read as it).
for c in tests/e2e/cases/*.case; do
  { echo "execute data.nex"
    awk '/^--- stdin/{on=1; next} /^--- /{on=0} on{ if ($0 == "\\") print ""; else print }' "$c" \
      | sed -E 's/^(execute|Execute) +[^ ;]+/\1 data.nex/'
  } > "$raw/console/$(basename "$c" .case).txt"
  grep -i '^usertree *=' "$c" | sed 's/^[^=]*= *//' > "$raw/usertree/$(basename "$c" .case).txt" || true
done
printf 'execute data.nex\nlset nst=6 rates=gamma\nprset statefreqpr=fixed(equal)\nshowmodel\nmcmc ngen=5 printfreq=1 samplefreq=1\nsump filename=params.p\nsumt filename=trees.t\ncomparetree filename1=trees.t filename2=trees.t\nquit\n' \
  > "$raw/console/session.txt"
printf '((alpha,beta),(gamma,delta),(epsilon,zeta));' > "$raw/usertree/six.txt"
printf '((1,2),(3,4),(5,6));' > "$raw/usertree/numbers.txt"
printf '(((1:0.1,2:0.2):0.3,3:0.1):0.2,((4,5),6));' > "$raw/usertree/rooted.txt"
printf '((alpha,beta),gamma,(delta,(epsilon,zeta)))' > "$raw/usertree/open.txt"
printf '(alpha,beta,(gamma,alpha),delta,epsilon,zeta);' > "$raw/usertree/repeat.txt"
printf '(alpha:0.1,(beta:0.2,gamma:0.3):0.05,(delta:1e-3,(epsilon:2,zeta:0.5):0.4):0.1);' > "$raw/usertree/lengths.txt"
cp tests/fixtures/*.nex "$raw/execute/"
cp tests/fixtures/*.t "$raw/trees/"
cp tests/fixtures/*.p "$raw/params/"
find "$raw" -type f -empty -delete

for t in console execute usertree trees params; do
  mkdir -p "fuzz/corpus/$t"
  "$build/fuzz/fuzz_$t" -merge=1 -dict="$build/fuzz/quorlin.dict" "fuzz/corpus/$t" "$raw/$t" 2>&1 | tail -1
done
