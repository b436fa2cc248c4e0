#!/usr/bin/python3
"""What Sump, Sumt and Comparetree must report on the sample files of two
real runs, computed with Debian's numpy, dendropy and sumtrees.

    /usr/bin/python3 tools/make_run_summary_reference.py A.p A.t B.t BURNIN OUT

reads the files of two runs on the same taxa and writes OUT, one line per
value, taxon sets named by the taxa on the side without the first taxon of
A.t's translate table (in that table's order), joined by ",":

- "trees N": the trees of A.t kept after the first BURNIN;
- "split NAMES COUNT MEAN": every split (tip branches too) of those trees,
  with its count and the mean of its branch lengths (dendropy);
- "con NAMES SUPPORT MEAN": the splits of `sumtrees --unrooted -f 0.5
  -e mean-length -b BURNIN A.t` with their support and mean length;
- "topology COUNT NAMES;NAMES;...": every distinct unrooted topology of
  those trees (its non-trivial splits) with its count;
- "compare_trees N_A N_B": the kept trees of A.t and B.t (BURNIN trees left
  out of both);
- "compare NAMES COUNT_A COUNT_B": every split of those trees with its count
  in each;
- "sump NAME MEAN VARIANCE LOWER UPPER MEDIAN": every column of A.p after
  Gen and LnL over the rows after the first BURNIN, with numpy: the mean,
  the variance with n - 1, and the sorted column's values at rows
  int(0.025 n), int(0.975 n) and int(0.5 n).

It fails when two conflicting splits of A.t share a count at or above
half, where a majority rule may keep either.

    /usr/bin/python3 tools/make_run_summary_reference.py --fixtures QUORLIN

first makes the two runs that tests/mcmc/sample_runs_test.cpp summarises:
QUORLIN (the built program) runs Mcmc twice on
tests/fixtures/run_vertebrates17.nex (HKY with gamma rates, one chain,
3,000 generations sampled every 20, seeds 7 and 8, every move at its
default rate) and the files become tests/fixtures/mcmc_v17_a.p,
mcmc_v17_a.t and mcmc_v17_b.t; then it writes
tests/mcmc/data/run_summaries_reference.txt from them with BURNIN 30.
Those fixtures are inputs of the summaries, not references: the references
are what this script computes from them. A difference from them is a fault
of the program or of this script, never a reason to copy the program's
output here.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import dendropy
import numpy as np

FIXTURES = "tests/fixtures"
REFERENCE = "tests/mcmc/data/run_summaries_reference.txt"
BURNIN = 30
RUN = """set autoclose=yes nowarnings=yes
execute run_vertebrates17.nex
lset nst=2 rates=gamma
mcmc ngen=3000 nchains=1 samplefreq=20 printfreq=1000 seed=7 savebrlens=yes filename=runa
mcmc seed=8 filename=runb
quit
"""


def translate_order(path):
    text = open(path).read()
    blocks = re.findall(r"translate(.*?);", text, re.S | re.I)
    return [e.split()[1] for e in blocks[-1].split(",")]


def last_block_trees(path, namespace):
    """The trees of the last trees block, as the summaries read them."""
    text = open(path).read()
    start = text.lower().rfind("begin trees;")
    with tempfile.TemporaryDirectory() as work:
        part = os.path.join(work, "last.t")
        with open(part, "w") as f:
            f.write("#NEXUS\n" + text[start:])
        return dendropy.TreeList.get(path=part, schema="nexus", taxon_namespace=namespace,
                                     preserve_underscores=True)


def splits_of(tree, order):
    """(split, length) per branch, each split the taxon indices on the side
    without taxon 0."""
    everyone = frozenset(range(len(order)))
    out = {}
    for node in tree.postorder_node_iter():
        if node is tree.seed_node:
            continue
        s = frozenset(order.index(l.taxon.label) for l in node.leaf_iter())
        if 0 in s:
            s = everyone - s
        out[s] = out.get(s, 0.0) + (node.edge.length or 0.0)
    return out


def listed(split, order):
    return ",".join(order[i] for i in sorted(split))


def conflicting(a, b, n):
    everyone = frozenset(range(n))
    return not (a <= b or b <= a or not (a & b) or (a | b) == everyone)


def sumtrees_splits(path, burnin, order):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "con.tre")
        subprocess.run(["sumtrees", "--unrooted", "-q", "-f", "0.5", "-e", "mean-length", "-b", str(burnin),
                        "-o", out, path], check=True)
        tree = dendropy.Tree.get(path=out, schema="nexus", preserve_underscores=True)
    everyone = frozenset(range(len(order)))
    lines = {}
    for node in tree.preorder_node_iter():
        if node is tree.seed_node:
            continue
        s = frozenset(order.index(l.taxon.label) for l in node.leaf_iter())
        if 0 in s:
            s = everyone - s
        support = 1.0 if node.is_leaf() else float(node.label)
        length = node.edge.length or 0.0
        if s in lines:  # the two edges at a root of two children
            lines[s] = (lines[s][0], lines[s][1] + length)
        else:
            lines[s] = (support, length)
    return lines


def write_reference(p_a, t_a, t_b, burnin, out_path):
    order = translate_order(t_a)
    n = len(order)
    namespace = dendropy.TaxonNamespace()
    kept_a = last_block_trees(t_a, namespace)[burnin:]
    kept_b = last_block_trees(t_b, namespace)[burnin:]
    lines = ["trees %d" % len(kept_a)]

    counts, lengths, topologies = {}, {}, {}
    for tree in kept_a:
        branches = splits_of(tree, order)
        for s, length in branches.items():
            counts[s] = counts.get(s, 0) + 1
            lengths.setdefault(s, []).append(length)
        key = frozenset(s for s in branches if 1 < len(s) < n - 1)
        topologies[key] = topologies.get(key, 0) + 1
    half = len(kept_a) / 2.0
    for a in counts:
        for b in counts:
            if counts[a] == counts[b] and counts[a] >= half and conflicting(a, b, n):
                sys.exit("two conflicting splits share the count %d: choose other runs" % counts[a])
    for s in sorted(counts, key=lambda s: listed(s, order)):
        lines.append("split %s %d %.12g" % (listed(s, order), counts[s], float(np.mean(lengths[s]))))
    for s, (support, length) in sorted(sumtrees_splits(t_a, burnin, order).items(),
                                       key=lambda kv: listed(kv[0], order)):
        lines.append("con %s %.12g %.12g" % (listed(s, order), support, length))
    for key, count in sorted(topologies.items(), key=lambda kv: (-kv[1], sorted(listed(s, order) for s in kv[0]))):
        lines.append("topology %d %s" % (count, ";".join(sorted(listed(s, order) for s in key))))

    lines.append("compare_trees %d %d" % (len(kept_a), len(kept_b)))
    compare = {}
    for k, trees in enumerate((kept_a, kept_b)):
        for tree in trees:
            for s in splits_of(tree, order):
                compare.setdefault(s, [0, 0])[k] += 1
    for s in sorted(compare, key=lambda s: listed(s, order)):
        lines.append("compare %s %d %d" % (listed(s, order), compare[s][0], compare[s][1]))

    with open(p_a) as f:
        rows = f.read().split("\n")
    header = rows[1].split("\t")[:-1]
    values = np.genfromtxt(p_a, delimiter="\t", skip_header=2)[:, :-1][burnin:]
    m = len(values)
    for c, name in enumerate(header):
        if name in ("Gen", "LnL"):
            continue
        column = np.sort(values[:, c])
        lines.append("sump %s %.12g %.12g %.12g %.12g %.12g" % (
            name, column.mean(), column.var(ddof=1), column[int(m * 0.025)], column[int(m * 0.975)],
            column[int(m * 0.5)]))
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


def make_fixtures(quorlin):
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(FIXTURES, "run_vertebrates17.nex"), work)
        subprocess.run([os.path.abspath(quorlin)], input=RUN, text=True, cwd=work, check=False,
                       stdout=subprocess.DEVNULL)
        for made, fixture in (("runa.p", "mcmc_v17_a.p"), ("runa.t", "mcmc_v17_a.t"), ("runb.t", "mcmc_v17_b.t")):
            shutil.copy(os.path.join(work, made), os.path.join(FIXTURES, fixture))
    write_reference(os.path.join(FIXTURES, "mcmc_v17_a.p"), os.path.join(FIXTURES, "mcmc_v17_a.t"),
                    os.path.join(FIXTURES, "mcmc_v17_b.t"), BURNIN, REFERENCE)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--fixtures":
        make_fixtures(sys.argv[2])
    elif len(sys.argv) == 6:
        write_reference(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
