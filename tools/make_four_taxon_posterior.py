#!/usr/bin/python3
"""Exact posteriors of the four-taxon fixtures, for the topology-move tests.

Under Jukes-Cantor with equal frequencies and an Exponential(10) prior on
each of the five branches of an unrooted four-taxon tree, the posterior
probability of each of the three topologies and the posterior mean tree
length are ratios of five-dimensional integrals over the branch lengths.
They are computed here by tensor-product Gauss-Laguerre quadrature in
x = 10 b (the exponential prior is the Laguerre weight), at two orders whose
results must agree to 1e-7, so the quadrature error is far below the Monte
Carlo error of any test run. The program's bounds [1e-6, 100] on a branch
remove a prior mass of 1e-5 per branch, nearly alike for the three
topologies, and are left out.

The likelihood of a site is the sum over the states of the two interior
nodes, with P(t)[i][j] = 1/4 + (delta_ij - 1/4) exp(-4t/3); patterns are
read from the fixtures' matrices (plain A, C, G, T only).

Run from the repository root with Debian's python3-numpy and -scipy:
    /usr/bin/python3 tools/make_four_taxon_posterior.py
It writes tests/mcmc/data/four_taxon_posterior.txt.
"""

import collections
import re

import numpy as np
from scipy import linalg, special

RATE = 10.0
FIXTURES = ["topo_four_close.nex", "topo_four_long.nex"]
ORDERS = (24, 32)
TAXA = ["A", "B", "C", "D"]
# Each topology by the taxon that joins A, the other two forming a cherry.
TOPOLOGIES = [("AB|CD", (0, 1, 2, 3)), ("AC|BD", (0, 2, 1, 3)), ("AD|BC", (0, 3, 1, 2))]


def read_matrix(path):
    text = open(path).read()
    body = re.search(r"matrix(.*?);", text, re.S | re.I).group(1)
    rows = {}
    for line in body.strip().splitlines():
        name, seq = line.split()
        rows[name] = seq.upper()
    return [rows[t] for t in TAXA]


def site_patterns(rows):
    states = {"A": 0, "C": 1, "G": 2, "T": 3}
    return collections.Counter(tuple(states[r[i]] for r in rows) for i in range(len(rows[0])))


def transition(z, i, j):
    return 0.25 + ((1.0 if i == j else 0.0) - 0.25) * z


def integrals(patterns, order):
    """Sums of L, of L times the tree length, per topology."""
    x, w = special.roots_laguerre(order)
    b = x / RATE
    z = np.exp(-4.0 * b / 3.0)
    shape = [order] * 5

    def axis(values, k):
        s = [1] * 5
        s[k] = order
        return values.reshape(s)

    # Branch axes: 0 and 1 the cherry of the first pair, 2 the inner branch,
    # 3 and 4 the other pair.
    za, zb, ze, zc, zd = (axis(z, k) for k in range(5))
    weight = np.ones(shape)
    length = np.zeros(shape)
    for k in range(5):
        weight = weight * axis(w, k)
        length = length + axis(b, k)
    results = {}
    for name, order4 in TOPOLOGIES:
        lnl = np.zeros(shape)
        for pattern, count in patterns.items():
            s1, s2, s3, s4 = (pattern[t] for t in order4)
            prob = np.zeros(shape)
            for y in range(4):
                inner = sum(transition(za, xs, s1) * transition(zb, xs, s2) * transition(ze, xs, y) for xs in range(4))
                prob = prob + inner * transition(zc, y, s3) * transition(zd, y, s4)
            lnl = lnl + count * np.log(0.25 * prob)
        results[name] = lnl
    top = max(v.max() for v in results.values())
    out = {}
    for name, lnl in results.items():
        like = np.exp(lnl - top) * weight
        out[name] = (like.sum(), (like * length).sum())
    return out, top


def check_transition():
    """The closed form against the matrix exponential of the rate matrix."""
    q = np.full((4, 4), 1.0 / 3.0)
    np.fill_diagonal(q, -1.0)
    for t in (0.003, 0.1, 0.7, 2.5):
        p = linalg.expm(q * t)
        z = np.exp(-4.0 * t / 3.0)
        for i in range(4):
            for j in range(4):
                assert abs(p[i, j] - transition(z, i, j)) < 1e-14, (t, i, j)


def posterior(patterns, order):
    sums, _ = integrals(patterns, order)
    total = sum(s for s, _ in sums.values())
    probs = {name: s / total for name, (s, _) in sums.items()}
    mean_length = sum(t for _, t in sums.values()) / total
    return probs, mean_length


def main():
    lines = [
        "# Written by tools/make_four_taxon_posterior.py; do not edit.",
        "# Jukes-Cantor, equal frequencies, Exponential(10) branch lengths:",
        "# topology SPLIT probability; treelength posterior mean.",
    ]
    check_transition()
    for fixture in FIXTURES:
        patterns = site_patterns(read_matrix("tests/fixtures/" + fixture))
        low, low_tl = posterior(patterns, ORDERS[0])
        high, high_tl = posterior(patterns, ORDERS[1])
        for name in low:
            assert abs(low[name] - high[name]) < 1e-7, (fixture, name, low[name], high[name])
        assert abs(low_tl - high_tl) < 1e-7 * high_tl, (fixture, low_tl, high_tl)
        lines.append("case " + fixture)
        for name, _ in TOPOLOGIES:
            lines.append("topology %s %.12f" % (name, high[name]))
        lines.append("treelength %.12f" % high_tl)
        lines.append("end")
        print(fixture, high, high_tl)
    with open("tests/mcmc/data/four_taxon_posterior.txt", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
