#!/usr/bin/python3
"""Targets of the model-parameter moves: the prior of each parameter
truncated to the bounds that its moves keep and to the floor of its
Dirichlet proposals, as moments of the statistics that the sampler tests
record.

The bounds: tratio, omega and the revmat rates (relative to the first
stored rate) [0.01, 100]; the raw rates of a rate multiplier (relative to
the first) [1e-6, 100]; the gamma shape [0.05, 50] within its uniform
prior; the switching rates [0.01, 100] under an exponential prior, the
uniform bounds otherwise; the symmetric-Dirichlet hyperparameter
[1e-6, 100], or [max(lo, 1e-6), hi] under Uniform(lo, hi); the Ny98 third
omega [1, 100]; the M3 omegas 0 <= w0 <= w1 <= w2 <= 100; the M10 beta and
gamma parameters [0.05, 20] (their uniform prior), the gamma pair also
with its 95 % quantile at most 100. Dirichlet floors: 1e-6 for the
proportions of tratio, revmat and the raw rates, 1e-4 for state, category
and multistate frequencies.

One-dimensional targets are integrated with scipy.integrate.quad; the
Dirichlet targets are sampled from the untruncated prior and kept where
they meet the bounds and the floor (rejection sampling, so the kept draws
follow the truncated prior exactly), 2e7 draws from a fixed seed, whose
Monte Carlo error is far below the tolerance of the tests. The M3 target,
whose prior is the program's joint term of three ordered omegas, is
integrated in three dimensions with scipy.integrate.nquad.

Run from the repository root with Debian's python3-numpy and -scipy:
    /usr/bin/python3 tools/make_param_move_targets.py
It writes tests/mcmc/data/param_move_targets.txt.
"""

import math

import numpy as np
from scipy import integrate, special, stats

OUT = "tests/mcmc/data/param_move_targets.txt"
DRAWS = 20_000_000
CHUNK = 1_000_000
rng = np.random.default_rng(20261226)

RATIO_MIN, RATIO_MAX = 0.01, 100.0
RAW_MIN, RAW_MAX = 1e-6, 100.0
RATIO_FLOOR, FREQ_FLOOR = 1e-6, 1e-4

cases = []


def case(name, values):
    cases.append((name, values))


def moments_1d(density, lo, hi, functions, points=None):
    """E[f(x)] under density on [lo, hi] for every named f."""
    z = integrate.quad(density, lo, hi, limit=400, points=points, epsabs=0, epsrel=1e-12)[0]
    out = {}
    for key, f in functions.items():
        out[key] = integrate.quad(lambda x: f(x) * density(x), lo, hi, limit=400, points=points,
                                  epsabs=0, epsrel=1e-12)[0] / z
    return out


def sampled(draw, keep, functions):
    """E[f] over the draws that keep accepts, chunk by chunk."""
    sums = {key: 0.0 for key in functions}
    kept = 0
    for _ in range(DRAWS // CHUNK):
        x = draw(CHUNK)
        x = x[keep(x)]
        kept += len(x)
        for key, f in functions.items():
            sums[key] += float(np.sum(f(x)))
    return {key: s / kept for key, s in sums.items()}


# ------------------------------------------------------------ tratio, omega

def ratio_beta(name, a1, a2):
    # The proportion x = k / (1 + k) follows Beta(a1, a2) on the image of
    # the bounds of k.
    lo, hi = RATIO_MIN / (1 + RATIO_MIN), RATIO_MAX / (1 + RATIO_MAX)
    case(name, moments_1d(lambda x: stats.beta.pdf(x, a1, a2), lo, hi,
                          {"x": lambda x: x, "x2": lambda x: x * x}))


ratio_beta("TratioFlat", 1, 1)
ratio_beta("TratioBeta23", 2, 3)
ratio_beta("OmegaDirichlet25", 2, 5)


# ------------------------------------------------------------ revmat

def revmat(name, d):
    # The prior's numbers run A<->C to G<->T, the stored rates G<->T to
    # A<->C: stored rate i pairs with number 5 - i.
    alpha = np.array(d[::-1], dtype=float)

    def keep(p):
        r = p[:, 1:] / p[:, :1]
        return np.all((r >= RATIO_MIN) & (r <= RATIO_MAX), axis=1) & np.all(p >= RATIO_FLOOR, axis=1)

    case(name, sampled(lambda n: rng.dirichlet(alpha, n), keep,
                       {"p0": lambda p: p[:, 0], "p5": lambda p: p[:, 5], "p0sq": lambda p: p[:, 0] ** 2,
                        "p5sq": lambda p: p[:, 5] ** 2}))


revmat("RevmatFlat", [1, 1, 1, 1, 1, 1])
revmat("RevmatDirichlet123456", [1, 2, 3, 4, 5, 6])


# ------------------------------------------------------------ state frequencies

def frequencies(name, alpha):
    alpha = np.array(alpha, dtype=float)
    n = len(alpha)
    case(name, sampled(lambda k: rng.dirichlet(alpha, k), lambda p: np.all(p >= FREQ_FLOOR, axis=1),
                       {"p0": lambda p: p[:, 0], "plast": lambda p: p[:, n - 1], "p0sq": lambda p: p[:, 0] ** 2}))


frequencies("StatefreqFlat", [1, 1, 1, 1])
frequencies("StatefreqDirichlet2345", [2, 3, 4, 5])
frequencies("CatFreqsDirichlet123", [1, 2, 3])  # Ny98 and M3 category frequencies
frequencies("CatFreqsM10Flat", [1, 1])          # the two class totals of M10


# ------------------------------------------------------------ rate multipliers

def raw_rates(name, alpha):
    alpha = np.array(alpha, dtype=float)

    def keep(p):
        r = p[:, 1:] / p[:, :1]
        return np.all((r >= RAW_MIN) & (r <= RAW_MAX), axis=1) & np.all(p >= RATIO_FLOOR, axis=1)

    case(name, sampled(lambda n: rng.dirichlet(alpha, n), keep,
                       {"p0": lambda p: p[:, 0], "p1": lambda p: p[:, 1], "p0sq": lambda p: p[:, 0] ** 2}))


raw_rates("RateMultThree", [1, 1, 1])


# ------------------------------------------------------------ one-number parameters

def uniform(name, lo, hi):
    case(name, {"x": (lo + hi) / 2, "x2": (lo * lo + lo * hi + hi * hi) / 3})


def exponential(name, rate, lo, hi, shift=0.0):
    case(name, moments_1d(lambda x: math.exp(-rate * (x - shift)), lo, hi,
                          {"x": lambda x: x, "x2": lambda x: x * x}))


uniform("ShapeUniform", 0.05, 50.0)
exponential("ShapeExponential2", 2.0, 0.05, 50.0)
uniform("PinvarUniform", 0.0, 1.0)
uniform("CorrelationUniform", -0.5, 0.9)
uniform("SwitchUniform", 0.0, 100.0)
exponential("SwitchExponential1", 1.0, 0.01, 100.0)
uniform("SymdirUniform", 1e-6, 20.0)
exponential("SymdirExponential2", 2.0, 1e-6, 100.0)
exponential("Ny98Omega3Exponential1", 1.0, 1.0, 100.0, shift=1.0)
uniform("Ny98Omega3Uniform", 1.0, 50.0)
uniform("M10BetaUniform", 0.05, 20.0)
case("Ny98Omega1Beta23", moments_1d(lambda x: stats.beta.pdf(x, 2, 3), 0.0, 1.0,
                                     {"x": lambda x: x, "x2": lambda x: x * x}))


# ------------------------------------------------------------ M10 gamma parameters

def m10_gamma(name, lo, hi, quantile_max):
    # Shape a and rate b uniform on [lo, hi]^2, kept where the 95 %
    # quantile of Gamma(a, rate b), q(a, 1) / b, is at most quantile_max:
    # for each a the rates from max(lo, q(a, 1) / quantile_max) to hi.
    def lower(a):
        return max(lo, stats.gamma.ppf(0.95, a) / quantile_max)

    def width(a, f):
        b0 = lower(a)
        return 0.0 if b0 >= hi else f(a, b0, hi)

    mass = integrate.quad(lambda a: width(a, lambda a, b0, b1: b1 - b0), lo, hi, limit=400, epsrel=1e-11)[0]
    out = {
        "a": lambda a, b0, b1: a * (b1 - b0),
        "b": lambda a, b0, b1: (b1 * b1 - b0 * b0) / 2,
        "a2": lambda a, b0, b1: a * a * (b1 - b0),
        "b2": lambda a, b0, b1: (b1 ** 3 - b0 ** 3) / 3,
    }
    case(name, {key: integrate.quad(lambda a: width(a, f), lo, hi, limit=400, epsrel=1e-11)[0] / mass
                for key, f in out.items()})


m10_gamma("M10GammaUniform", 0.05, 20.0, 100.0)


# ------------------------------------------------------------ M3 omegas

def triple(a, b, c):
    def inv4(x):
        return 1.0 / x ** 4
    return (2 * inv4(3 * a + 2 * b + 2 * c + 1) + inv4(3 * a + 2 * b + c + 1) + inv4(3 * a + 3 * b + c + 1)
            - 2 * inv4(3 * a + 3 * b + 2 * c + 1) - inv4(3 * a + 2 * b + 3 * c + 1) + inv4(3 * a + 3 * b + 3 * c + 1))


def m3(name, top):
    # 0 <= a <= b <= c <= top; c outermost.
    def integral(f):
        return integrate.nquad(lambda a, b, c: f(a, b, c) * triple(a, b, c),
                               [lambda b, c: [0, b], lambda c: [0, c], [0, top]],
                               opts=[{"epsrel": 1e-10}, {"epsrel": 1e-10}, {"epsrel": 1e-10, "limit": 200,
                                                                             "points": [1, 10]}])[0]
    z = integral(lambda a, b, c: 1.0)
    keys = {"w0": lambda a, b, c: a, "w1": lambda a, b, c: b, "w2": lambda a, b, c: c,
            "w0sq": lambda a, b, c: a * a}
    case(name, {key: integral(f) / z for key, f in keys.items()})


m3("M3Exponential", 100.0)


# ------------------------------------------------------------ symmetric Dirichlet with multistate blocks

def symdir_blocks(name, rate, fixed=None):
    # The hyperparameter from its exponential prior on [1e-6, 100] (or a
    # fixed value), a three-state and a four-state block from
    # Dirichlet(alpha) given alpha; kept where every frequency reaches the
    # floor. The exponential is drawn by inversion on its truncated range.
    def draw(n):
        if fixed is not None:
            alpha = np.full(n, fixed)
        else:
            lo, hi = 1e-6, 100.0
            u = rng.random(n)
            alpha = lo - np.log1p(-u * -np.expm1(-rate * (hi - lo))) / rate
        g3 = rng.standard_gamma(np.repeat(alpha[:, None], 3, axis=1))
        g4 = rng.standard_gamma(np.repeat(alpha[:, None], 4, axis=1))
        with np.errstate(invalid="ignore", divide="ignore"):
            f3 = g3 / g3.sum(axis=1, keepdims=True)
            f4 = g4 / g4.sum(axis=1, keepdims=True)
        return np.column_stack([alpha, f3, f4])

    def keep(x):
        f = x[:, 1:]
        return np.all(np.isfinite(f), axis=1) & np.all(f >= FREQ_FLOOR, axis=1)

    keys = {"f3a": lambda x: x[:, 1], "f3asq": lambda x: x[:, 1] ** 2, "f4dsq": lambda x: x[:, 7] ** 2}
    if fixed is None:
        keys.update({"alpha": lambda x: x[:, 0], "alphasq": lambda x: x[:, 0] ** 2})
    case(name, sampled(draw, keep, keys))


symdir_blocks("SymdirExponential2Blocks", 2.0)
symdir_blocks("MultistateFixed03", None, fixed=0.3)


# ------------------------------------------------------------ amino-acid models

weights = np.array([0.3, 0.2, 0.1, 0.1, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05])
probs = weights / weights.sum()
case("AamodelMixed", {"m0": probs[0], "m1": probs[1], "m2": probs[2], "m9": probs[9]})


with open(OUT, "w") as out:
    out.write("# Written by tools/make_param_move_targets.py: the truncated targets of the parameter moves.\n")
    for name, values in cases:
        out.write(f"case {name}\n")
        for key, value in values.items():
            out.write(f"{key} {value:.12g}\n")
        out.write("end\n")
print(f"wrote {len(cases)} cases to {OUT}")
