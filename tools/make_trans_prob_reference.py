#!/usr/bin/python3
"""Reference transition probabilities of the rate-matrix models
(tests/likelihood/data/trans_prob_reference.txt).

Each case builds its rate matrix Q here, from the model's definition, with
its mean rate scaled as the model says, and writes P(t) = scipy's
expm(t Q) for a few branch lengths t. The cases hold their parameters, so
the tests read everything they need from the file. Run with Debian's
/usr/bin/python3 (python3-numpy, python3-scipy).

File format: "case NAME N", then lines "KEY v1 v2 ..." of parameters, a line
"lengths t1 t2 ...", then for each length N lines of N values (row = from
state), and "end".

Usage: tools/make_trans_prob_reference.py [OUTPUT]
"""
import os
import sys

import numpy as np
import scipy
from scipy import linalg

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NUC = "ACGT"
# Standard genetic code, codons in the order first position slowest, A C G T.
CODE = ("KNKNTTTTRSRSIIMI" "QHQHPPPPRRRRLLLL" "EDEDAAAAGGGGVVVV" "*Y*YSSSS*CWCLFLF")

rng = np.random.default_rng(20261226)


def dirichlet(n):
    return rng.dirichlet(np.full(n, 2.0))


def exchangeability(a, b, nst, kappa, rates):
    """rates: A<->C, A<->G, A<->T, C<->G, C<->T, G<->T."""
    if nst == 1:
        return 1.0
    if nst == 2:
        return kappa if {a, b} in ({0, 2}, {1, 3}) else 1.0
    pairs = [(0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3)]
    return rates[pairs.index((min(a, b), max(a, b)))]


def reversible(r, pi):
    q = r * pi[np.newaxis, :]
    np.fill_diagonal(q, 0.0)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q


def mean_rate(q, pi):
    return -np.dot(pi, np.diag(q))


def normalised(q, pi):
    return q / mean_rate(q, pi)


def nuc_matrix(pi, nst, kappa, rates):
    r = np.array([[exchangeability(a, b, nst, kappa, rates) if a != b else 0.0 for b in range(4)] for a in range(4)])
    return normalised(reversible(r, pi), pi)


def doublet_matrix(pi, nst, kappa, rates):
    r = np.zeros((16, 16))
    for i in range(16):
        for j in range(16):
            a, b = divmod(i, 4), divmod(j, 4)
            diff = [k for k in range(2) if a[k] != b[k]]
            if len(diff) == 1:
                k = diff[0]
                r[i, j] = exchangeability(a[k], b[k], nst, kappa, rates)
    return normalised(reversible(r, pi), pi)


def sense_codons():
    return [c for c in range(64) if CODE[c] != "*"]


def codon_matrix(pi, nst, kappa, rates, omega):
    codons = sense_codons()
    n = len(codons)
    r = np.zeros((n, n))
    for i, ci in enumerate(codons):
        for j, cj in enumerate(codons):
            a = (ci // 16, ci // 4 % 4, ci % 4)
            b = (cj // 16, cj // 4 % 4, cj % 4)
            diff = [k for k in range(3) if a[k] != b[k]]
            if len(diff) != 1:
                continue
            k = diff[0]
            x = 1.0 if CODE[ci] == CODE[cj] else omega
            r[i, j] = x * exchangeability(a[k], b[k], nst, kappa, rates)
    return normalised(reversible(r, pi), pi)


def covarion_matrix(pi, nst, kappa, rates, s01, s10, rate):
    m = len(pi)
    on = np.array([[exchangeability(a, b, nst, kappa, rates) * pi[b] if a != b else 0.0 for b in range(m)]
                   for a in range(m)])
    p_on = s01 / (s01 + s10)
    # Mean substitution rate at the stationary on/off proportions is rate.
    on *= rate / (p_on * np.dot(pi, on.sum(axis=1)))
    q = np.zeros((2 * m, 2 * m))
    q[:m, :m] = on
    for i in range(m):
        q[i, i + m] = s10
        q[i + m, i] = s01
    np.fill_diagonal(q, 0.0)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q


def standard_matrix(pi, ordered):
    n = len(pi)
    r = np.array([[1.0 if i != j and (not ordered or abs(i - j) == 1) else 0.0 for j in range(n)] for i in range(n)])
    return normalised(reversible(r, pi), pi)


def revmat_values(rates):
    """Our Revmat values run G<->T, C<->T, C<->G, A<->T, A<->G, A<->C."""
    return list(reversed(rates))


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests/likelihood/data/trans_prob_reference.txt")
    gtr_rates = [1.5, 4.1, 0.7, 1.2, 5.3, 1.0]
    pi4 = np.array([0.1, 0.2, 0.3, 0.4])
    equal4 = np.full(4, 0.25)
    cases = []

    def add(name, q, lengths, **params):
        cases.append((name, q, lengths, params))

    add("f81_equal", nuc_matrix(equal4, 1, 1.0, None), [0.0, 0.1, 1.5, 60.0], pi=equal4)
    add("f81", nuc_matrix(pi4, 1, 1.0, None), [0.37, 2.0], pi=pi4)
    add("hky", nuc_matrix(pi4, 2, 2.5, None), [0.37, 2.0], pi=pi4, kappa=[2.5])
    add("k80", nuc_matrix(equal4, 2, 5.0, None), [0.2], pi=equal4, kappa=[5.0])
    no_purines = np.array([0.0, 0.45, 0.0, 0.55])
    add("hky_no_purines", nuc_matrix(no_purines, 2, 2.0, None), [0.3], pi=no_purines, kappa=[2.0])
    add("gtr", nuc_matrix(pi4, 6, 1.0, gtr_rates), [0.0, 0.25, 3.0], pi=pi4, revmat=revmat_values(gtr_rates))
    pi16 = dirichlet(16)
    add("doublet_nst6", doublet_matrix(pi16, 6, 1.0, gtr_rates), [0.3, 1.1], pi=pi16,
        revmat=revmat_values(gtr_rates))
    add("doublet_nst2", doublet_matrix(pi16, 2, 3.0, None), [0.3], pi=pi16, kappa=[3.0])
    pi61 = dirichlet(61)
    add("codon_nst2", codon_matrix(pi61, 2, 2.0, None, 0.3), [0.2], pi=pi61, kappa=[2.0], omega=[0.3])
    add("codon_nst6", codon_matrix(pi61, 6, 1.0, gtr_rates, 1.7), [0.5], pi=pi61, revmat=revmat_values(gtr_rates),
        omega=[1.7])
    add("covarion_nst2", covarion_matrix(pi4, 2, 3.0, None, 0.4, 0.7, 1.3), [0.2, 1.0], pi=pi4, kappa=[3.0],
        switch=[0.4, 0.7], rate=[1.3])
    add("covarion_nst2_slow", covarion_matrix(pi4, 2, 3.0, None, 0.4, 0.7, 0.45), [0.2], pi=pi4, kappa=[3.0],
        switch=[0.4, 0.7], rate=[0.45])
    pi20 = dirichlet(20)
    add("aa_equalin", normalised(reversible(np.ones((20, 20)), pi20), pi20), [0.5], pi=pi20)
    add("aa_poisson", normalised(reversible(np.ones((20, 20)), np.full(20, 0.05)), np.full(20, 0.05)), [0.5])
    pi5 = dirichlet(5)
    add("std_unordered5", standard_matrix(pi5, False), [0.4], pi=pi5)
    pi4s = dirichlet(4)
    add("std_ordered4", standard_matrix(pi4s, True), [0.4], pi=pi4s)
    for n in range(2, 11):
        add("std_equal_unordered%d" % n, standard_matrix(np.full(n, 1.0 / n), False), [0.0, 0.35, 40.0])
    for n in range(3, 7):
        add("std_equal_ordered%d" % n, standard_matrix(np.full(n, 1.0 / n), True), [0.0, 0.35, 40.0])
    pi2 = np.array([0.3, 0.7])
    add("binary", standard_matrix(pi2, False), [0.0, 0.4, 50.0], pi=pi2)

    with open(out_path, "w") as f:
        f.write("# made by tools/make_trans_prob_reference.py with numpy %s, scipy %s\n"
                % (np.__version__, scipy.__version__))
        f.write("# P(t) = scipy.linalg.expm(t Q), Q built from each model's definition\n")
        for name, q, lengths, params in cases:
            n = q.shape[0]
            f.write("case %s %d\n" % (name, n))
            for key, values in params.items():
                f.write("%s %s\n" % (key, " ".join(repr(float(v)) for v in values)))
            f.write("lengths %s\n" % " ".join(repr(float(t)) for t in lengths))
            for t in lengths:
                p = linalg.expm(t * q)
                for row in p:
                    f.write(" ".join(repr(float(v)) for v in row) + "\n")
            f.write("end\n")


if __name__ == "__main__":
    main()
