#!/bin/bash
# Compares the time of one full likelihood pass of our engine with iqtree2's, on
# one machine in one invocation.
#
# Ours: the full-pass Google Benchmarks of bench/ (every transition probability
# and conditional likelihood stale, the eigen system current, rescaling where
# MarkScalerNodes marks, the root sum), median of REPS repetitions, one thread.
# iqtree2 (Debian package iqtree, a reference only, never called by Quorlin):
# the same alignment and tree with every parameter fixed, the tree repeated N
# times in a -z file, N = 1,000 and 10,000, 5 timings each; its cost per pass
# is the slope of the median times against N, which includes its per-tree
# set-up and so bounds its pass from above. Both are pinned to one core.
#
# Usage: tools/bench_vs_iqtree.sh [BUILD_DIR]   (default build-bench; the
# folder must hold quorlin_bench, configured with -DQUORLIN_BENCH=ON)
# Environment: CORE (default 2), REPS (default 5), DNA_FILTER, AA_FILTER,
# CODON_FILTER, BINARY_FILTER, STD_FILTER (benchmark filter names of our full
# passes).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/quorlin_bench
[ -x "$bench" ] || bench=$build/bench/quorlin_bench
core=${CORE:-2}
reps=${REPS:-5}
dna_filter=${DNA_FILTER:-'FullPass/Dna17Gtr$'}
aa_filter=${AA_FILTER:-'FullPass/Aa37Wag$'}
codon_filter=${CODON_FILTER:-'FullPass/Codon7$'}
binary_filter=${BINARY_FILTER:-'FullPass/Bin12Binary$'}
std_filter=${STD_FILTER:-'FullPass/Std5Mk$'}
data=$root/tests/likelihood/data/lnl

if [ ! -x "$bench" ]; then
  echo "no benchmark binary in $build (configure with -DQUORLIN_BENCH=ON and build quorlin_bench)" >&2
  exit 1
fi
command -v iqtree2 >/dev/null || { echo "iqtree2 is not installed (apt-get install iqtree)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median real time of one benchmark in seconds, one thread, one core.
our_pass() {
  taskset -c "$core" "$bench" --benchmark_filter="$1" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/ours.json" 2>/dev/null
  /usr/bin/python3 - "$work/ours.json" <<'EOF'
import json, sys
units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
rows = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"]
if not rows:
    sys.exit("no median in the benchmark output: check the filter")
b = rows[0]
print("%.9g %s" % (b["real_time"] * units[b["time_unit"]], b["run_name"]))
EOF
}

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# iqtree2's seconds per pass: slope of the median times at N = 1,000 and 10,000.
iqtree_pass() {
  local aln=$1 tree=$2 model=$3 seqtype=${4:-} n t0 t1 i st=()
  [ -n "$seqtype" ] && st=(-st "$seqtype")
  : >"$work/times"
  for n in 1000 10000; do
    # the tree file may hold the Newick over several lines
    tr -d '\n' <"$tree" >"$work/one.tre"; echo >>"$work/one.tre"
    for ((i = 0; i < n; i++)); do cat "$work/one.tre"; done >"$work/trees_$n"
    for i in 1 2 3 4 5; do
      rm -f "$work"/iq.*
      t0=$(date +%s.%N)
      taskset -c "$core" iqtree2 -s "$aln" "${st[@]}" -te "$work/one.tre" -blfix -m "$model" \
        -z "$work/trees_$n" -n 0 -T 1 -keep-ident -pre "$work/iq" -quiet -redo >/dev/null 2>&1
      t1=$(date +%s.%N)
      echo "$n $(echo "$t1 - $t0" | bc -l)" >>"$work/times"
    done
  done
  local m1 m2
  m1=$(awk '$1 == 1000 {print $2}' "$work/times" | median)
  m2=$(awk '$1 == 10000 {print $2}' "$work/times" | median)
  echo "$m1 $m2" | awk '{printf "%.9g\n", ($2 - $1) / 9000}'
}

report() {
  local label=$1 ours=$2 theirs=$3
  awk -v l="$label" -v o="$ours" -v t="$theirs" \
    'BEGIN {printf "%-34s ours %10.3f us  iqtree2 %10.3f us  ratio %.3f\n", l, o * 1e6, t * 1e6, o / t}'
}

echo "core $core, $reps repetitions; $(iqtree2 --version | head -1)"

out=$(our_pass "$dna_filter") || exit 1
read -r dna_ours dna_name <<<"$out"
dna_iq=$(iqtree_pass "$data/dna17.nex" "$data/dna17.tre" 'GTR{1,2,3,4,5,6}+F{0.1,0.2,0.3,0.4}+G4{0.5}')
report "DNA GTR+G4 ($dna_name)" "$dna_ours" "$dna_iq"

out=$(our_pass "$aa_filter") || exit 1
read -r aa_ours aa_name <<<"$out"
aa_iq=$(iqtree_pass "$data/aa37.nex" "$data/aa37.tre" 'WAG+G4{0.5}')
report "protein WAG+G4 ($aa_name)" "$aa_ours" "$aa_iq"

# Restriction sites and 5-state standard characters, both conditioned on
# the variable patterns (+ASC). iqtree2 reads neither datatype from NEXUS,
# so it gets the matrices as PHYLIP.
to_phylip() {
  awk '/^ *matrix/ {m = 1; next} m && /^ *;/ {m = 0} m && NF == 2 {n[++k] = $1; s[k] = $2}
       END {print k, length(s[1]); for (i = 1; i <= k; i++) print n[i], s[i]}' "$1" >"$2"
}
to_phylip "$data/bin12.nex" "$work/bin12.phy"
to_phylip "$data/std5.nex" "$work/std5.phy"
out=$(our_pass "$binary_filter") || exit 1
read -r bin_ours bin_name <<<"$out"
bin_iq=$(iqtree_pass "$work/bin12.phy" "$data/bin12.tre" 'GTR2+F{0.35,0.65}+G4{0.7}+ASC' BIN)
report "binary GTR2+G4+ASC ($bin_name)" "$bin_ours" "$bin_iq"

out=$(our_pass "$std_filter") || exit 1
read -r std_ours std_name <<<"$out"
std_iq=$(iqtree_pass "$work/std5.phy" "$data/std12.tre" 'MK+G4{0.7}+ASC' MORPH)
report "5-state MK+G4+ASC ($std_name)" "$std_ours" "$std_iq"

if out=$(our_pass "$codon_filter" 2>/dev/null); then
  read -r codon_ours codon_name <<<"$out"
  awk -v n="$codon_name" -v o="$codon_ours" 'BEGIN {printf "%-34s ours %10.3f us  (iqtree2 cannot fix a codon model)\n", "codon, one omega (" n ")", o * 1e6}'
fi

# Covarion models: iqtree2 has none, so ours alone, beside the plain model's
# full pass above (same alignment and tree, twice the states).
cov_filter=${COVARION_FILTER:-'FullPass/Dna17CovarionGtr$'}
if out=$(our_pass "$cov_filter" 2>/dev/null); then
  read -r cov_ours cov_name <<<"$out"
  awk -v n="$cov_name" -v o="$cov_ours" 'BEGIN {printf "%-34s ours %10.3f us  (iqtree2 has no covarion model)\n", "covarion GTR+G4 (" n ")", o * 1e6}'
fi

# M3 with 3 omega categories beside codeml (Debian package paml): its run time
# with branch lengths and kappa fixed over the likelihood evaluations it
# reports ("N lfun"); every one of them takes new omegas or frequencies and so
# rebuilds the eigen systems, as our pass with a new rate matrix does. The
# run's set-up counts in codeml's figure, which bounds its pass from above.
m3_filter=${M3_FILTER:-'FullPassNewRateMatrix/Codon7M3$'}
if command -v codeml >/dev/null && out=$(our_pass "$m3_filter" 2>/dev/null); then
  read -r m3_ours m3_name <<<"$out"
  mkdir -p "$work/codeml"
  /usr/bin/python3 - "$data/codon7.nex" "$data/codon7.tre" "$work/codeml" <<'PYEOF'
import re, sys
nex, tre, out = sys.argv[1:4]
rows, inside = [], False
for line in open(nex):
    s = line.strip()
    if s.lower() == "matrix":
        inside = True
    elif inside and s == ";":
        break
    elif inside and s:
        rows.append(s.split())
with open(out + "/seq.txt", "w") as f:
    f.write("%d %d\n" % (len(rows), len(rows[0][1])))
    for name, seq in rows:
        f.write("%s  %s\n" % (name, seq))
# codeml's branch lengths count substitutions per codon, ours per nucleotide
newick = re.sub(r":([0-9.eE+-]+)", lambda m: ":%.10f" % (3 * float(m.group(1))), open(tre).read().replace("\n", ""))
with open(out + "/tree.txt", "w") as f:
    f.write("%d 1\n%s\n" % (len(rows), newick.strip()))
PYEOF
  cat >"$work/codeml/codeml.ctl" <<'CTLEOF'
seqfile = seq.txt
treefile = tree.txt
outfile = out.txt
noisy = 1
verbose = 0
runmode = 0
seqtype = 1
CodonFreq = 0
clock = 0
model = 0
NSsites = 3
ncatG = 3
icode = 0
fix_kappa = 1
kappa = 2
fix_omega = 0
omega = 0.4
fix_alpha = 1
alpha = 0
cleandata = 0
fix_blength = 2
method = 0
getSE = 0
RateAncestor = 0
CTLEOF
  : >"$work/m3_times"
  for i in 1 2 3 4 5; do
    t0=$(date +%s.%N)
    calls=$(cd "$work/codeml" && taskset -c "$core" codeml codeml.ctl </dev/null 2>/dev/null | awk '/lfun/ {print $1}' | tail -1)
    t1=$(date +%s.%N)
    echo "$(echo "($t1 - $t0) / $calls" | bc -l)" >>"$work/m3_times"
  done
  m3_codeml=$(median <"$work/m3_times")
  awk -v n="$m3_name" -v o="$m3_ours" -v t="$m3_codeml" \
    'BEGIN {printf "%-34s ours %10.3f us  codeml %10.3f us  ratio %.3f\n", "M3, 3 omega categories (" n ")", o * 1e6, t * 1e6, o / t}'
fi
