#!/bin/bash
# Two long runs of the 54-taxon alignment under GTR+I+G with every default
# move and 4 chains, from two seeds, compared after the first quarter of
# their samples: the posterior mean of every column of the ".p" files must
# agree within 4 standard errors of the difference (each from its effective
# sample size), and the split frequencies that Debian's sumtrees counts in
# the two ".t" files must differ by less than 0.05 on average over the
# splits above 10 % in either run. Not part of CI: two runs of 1,000,000
# generations take about half an hour side by side.
#
# Usage, from the repository root after a build:
#   tools/run_topology_long_check.sh [build-folder] [generations] [work-folder]
set -euo pipefail

build=${1:-build}
ngen=${2:-1000000}
work=${3:-$(mktemp -d /tmp/quorlin_long_check.XXXXXX)}
program=$(realpath "$build/quorlin")
seeds=(271828 314159)

mkdir -p "$work"
cp tests/fixtures/rana54.nex "$work/"
cd "$work"
for seed in "${seeds[@]}"; do
    cat >"run$seed.in" <<EOF
execute rana54.nex
lset nst=6 rates=invgamma
set autoclose=yes nowarnings=yes
mcmc ngen=$ngen samplefreq=500 printfreq=50000 nchains=4 seed=$seed filename=run$seed
quit
EOF
    "$program" <"run$seed.in" >"run$seed.out" &
done
wait
for seed in "${seeds[@]}"; do
    grep -q "Chain completed" "run$seed.out" || { echo "run $seed did not complete (see $work/run$seed.out)"; exit 1; }
    samples=$(grep -c "tree rep" "run$seed.t")
    sumtrees -q -b $((samples / 4)) --force-unrooted -x "splits$seed" -o "con$seed.tre" -r "run$seed.t" >/dev/null
done

/usr/bin/python3 - "${seeds[@]}" <<'EOF'
import sys

import numpy as np


def ess(x):
    """Geyer's initial monotone sequence estimator."""
    x = np.asarray(x, float) - np.mean(x)
    n = len(x)
    c0 = np.dot(x, x) / n
    if c0 <= 0:
        return float(n)
    acf = np.correlate(x, x, mode="full")[n - 1:] / n / c0
    total, last = 0.0, np.inf
    for k in range(0, n // 2 - 1):
        pair = acf[2 * k] + acf[2 * k + 1]
        if pair <= 0:
            break
        pair = min(pair, last)
        last = pair
        total += pair
    return min(n, n / max(2 * total - 1, 1e-12))


def read_p(path):
    with open(path) as f:
        lines = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("[")]
    names = lines[0].rstrip("\t").split("\t")
    rows = np.array([[float(v) for v in l.rstrip("\t").split("\t")] for l in lines[1:]])
    return names, rows[len(rows) // 4:]


def read_splits(path):
    freqs = {}
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        group, freq = header.index("bipartitionGroup"), header.index("frequency")
        for line in f:
            fields = line.rstrip("\n").split("\t")
            pattern = fields[group]
            # Only the splits with two or more taxa on either side.
            if min(pattern.count("*"), pattern.count(".")) >= 2:
                freqs[pattern] = float(fields[freq])
    return freqs


a, b = sys.argv[1], sys.argv[2]
names, ra = read_p("run%s.p" % a)
_, rb = read_p("run%s.p" % b)
ok = True
print("%-14s %12s %12s %9s %9s %7s" % ("column", "mean " + a, "mean " + b, "ESS", "ESS", "z"))
for k, name in enumerate(names):
    if name == "Gen":
        continue
    xa, xb = ra[:, k], rb[:, k]
    ea, eb = ess(xa), ess(xb)
    se = np.sqrt(np.var(xa, ddof=1) / ea + np.var(xb, ddof=1) / eb)
    z = (xa.mean() - xb.mean()) / se if se > 0 else 0.0
    flag = "" if abs(z) < 4 else "  <-- differs"
    ok = ok and abs(z) < 4
    print("%-14s %12.6g %12.6g %9.1f %9.1f %7.2f%s" % (name, xa.mean(), xb.mean(), ea, eb, z, flag))

sa, sb = read_splits("splits%s.bipartitions.tsv" % a), read_splits("splits%s.bipartitions.tsv" % b)
shown = [s for s in set(sa) | set(sb) if max(sa.get(s, 0.0), sb.get(s, 0.0)) > 0.10]
diffs = np.array([abs(sa.get(s, 0.0) - sb.get(s, 0.0)) for s in shown])
print("splits above 10%%: %d; mean difference %.4f, largest %.4f" % (len(shown), diffs.mean(), diffs.max()))
ok = ok and diffs.mean() < 0.05
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
EOF
