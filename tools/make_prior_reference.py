#!/usr/bin/python3
"""Reference log prior terms of fixed chain states, for the prior tests.

Each case names a fixture, the model commands typed after it, the values
that the test writes into the run's parameters (by parameter kind) and the
branch lengths or node depths that it writes into the tree of the first
chain. The expected terms come from scipy.stats densities with the
constants that the program leaves out added back (the beta and Dirichlet
normalisers of the ratio and rate priors), the coalescent as a sum of
exponential waiting times with rate j(j-1)/theta plus ln(2/(j(j-1))) per
coalescence, and the birth-death prior in decimal arithmetic at 60 digits,
so that close rates keep their digits. Every birth-death node-time factor
is checked to integrate to 1 over (0, 1) with scipy.integrate.quad.

Run from the repository root with Debian's python3-scipy:
    /usr/bin/python3 tools/make_prior_reference.py
It writes tests/mcmc/data/prior_reference.txt.
"""

import decimal
import math

from scipy import integrate, special, stats

# Parameter kinds, as the program numbers them.
TRATIO, REVMAT, OMEGA, STATEFREQ, SHAPE, PINVAR, CORRELATION, SWITCHRATES = 0, 1, 2, 3, 4, 5, 6, 7
BRLENS, SPECIATION, EXTINCTION, THETA, AAMODEL, GROWTH = 10, 11, 12, 13, 14, 17

N_TAXA = 6  # run_dna.nex
BRLENS9 = [0.05, 0.31, 0.12, 0.002, 0.7, 0.09, 1.4, 0.27, 0.011]
# Interior depths in ascending order, the top split last.
DEPTHS = [0.1, 0.25, 0.4, 0.7, 1.3]

decimal.getcontext().prec = 60
D = decimal.Decimal


def ratio_beta(r, a1, a2):
    x1 = r / (1.0 + r)
    return stats.beta.logpdf(x1, a1, a2) + special.betaln(a1, a2)


def dirichlet_unnormalised(x, alpha):
    return stats.dirichlet.logpdf(x, alpha) + sum(special.gammaln(alpha)) - special.gammaln(sum(alpha))


def uniform(x, lo, hi):
    return stats.uniform.logpdf(x, loc=lo, scale=hi - lo)


def expon(x, rate):
    return stats.expon.logpdf(x, scale=1.0 / rate)


def coalescent(depths, theta):
    total = 0.0
    previous = 0.0
    j = N_TAXA
    for t in sorted(depths):
        rate = j * (j - 1) / theta
        total += stats.expon.logpdf(t - previous, scale=1.0 / rate) + math.log(2.0 / (j * (j - 1)))
        previous = t
        j -= 1
    return total


def bd_node(t, lam, mu, s):
    """ln(1/s) + 2 ln P(t) + (mu - lam) t, in decimal."""
    t, lam, mu, s = D(t), D(lam), D(mu), D(s)
    p = s * (lam - mu) / (s * lam + (lam * (1 - s) - mu) * ((mu - lam) * t).exp())
    return (1 / s).ln() + 2 * p.ln() + (mu - lam) * t


def bd_survival(t, lam, mu, s):
    t, lam, mu, s = D(t), D(lam), D(mu), D(s)
    p = s * (lam - mu) / (s * lam + (lam * (1 - s) - mu) * ((mu - lam) * t).exp())
    return (1 - (1 / s) * p * ((mu - lam) * t).exp()).ln()


def bd_factor(t, lam, mu, s):
    """ln of the density of one node time t in (0, 1)."""
    if lam == mu:
        return math.log(1 + mu * s) - 2 * math.log(1 + mu * s * t)
    return float(D(lam).ln() + bd_node(t, lam, mu, s) - bd_survival(1, lam, mu, s))


def birth_death(depths, lam, mu, s):
    top = depths[-1]
    times = [d / top for d in depths[:-1]]
    if lam == mu:
        return sum(math.log(1 + mu * s) - 2 * math.log(1 + mu * s * t) for t in times)
    total = (N_TAXA - 2) * D(lam).ln()
    for t in times:
        total += bd_node(t, lam, mu, s) - bd_survival(1, lam, mu, s)
    return float(total)


BD_RATES = {"Unequal": (2.0, 0.5), "Equal": (1.5, 1.5), "Close": (1.5, 1.5 - 1e-7), "Reversed": (0.8, 1.1)}
BD_PRSET = "prset brlenspr=clock:birthdeath speciationpr=uniform(0,10) extinctionpr=exponential(2) sampleprob=0.5;"

REVMAT_DIRICHLET = [1, 2, 3, 4, 5, 6]        # in the order of the Prset list, A<->C first
REVMAT_STORED = [1.0, 2.0, 0.5, 1.5, 3.0, 0.8]  # G<->T first
STATEFREQ_ALPHA = [2, 3, 4, 5]
STATEFREQ_P = [0.1, 0.2, 0.3, 0.4]
AAMODEL_LOG_PROBS = [math.log(w / 55.0) for w in range(1, 11)]

CASES = []


def case(name, fixture, commands, values, terms, tree=None, subvalues=None):
    CASES.append((name, fixture, commands, values, subvalues or {}, tree, terms))


case("DnaDefaults", "run_dna.nex", ["prset statefreqpr=dirichlet(2,3,4,5);"],
     {STATEFREQ: STATEFREQ_ALPHA},
     {STATEFREQ: stats.dirichlet.logpdf(STATEFREQ_P, STATEFREQ_ALPHA),
      BRLENS: sum(expon(b, 10.0) for b in BRLENS9)},
     tree=("brlens", BRLENS9), subvalues={STATEFREQ: STATEFREQ_P})
case("TratioBeta", "run_dna.nex", ["lset nst=2;", "prset tratiopr=beta(2,3);"],
     {TRATIO: [2.5]}, {TRATIO: ratio_beta(2.5, 2, 3)})
case("TratioOneUnderBetaOneOne", "run_dna.nex", ["lset nst=2;"], {TRATIO: [1.0]}, {TRATIO: ratio_beta(1.0, 1, 1)})
case("GtrInvGammaUniformBrlens", "run_dna.nex",
     ["lset nst=6 rates=invgamma;",
      "prset revmatpr=dirichlet(1,2,3,4,5,6) shapepr=uniform(0.1,20) pinvarpr=uniform(0,0.8) "
      "brlenspr=unconstrained:uniform(0,10);"],
     {REVMAT: REVMAT_STORED, SHAPE: [0.8], PINVAR: [0.3]},
     {REVMAT: dirichlet_unnormalised([r / sum(REVMAT_STORED) for r in REVMAT_STORED], REVMAT_DIRICHLET[::-1]),
      SHAPE: uniform(0.8, 0.1, 20), PINVAR: uniform(0.3, 0, 0.8),
      BRLENS: sum(uniform(b, 0.000001, 10) for b in BRLENS9)},
     tree=("brlens", BRLENS9))
case("ShapeExponential", "run_dna.nex", ["lset rates=gamma;", "prset shapepr=exponential(2);"],
     {SHAPE: [0.8]}, {SHAPE: expon(0.8, 2)})
case("AdgammaCovarionExponential", "run_dna.nex",
     ["lset rates=adgamma covarion=yes;", "prset ratecorrpr=uniform(-0.5,0.9) covswitchpr=exponential(3);"],
     {CORRELATION: [0.3], SWITCHRATES: [0.4, 1.2]},
     {CORRELATION: uniform(0.3, -0.5, 0.9), SWITCHRATES: expon(0.4, 3) + expon(1.2, 3)})
case("CovarionUniform", "run_dna.nex", ["lset covarion=yes;", "prset covswitchpr=uniform(0,50);"],
     {SWITCHRATES: [3.0, 7.0]}, {SWITCHRATES: uniform(3, 0, 50) + uniform(7, 0, 50)})
case("OmegaDirichlet", "run_codon.nex", ["lset nucmodel=codon;", "prset omegapr=dirichlet(2,5);"],
     {OMEGA: [0.7]}, {OMEGA: ratio_beta(0.7, 2, 5)})
case("AamodelMixed", "run_protein.nex", ["prset aamodelpr=mixed;"],
     {AAMODEL: [3.0]}, {AAMODEL: AAMODEL_LOG_PROBS[3]}, subvalues={AAMODEL: AAMODEL_LOG_PROBS})
for label, (lam, mu) in BD_RATES.items():
    for calibrated in (False, True):
        commands = (["calibrate alpha=2;"] if calibrated else []) + [BD_PRSET]
        terms = {BRLENS: birth_death(DEPTHS, lam, mu, 0.5)}
        if label == "Unequal":
            terms[SPECIATION] = uniform(lam, 0, 10)
            terms[EXTINCTION] = expon(mu, 2)
        case(("Calibrated" if calibrated else "") + "BirthDeath" + label, "run_dna.nex", commands,
             {SPECIATION: [lam], EXTINCTION: [mu]}, terms, tree=("depths", DEPTHS))
case("SpeciationExponentialExtinctionUniform", "run_dna.nex",
     ["prset brlenspr=clock:birthdeath speciationpr=exponential(3) extinctionpr=uniform(0,4);"],
     {SPECIATION: [1.1], EXTINCTION: [0.6]}, {SPECIATION: expon(1.1, 3), EXTINCTION: uniform(0.6, 0, 4)})
for calibrated in (False, True):
    commands = (["calibrate alpha=2;"] if calibrated else []) + ["prset brlenspr=clock:coalescence thetapr=exponential(5);"]
    case(("Calibrated" if calibrated else "") + "Coalescent", "run_dna.nex", commands,
         {THETA: [0.3]}, {THETA: expon(0.3, 5), BRLENS: coalescent(DEPTHS, 0.3)}, tree=("depths", DEPTHS))
    commands = (["calibrate alpha=2;"] if calibrated else []) + ["prset brlenspr=clock:uniform;"]
    case(("Calibrated" if calibrated else "") + "ClockUniform", "run_dna.nex", commands, {}, {BRLENS: 0.0},
         tree=("depths", DEPTHS))
case("ThetaUniform", "run_dna.nex", ["prset brlenspr=clock:coalescence thetapr=uniform(0.1,2);"],
     {THETA: [0.3]}, {THETA: uniform(0.3, 0.1, 2), BRLENS: coalescent(DEPTHS, 0.3)}, tree=("depths", DEPTHS))
case("GrowthExponential", "run_dna.nex", ["prset brlenspr=clock:coalescence growthpr=exponential(2);"],
     {GROWTH: [0.4]}, {GROWTH: expon(0.4, 2)})
case("GrowthUniform", "run_dna.nex", ["prset brlenspr=clock:coalescence growthpr=uniform(0,3);"],
     {GROWTH: [0.4]}, {GROWTH: uniform(0.4, 0, 3)})

# Node-time factors at single times, and their integrals over (0, 1).
FACTOR_TIMES = [0.001, 0.2, 0.5, 0.9, 0.999]
FACTOR_RATES = [(2.0, 0.5, 0.5), (1.5, 1.5, 0.5), (1.5, 1.5 - 1e-7, 0.5), (1.5, 1.5 + 1e-9, 1.0),
                (0.8, 1.1, 0.25), (3.0, 0.0, 1.0)]


def fmt(x):
    return repr(float(x))


def main():
    lines = ["# Written by tools/make_prior_reference.py; do not edit.",
             "# values/subvalues KIND v...: the first parameter of that kind in chain 1;",
             "# brlens: the branches of the nodes with an ancestor, in post-order;",
             "# depths: the interior nodes with an ancestor, along the interior post-order;",
             "# term KIND value: the log prior of that parameter."]
    for name, fixture, commands, values, subvalues, tree, terms in CASES:
        lines.append("case " + name)
        lines.append("fixture " + fixture)
        lines += ["command " + c for c in commands]
        for kind, vs in values.items():
            lines.append("values %d %s" % (kind, " ".join(fmt(v) for v in vs)))
        for kind, vs in subvalues.items():
            lines.append("subvalues %d %s" % (kind, " ".join(fmt(v) for v in vs)))
        if tree is not None:
            lines.append(tree[0] + " " + " ".join(fmt(v) for v in tree[1]))
        for kind, value in terms.items():
            lines.append("term %d %s" % (kind, fmt(value)))
        lines.append("end")
    lines.append("case BirthDeathNodeFactors")
    for lam, mu, s in FACTOR_RATES:
        integral, _ = integrate.quad(lambda t: math.exp(bd_factor(t, lam, mu, s)), 0.0, 1.0,
                                     epsabs=1e-13, epsrel=1e-12)
        assert abs(integral - 1.0) < 1e-9, (lam, mu, s, integral)
        for t in FACTOR_TIMES:
            lines.append("factor %s %s %s %s %s" % (fmt(lam), fmt(mu), fmt(s), fmt(t), fmt(bd_factor(t, lam, mu, s))))
    lines.append("end")
    with open("tests/mcmc/data/prior_reference.txt", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
