#!/usr/bin/python3
"""Tree fixtures and reference values for the consensus tree, the tree
probabilities and Comparetree, computed with Debian's sumtrees and dendropy.

Run from the repository root with /usr/bin/python3:

    tools/make_consensus_reference.py

It writes, on the ten taxa of tests/fixtures/sumt_con.nex, from a fixed seed:

- tests/fixtures/sumt_con_mixed.t: 120 unrooted trees of several topologies
  one or two rearrangements apart, in counts chosen so that no two
  conflicting splits share a count;
- tests/fixtures/sumt_con_single.t: 30 trees of one topology, each written
  from another interior node and with its children in another order;
- tests/fixtures/sumt_prob_60_40.t (60 and 40 trees of two topologies) and
  tests/fixtures/sumt_prob_ten.t (ten topologies of ten trees each);
- tests/fixtures/comp_rf_a.t and comp_rf_b.t: 20 random resolved trees each,
  and comp_rooted_a.t and comp_rooted_b.t: 20 random rooted resolved trees
  each, rooted in the middle of a random branch.

Every tree gets branch lengths of its own. The references:

- tests/summary/data/consensus_reference.txt: for each of the consensus
  fixtures, the splits of `sumtrees --unrooted -f 0.5 -e mean-length` and of
  `sumtrees --unrooted -f 0`, one line per split (tip branches included):
  the taxon names on the side without Ant, the support as a proportion and
  the mean length, as read back from sumtrees' tree with dendropy;
- tests/summary/data/tree_probs_reference.txt: for each probability fixture
  (and the one-topology one), every distinct unrooted topology (its
  non-trivial splits, each as the names without Ant) with its count, and the
  sizes of the 50, 90, 95 and 99 % credible sets, counted here with exact
  fractions over the trees sorted by count;
- tests/summary/data/comparetree_reference.txt: for the pairs of the i-th
  trees of comp_rf_a.t and comp_rf_b.t (unrooted) and of comp_rooted_a.t
  and comp_rooted_b.t (rooted), dendropy's
  treecompare.symmetric_difference, its weighted_robinson_foulds_distance,
  and the same sum over lengths divided by each tree's total length.

A difference from these files is a fault of the program or of this script,
never a reason to copy the program's output here.
"""
import fractions
import io
import os
import random
import re
import subprocess
import tempfile

import dendropy
from dendropy.calculate import treecompare

TAXA = ["Ant", "Bee", "Cat", "Dog", "Elk", "Fox", "Gnu", "Hen", "Ibex", "Jay"]
FIXTURES = "tests/fixtures"
DATA = "tests/summary/data"
rng = random.Random(20261226)


# An unrooted tree: adjacency of nodes (tips are 0..9, interior 10 up).
def random_tree(n=len(TAXA)):
    adj = {0: set(), 1: set(), 2: set(), n: set()}
    for t in (0, 1, 2):
        adj[t].add(n)
        adj[n].add(t)
    nxt = n + 1
    for t in range(3, n):
        edges = sorted((a, b) for a in adj for b in adj[a] if a < b)
        a, b = rng.choice(edges)
        m = nxt
        nxt += 1
        adj[a].discard(b)
        adj[b].discard(a)
        adj[m] = {a, b, t}
        adj[a].add(m)
        adj[b].add(m)
        adj[t] = {m}
    return adj


def copy_tree(adj):
    return {k: set(v) for k, v in adj.items()}


def nni(adj):
    n = len(TAXA)
    inner = sorted((a, b) for a in adj for b in adj[a] if a < b and a >= n and b >= n)
    u, v = rng.choice(inner)
    a = rng.choice(sorted(adj[u] - {v}))
    b = rng.choice(sorted(adj[v] - {u}))
    new = copy_tree(adj)
    new[u].discard(a); new[a].discard(u)
    new[v].discard(b); new[b].discard(v)
    new[u].add(b); new[b].add(u)
    new[v].add(a); new[a].add(v)
    return new


def side(adj, a, b):
    """Tips reached from b without crossing back to a."""
    seen, stack, tips = {a}, [b], set()
    while stack:
        x = stack.pop()
        if x in seen:
            continue
        seen.add(x)
        if x < len(TAXA):
            tips.add(x)
        stack.extend(adj[x] - seen)
    return tips


def splits(adj):
    """Every split as the frozenset of tips on the side without tip 0."""
    out = set()
    for a in adj:
        for b in adj[a]:
            s = side(adj, a, b)
            if 0 not in s:
                out.add(frozenset(s))
    return out


def newick(adj):
    n = len(TAXA)
    start = rng.choice(sorted(k for k in adj if k >= n))
    lengths = {}

    def length(a, b):
        key = (min(a, b), max(a, b))
        if key not in lengths:
            lengths[key] = round(rng.expovariate(10.0) + 0.001, 6)
        return lengths[key]

    def write(x, parent):
        kids = sorted(adj[x] - {parent})
        rng.shuffle(kids)
        if not kids:
            return "%d:%f" % (x + 1, length(x, parent))
        return "(%s):%f" % (",".join(write(k, x) for k in kids), length(x, parent))

    kids = sorted(adj[start])
    rng.shuffle(kids)
    return "(%s)" % ",".join(write(k, start) for k in kids)


def rooted_newick(adj):
    """The tree rooted in the middle of a random branch, lengths its own."""
    edges = sorted((a, b) for a in adj for b in adj[a] if a < b)
    a, b = rng.choice(edges)

    def write(x, parent):
        kids = sorted(adj[x] - {parent})
        rng.shuffle(kids)
        length = round(rng.expovariate(10.0) + 0.001, 6)
        if not kids:
            return "%d:%f" % (x + 1, length)
        return "(%s):%f" % (",".join(write(k, x) for k in kids), length)

    return "(%s,%s)" % (write(a, b), write(b, a))


def write_rooted_fixture(name, trees, stamp):
    with open(os.path.join(FIXTURES, name), "w") as out:
        out.write("#NEXUS\n[ID: %d]\nbegin trees;\n   translate\n" % stamp)
        for k, t in enumerate(TAXA):
            out.write("      %2d %s%s\n" % (k + 1, t, ";" if k + 1 == len(TAXA) else ","))
        for k, adj in enumerate(trees):
            out.write("   tree rep.%d = %s;\n" % (10 * (k + 1), rooted_newick(adj)))
        out.write("end;\n")


def write_fixture(name, trees, stamp):
    with open(os.path.join(FIXTURES, name), "w") as out:
        out.write("#NEXUS\n[ID: %d]\nbegin trees;\n   translate\n" % stamp)
        for k, t in enumerate(TAXA):
            out.write("      %2d %s%s\n" % (k + 1, t, ";" if k + 1 == len(TAXA) else ","))
        for k, adj in enumerate(trees):
            out.write("   tree rep.%d = %s;\n" % (10 * (k + 1), newick(adj)))
        out.write("end;\n")


def compatible(a, b):
    """Splits as the sides without tip 0: compatible when nested or disjoint."""
    return not (a & b) or a <= b or b <= a


def greedy(count, least):
    """Splits of at least least trees taken by count, each kept when it fits
    those kept before (only to choose a sample; the reference is sumtrees')."""
    kept = []
    for split in sorted(count, key=lambda x: -count[x]):
        if count[split] >= least and all(compatible(split, k) for k in kept):
            kept.append(split)
    return set(kept)


def mixed_sample():
    """Topologies in counts where no two conflicting splits share a count,
    and where the all-compatible tree holds more than the majority tree."""
    weights = [26, 24, 22, 18, 16, 14]
    total = sum(weights)
    for _ in range(1000):
        tops = [random_tree()]
        while len(tops) < len(weights):
            t = nni(nni(rng.choice(tops)))
            if splits(t) not in [splits(x) for x in tops]:
                tops.append(t)
        count = {}
        for t, w in zip(tops, weights):
            for s in splits(t):
                count[s] = count.get(s, 0) + w
        ok = all(count[a] != count[b] for a in count for b in count
                 if a != b and not compatible(a, b))
        if ok and 2 * max(count.values()) >= total and greedy(count, 1) != greedy(count, (total + 1) // 2):
            trees = [t for t, w in zip(tops, weights) for _ in range(w)]
            rng.shuffle(trees)
            return trees
    raise SystemExit("no sample without ties found")


def names(split):
    return ",".join(TAXA[i] for i in sorted(split))


def translate_order(path):
    text = open(path).read()
    table = re.search(r"translate(.*?);", text, re.S | re.I).group(1)
    return [e.split()[1] for e in table.split(",")]


def sumtrees_splits(path, freq):
    order = translate_order(path)
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "con.tre")
        subprocess.run(["sumtrees", "--unrooted", "-q", "-f", freq, "-e", "mean-length", "-o", out, path],
                       check=True)
        tree = dendropy.Tree.get(path=out, schema="nexus")
    lines = {}

    def leaves(node):
        return frozenset(order.index(l.taxon.label) for l in node.leaf_iter())

    everyone = frozenset(range(len(order)))
    for node in tree.preorder_node_iter():
        if node is tree.seed_node:
            continue
        s = leaves(node)
        if 0 in s:
            s = everyone - s
        support = 1.0 if node.is_leaf() else float(node.label)
        length = node.edge.length or 0.0
        if s in lines:  # the two edges at a root of two children
            lines[s] = (lines[s][0], lines[s][1] + length)
        else:
            lines[s] = (support, length)
    def listed(split):
        return ",".join(order[i] for i in sorted(split))

    return sorted("%s\t%.12g\t%.12g" % (listed(s), v[0], v[1]) for s, v in lines.items())


def topology_counts(trees):
    count = {}
    for t in trees:
        key = frozenset(s for s in splits(t) if 1 < len(s) < len(TAXA) - 1)
        count[key] = count.get(key, 0) + 1
    return count


def credible_sets(counts):
    total = sum(counts)
    cum = fractions.Fraction(0)
    sets = {}
    for k, c in enumerate(sorted(counts, reverse=True)):
        cum += fractions.Fraction(c, total)
        for level in ("0.5", "0.9", "0.95", "0.99"):
            if level not in sets and cum >= fractions.Fraction(level):
                sets[level] = k + 1
    return sets


def main():
    mixed = mixed_sample()
    single_top = random_tree()
    single = [single_top] * 30
    a = random_tree()
    b = nni(a)
    sixty = [a] * 60 + [b] * 40
    rng.shuffle(sixty)
    ten = []
    seen = []
    while len(seen) < 10:
        t = random_tree()
        if splits(t) not in [splits(x) for x in seen]:
            seen.append(t)
    for t in seen:
        ten.extend([t] * 10)
    rng.shuffle(ten)
    comp_a = [random_tree() for _ in range(20)]
    comp_b = [random_tree() for _ in range(20)]

    write_fixture("sumt_con_mixed.t", mixed, 3141592653)
    write_fixture("sumt_con_single.t", single, 2718281828)
    write_fixture("sumt_prob_60_40.t", sixty, 1618033988)
    write_fixture("sumt_prob_ten.t", ten, 1414213562)
    write_fixture("comp_rf_a.t", comp_a, 1732050807)
    write_fixture("comp_rf_b.t", comp_b, 2236067977)

    out = []
    for name in ("sumt_con_mixed.t", "sumt_con_single.t", "sumt_hand5.t"):
        path = os.path.join(FIXTURES, name)
        for contype, freq in (("Halfcompat", "0.5"), ("Allcompat", "0")):
            out.append("fixture %s contype %s" % (name, contype))
            out.extend(sumtrees_splits(path, freq))
    with open(os.path.join(DATA, "consensus_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")

    out = []
    for name, trees in (("sumt_prob_60_40.t", sixty), ("sumt_prob_ten.t", ten), ("sumt_con_single.t", single)):
        counts = topology_counts(trees)
        sets = credible_sets(list(counts.values()))
        out.append("fixture %s trees %d distinct %d sets %s" % (
            name, len(trees), len(counts), " ".join("%s:%d" % (k, v) for k, v in sorted(sets.items()))))
        for key, c in sorted(counts.items(), key=lambda x: (-x[1], sorted(names(s) for s in x[0]))):
            out.append("%d\t%s" % (c, " ".join(sorted(names(s) for s in key))))
    with open(os.path.join(DATA, "tree_probs_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")

    write_rooted_fixture("comp_rooted_a.t", [random_tree() for _ in range(20)], 1259921049)
    write_rooted_fixture("comp_rooted_b.t", [random_tree() for _ in range(20)], 1442249570)
    out = []
    for first, second, rooting in (("comp_rf_a.t", "comp_rf_b.t", "force-unrooted"),
                                   ("comp_rooted_a.t", "comp_rooted_b.t", "force-rooted")):
        out.append("files %s %s" % (first, second))
        ns = dendropy.TaxonNamespace()
        ta = dendropy.TreeList.get(path=os.path.join(FIXTURES, first), schema="nexus", taxon_namespace=ns,
                                   rooting=rooting)
        tb = dendropy.TreeList.get(path=os.path.join(FIXTURES, second), schema="nexus", taxon_namespace=ns,
                                   rooting=rooting)
        for i, (x, y) in enumerate(zip(ta, tb)):
            rf = treecompare.symmetric_difference(x, y)
            weighted = treecompare.weighted_robinson_foulds_distance(x, y)
            for t in (x, y):
                total = sum(e.length or 0.0 for e in t.postorder_edge_iter())
                for e in t.postorder_edge_iter():
                    if e.length is not None:
                        e.length /= total
            scaled = treecompare.weighted_robinson_foulds_distance(x, y)
            out.append("%d\t%d\t%.12g\t%.12g" % (i + 1, rf, weighted, scaled))
    with open(os.path.join(DATA, "comparetree_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
