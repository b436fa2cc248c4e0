#!/usr/bin/python3
"""Exact topology posteriors of small data sets, for the topology-move tests.

Under Jukes-Cantor with equal frequencies and an Exponential(10) prior on
every branch of an unrooted tree, the posterior probability of each
topology and the posterior mean tree length are ratios of integrals over the
branch lengths: five of them for four taxa, seven for five. They are
computed by tensor-product Gauss-Laguerre quadrature in x = 10 b (the
exponential prior is the Laguerre weight) at two orders, whose results must
agree to the tolerance given per case, far below the Monte Carlo error of
any test run. The program's bounds [1e-6, 100] on a branch remove a prior
mass of 1e-5 per branch, alike for every topology, and are left out.

A site's likelihood is the sum over the states of the interior nodes, with
P(t)[i][j] = 1/4 + (delta_ij - 1/4) exp(-4t/3) (checked against scipy's
matrix exponential); patterns are read from the fixtures' matrices (plain
A, C, G, T only). A case may split the characters into divisions with
branch lengths of their own: the topology's weight is then the product of
the divisions' integrals, and each division has a tree length.

Run from the repository root with Debian's python3-numpy and -scipy (about
ten minutes):
    /usr/bin/python3 tools/make_topology_posteriors.py
It writes tests/mcmc/data/topology_posteriors.txt: per case its fixture,
the commands that the test types, one line per topology (the sides of its
splits that leave out the first taxon, then the probability) and one
treelength line per division.
"""

import collections
import re

import numpy as np
from scipy import linalg, special

RATE = 10.0
HALVES = ["partition halves = 2: 1-8, 9-17;", "set partition=halves;", "unlink brlens=(all);"]
# name, fixture, commands, character ranges of the divisions (1-based,
# inclusive), quadrature orders, tolerance.
CASES = [
    ("FourClose", "topo_four_close.nex", [], [(1, 17)], (24, 32), 1e-7),
    ("FourLong", "topo_four_long.nex", [], [(1, 24)], (24, 32), 1e-7),
    ("FourCloseHalves", "topo_four_close.nex", HALVES, [(1, 8), (9, 17)], (24, 32), 1e-7),
    ("Five", "topo_five.nex", [], [(1, 15)], (12, 14), 5e-5),
]


def read_matrix(path):
    text = open(path).read()
    body = re.search(r"matrix(.*?);", text, re.S | re.I).group(1)
    names, rows = [], []
    for line in body.strip().splitlines():
        name, seq = line.split()
        names.append(name)
        rows.append(seq.upper())
    return names, rows


def site_patterns(rows, first, last):
    states = {"A": 0, "C": 1, "G": 2, "T": 3}
    return collections.Counter(tuple(states[r[i]] for r in rows) for i in range(first - 1, last))


def transition(z, i, j):
    return 0.25 + ((1.0 if i == j else 0.0) - 0.25) * z


def check_transition():
    q = np.full((4, 4), 1.0 / 3.0)
    np.fill_diagonal(q, -1.0)
    for t in (0.003, 0.1, 0.7, 2.5):
        p = linalg.expm(q * t)
        z = np.exp(-4.0 * t / 3.0)
        for i in range(4):
            for j in range(4):
                assert abs(p[i, j] - transition(z, i, j)) < 1e-14, (t, i, j)


def cherry(za, zb, sa, sb):
    """Conditional likelihoods of a cherry's node, one array per state."""
    return [transition(za, x, sa) * transition(zb, x, sb) for x in range(4)]


def towards(z, cl):
    """Sum over y of P(z)[m][y] cl[y], for every state m."""
    total = sum(cl)
    return [0.25 * total + z * (cl[m] - 0.25 * total) for m in range(4)]


# Four taxa: ((p, q), (s, t)); branches p, q, inner, s, t.
def topologies4():
    return [((0, 1), (2, 3)), ((0, 2), (1, 3)), ((0, 3), (1, 2))]


def splits4(top):
    return [frozenset(top[1])]


def lnl4(top, patterns, z):
    (p, q), (s, t) = top
    zp, zq, ze, zs, zt = z
    lnl = 0.0
    for pattern, count in patterns.items():
        left = towards(ze, cherry(zp, zq, pattern[p], pattern[q]))
        right = cherry(zs, zt, pattern[s], pattern[t])
        lnl = lnl + count * np.log(0.25 * sum(left[m] * right[m] for m in range(4)))
    return lnl


# Five taxa: ((p, q), r, (s, t)); branches p, q, inner 1, r, inner 2, s, t.
def topologies5():
    out = []
    for r in range(5):
        rest = [t for t in range(5) if t != r]
        for b in rest[1:]:
            c, d = [t for t in rest if t not in (rest[0], b)]
            out.append(((rest[0], b), r, (c, d)))
    return out


def splits5(top):
    (p, q), r, (s, t) = top
    return [frozenset((p, q)), frozenset((s, t))]


def lnl5(top, patterns, z):
    (p, q), r, (s, t) = top
    zp, zq, z1, zr, z2, zs, zt = z
    lnl = 0.0
    for pattern, count in patterns.items():
        one = towards(z1, cherry(zp, zq, pattern[p], pattern[q]))
        two = towards(z2, cherry(zs, zt, pattern[s], pattern[t]))
        prob = sum(transition(zr, m, pattern[r]) * one[m] * two[m] for m in range(4))
        lnl = lnl + count * np.log(0.25 * prob)
    return lnl


def integrals(tops, lnl_of, branches, patterns, order):
    """Per topology the sums of L and of L times the tree length, scaled by
    one common factor; the grid is walked one value of the first branch at a
    time."""
    x, w = special.roots_laguerre(order)
    b = x / RATE
    z = np.exp(-4.0 * b / 3.0)
    rest = branches - 1

    def axis(values, k):
        s = [1] * rest
        s[k] = order
        return values.reshape(s)

    zs = [axis(z, k) for k in range(rest)]
    weight, length = 1.0, 0.0
    for k in range(rest):
        weight = weight * axis(w, k)
        length = length + axis(b, k)
    scale = None
    sums = {top: [0.0, 0.0] for top in tops}
    for i in range(order):
        chunk = {top: lnl_of(top, patterns, [z[i]] + zs) for top in tops}
        top_value = max(v.max() for v in chunk.values())
        if scale is None or top_value > scale:
            if scale is not None:
                for v in sums.values():
                    v[0] *= np.exp(scale - top_value)
                    v[1] *= np.exp(scale - top_value)
            scale = top_value
        for top, lnl in chunk.items():
            like = np.exp(lnl - scale) * weight * w[i]
            sums[top][0] += like.sum()
            sums[top][1] += (like * (length + b[i])).sum()
    return sums


def posterior(ntax, patterns_by_division, order):
    tops, lnl_of, branches, splits_of = (
        (topologies4(), lnl4, 5, splits4) if ntax == 4 else (topologies5(), lnl5, 7, splits5))
    per_division = [integrals(tops, lnl_of, branches, p, order) for p in patterns_by_division]
    weight = {top: np.prod([d[top][0] for d in per_division]) for top in tops}
    total = sum(weight.values())
    probs = {top: weight[top] / total for top in tops}
    lengths = [sum(probs[top] * d[top][1] / d[top][0] for top in tops) for d in per_division]
    return probs, lengths, splits_of


def split_name(split, names, ntax):
    side = split if 0 not in split else frozenset(range(ntax)) - split
    return "".join(names[t] for t in sorted(side))


def main():
    check_transition()
    lines = [
        "# Written by tools/make_topology_posteriors.py; do not edit.",
        "# Jukes-Cantor, equal frequencies, Exponential(10) branch lengths.",
        "# topology SIDE... P: the sides of its splits without the first taxon;",
        "# treelength D MEAN: posterior mean tree length of division D (1-based).",
    ]
    for name, fixture, commands, ranges, orders, tolerance in CASES:
        names, rows = read_matrix("tests/fixtures/" + fixture)
        ntax = len(names)
        patterns = [site_patterns(rows, first, last) for first, last in ranges]
        low, low_lengths, _ = posterior(ntax, patterns, orders[0])
        high, high_lengths, splits_of = posterior(ntax, patterns, orders[1])
        for top in high:
            assert abs(low[top] - high[top]) < tolerance, (name, top, low[top], high[top])
        for a, b in zip(low_lengths, high_lengths):
            assert abs(a - b) < tolerance * b, (name, a, b)
        lines.append("case " + name)
        lines.append("fixture " + fixture)
        for command in commands:
            lines.append("command " + command)
        for top in sorted(high, key=lambda t: -high[t]):
            sides = sorted(split_name(s, names, ntax) for s in splits_of(top))
            lines.append("topology %s %.10f" % (" ".join(sides), high[top]))
        for d, mean in enumerate(high_lengths):
            lines.append("treelength %d %.10f" % (d + 1, mean))
        lines.append("end")
        print(name, "done", flush=True)
    with open("tests/mcmc/data/topology_posteriors.txt", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
