#!/usr/bin/python3
"""Reference numbers of the clock-tree prior, for the prior-only tests of the
clock topology moves.

Under the coalescent every ranked labelled history (the order in which pairs
of lineages join) has the same probability, and the tree prior is one
function of the sorted interior depths t_1 < ... < t_(n-1):
    (2/theta)^(n-1) exp(-sum_k j (j - 1) (t_k - t_(k-1)) / theta),
j = n for the first interval and one less for each next. The script
enumerates the histories of n = 4, 5 and 6 tips and counts

  shape n TEXT P     the ranked tree shapes (tips unlabelled, interior
                     nodes numbered by their rank, 1 the lowest), and
  topology n TEXT P  the labelled rooted topologies (tips by their taxon
                     number from 0), for n = 4,

written the way the test writes a tree: a tip as "x" or its number, an
interior node as its rank (shapes only) followed by its two children in
sorted order, "(a,b)".

  calibrated n NAME VALUE

are the moments of a calibrated tree of n = 3 and 4 taxa in which taxon 0
has the age AGE and the others age 0, with the waiting time w uniform on
(WAIT_LO, WAIT_HI) and theta fixed at THETA. The state is w with the
interior depths; taxon 0 lies at depth AGE / w and every parent must lie
above its children, so the joint density is p(w) times the prior above on
that region: the ordered times with the one at which taxon 0 first joins
above AGE / w. In each history the prior is a product of exponential
intervals, so the region is the whole space less a finite simplex of the
intervals up to that join, integrated with scipy.integrate.nquad; the
result is integrated over w with scipy.integrate.quad:
  wait_mean        E[w]
  root_depth_mean  E[t_(n-1)], the top split's depth
  root_age_mean    E[w t_(n-1)], its age
  dated_joins_top  P(taxon 0 joins the others at the top split)

Run from the repository root with Debian's python3-scipy:
    /usr/bin/python3 tools/make_clock_prior_reference.py
It writes tests/mcmc/data/clock_prior_reference.txt.
"""

import itertools
import math
from collections import Counter

from scipy import integrate

THETA = 1.0
AGE = 0.5
WAIT_LO, WAIT_HI = 0.5, 2.0
OUT = "tests/mcmc/data/clock_prior_reference.txt"


def histories(n):
    """Every ranked labelled history of n tips: for each, the ranked shape,
    the labelled topology and the rank at which tip 0 first joins."""
    out = []

    def walk(lineages, k):
        if len(lineages) == 1:
            shape, topo, joined = lineages[0][0], lineages[0][1], lineages[0][3]
            out.append((shape, topo, joined))
            return
        for i, j in itertools.combinations(range(len(lineages)), 2):
            a, b = lineages[i], lineages[j]
            shape = str(k) + "(" + ",".join(sorted([a[0], b[0]])) + ")"
            topo = "(" + ",".join(sorted([a[1], b[1]])) + ")"
            has_dated = a[2] or b[2]
            joined = a[3] if a[3] else (b[3] if b[3] else (k if has_dated else 0))
            rest = [x for m, x in enumerate(lineages) if m not in (i, j)]
            walk(rest + [(shape, topo, has_dated, joined)], k + 1)

    walk([("x", str(t), t == 0, 0) for t in range(n)], 1)
    return out


def interval_rates(n):
    """The rate j (j - 1) / theta of each of the n - 1 intervals between
    coalescences, the first one (j = n) first. Written as intervals the
    prior is a product of exponential densities, times the constant
    prod 2 / (j (j - 1)) that each history keeps."""
    return [j * (j - 1) / THETA for j in range(n, 1, -1)]


def below_depth(rates, depth, weight):
    """Integral over the intervals s_1..s_k whose sum lies below depth of
    weight(sum) times their exponential densities (a finite simplex,
    integrated with scipy.integrate.nquad; x_0 = s_k is the innermost)."""
    k = len(rates)

    def func(*x):
        total = sum(x)
        value = weight(total)
        for r, s in zip(rates, reversed(x)):
            value *= r * math.exp(-r * s)
        return value

    def make_range(i):
        def rng(*outer):
            return [0.0, max(depth - sum(outer), 0.0)]

        return rng

    value, _ = integrate.nquad(func, [make_range(i) for i in range(k)], opts={"epsabs": 1e-14, "epsrel": 1e-12})
    return value


def history_mass(n, joined, dated_depth):
    """Mass and top-depth moment of one history in which taxon 0 first
    joins at rank joined: the first joined intervals must sum to at least
    dated_depth, the later ones are free."""
    rates = interval_rates(n)
    constant = math.prod(2.0 / (j * (j - 1)) for j in range(n, 1, -1))
    first, later = rates[:joined], rates[joined:]
    mass_above = 1.0 - below_depth(first, dated_depth, lambda t: 1.0)
    sum_above = sum(1.0 / r for r in first) - below_depth(first, dated_depth, lambda t: t)
    top = sum_above + mass_above * sum(1.0 / r for r in later)
    return constant * mass_above, constant * top


def calibrated_moments(n):
    hist = histories(n)
    by_join = Counter(h[2] for h in hist)
    # With every tip at depth 0 the histories share the whole prior mass.
    assert abs(sum(c * history_mass(n, k, 0.0)[0] for k, c in by_join.items()) - 1.0) < 1e-12

    def z(w, moment, only_top=False):
        return sum(c * history_mass(n, k, AGE / w)[moment] for k, c in by_join.items()
                   if not only_top or k == n - 1)

    def quad(g):
        value, _ = integrate.quad(g, WAIT_LO, WAIT_HI, epsabs=1e-14, epsrel=1e-12)
        return value

    norm = quad(lambda w: z(w, 0))
    return {
        "wait_mean": quad(lambda w: w * z(w, 0)) / norm,
        "root_depth_mean": quad(lambda w: z(w, 1)) / norm,
        "root_age_mean": quad(lambda w: w * z(w, 1)) / norm,
        "dated_joins_top": quad(lambda w: z(w, 0, only_top=True)) / norm,
    }


def main():
    lines = [
        "# Clock-tree prior references made by tools/make_clock_prior_reference.py",
        "# theta %g, taxon 0 of age %g, waiting time uniform on (%g, %g)" % (THETA, AGE, WAIT_LO, WAIT_HI),
    ]
    for n in (4, 5, 6):
        hist = histories(n)
        for shape, count in sorted(Counter(h[0] for h in hist).items()):
            lines.append("shape %d %s %.17g" % (n, shape, count / len(hist)))
        if n == 4:
            for topo, count in sorted(Counter(h[1] for h in hist).items()):
                lines.append("topology %d %s %.17g" % (n, topo, count / len(hist)))
    for n in (3, 4):
        for name, value in calibrated_moments(n).items():
            lines.append("calibrated %d %s %.12g" % (n, name, value))
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
