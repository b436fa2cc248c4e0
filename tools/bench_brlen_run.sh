#!/bin/bash
# Generations per second of a run that changes branch lengths only, on the
# 54-taxon alignment tests/fixtures/rana54.nex under JC (equal fixed
# frequencies), every topology move at rate 0 in Props, with 1 and 4 chains;
# the program's own CPU-time line gives the seconds.
#
# Beside it, iqtree2 (Debian package iqtree, a reference only, never called
# by Quorlin) on the same alignment under JC: the log likelihood of the trees
# that our 1-chain run sampled, every branch length fixed, the trees in a -z
# file of N = 200 and 2,000 trees, 3 timings each; its cost per tree is the
# slope of the median times against N. Each of its trees is a full pass over
# the tree, where one of our generations recomputes the path from the changed
# branch to the root only, so the two figures are the same work only in
# what they evaluate: a likelihood after a change of branch lengths.
# Both are pinned to one core.
#
# Usage: tools/bench_brlen_run.sh [BUILD_DIR] [NGEN]   (defaults build, 20000)
# Environment: CORE (default 2).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
ngen=${2:-20000}
core=${CORE:-2}
quorlin=$build/quorlin
[ -x "$quorlin" ] || { echo "no quorlin binary in $build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/tests/fixtures/rana54.nex" "$work/"

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# Props: the topology moves (LOCAL 14, extending TBR 16, parsimony NNI 23,
# NNI with branch lengths 34) at rate 0; a blank answer keeps a tuning and
# a blank selection line asks again.
props_lines() {
  for item in 14 16 23 34; do printf '%s\n0\n\n\n' "$item"; done
  printf '0\n'
}

# CPU seconds of one run with the chains given.
our_run() {
  local chains=$1 log=$work/run_$1.log
  {
    echo "execute rana54.nex"
    echo "lset nst=1 rates=equal"
    echo "prset statefreqpr=fixed(equal)"
    echo "set autoclose=yes nowarnings=yes"
    echo "props"
    props_lines
    echo "mcmc ngen=$ngen nchains=$chains samplefreq=$((ngen / 200)) printfreq=$ngen seed=17 savebrlens=yes filename=run$chains"
    echo "quit"
  } | (cd "$work" && taskset -c "$core" "$quorlin" >"$log" 2>&1) || true
  grep -q "Chain used" "$log" || { echo "the $chains-chain run did not complete; see its output:" >&2; tail -30 "$log" >&2; exit 1; }
  awk '/Chain used/ {print $3}' "$log"
}

# The moves of a run, as its table lists them.
moves_of() { awk '/The chain will use/ {on = 1; next} on && /%/ {print "  " $0} on && !/%/ && !/With prob/ {on = 0}' "$1"; }

echo "core $core; $ngen generations; $(grep -c . /proc/cpuinfo >/dev/null && grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
for chains in 1 4; do
  cpu=$(our_run "$chains")
  awk -v c="$chains" -v s="$cpu" -v n="$ngen" \
    'BEGIN {printf "quorlin, %d chain%s: %8.2f s CPU, %10.0f generations/s, %8.2f us per chain and generation\n", c, c == 1 ? " " : "s", s, n / s, s / (n * c) * 1e6}'
done
echo "moves of the runs:"
moves_of "$work/run_1.log"

command -v iqtree2 >/dev/null || { echo "iqtree2 is not installed (apt-get install iqtree): no comparison"; exit 0; }

# The sampled trees of the 1-chain run with their taxon names.
/usr/bin/python3 - "$work/run1.t" "$work/sampled.tre" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
block = text[text.index("translate"):]
names = dict(re.findall(r"(\d+)\s+([^\s,;]+)[,;]", block[:block.index(";") + 1]))
trees = re.findall(r"tree rep\.\d+ = (.*);", text)
with open(sys.argv[2], "w") as out:
    for t in trees:
        out.write(re.sub(r"(?<=[(,])(\d+)(?=:)", lambda m: names[m.group(1)], t) + ";\n")
EOF
head -1 "$work/sampled.tre" >"$work/one.tre"
: >"$work/times"
for n in 200 2000; do
  : >"$work/trees_$n"
  while [ "$(wc -l <"$work/trees_$n")" -lt "$n" ]; do cat "$work/sampled.tre" >>"$work/trees_$n"; done
  head -n "$n" "$work/trees_$n" >"$work/z_$n"
  for i in 1 2 3; do
    rm -f "$work"/iq.*
    t0=$(date +%s.%N)
    taskset -c "$core" iqtree2 -s "$work/rana54.nex" -te "$work/one.tre" -blfix -m JC -z "$work/z_$n" -n 0 -T 1 \
      -keep-ident -pre "$work/iq" -quiet -redo >/dev/null 2>&1
    t1=$(date +%s.%N)
    echo "$n $(echo "$t1 - $t0" | bc -l)" >>"$work/times"
  done
done
m1=$(awk '$1 == 200 {print $2}' "$work/times" | median)
m2=$(awk '$1 == 2000 {print $2}' "$work/times" | median)
echo "$m1 $m2" | awk -v v="$(iqtree2 --version | head -1)" \
  '{s = ($2 - $1) / 1800; printf "iqtree2 (%s), JC, one tree with fixed branch lengths: %8.2f us, %10.0f trees/s\n", v, s * 1e6, 1 / s}'
