#!/usr/bin/python3
"""Reference log likelihoods of standard (Mk) data on a fixed tree.

Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy) and
Debian's iqtree package. For each state count k = 2 .. 5 writes
tests/likelihood/data/lnl/std<k>.nex (12 taxa, 120 characters simulated
here under Mk, each showing all k states, since iqtree2 takes one state
count per alignment) and one tree std12.tre, then
tests/likelihood/data/lnl_standard_reference.txt: Coding=All against
iqtree2's -m MK and Coding=Variable against -m MK+ASC, with and without
gamma rates, and ordered characters of 3 and 5 states by the numpy
evaluator alone; the iqtree2 values are each also evaluated by the numpy pruning evaluator of
make_likelihood_reference.py (the difference is recorded). std23.nex joins
the characters of std2 and std3 in one matrix: in one division its value
is the sum of theirs, each character conditioned on its own state count.
Then (alone with --invariable) std2inv.nex and std3inv.nex, with constant
columns, and lnl_standard_invariable_reference.txt: Mk with invariable
sites against iqtree2.
"""
import os
import sys
import tempfile

import numpy as np
from scipy.linalg import expm

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_likelihood_reference as base  # noqa: E402

FIX_DIR = base.FIX_DIR
OUT = os.path.join(os.path.dirname(FIX_DIR), "lnl_standard_reference.txt")
ALPHA = 0.7
NTAX, NCHAR = 12, 120


def mk_q(k):
    q = np.full((k, k), 1.0 / (k - 1))
    np.fill_diagonal(q, -1.0)
    return q


def random_tree(rng):
    names = ["t%02d" % (i + 1) for i in range(NTAX)]
    nodes = list(names)
    while len(nodes) > 3:
        i, j = rng.choice(len(nodes), 2, replace=False)
        a, b = nodes[i], nodes[j]
        for x in sorted((i, j), reverse=True):
            nodes.pop(x)
        nodes.append((a, b))

    def newick(node):
        length = round(float(rng.uniform(0.1, 0.6)), 6)
        if isinstance(node, str):
            return "%s:%.6f" % (node, length)
        return "(%s,%s):%.6f" % (newick(node[0]), newick(node[1]), length)

    return names, "(" + ",".join(newick(n) for n in nodes) + ");"


def simulate(rng, names, newick, k):
    children, lengths, tip = base.parse_newick(newick)
    q = mk_q(k)
    rates = base.gamma_mean_rates(ALPHA, 4)
    cols = []
    while len(cols) < NCHAR:
        r = rates[rng.integers(0, 4)]
        seq = {}

        def evolve(node, state):
            for ch in children[node]:
                p = expm(q * lengths[ch] * r)[state]
                new = int(rng.choice(k, p=p / p.sum()))
                if tip[ch] is not None:
                    seq[tip[ch]] = new
                else:
                    evolve(ch, new)

        evolve(0, int(rng.integers(0, k)))
        col = [seq[n] for n in names]
        if len(set(col)) == k:
            cols.append(col)
    return ["".join(str(cols[c][t]) for c in range(NCHAR)) for t in range(NTAX)]


def write_nexus(path, names, seqs, k, what=None):
    with open(path, "w") as f:
        what = what or "%d characters of %d states each" % (NCHAR, k)
        f.write("#NEXUS\n[12 taxa, %s, simulated by "
                "tools/make_standard_likelihood_reference.py]\nbegin data;\n" % what)
        f.write("  dimensions ntax=%d nchar=%d;\n" % (len(names), len(seqs[0])))
        f.write("  format datatype=standard gap=- missing=?;\n  matrix\n")
        for n, s in zip(names, seqs):
            f.write("    %s  %s\n" % (n, s))
        f.write("  ;\nend;\n")


def constant_probability(newick, names, k, rates):
    total = 0.0
    for s in range(k):
        ev = base.Evaluator(newick, {n: [(s,)] for n in names}, k)
        total += float(np.exp(ev.lnl(mk_q(k), np.full(k, 1.0 / k), rates)))
    return total


BETA_PAIRS = ((0.3, 0.7), (0.8, 0.2))
FREQS3 = (0.2, 0.3, 0.5)
FREE_OUT = os.path.join(os.path.dirname(FIX_DIR), "lnl_standard_free_reference.txt")


def f81_q(pi):
    return base.q_from_exchange(np.ones((len(pi), len(pi))), np.array(pi))


def site_like(newick, names, column, pi):
    ev = base.Evaluator(newick, {n: [(s,)] for n, s in zip(names, column)}, len(pi))
    return float(np.exp(ev.lnl(f81_q(pi), np.array(pi), np.array([1.0]))))


def free_frequencies(names, newick):
    """std23 under free frequencies, written into the chain by the test:
    two beta categories with the binary pairs BETA_PAIRS, every 3-state
    character with FREQS3, no gamma; Coding=All and Variable."""
    seqs = [l.split()[1] for l in open(os.path.join(FIX_DIR, "std23.nex")) if l.startswith("    t")]
    values = {"all": 0.0, "variable": 0.0}
    consts = {2: np.mean([site_like(newick, names, [s] * len(names), pair) for pair in BETA_PAIRS
                          for s in (0, 1)]) * 2,
              3: sum(site_like(newick, names, [s] * len(names), FREQS3) for s in range(3))}
    for c in range(len(seqs[0])):
        column = [int(x[c]) for x in seqs]
        k = 2 if c < NCHAR else 3
        if k == 2:
            like = np.mean([site_like(newick, names, column, pair) for pair in BETA_PAIRS])
        else:
            like = site_like(newick, names, column, FREQS3)
        values["all"] += np.log(like)
        values["variable"] += np.log(like) - np.log(1.0 - consts[k])
    lines = ["# Made by tools/make_standard_likelihood_reference.py with the numpy evaluator of",
             "# tools/make_likelihood_reference.py: std23 with binary pairs %s over two beta"
             " categories" % (BETA_PAIRS,),
             "# and 3-state frequencies %s; tab-separated: coding, lnL." % (FREQS3,)]
    for coding in ("all", "variable"):
        lines.append("%s\t%.10f" % (coding, values[coding]))
    with open(FREE_OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


def main():
    os.makedirs(FIX_DIR, exist_ok=True)
    rng = np.random.default_rng(20261228)
    names, newick = random_tree(rng)
    with open(os.path.join(FIX_DIR, "std12.tre"), "w") as f:
        f.write(base.wrap_newick(newick))
    work = tempfile.mkdtemp(prefix="stdref_")
    tree = os.path.join(work, "std12.tre")
    with open(tree, "w") as f:
        f.write(newick + "\n")
    version = base.run(["iqtree2", "--version"]).split("\n")[0].split(" for ")[0]
    lines = ["# Made by tools/make_standard_likelihood_reference.py with %s of Debian's iqtree package" % version,
             "# and the numpy evaluator of tools/make_likelihood_reference.py.",
             "# Tab-separated: case, fixture, tree, our commands, reference lnL, its source,",
             "# the numpy evaluator's value (difference to the reference)."]
    values, alignments = {}, {}
    for k in range(2, 6):
        seqs = simulate(rng, names, newick, k)
        alignments[k] = seqs
        write_nexus(os.path.join(FIX_DIR, "std%d.nex" % k), names, seqs, k)
        phy = os.path.join(work, "std%d.phy" % k)
        base.write_phylip(phy, names, seqs)
        ev = base.Evaluator(newick, {n: [(int(c),) for c in s] for n, s in zip(names, seqs)}, k)
        for gamma in (False, True):
            rates = base.gamma_mean_rates(ALPHA, 4) if gamma else np.array([1.0])
            plain = ev.lnl(mk_q(k), np.full(k, 1.0 / k), rates)
            corrected = plain - NCHAR * np.log(1.0 - constant_probability(newick, names, k, rates))
            model = "MK+G4{%g}" % ALPHA if gamma else "MK"
            lset = "lset rates=gamma ngammacat=4" if gamma else "lset rates=equal"
            prset = "prset shapepr=fixed(%g);" % ALPHA if gamma else ""
            for coding, iq_model, numpy_value in (("all", model, plain), ("variable", model + "+ASC", corrected)):
                ref = base.iqtree_lnl(work, phy, tree, iq_model, "MORPH")
                if abs(numpy_value - ref) > 1e-6:
                    sys.exit("numpy and iqtree2 disagree on k=%d %s %s: %r %r" % (k, model, coding, numpy_value, ref))
                name = "std%d_mk%s_%s" % (k, "_g4" if gamma else "", coding)
                values[name] = ref
                commands = "%s coding=%s; %s" % (lset, coding, prset)
                lines.append("\t".join([name, "lnl/std%d.nex" % k, "lnl/std12.tre", commands.strip(), "%.10f" % ref,
                                        "iqtree2", "numpy %.10f (%.2e)" % (numpy_value, numpy_value - ref)]))
    # Ordered characters, which iqtree2 lacks: a birth-death chain between
    # neighbouring states at the mean rate 1, by the numpy evaluator alone.
    for k in (3, 5):
        seqs = alignments[k]
        s_ordered = np.zeros((k, k))
        for i in range(k - 1):
            s_ordered[i, i + 1] = s_ordered[i + 1, i] = 1.0
        q = base.q_from_exchange(s_ordered, np.full(k, 1.0 / k))
        ev = base.Evaluator(newick, {n: [(int(c),) for c in x] for n, x in zip(names, seqs)}, k)
        plain = ev.lnl(q, np.full(k, 1.0 / k), np.array([1.0]))
        const = sum(float(np.exp(base.Evaluator(newick, {n: [(st,)] for n in names}, k).lnl(
            q, np.full(k, 1.0 / k), np.array([1.0])))) for st in range(k))
        for coding, value in (("all", plain), ("variable", plain - NCHAR * np.log(1.0 - const))):
            lines.append("\t".join(["std%d_ordered_%s" % (k, coding), "lnl/std%d.nex" % k, "lnl/std12.tre",
                                    "lset rates=equal coding=%s; ctype ordered: all;" % coding, "%.10f" % value,
                                    "numpy", ""]))
    mixed = [a + b for a, b in zip(alignments[2], alignments[3])]
    write_nexus(os.path.join(FIX_DIR, "std23.nex"), names, mixed, 3,
                "the characters of std2.nex followed by those of std3.nex")
    for gamma in ("", "_g4"):
        for coding in ("all", "variable"):
            two, three = "std2_mk%s_%s" % (gamma, coding), "std3_mk%s_%s" % (gamma, coding)
            commands = [l.split("\t")[3] for l in lines if l.startswith(two + "\t")][0]
            lines.append("\t".join(["std23_mk%s_%s" % (gamma, coding), "lnl/std23.nex", "lnl/std12.tre", commands,
                                    "%.10f" % (values[two] + values[three]), "iqtree2 (%s + %s)" % (two, three),
                                    ""]))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    free_frequencies(names, newick)


# ------------------------------------------------------- invariable sites

PINVAR = 0.3
INV_OUT = os.path.join(os.path.dirname(FIX_DIR), "lnl_standard_invariable_reference.txt")


def invariable_cases():
    """std2 and std3 with constant columns (std2: 10 of 0, 10 of 1, 6 of 1
    with one taxon missing; std3: 10 of 2 and 6 of 2 with one missing, since
    a constant 0 or 1 would count as a 2-state character in our program and
    as a 3-state one in iqtree2), Coding=All under Mk+I and Mk+I+G4 against
    iqtree2, given the tree with lengths times 1 - pinvar (iqtree2 scales the
    variable sites' rates by 1 / (1 - pinvar), our standard model does not);
    each also by the numpy evaluator."""
    names, _ = base.read_nexus_matrix(os.path.join(FIX_DIR, "std2.nex"))
    newick = open(os.path.join(FIX_DIR, "std12.tre")).read().replace("\n", "")
    work = tempfile.mkdtemp(prefix="stdinv_")
    tree = os.path.join(work, "std12inv.tre")
    with open(tree, "w") as f:
        f.write(base.tree_with_scaled_lengths(newick, 1.0 - PINVAR) + "\n")
    version = base.run(["iqtree2", "--version"]).split("\n")[0].split(" for ")[0]
    lines = ["# Made by tools/make_standard_likelihood_reference.py with %s of Debian's iqtree package" % version,
             "# and the numpy evaluator of tools/make_likelihood_reference.py: Mk with invariable sites,",
             "# pinvar %g, rates of the variable part not scaled by 1 / (1 - pinvar)." % PINVAR,
             "# Tab-separated: case, fixture, tree, our commands, reference lnL, its source, the numpy value."]
    for k, constants in ((2, ["0"] * 10 + ["1"] * 16), (3, ["2"] * 16)):
        _, seqs = base.read_nexus_matrix(os.path.join(FIX_DIR, "std%d.nex" % k))
        extra = []
        for j, state in enumerate(constants):
            col = [state] * len(names)
            if j >= len(constants) - 6:
                col[j % len(names)] = "?"
            extra.append(col)
        inv = [s + "".join(col[t] for col in extra) for t, s in enumerate(seqs)]
        write_nexus(os.path.join(FIX_DIR, "std%dinv.nex" % k), names, inv, k,
                    "std%d.nex and %d constant columns" % (k, len(extra)))
        phy = os.path.join(work, "std%dinv.phy" % k)
        base.write_phylip(phy, names, inv)
        ev = base.Evaluator(newick, {n: [tuple(range(k)) if c == "?" else (int(c),) for c in x]
                                     for n, x in zip(names, inv)}, k)
        for gamma in (False, True):
            rates = base.gamma_mean_rates(ALPHA, 4) if gamma else np.array([1.0])
            value = ev.lnl(mk_q(k), np.full(k, 1.0 / k), rates, PINVAR, 1.0 - PINVAR)
            model = "MK+I{%g}" % PINVAR + ("+G4{%g}" % ALPHA if gamma else "")
            ref = base.iqtree_lnl(work, phy, tree, model, "MORPH")
            if abs(value - ref) > 1e-6:
                sys.exit("numpy and iqtree2 disagree on std%dinv %s: %r %r" % (k, model, value, ref))
            lset = "lset rates=invgamma ngammacat=4" if gamma else "lset rates=propinv"
            prset = "prset pinvarpr=fixed(%g)%s;" % (PINVAR, " shapepr=fixed(%g)" % ALPHA if gamma else "")
            lines.append("\t".join(["std%dinv_mk_i%s_all" % (k, "_g4" if gamma else ""), "lnl/std%dinv.nex" % k,
                                     "lnl/std12.tre", "%s coding=all; %s" % (lset, prset), "%.10f" % ref, "iqtree2",
                                     "numpy %.10f (%.2e)" % (value, value - ref)]))
    with open(INV_OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--invariable":
        invariable_cases()
    else:
        main()
        invariable_cases()
