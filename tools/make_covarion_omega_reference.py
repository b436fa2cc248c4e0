#!/usr/bin/python3
"""Reference log likelihoods of covarion models and of codon models with omega
categories (Ny98, M3, M10) on fixed trees.

Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy) and Debian's
iqtree and paml packages. Writes tests/likelihood/data/lnl_covarion_omega_reference.txt
and the tree tests/likelihood/data/lnl/codon7_m3.tre; the alignments are the
fixtures of tools/make_likelihood_reference.py (dna17, aa37, codon7).

The evaluator here is its own: Felsenstein pruning with transition matrices
from scipy's matrix exponential (no eigen decomposition), each class of a
mixture pruned separately and the classes added in log space. Its models are
built from their definitions:
  - covarion: every state has an "on" and an "off" copy; the on block is the
    plain model's rate matrix scaled so that the mean substitution rate, with
    the copies in their stationary proportions p = s01 / (s01 + s10) on and
    1 - p off, is the category's gamma rate; on -> off at s10, off -> on at
    s01, no substitutions while off. Tips show both copies of a state.
  - omega categories: one codon matrix per category (one-position changes,
    kappa on transitions, omega on nonsynonymous ones), all divided by one
    factor, the category-weighted mean rate, so that the mixture has mean
    rate 1; a site's likelihood is the weighted sum over the categories.
  - branch lengths count substitutions per nucleotide (x 3 for codons); with
    invariable sites the variable sites' rate is 1 / (1 - pinvar).

It is first shown to agree with the programs on the cases they share:
  - the covarion model with switching rates near 0 is the plain model with
    invariable sites of proportion 1 - p (iqtree2: HKY+I, GTR+I+G4, WAG+I,
    WAG+I+G4, Poisson+I, Poisson+I+G4 with fixed parameters; WAG+I is met only
    to about 1e-4 by eigen-based matrices, see the test);
  - M3 at codeml's own optimum (NSsites = 3, ncatG = 3, CodonFreq = 0, kappa
    and branch lengths estimated), with its printed parameters (6 decimals);
  - M3 with three equal omegas is codeml's one-omega model M0.
The other cases (covarion at ordinary switching rates, with and without
gamma rates, which the program does not combine with invariable sites; M3 at
fixed values, Ny98, M10) have no program to compare with and rest on this
evaluator alone.
"""
import os
import re
import sys

import numpy as np
from scipy.linalg import expm
from scipy.special import logsumexp
from scipy.stats import beta as beta_dist

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_likelihood_reference as base  # noqa: E402

FIX_DIR = base.FIX_DIR
OUT = os.path.join(os.path.dirname(FIX_DIR), "lnl_covarion_omega_reference.txt")

SWITCH = (0.6, 0.4)          # s01 (off -> on), s10 (on -> off): p = 0.6
# near 0 with p = 0.3: the limit of a plain model with pinvar 0.7
LIMIT_SWITCH = (3e-17, 7e-17)
LIMIT_PINVAR = 0.7

# ------------------------------------------------------------------ evaluator


class Pruner:
    """Pruning on site patterns of tip state sets; node 0 of the Newick is the
    root. tips: name -> list of tuples of allowed data states per site."""

    def __init__(self, newick, tips, nstates, copies=1):
        self.children, self.lengths, names = base.parse_newick(newick)
        self.tip_of = {i: n for i, n in enumerate(names) if n is not None}
        taxa = sorted(tips)
        count = {}
        for c in range(len(tips[taxa[0]])):
            key = tuple(tips[t][c] for t in taxa)
            count[key] = count.get(key, 0) + 1
        keys = list(count)
        self.weights = np.array([count[k] for k in keys], dtype=float)
        self.n = nstates * copies
        self.tips, self.inv = {}, np.ones((len(keys), nstates))
        for ti, t in enumerate(taxa):
            m = np.zeros((len(keys), nstates))
            for p, k in enumerate(keys):
                m[p, list(k[ti])] = 1.0
            self.inv *= m
            self.tips[t] = np.tile(m, (1, copies))
        sys.setrecursionlimit(100000)

    def class_lnl(self, q, pi, factor):
        """Per pattern ln(sum_j pi_j L_j) of one class: rate matrix q, branch
        lengths times factor."""
        npat = len(self.weights)
        lnscale = np.zeros(npat)

        def cond(node):
            if not self.children[node]:
                return self.tips[self.tip_of[node]]
            out = np.ones((npat, self.n))
            for ch in self.children[node]:
                p = np.maximum(expm(q * (self.lengths[ch] * factor)), 0.0)
                out *= cond(ch) @ p.T
            m = out.max(axis=1)
            lnscale[:] += np.log(m)
            return out / m[:, None]

        cl = cond(0)
        return np.log(cl @ pi) + lnscale

    def lnl(self, classes, pinvar=0.0, inv_pi=None):
        """classes: (weight, q, pi, branch factor) per class; the invariable
        part pinvar x sum_j inv_pi_j [every tip allows j]."""
        terms = [np.log(w) + self.class_lnl(q, pi, f) for w, q, pi, f in classes]
        if pinvar > 0.0:
            with np.errstate(divide="ignore"):
                terms.append(np.log(pinvar) + np.log(self.inv @ inv_pi))
        return float((self.weights * logsumexp(np.array(terms), axis=0)).sum())


def rate_matrix(exchange, pi):
    q = exchange * pi[None, :]
    np.fill_diagonal(q, 0.0)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q


def covarion_q(exchange, pi, s01, s10, rate):
    n = len(pi)
    p = s01 / (s01 + s10)
    b = exchange * pi[None, :]
    np.fill_diagonal(b, 0.0)
    b *= rate / (p * (pi[:, None] * b).sum())
    q = np.zeros((2 * n, 2 * n))
    q[:n, :n] = b
    for i in range(n):
        q[i, i] = -(b[i].sum() + s10)
        q[i, i + n] = s10
        q[i + n, i] = s01
        q[i + n, i + n] = -s01
    return q, np.concatenate([p * pi, (1.0 - p) * pi])


def covarion_classes(exchange, pi, switch, alpha=None):
    """One class per gamma category, which carries its rate in its matrix."""
    rates = base.gamma_mean_rates(alpha, 4) if alpha else np.array([1.0])
    out = []
    for r in rates:
        q, cpi = covarion_q(exchange, pi, switch[0], switch[1], r)
        out.append((1.0 / len(rates), q, cpi, 1.0))
    return out


def plain_classes(exchange, pi, alpha=None, pinvar=0.0):
    q = rate_matrix(exchange, pi)
    q /= -(pi * np.diag(q)).sum()
    rates = base.gamma_mean_rates(alpha, 4) if alpha else np.array([1.0])
    return [((1.0 - pinvar) / len(rates), q, pi, r / (1.0 - pinvar)) for r in rates]


def codon_sense():
    nuc = "TCAG"
    codons = [a + b + c for a in nuc for b in nuc for c in nuc]
    return [(c, base.GENETIC_CODE[i]) for i, c in enumerate(codons) if base.GENETIC_CODE[i] != "*"]


def codon_exchange(kappa, omega, sense):
    n = len(sense)
    s = np.zeros((n, n))
    for i in range(n):
        for j in range(n):
            a, b = sense[i][0], sense[j][0]
            diff = [k for k in range(3) if a[k] != b[k]]
            if i == j or len(diff) != 1:
                continue
            pair = {a[diff[0]], b[diff[0]]}
            r = kappa if pair in ({"A", "G"}, {"C", "T"}) else 1.0
            s[i, j] = r * (omega if sense[i][1] != sense[j][1] else 1.0)
    return s


def omega_classes(kappa, omegas, freqs, sense):
    pi = np.full(len(sense), 1.0 / len(sense))
    qs = [rate_matrix(codon_exchange(kappa, w, sense), pi) for w in omegas]
    factor = sum(f * -(pi * np.diag(q)).sum() for f, q in zip(freqs, qs))
    return [(f, q / factor, pi, 3.0) for f, q in zip(freqs, qs) if f > 0.0]


def m10_omegas(b_cats=4, g_cats=4, beta_ab=(1.0, 1.0), gamma_ab=(1.0, 1.0)):
    """Beta category medians, then gamma category means (shape a, rate b)
    plus 1."""
    q = (2.0 * np.arange(b_cats) + 1.0) / (2.0 * b_cats)
    betas = beta_dist.ppf(q, *beta_ab)
    a, b = gamma_ab
    gammas = base.gamma_mean_rates(a, g_cats) * a / b
    return list(betas) + list(gammas + 1.0)

# ------------------------------------------------------------------- codeml


def codeml_m3_optimum(work, names, seqs, newick):
    """codeml's M3 at its optimum: lnL, the tree with its branch lengths (per
    codon), kappa, the three frequencies and omegas as printed."""
    base.paml_files(work, names, seqs, base.tree_with_scaled_lengths(newick, 3.0))
    settings = {"seqtype": "1", "CodonFreq": "0", "model": "0", "NSsites": "3", "ncatG": "3",
                "icode": "0", "fix_kappa": "0", "kappa": "2", "fix_omega": "0", "omega": "0.4",
                "fix_alpha": "1", "alpha": "0", "fix_blength": "1", "Small_Diff": "1e-8"}
    lnl = base.paml_lnl(work, "codeml", settings)
    text = open(os.path.join(work, "out.txt")).read()
    head = re.search(r"lnL\(ntime:\s*(\d+)\s+np:\s*(\d+)\):\s*(-[0-9.]+)[^\n]*\n[^\n]*\n([^\n]*)\n", text)
    ntime = int(head.group(1))
    values = [float(x) for x in head.group(4).split()]
    kappa, p0, p1, w = values[ntime], values[ntime + 1], values[ntime + 2], values[ntime + 3:ntime + 6]
    tree = re.findall(r"^\((?:[A-Za-z_].*)\);$", text, re.M)[-1].replace(" ", "")
    return lnl, tree, kappa, (p0, p1, 1.0 - p0 - p1), tuple(w)

# ---------------------------------------------------------------------- main


def main():
    import tempfile
    import shutil
    work = tempfile.mkdtemp(prefix="covomega_")
    lines = []
    version = base.run(["iqtree2", "--version"]).split("\n")[0].split(" for ")[0]

    def record(case, fixture, tree, commands, values, primary):
        ref = values[primary]
        checks = " ".join("%s=%.10f(%+.1e)" % (k, v, v - ref) for k, v in values.items() if k != primary)
        lines.append("%s\t%s\t%s\t%s\t%.10f\t%s\t%s" % (case, fixture, tree, commands, ref, primary, checks))
        print("%-32s %.10f  %s" % (case, ref, checks), flush=True)

    # ----- covarion nucleotide models on dna17
    names, seqs = base.read_nexus_matrix(os.path.join(FIX_DIR, "dna17.nex"))
    newick = open(os.path.join(FIX_DIR, "dna17.tre")).read().replace("\n", "").strip()
    tree = os.path.join(work, "dna17.tre"); open(tree, "w").write(newick + "\n")
    phy = os.path.join(work, "dna17.phy"); base.write_phylip(phy, names, seqs)
    tips = base.tip_sets_dna(names, seqs)
    cov = Pruner(newick, tips, 4, copies=2)
    plain = Pruner(newick, tips, 4)
    fstr = ",".join("%g" % x for x in base.FREQS)
    rstr = ",".join("%g" % x for x in base.GTR_RATES)
    models = {}
    for name in ("JC", "HKY", "GTR"):
        q, pi = base.dna_model(name)
        exchange = q / pi[None, :]  # any scale: the covarion builder rescales
        np.fill_diagonal(exchange, 0.0)
        prset = "prset statefreqpr=fixed(%s)" % (fstr if name != "JC" else "equal")
        prset += {"JC": "", "HKY": " tratiopr=fixed(%g)" % base.KAPPA, "GTR": " revmatpr=fixed(%s)" % rstr}[name]
        models[name] = (exchange, pi, {"JC": 1, "HKY": 2, "GTR": 6}[name], prset)
    sw = "covswitchpr=fixed(%g,%g)" % SWITCH
    for name, gam in (("JC", False), ("HKY", False), ("HKY", True), ("GTR", False), ("GTR", True)):
        exchange, pi, nst, prset = models[name]
        value = cov.lnl(covarion_classes(exchange, pi, SWITCH, base.ALPHA if gam else None))
        cmd = "lset nst=%d covarion=yes rates=%s; %s %s%s;" % (
            nst, "gamma ngammacat=4" if gam else "equal", prset, sw, " shapepr=fixed(%g)" % base.ALPHA if gam else "")
        record("dna17_cov_%s%s" % (name.lower(), "_g4" if gam else ""), "lnl/dna17.nex", "lnl/dna17.tre",
               cmd, {"numpy": value}, "numpy")
    # the limit: iqtree2 and this evaluator's plain model beside its covarion one
    limit = "covswitchpr=fixed(%.18f,%.18f)" % LIMIT_SWITCH
    for name, gam in (("HKY", False), ("GTR", True)):
        exchange, pi, nst, prset = models[name]
        alpha = base.ALPHA if gam else None
        iq = {"HKY": "HKY{%g}+F{%s}" % (base.KAPPA, fstr), "GTR": "GTR{%s}+F{%s}" % (rstr, fstr)}[name]
        iq += "+I{%g}" % LIMIT_PINVAR + ("+G4{%g}" % base.ALPHA if gam else "")
        values = {"iqtree2": base.iqtree_lnl(work, phy, tree, iq, "DNA"),
                  "numpy_plain": plain.lnl(plain_classes(exchange, pi, alpha, LIMIT_PINVAR), LIMIT_PINVAR, pi),
                  "numpy_covarion": cov.lnl(covarion_classes(exchange, pi, LIMIT_SWITCH, alpha))}
        cmd = "lset nst=%d covarion=yes rates=%s; %s %s%s;" % (
            nst, "gamma ngammacat=4" if gam else "equal", prset, limit, " shapepr=fixed(%g)" % base.ALPHA if gam else "")
        record("dna17_cov_%s%s_limit" % (name.lower(), "_g4" if gam else ""), "lnl/dna17.nex", "lnl/dna17.tre",
               cmd, values, "iqtree2")

    # ----- covarion amino-acid models on aa37
    names, seqs = base.read_nexus_matrix(os.path.join(FIX_DIR, "aa37.nex"))
    newick = open(os.path.join(FIX_DIR, "aa37.tre")).read().replace("\n", "").strip()
    tree = os.path.join(work, "aa37.tre"); open(tree, "w").write(newick + "\n")
    phy = os.path.join(work, "aa37.phy"); base.write_phylip(phy, names, seqs)
    tips = base.tip_sets_aa(names, seqs)
    cov = Pruner(newick, tips, 20, copies=2)
    plain = Pruner(newick, tips, 20)
    for word, gam in (("Poisson", False), ("Wag", False), ("Wag", True), ("Jones", True), ("Equalin", False)):
        exchange, pi = base.aa_model(word)
        value = cov.lnl(covarion_classes(exchange, pi, SWITCH, base.ALPHA if gam else None))
        cmd = "lset covarion=yes rates=%s; prset aamodelpr=fixed(%s) %s%s%s;" % (
            "gamma ngammacat=4" if gam else "equal", word.lower(), sw, " shapepr=fixed(%g)" % base.ALPHA if gam else "",
            " statefreqpr=fixed(%s)" % ",".join("%g" % x for x in base.EQUALIN_FREQS) if word == "Equalin" else "")
        record("aa37_cov_%s%s" % (word.lower(), "_g4" if gam else ""), "lnl/aa37.nex", "lnl/aa37.tre",
               cmd, {"numpy": value}, "numpy")
    for word, gam in (("Wag", True), ("Poisson", False), ("Poisson", True), ("Wag", False)):
        exchange, pi = base.aa_model(word)
        alpha = base.ALPHA if gam else None
        dat = os.path.join(work, word.lower() + ".dat")
        base.write_dat(dat, word)
        iq = dat + "+I{%g}" % LIMIT_PINVAR + ("+G4{%g}" % base.ALPHA if gam else "")
        values = {"iqtree2": base.iqtree_lnl(work, phy, tree, iq, "AA"),
                  "numpy_plain": plain.lnl(plain_classes(exchange, pi, alpha, LIMIT_PINVAR), LIMIT_PINVAR, pi),
                  "numpy_covarion": cov.lnl(covarion_classes(exchange, pi, LIMIT_SWITCH, alpha))}
        cmd = "lset covarion=yes rates=%s; prset aamodelpr=fixed(%s) %s%s;" % (
            "gamma ngammacat=4" if gam else "equal", word.lower(), limit,
            " shapepr=fixed(%g)" % base.ALPHA if gam else "")
        record("aa37_cov_%s%s_limit" % (word.lower(), "_g4" if gam else ""), "lnl/aa37.nex", "lnl/aa37.tre",
               cmd, values, "iqtree2")

    # ----- codon models with omega categories on codon7
    names, seqs = base.read_nexus_matrix(os.path.join(FIX_DIR, "codon7.nex"))
    newick = open(os.path.join(FIX_DIR, "codon7.tre")).read().replace("\n", "").strip()
    sense = codon_sense()
    codons = [c for c, _ in sense]
    tips = {n: [(codons.index(s[i:i + 3]),) for i in range(0, len(s), 3)] for n, s in zip(names, seqs)}
    ev = Pruner(newick, tips, len(sense))
    head = "lset nucmodel=codon nst=2 code=universal omegavar=%s; prset statefreqpr=fixed(equal) tratiopr=fixed(%s)"

    # M3 at codeml's optimum, on codeml's tree
    lnl, m3tree, kappa, freqs, omegas = codeml_m3_optimum(work, names, seqs, newick)
    # Prset takes only increasing omegas; on this alignment codeml's optimum
    # merges two classes, so a tie in the printed digits is broken by 1e-6,
    # which moves lnL only to second order at the optimum. codeml's starting
    # values are random: how the merged classes share their frequency differs
    # from run to run, lnL not (within 1e-9).
    omegas = list(omegas)
    for k in (1, 2):
        if omegas[k] <= omegas[k - 1]:
            omegas[k] = omegas[k - 1] + 1e-6
    ours = base.tree_with_scaled_lengths(m3tree, 1.0 / 3.0)
    with open(os.path.join(FIX_DIR, "codon7_m3.tre"), "w") as f:
        f.write(base.wrap_newick(ours))
    opt = Pruner(ours, tips, len(sense))
    values = {"codeml": lnl, "numpy": opt.lnl(omega_classes(kappa, omegas, freqs, sense))}
    cmd = (head + " m3omegapr=fixed(%s) codoncatfreqs=fixed(%s);") % (
        "m3", "%.6f" % kappa, ",".join("%.6f" % w for w in omegas), ",".join("%.6f" % f for f in freqs))
    record("codon7_m3_codeml_optimum", "lnl/codon7.nex", "lnl/codon7_m3.tre", cmd, values, "codeml")

    # M3 with equal omegas is codeml's M0 (the test sets the omegas itself:
    # Prset takes only increasing ones)
    base.paml_files(work, names, seqs, base.tree_with_scaled_lengths(newick, 3.0))
    m0 = base.paml_lnl(work, "codeml", {"seqtype": "1", "CodonFreq": "0", "model": "0", "NSsites": "0",
                                        "icode": "0", "fix_kappa": "1", "kappa": "2", "fix_omega": "1",
                                        "omega": "0.4", "fix_alpha": "1", "alpha": "0", "ncatG": "1"})
    values = {"codeml": m0, "numpy": ev.lnl(omega_classes(2.0, (0.4, 0.4, 0.4), (0.5, 0.3, 0.2), sense))}
    cmd = (head + " m3omegapr=fixed(0.1,0.4,1.5) codoncatfreqs=fixed(0.5,0.3,0.2);") % ("m3", "2")
    record("codon7_m3_equal_omegas_0.4", "lnl/codon7.nex", "lnl/codon7.tre", cmd, values, "codeml")

    for kappa, omegas, freqs in ((2.0, (0.05, 0.8, 3.5), (0.5, 0.3, 0.2)), (1.5, (0.3, 1.2, 6.0), (0.2, 0.2, 0.6))):
        cmd = (head + " m3omegapr=fixed(%s) codoncatfreqs=fixed(%s);") % (
            "m3", "%g" % kappa, ",".join("%g" % w for w in omegas), ",".join("%g" % f for f in freqs))
        record("codon7_m3_k%g_w%g_%g_%g" % ((kappa,) + omegas), "lnl/codon7.nex", "lnl/codon7.tre", cmd,
               {"numpy": ev.lnl(omega_classes(kappa, omegas, freqs, sense))}, "numpy")
    for w1, w3, freqs in ((0.2, 3.0, (0.6, 0.3, 0.1)), (0.05, 8.0, (0.3, 0.5, 0.2))):
        cmd = (head + " ny98omega1pr=fixed(%g) ny98omega3pr=fixed(%g) codoncatfreqs=fixed(%s);") % (
            "ny98", "2", w1, w3, ",".join("%g" % f for f in freqs))
        record("codon7_ny98_w%g_%g" % (w1, w3), "lnl/codon7.nex", "lnl/codon7.tre", cmd,
               {"numpy": ev.lnl(omega_classes(2.0, (w1, 1.0, w3), freqs, sense))}, "numpy")
    # M10 at its starting values: Beta(1, 1) and Gamma(1, 1) + 1 categories,
    # four each, the class frequencies fixed and shared within each class
    omegas = m10_omegas()
    for f0 in (0.7, 0.4):
        freqs = [f0 / 4] * 4 + [(1.0 - f0) / 4] * 4
        cmd = (head + " codoncatfreqs=fixed(%g,%g,0);") % ("m10", "2", f0, 1.0 - f0)
        record("codon7_m10_p%g" % f0, "lnl/codon7.nex", "lnl/codon7.tre", cmd,
               {"numpy": ev.lnl(omega_classes(2.0, omegas, freqs, sense))}, "numpy")

    with open(OUT, "w") as f:
        f.write("# Made by tools/make_covarion_omega_reference.py with %s and codeml of Debian's iqtree\n" % version)
        f.write("# and paml packages, and the script's own matrix-exponential pruning evaluator (numpy, scipy).\n")
        f.write("# Tab-separated: case, fixture, tree (Newick over several lines: join them), our commands,\n")
        f.write("# reference lnL, its source, the other values (difference to the reference). Limit cases:\n")
        f.write("# switching rates near 0 against the plain model with invariable sites of proportion 1 - p.\n")
        for l in lines:
            f.write(l + "\n")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
