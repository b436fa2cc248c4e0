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
Then (alone with --coded) bin12inv.nex, bin12 with constant columns, and
tests/likelihood/data/lnl_binary_coded_reference.txt: invariable sites under
Coding=All against iqtree2 (+I), under Variable and Noabsencesites against
the numpy evaluator, and Nopresencesites and Informative of bin12 against it.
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


# ------------------------------------------------ invariable sites, codings

PINVAR = 0.25
CODED_OUT = os.path.join(os.path.dirname(FIX_DIR), "lnl_binary_coded_reference.txt")


def keeps(column, coding):
    """Whether our program keeps an observed column under the coding (the
    cells are '0', '1' or '?', '?' standing for either state)."""
    seen = set(c for c in column if c != "?")
    if coding == "all":
        return True
    if coding == "variable":
        return len(seen) == 2
    if coding == "noabsencesites":
        return seen != {"0"}
    if coding == "nopresencesites":
        return seen != {"1"}
    # informative: both states in two taxa at least
    return all(sum(1 for c in column if c == s) >= 2 for s in "01")


def unobservable(coding, ntax):
    """The patterns the coding conditions on, as lists of states per taxon."""
    zero, one = [0] * ntax, [1] * ntax
    if coding == "variable":
        return [zero, one]
    if coding == "noabsencesites":
        return [zero]
    if coding == "nopresencesites":
        return [one]
    if coding == "informative":
        out = [zero, one]
        for s in (0, 1):
            for t in range(ntax):
                row = [s] * ntax
                row[t] = 1 - s
                out.append(row)
        return out
    return []


def coded_lnl(newick, names, seqs, coding, q, pi, rates, pinvar):
    """Pruning over the kept columns, minus kept x ln(1 - P(unobservable));
    rates of the variable part not scaled by 1 / (1 - pinvar), as in our
    restriction and standard models."""
    columns = ["".join(s[c] for s in seqs) for c in range(len(seqs[0]))]
    kept = [col for col in columns if keeps(col, coding)]
    tip_sets = {n: [(0, 1) if col[t] == "?" else (int(col[t]),) for col in kept] for t, n in enumerate(names)}
    value = base.Evaluator(newick, tip_sets, 2).lnl(q, np.array(pi), rates, pinvar, 1.0 - pinvar)
    lost = 0.0
    for row in unobservable(coding, len(names)):
        ev = base.Evaluator(newick, {n: [(row[t],)] for t, n in enumerate(names)}, 2)
        lost += float(np.exp(ev.lnl(q, np.array(pi), rates, pinvar, 1.0 - pinvar)))
    return value - len(kept) * np.log(1.0 - lost), len(kept)


def with_constant_columns(names, seqs):
    """bin12 and 30 constant columns: 12 of presences, 8 of absences, 10 of
    presences with one taxon missing."""
    extra = ["1" * 12] * 12 + ["0" * 12] * 8
    for k in range(10):
        col = ["1"] * 12
        col[k % 12] = "?"
        extra.append("".join(col))
    return [s + "".join(col[t] for col in extra) for t, s in enumerate(seqs)]


def coded_cases():
    names, seqs = base.read_nexus_matrix(os.path.join(FIX_DIR, "bin12.nex"))
    newick = open(os.path.join(FIX_DIR, "bin12.tre")).read().replace("\n", "")
    inv_seqs = with_constant_columns(names, seqs)
    base.write_nexus(os.path.join(FIX_DIR, "bin12inv.nex"), names, inv_seqs, "restriction",
                     "bin12 with 30 constant columns (10 with a missing cell), by "
                     "tools/make_binary_likelihood_reference.py")
    import tempfile
    work = tempfile.mkdtemp(prefix="bininv_")
    phy = os.path.join(work, "bin12inv.phy")
    base.write_phylip(phy, names, inv_seqs)
    # iqtree2 scales the variable sites' rates by 1 / (1 - pinvar); ours
    # does not, so it gets the tree with lengths times (1 - pinvar).
    tree = os.path.join(work, "bin12inv.tre")
    with open(tree, "w") as f:
        f.write(base.tree_with_scaled_lengths(newick, 1.0 - PINVAR) + "\n")
    version = base.run(["iqtree2", "--version"]).split("\n")[0].split(" for ")[0]
    lines = ["# Made by tools/make_binary_likelihood_reference.py with %s of Debian's iqtree package" % version,
             "# and the numpy evaluator of tools/make_likelihood_reference.py: restriction sites with",
             "# invariable sites (rates of the variable part not scaled by 1 / (1 - pinvar)), and the",
             "# Nopresencesites and Informative codings, which iqtree2 lacks, by the numpy evaluator.",
             "# Tab-separated: case, fixture, tree, our commands, reference lnL, its source, the other value."]
    models = [("jc2", "JC2", (0.5, 0.5), "statefreqpr=fixed(equal)", False),
              ("gtr2_g4", "GTR2+F{%g,%g}" % PI, PI, "statefreqpr=fixed(%g,%g) shapepr=fixed(%g)" % (PI + (ALPHA,)),
               True)]
    for key, model, pi, prset, gamma in models:
        rates = base.gamma_mean_rates(ALPHA, 4) if gamma else np.array([1.0])
        q = binary_q(pi)
        rate_word = "invgamma ngammacat=4" if gamma else "propinv"
        for coding in ("all", "variable", "noabsencesites"):
            value, kept = coded_lnl(newick, names, inv_seqs, coding, q, pi, rates, PINVAR)
            commands = "lset rates=%s coding=%s; prset %s pinvarpr=fixed(%g);" % (rate_word, coding, prset, PINVAR)
            ref, source, other = value, "numpy", ""
            if coding == "all":
                iq = model + "+I{%g}" % PINVAR + ("+G4{%g}" % ALPHA if gamma else "")
                ref = base.iqtree_lnl(work, phy, tree, iq, "BIN")
                source, other = "iqtree2", "numpy %.10f (%.2e)" % (value, value - ref)
                if abs(value - ref) > 1e-6:
                    sys.exit("numpy and iqtree2 disagree on %s +I: %r %r" % (key, value, ref))
            lines.append("\t".join(["bin12inv_%s_i_%s" % (key, coding), "lnl/bin12inv.nex", "lnl/bin12.tre",
                                     commands, "%.10f" % ref, source, other]))
        for coding in ("nopresencesites", "informative"):
            value, kept = coded_lnl(newick, names, seqs, coding, q, pi, rates, 0.0)
            lset = "lset rates=gamma ngammacat=4" if gamma else "lset rates=equal"
            commands = "%s coding=%s; prset %s;" % (lset, coding, prset)
            lines.append("\t".join(["bin12_%s_%s" % (key, coding), "lnl/bin12.nex", "lnl/bin12.tre", commands,
                                     "%.10f" % value, "numpy", "%d characters kept" % kept]))
    with open(CODED_OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--coded":
        coded_cases()
    else:
        main()
        coded_cases()
