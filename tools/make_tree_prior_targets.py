#!/usr/bin/python3
"""Targets of the tree-prior parameter proposals on a frozen clock tree.

With every move but the chosen ones at rate 0 and one all-missing
character, a run samples the speciation rate, the extinction rate or theta
from its prior times the tree prior of the fixed tree, truncated to the
bounds of the moves. This script gives the mean and variance of each
sampled value under that target by numerical quadrature
(scipy.integrate.quad and dblquad), the tree prior written out from its
closed form: the birth-death density of the node times relative to the top
split, and the coalescent density of the node depths.

The tree is the user tree of tests/fixtures/prior_only6.nex, which a clock
run starts from with every node at its level: depths 0.25, 0.5, 0.25, 0.75
and 1.0 (the top split). The test checks that the run starts from these
depths before it compares anything.

Run from the repository root with Debian's python3-scipy:
    /usr/bin/python3 tools/make_tree_prior_targets.py
It writes tests/mcmc/data/tree_prior_targets.txt.
"""

import math

from scipy import integrate

N_TAXA = 6
DEPTHS = [0.25, 0.5, 0.25, 0.75, 1.0]  # interior nodes, the top split last
USER_TREE = "usertree = (alpha,(((beta,gamma),delta),(epsilon,zeta)));"

# Props items (cell + 1) of the moves.
SPECIATION_WINDOW, EXTINCTION_WINDOW, THETA_WINDOW = 11, 12, 13
SPECIATION_MULTIPLIER, EXTINCTION_MULTIPLIER = 31, 32


def ln_birth_death(lam, mu, s):
    """Log density of the relative node times, as the prior states it."""
    top = DEPTHS[-1]
    times = [d / top for d in DEPTHS[:-1]]
    if lam == mu:
        return sum(math.log(1.0 + mu * s) - 2.0 * math.log(1.0 + mu * s * t) for t in times)
    r = lam - mu

    def scaled(t):
        # (1 - e^(-r t)) / r without cancellation for r near 0.
        return -math.expm1(-r * t) / r

    def p(t):
        # P(t) = s (L - M) / (s L + (L (1 - s) - M) e^(-r t)), divided through by r.
        return s / (s * lam * scaled(t) + math.exp(-r * t))

    def node(t):
        return math.log(1.0 / s) + 2.0 * math.log(p(t)) - r * t

    survival = math.log(1.0 - (1.0 / s) * p(1.0) * math.exp(-r))
    return (N_TAXA - 2) * math.log(lam) + sum(node(t) - survival for t in times)


def ln_coalescent(theta):
    total = (N_TAXA - 1) * math.log(2.0 / theta)
    previous, j = 0.0, N_TAXA
    for t in sorted(DEPTHS):
        total -= j * (j - 1) * (t - previous) / theta
        previous, j = t, j - 1
    return total


def ln_uniform(lo, hi):
    return lambda x: -math.log(hi - lo)


def ln_exponential(rate):
    return lambda x: math.log(rate) - rate * x


def moments(density, lo, hi, points=None):
    z = integrate.quad(density, lo, hi, points=points, limit=200, epsabs=0, epsrel=1e-11)[0]
    m1 = integrate.quad(lambda x: x * density(x), lo, hi, points=points, limit=200, epsabs=0, epsrel=1e-11)[0] / z
    m2 = integrate.quad(lambda x: x * x * density(x), lo, hi, points=points, limit=200, epsabs=0, epsrel=1e-11)[0] / z
    return m1, m2 - m1 * m1


CASES = []


def case(name, commands, items, targets):
    CASES.append((name, commands, items, targets))


def one_rate(name, prset, items, column, prior, tree, lo, hi):
    # Shifted so that the largest log density is near 0.
    grid = [lo + (hi - lo) * (k + 0.5) / 400 for k in range(400)]
    top = max(prior(x) + tree(x) for x in grid)
    density = lambda x: math.exp(prior(x) + tree(x) - top) if x > 0.0 else 0.0
    mean, var = moments(density, lo, hi, points=[g for g in grid[::40]])
    case(name, [prset], items, [(column, mean, var)])


BD = "prset brlenspr=clock:birthdeath "
for step, sp_item, ex_item in (("Window", SPECIATION_WINDOW, EXTINCTION_WINDOW),
                                ("Multiplier", SPECIATION_MULTIPLIER, EXTINCTION_MULTIPLIER)):
    one_rate("SpeciationUniform" + step, BD + "speciationpr=uniform(0,10) extinctionpr=fixed(0.5) sampleprob=0.5;",
             [sp_item], "lambda", ln_uniform(0, 10), lambda x: ln_birth_death(x, 0.5, 0.5), 0.0, 10.0)
    one_rate("SpeciationExponential" + step, BD + "speciationpr=exponential(2) extinctionpr=fixed(0.5);",
             [sp_item], "lambda", ln_exponential(2), lambda x: ln_birth_death(x, 0.5, 1.0), 0.5, 100.0)
    one_rate("ExtinctionUniform" + step, BD + "speciationpr=fixed(2) extinctionpr=uniform(0,10) sampleprob=0.5;",
             [ex_item], "mu", ln_uniform(0, 10), lambda x: ln_birth_death(2.0, x, 0.5), 0.0, 2.0)
    one_rate("ExtinctionExponential" + step, BD + "speciationpr=fixed(2) extinctionpr=exponential(1);",
             [ex_item], "mu", ln_exponential(1), lambda x: ln_birth_death(2.0, x, 1.0), 0.0, 2.0)

# Both rates estimated: the region extinction <= speciation <= 10.
for step, items in (("Windows", [SPECIATION_WINDOW, EXTINCTION_WINDOW]),
                    ("Multipliers", [SPECIATION_MULTIPLIER, EXTINCTION_MULTIPLIER])):
    def joint(mu, lam):
        return math.exp(ln_exponential(2)(mu) + ln_birth_death(lam, mu, 0.5)) if lam > 0.0 else 0.0
    opts = dict(epsabs=0, epsrel=1e-9)
    z = integrate.dblquad(joint, 0.0, 10.0, 0.0, lambda lam: lam, **opts)[0]
    stats = []
    for column, f in (("lambda", lambda mu, lam: lam), ("mu", lambda mu, lam: mu)):
        m1 = integrate.dblquad(lambda mu, lam: f(mu, lam) * joint(mu, lam), 0.0, 10.0, 0.0, lambda lam: lam,
                               **opts)[0] / z
        m2 = integrate.dblquad(lambda mu, lam: f(mu, lam) ** 2 * joint(mu, lam), 0.0, 10.0, 0.0,
                               lambda lam: lam, **opts)[0] / z
        stats.append((column, m1, m2 - m1 * m1))
    case("SpeciationAndExtinction" + step,
         [BD + "speciationpr=uniform(0,10) extinctionpr=exponential(2) sampleprob=0.5;"], items, stats)

CO = "prset brlenspr=clock:coalescence growthpr=fixed(0) "
one_rate("ThetaExponentialWindow", CO + "thetapr=exponential(5);", [THETA_WINDOW], "theta", ln_exponential(5),
         ln_coalescent, 0.01, 100.0)
one_rate("ThetaUniformWindow", CO + "thetapr=uniform(0.1,2);", [THETA_WINDOW], "theta", ln_uniform(0.1, 2),
         ln_coalescent, 0.1, 2.0)


def main():
    lines = ["# Written by tools/make_tree_prior_targets.py; do not edit.",
             "# depths: the interior depths of the starting tree, the top split last;",
             "# moves: the Props items left at rate 1 (every other at 0);",
             "# target COLUMN mean variance: of that sample-file column under the target."]
    lines.append("depths " + " ".join(repr(d) for d in DEPTHS))
    lines.append("usertree " + USER_TREE)
    for name, commands, items, targets in CASES:
        lines.append("case " + name)
        lines += ["command " + c for c in commands]
        lines.append("moves " + " ".join(str(i) for i in items))
        for column, mean, var in targets:
            lines.append("target %s %r %r" % (column, mean, var))
        lines.append("end")
    with open("tests/mcmc/data/tree_prior_targets.txt", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
