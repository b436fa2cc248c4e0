#!/usr/bin/python3
"""Reference log likelihoods of restriction-site (binary) data on a fixed tree.

Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy) and
Debian's iqtree package. Writes tests/likelihood/data/lnl/bin12.nex and
bin12.tre (12 taxa, 300 variable characters simulated here under a binary
model with gamma rates) and tests/likelihood/data/lnl_binary_reference.txt.

  - Coding=All and Coding=Variable against iqtree2 (-m JC2 / GTR2 with fixed
    frequencies, +G4 with a fixed shape, +ASC for Coding=Variable), each also
    evaluated by the numpy pruning evaluator of make_likelihood_reference.py
    (the difference is recorded);
  - Coding=Noabsencesites, which iqtree2 lacks, by the numpy evaluator alone:
    the plain log likelihood minus sites x ln(1 - P(all absent)).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_likelihood_reference as base  # noqa: E402

FIX_DIR = base.FIX_DIR
OUT = os.path.join(os.path.dirname(FIX_DIR), "lnl_binary_reference.txt")
PI = (0.35, 0.65)
ALPHA = 0.7


def binary_q(pi):
    q = np.array([[-pi[1], pi[1]], [pi[0], -pi[0]]])
    return q / (2.0 * pi[0] * pi[1])


def simulate(rng, ntax=12, nsite=300):
    names = ["t%02d" % (i + 1) for i in range(ntax)]
    nodes = list(names)
    while len(nodes) > 3:
        i, j = rng.choice(len(nodes), 2, replace=False)
        a, b = nodes[i], nodes[j]
        for k in sorted((i, j), reverse=True):
            nodes.pop(k)
        nodes.append((a, b))

    def newick(node):
        length = round(float(rng.uniform(0.03, 0.4)), 6)
        if isinstance(node, str):
            return "%s:%.6f" % (node, length)
        return "(%s,%s):%.6f" % (newick(node[0]), newick(node[1]), length)

    text = "(" + ",".join(newick(n) for n in nodes) + ");"
    children, lengths, tip = base.parse_newick(text)
    q = binary_q(PI)
    rates = base.gamma_mean_rates(ALPHA, 4)
    from scipy.linalg import expm
    cols = []
    while len(cols) < nsite:
        r = rates[rng.integers(0, 4)]
        seq = {}

        def evolve(node, state):
            for ch in children[node]:
                p = expm(q * lengths[ch] * r)[state]
                new = int(rng.random() > p[0])
                if tip[ch] is not None:
                    seq[tip[ch]] = new
                else:
                    evolve(ch, new)

        evolve(0, int(rng.random() > PI[0]))
        col = [seq[n] for n in names]
        if 0 < sum(col) < ntax:
            cols.append(col)
    seqs = ["".join(str(cols[c][t]) for c in range(nsite)) for t in range(ntax)]
    return names, seqs, text


def constant_probability(newick, names, state, q, pi, rates):
    ev = base.Evaluator(newick, {n: [(state,)] for n in names}, 2)
    return float(np.exp(ev.lnl(q, np.array(pi), rates)))


def main():
    os.makedirs(FIX_DIR, exist_ok=True)
    rng = np.random.default_rng(20261227)
    names, seqs, newick = simulate(rng)
    nex = os.path.join(FIX_DIR, "bin12.nex")
    base.write_nexus(nex, names, seqs, "restriction",
                     "12 taxa, 300 variable characters simulated by tools/make_binary_likelihood_reference.py")
    with open(os.path.join(FIX_DIR, "bin12.tre"), "w") as f:
        f.write(base.wrap_newick(newick))
    import tempfile
    work = tempfile.mkdtemp(prefix="binref_")
    phy = os.path.join(work, "bin12.phy")
    base.write_phylip(phy, names, seqs)
    tree = os.path.join(work, "bin12.tre")
    with open(tree, "w") as f:
        f.write(newick + "\n")
    version = base.run(["iqtree2", "--version"]).split("\n")[0].split(" for ")[0]
    tip_sets = {n: [(int(c),) for c in s] for n, s in zip(names, seqs)}
    ev = base.Evaluator(newick, tip_sets, 2)
    nsite = len(seqs[0])

    lines = ["# Made by tools/make_binary_likelihood_reference.py with %s of Debian's iqtree package" % version,
             "# and the numpy evaluator of tools/make_likelihood_reference.py.",
             "# Tab-separated: case, fixture, tree, our commands, reference lnL, its source,",
             "# the numpy evaluator's value (difference to the reference)."]
    models = [("jc2", "JC2", (0.5, 0.5), "statefreqpr=fixed(equal)", False),
              ("gtr2", "GTR2+F{%g,%g}" % PI, PI, "statefreqpr=fixed(%g,%g)" % PI, False),
              ("jc2_g4", "JC2+G4{%g}" % ALPHA, (0.5, 0.5), "statefreqpr=fixed(equal) shapepr=fixed(%g)" % ALPHA, True),
              ("gtr2_g4", "GTR2+F{%g,%g}+G4{%g}" % (PI + (ALPHA,)), PI,
               "statefreqpr=fixed(%g,%g) shapepr=fixed(%g)" % (PI + (ALPHA,)), True)]
    for key, model, pi, prset, gamma in models:
        rates = base.gamma_mean_rates(ALPHA, 4) if gamma else np.array([1.0])
        lset = "lset rates=gamma ngammacat=4" if gamma else "lset rates=equal"
        q = binary_q(pi)
        plain = ev.lnl(q, np.array(pi), rates)
        p0 = constant_probability(newick, names, 0, q, pi, rates)
        p1 = constant_probability(newick, names, 1, q, pi, rates)
        for coding, iq_model, numpy_value in (
                ("all", model, plain),
                ("variable", model + "+ASC", plain - nsite * np.log(1.0 - p0 - p1)),
                ("noabsencesites", None, plain - nsite * np.log(1.0 - p0))):
            commands = "%s coding=%s; prset %s;" % (lset, coding, prset)
            if iq_model is None:
                ref, source, other = numpy_value, "numpy", ""
            else:
                ref = base.iqtree_lnl(work, phy, tree, iq_model, "BIN")
                source = "iqtree2"
                other = "numpy %.10f (%.2e)" % (numpy_value, numpy_value - ref)
                if abs(numpy_value - ref) > 1e-6:
                    sys.exit("numpy and iqtree2 disagree on %s %s: %r %r" % (key, coding, numpy_value, ref))
            lines.append("\t".join(["bin12_%s_%s" % (key, coding), "lnl/bin12.nex", "lnl/bin12.tre", commands,
                                    "%.10f" % ref, source, other]))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
