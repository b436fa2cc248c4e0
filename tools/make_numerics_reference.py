#!/usr/bin/python3
"""Reference tables for the numerical routines (tests/numerics/data/).

Values come from Debian's numpy and scipy (run with /usr/bin/python3 after
`apt-get install python3-numpy python3-scipy`), except the *_port tables,
which come from this script's own transcription of the published algorithms
the program implements (AS 32, AS 70, AS 91 and the discrete gamma), so that
the program's discrete gamma can be held to its algorithm far more tightly
than to the exact distribution.

Every table is plain text: '#' lines are comments, then one case a line,
numbers separated by blanks, printed with 17 significant digits.

Usage: tools/make_numerics_reference.py [OUTPUT_DIR]
"""
import math
import os
import sys

import numpy as np
from scipy import linalg, special, stats

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def g17(x):
    return "%.17g" % x


def write_table(out_dir, name, header, rows):
    with open(os.path.join(out_dir, name), "w") as f:
        for line in header:
            f.write("# " + line + "\n")
        for row in rows:
            f.write(" ".join(g17(v) if isinstance(v, float) else str(v) for v in row) + "\n")


# ---------------------------------------------------------------------------
# Transcription of the published algorithms, operation for operation as the
# program computes them (IEEE doubles, the same libm calls).

def port_log_gamma(x):
    f = 1.0
    z = x
    if x < 7.0:
        f = x
        z = x + 1.0
        while z < 7.0:
            f *= z
            z += 1.0
    u = 1.0 / (z * z)
    return (-math.log(f) + (z - 0.5) * math.log(z) - z + 0.918938533204673 +
            (((0.000793650793651 - 0.000595238095238 * u) * u - 0.002777777777778) * u +
             0.083333333333333) / z)


def port_incomplete_gamma(x, alpha, ln_gamma_alpha):
    accurate, overflow = 1e-8, 1e30
    if x == 0.0:
        return 0.0
    if x < 0.0 or alpha <= 0.0:
        return -1.0
    factor = math.exp(alpha * math.log(x) - x - ln_gamma_alpha)
    if x <= 1.0 or x < alpha:
        term, total, rn = 1.0, 1.0, alpha
        while True:
            rn += 1.0
            term *= x / rn
            total += term
            if not term > accurate:
                break
        return total * factor / alpha
    a = 1.0 - alpha
    b = a + x + 1.0
    c = 0.0
    pn = [1.0, x, x + 1.0, x * b, 0.0, 0.0]
    g = pn[2] / pn[3]
    while True:
        a += 1.0
        b += 2.0
        c += 1.0
        an = a * c
        pn[4] = b * pn[2] - an * pn[0]
        pn[5] = b * pn[3] - an * pn[1]
        if pn[5] != 0.0:
            rn = pn[4] / pn[5]
            dif = abs(g - rn)
            if dif <= accurate and dif <= accurate * rn:
                return 1.0 - factor * g
            g = rn
        for i in range(4):
            pn[i] = pn[i + 2]
        if abs(pn[4]) >= overflow:
            for i in range(4):
                pn[i] /= overflow


def port_normal_quantile(p):
    a0, a1, a2, a3 = -0.322232431088, -1.0, -0.342242088547, -0.0204231210245
    a4 = -0.453642210148e-4
    b0, b1, b2 = 0.0993484626060, 0.588581570495, 0.531103462366
    b3, b4 = 0.103537752850, 0.0038560700634
    p1 = p if p < 0.5 else 1.0 - p
    if p1 < 1e-20:
        return -9999.0
    y = math.sqrt(math.log(1.0 / (p1 * p1)))
    z = y + ((((y * a4 + a3) * y + a2) * y + a1) * y + a0) / ((((y * b4 + b3) * y + b2) * y + b1) * y + b0)
    return -z if p < 0.5 else z


def port_chi_square_quantile(p, v):
    e, aa = 0.5e-6, 0.6931471805
    if p < 0.000002 or p > 0.999998 or v <= 0.0:
        return -1.0
    xx = v / 2.0
    c = xx - 1.0
    g = port_log_gamma(xx)
    if v < -1.24 * math.log(p):
        ch = math.pow(p * xx * math.exp(g + xx * aa), 1.0 / xx)
        if ch - e < 0.0:
            return ch
    elif v <= 0.32:
        ch = 0.4
        a = math.log(1.0 - p)
        while True:
            q = ch
            p1 = 1.0 + ch * (4.67 + ch)
            p2 = ch * (6.73 + ch * (6.66 + ch))
            t = -0.5 + (4.67 + 2.0 * ch) / p1 - (6.73 + ch * (13.32 + 3.0 * ch)) / p2
            ch -= (1.0 - math.exp(a + g + 0.5 * ch + c * aa) * p2 / p1) / t
            if not abs(q / ch - 1.0) - 0.01 > 0.0:
                break
    else:
        x = port_normal_quantile(p)
        p1 = 0.222222 / v
        ch = v * math.pow(x * math.sqrt(p1) + 1.0 - p1, 3.0)
        if ch > 2.2 * v + 6.0:
            ch = -2.0 * (math.log(1.0 - p) - c * math.log(0.5 * ch) + g)
    while True:
        q = ch
        p1 = 0.5 * ch
        t = port_incomplete_gamma(p1, xx, g)
        if t < 0.0:
            return -1.0
        p2 = p - t
        t = p2 * math.exp(xx * aa + g + p1 - c * math.log(ch))
        b = t / ch
        a = 0.5 * t - b * c
        s1 = (210.0 + a * (140.0 + a * (105.0 + a * (84.0 + a * (70.0 + 60.0 * a))))) / 420.0
        s2 = (420.0 + a * (735.0 + a * (966.0 + a * (1141.0 + 1278.0 * a)))) / 2520.0
        s3 = (210.0 + a * (462.0 + a * (707.0 + 932.0 * a))) / 2520.0
        s4 = (252.0 + a * (672.0 + 1182.0 * a) + c * (294.0 + a * (889.0 + 1740.0 * a))) / 5040.0
        s5 = (84.0 + 264.0 * a + c * (175.0 + 606.0 * a)) / 2520.0
        s6 = (120.0 + c * (346.0 + 127.0 * c)) / 5040.0
        ch += t * (1.0 + 0.5 * t * s1 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))))
        if not abs(q / ch - 1.0) > e:
            return ch


def port_gamma_category_rates(alpha, beta, k, use_median):
    factor = k * alpha / beta
    if k == 1:
        return [alpha / beta]
    rates = [0.0] * k
    if use_median:
        total = 0.0
        for i in range(k):
            rates[i] = port_chi_square_quantile((2.0 * i + 1.0) / (2.0 * k), 2.0 * alpha) / (2.0 * beta)
            total += rates[i]
        return [r * (factor / total) for r in rates]
    ln_gamma_alpha1 = port_log_gamma(alpha + 1.0)
    freq = [0.0] * k
    for i in range(k - 1):
        cut = port_chi_square_quantile((i + 1.0) / k, 2.0 * alpha) / (2.0 * beta)
        freq[i] = port_incomplete_gamma(beta * cut, alpha + 1.0, ln_gamma_alpha1)
    freq[k - 1] = 1.0
    for i in range(k - 1, 0, -1):
        rates[i] = factor * (freq[i] - freq[i - 1])
    rates[0] = factor * freq[0]
    return rates


# ---------------------------------------------------------------------------
# Exact references.

def scipy_gamma_category_rates(alpha, beta, k, use_median):
    if use_median:
        m = stats.gamma.ppf((2.0 * np.arange(k) + 1.0) / (2.0 * k), alpha, scale=1.0 / beta)
        return list(m * (k * alpha / beta) / m.sum())
    cuts = stats.gamma.ppf(np.arange(1, k) / k, alpha, scale=1.0 / beta)
    f = np.append(special.gammainc(alpha + 1.0, beta * cuts), 1.0)
    return list(k * alpha / beta * np.diff(np.insert(f, 0, 0.0)))


def bivariate_normal_cdf(h, k, r):
    """P(X <= h, Y <= k); scipy's bivariate case is exact to about 1e-15."""
    dist = stats.multivariate_normal(mean=[0.0, 0.0], cov=[[1.0, r], [r, 1.0]], allow_singular=True)
    return float(dist.cdf([h, k]))


def reversible_matrix(rng, n, freq_shape=2.0):
    s = rng.uniform(0.1, 3.0, size=(n, n))
    s = np.triu(s, 1)
    s = s + s.T
    pi = rng.dirichlet(np.full(n, freq_shape))
    return rate_matrix(s, pi)


def rate_matrix(s, pi):
    q = s * pi[np.newaxis, :]
    np.fill_diagonal(q, 0.0)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q / -(pi * np.diag(q)).sum()


def codon_matrix(kappa, omega):
    bases = "TCAG"
    code = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"
    codons = [a + b + c for a in bases for b in bases for c in bases]
    sense = [(c, code[i]) for i, c in enumerate(codons) if code[i] != "*"]
    n = len(sense)
    s = np.zeros((n, n))
    for i, (ci, ai) in enumerate(sense):
        for j, (cj, aj) in enumerate(sense):
            diff = [p for p in range(3) if ci[p] != cj[p]]
            if i == j or len(diff) != 1:
                continue
            pair = {ci[diff[0]], cj[diff[0]]}
            r = kappa if pair in ({"A", "G"}, {"C", "T"}) else 1.0
            s[i, j] = r * (1.0 if ai == aj else omega)
    return rate_matrix(s, np.full(n, 1.0 / n))


def covarion_matrix(s01, s10):
    """Four nucleotides switched on (states 0-3) and off (4-7), JC on-block."""
    p_on = s01 / (s01 + s10)
    pi = np.full(4, 0.25)
    b = np.full((4, 4), 0.25)
    np.fill_diagonal(b, 0.0)
    b /= sum(p_on * pi[i] * b[i, j] for i in range(4) for j in range(4))
    q = np.zeros((8, 8))
    q[:4, :4] = b
    for i in range(4):
        q[i, i] = -(b[i].sum() + s10)
        q[i, i + 4] = s10
        q[i + 4, i] = s01
        q[i + 4, i + 4] = -s01
    return q


def eigen_cases():
    rng = np.random.RandomState(20260101)
    cases = []
    for n in (4, 16, 20, 61):
        cases.append(("reversible%d" % n, reversible_matrix(rng, n), 0.4, "1e-12"))
    # Matrices every run starts from: highly degenerate.
    jc = rate_matrix(np.ones((4, 4)), np.full(4, 0.25))
    cases.append(("jukescantor4", jc, 0.4, "1e-12"))
    cases.append(("doublet16", rate_matrix(np.ones((16, 16)), np.full(16, 1.0 / 16)), 0.4, "1e-12"))
    cases.append(("poisson20", rate_matrix(np.ones((20, 20)), np.full(20, 0.05)), 0.4, "1e-12"))
    cases.append(("codon61", codon_matrix(1.0, 1.0), 0.4, "1e-12"))
    cases.append(("codon61kappa2", codon_matrix(2.0, 0.2), 0.4, "1e-12"))
    cases.append(("covarion8", covarion_matrix(50.0, 80.0), 0.4, "1e-12"))
    # Unequal frequencies with one exchangeability: one eigenvalue repeated
    # n - 1 times in a matrix that is not symmetric.
    cases.append(("f81_4", rate_matrix(np.ones((4, 4)), rng.dirichlet(np.full(4, 3.0))), 0.4, "1e-12"))
    cases.append(("f81_20", rate_matrix(np.ones((20, 20)), rng.dirichlet(np.full(20, 3.0))), 0.4, "1e-12"))
    # A state of frequency 0: its column is zero off the diagonal.
    s = np.triu(rng.uniform(0.5, 2.0, size=(4, 4)), 1)
    cases.append(("zerofreq4", rate_matrix(s + s.T, np.array([0.3, 0.0, 0.3, 0.4])), 0.4, "1e-12"))
    # Not reversible: complex eigenvalues.
    cyc = np.array([[-1.0, 1.0, 0.0], [0.0, -1.0, 1.0], [1.0, 0.0, -1.0]])
    cases.append(("cyclic3", cyc, 0.7, "1e-12"))
    g = rng.uniform(0.1, 2.0, size=(6, 6))
    np.fill_diagonal(g, 0.0)
    np.fill_diagonal(g, -g.sum(axis=1))
    cases.append(("general6", g, 0.7, "1e-12"))
    return cases


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "numerics", "data")
    os.makedirs(out_dir, exist_ok=True)
    src = "made by tools/make_numerics_reference.py with numpy %s, scipy %s" % (np.__version__, __import__("scipy").__version__)

    xs = [-12.0, -10.0, -9.5, -7.0, -5.0, -3.3, -2.0, -1.28, -1.2799, -1.0, -0.5, -0.1, 0.0,
          1e-3, 0.3, 0.9, 1.27, 1.28, 1.5, 2.5, 3.7, 5.0, 6.5, 8.0, 10.0, 10.5]
    write_table(out_dir, "normal_cdf.txt", [src, "x Phi(x) (scipy.special.ndtr)"],
                [(x, float(special.ndtr(x))) for x in xs])

    ps = [1e-19, 1e-12, 1e-8, 1e-5, 1e-3, 0.01, 0.025, 0.1, 0.2, 0.3, 0.4, 0.45, 0.499, 0.5,
          0.501, 0.6, 0.75, 0.9, 0.975, 0.99, 0.999, 1 - 1e-6, 1 - 1e-10]
    write_table(out_dir, "normal_quantile.txt", [src, "p z (scipy.special.ndtri)"],
                [(p, float(special.ndtri(p))) for p in ps])

    lg = [1e-6, 1e-3, 0.05, 0.1, 0.5, 0.9, 1.0, 1.5, 2.0, 2.5, 3.3, 5.0, 6.999, 7.0, 7.5,
          10.0, 25.0, 100.0, 401.0, 1e4]
    write_table(out_dir, "log_gamma.txt", [src, "x lnGamma(x) (scipy.special.gammaln)"],
                [(x, float(special.gammaln(x))) for x in lg])

    alphas = [0.025, 0.05, 0.1, 0.3, 0.5, 1.0, 1.05, 2.5, 5.0, 10.0, 50.0, 100.0, 201.0]
    gx = [1e-4, 0.01, 0.1, 0.5, 1.0, 1.5, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 150.0, 250.0]
    write_table(out_dir, "incomplete_gamma.txt", [src, "x alpha P(alpha,x) (scipy.special.gammainc)"],
                [(x, a, float(special.gammainc(a, x))) for a in alphas for x in gx])

    vs = [0.05, 0.1, 0.3, 0.32, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0, 400.0]
    cps = [0.000002, 1e-4, 0.001, 0.01, 0.05, 0.125, 0.25, 0.5, 0.75, 0.875, 0.95, 0.99, 0.999, 0.999998]
    write_table(out_dir, "chi2_quantile.txt", [src, "p v quantile (scipy.stats.chi2.ppf)"],
                [(p, v, float(stats.chi2.ppf(p, v))) for v in vs for p in cps])

    gq = [(p, a, b) for a in (0.05, 0.5, 2.0, 20.0) for b in (0.5, 1.0, 7.0) for p in (0.01, 0.5, 0.95)]
    write_table(out_dir, "gamma_quantile.txt", [src, "p alpha beta quantile (scipy.stats.gamma.ppf, scale 1/beta)"],
                [(p, a, b, float(stats.gamma.ppf(p, a, scale=1.0 / b))) for p, a, b in gq])

    ab = [(0.2, 0.2), (0.5, 0.5), (0.5, 3.0), (1.0, 1.0), (2.0, 5.0), (5.0, 2.0), (10.0, 10.0), (30.0, 0.7)]
    bx = [0.001, 0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95, 0.999]
    write_table(out_dir, "incomplete_beta.txt", [src, "a b x I_x(a,b) (scipy.special.betainc)"],
                [(a, b, x, float(special.betainc(a, b, x))) for a, b in ab for x in bx])

    bq = [0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99]
    write_table(out_dir, "beta_quantile.txt", [src, "alpha beta p x (scipy.stats.beta.ppf)"],
                [(a, b, p, float(stats.beta.ppf(p, a, b))) for a, b in ab for p in bq])

    # Large shapes, where the continued fraction needs far more than its
    # classic 100 iterations. scipy.special.betainc (300 iterations) is off by
    # 4e-7 at shapes of 1e6, so these come from scipy.stats.beta (Boost).
    big = [1.0, 2.5, 10.0, 100.0, 1e3, 1e4, 3e4, 1e5, 3.3e5, 1e6]
    rows = []
    for a in big:
        for b in big:
            mean = a / (a + b)
            sd = math.sqrt(a * b / ((a + b) ** 2 * (a + b + 1.0)))
            for k in (-6.0, -3.0, -1.5, -0.5, 0.0, 0.5, 1.5, 3.0, 6.0):
                x = mean + k * sd
                if 0.0 < x < 1.0:
                    rows.append((a, b, x, float(stats.beta.cdf(x, a, b))))
    write_table(out_dir, "incomplete_beta_shapes.txt",
                [src, "a b x I_x(a,b) at x = mean + k sd (scipy.stats.beta.cdf)"], rows)

    big_ab = [(1e3, 1e3), (3e4, 3e4), (4e4, 4e4), (1e5, 1e5), (1e6, 1e6), (1e6, 1.0), (1.0, 1e6),
              (1e6, 1e4), (3e4, 1e5), (10.0, 1e6), (2.5, 3.3e5)]
    write_table(out_dir, "beta_quantile_shapes.txt", [src, "alpha beta p x (scipy.stats.beta.ppf)"],
                [(a, b, p, float(stats.beta.ppf(p, a, b))) for a, b in big_ab for p in bq])

    hk = [-3.0, -1.5, -0.5, 0.0, 0.3, 1.2, 2.5]
    rs = [-0.99, -0.9, -0.7, -0.69, -0.4, 0.0, 0.25, 0.5, 0.69, 0.7, 0.85, 0.95, 0.999]
    rows = []
    for r in rs:
        for h in hk:
            for k in hk:
                rows.append((h, k, r, bivariate_normal_cdf(h, k, r)))
    write_table(out_dir, "bivariate_normal.txt",
                [src, "h k r P(X<=h,Y<=k) (scipy.stats.multivariate_normal.cdf)"], rows)

    cat_alphas = [0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.0, 3.5, 5.0, 10.0, 25.0, 50.0, 100.0, 200.0]
    cat_ks = [2, 3, 4, 5, 6, 8, 10, 12, 16, 19, 20]
    exact, port = [], []
    for median in (0, 1):
        for a in cat_alphas:
            for k in cat_ks:
                exact.append([median, a, k] + [float(v) for v in scipy_gamma_category_rates(a, a, k, median)])
                port.append([median, a, k] + port_gamma_category_rates(a, a, k, median))
    write_table(out_dir, "gamma_categories.txt",
                [src, "useMedian alpha(=beta) K rates[0..K-1] (scipy.stats.gamma.ppf, scipy.special.gammainc)"], exact)
    write_table(out_dir, "gamma_categories_port.txt",
                ["made by tools/make_numerics_reference.py: its own transcription of AS 32, AS 70, AS 91",
                 "and the discrete gamma (category means and rescaled medians), in IEEE doubles",
                 "useMedian alpha(=beta) K rates[0..K-1]"], port)

    beta_cases = [(0.3, 0.3, 4), (0.5, 2.0, 5), (1.0, 1.0, 3), (2.0, 2.0, 4), (3.0, 0.8, 6),
                  (8.0, 8.0, 10), (40.0, 15.0, 19)]
    rows = []
    for a, b, k in beta_cases:
        q = (np.arange(k) + 0.5) / k
        rows.append([a, b, k] + [float(v) for v in stats.beta.ppf(q, a, b)])
    write_table(out_dir, "beta_categories.txt", [src, "alpha beta K medians of K equal categories (scipy.stats.beta.ppf)"], rows)

    rows = []
    for k in (2, 3, 4, 8):
        for rho in (-0.6, 0.0, 0.3, 0.8, 0.95):
            cuts = list(stats.norm.ppf(np.arange(1, k) / k)) + [np.inf]
            cum = np.array([[bivariate_normal_cdf(min(cuts[i], 40.0), min(cuts[j], 40.0), rho)
                             for j in range(k)] for i in range(k)])
            cell = np.diff(np.diff(np.pad(cum, ((1, 0), (1, 0))), axis=0), axis=1)
            rows.append([k, rho] + [float(v) for v in (k * cell).ravel()])
    write_table(out_dir, "adgamma_matrix.txt",
                [src, "K rho M[0][0..K-1] .. M[K-1][..]: K P(cat i, cat j) of a standard bivariate normal",
                 "cut at scipy.stats.norm.ppf((i+1)/K), cells from scipy.stats.multivariate_normal.cdf"], rows)

    percent = np.arange(1, 100) / 100.0
    rows = [[a] + [float(v) for v in stats.gamma.ppf(percent, a)] for a in (0.05, 0.2, 0.5, 0.9, 1.0, 1.5, 3.0, 20.0)]
    write_table(out_dir, "gamma_percentiles.txt",
                [src, "shape, then the 1% to 99% quantiles of Gamma(shape, 1) (scipy.stats.gamma.ppf)"], rows)
    dirichlet = (0.3, 1.2, 4.0)
    rows = [[a, sum(dirichlet) - a] + [float(v) for v in stats.beta.ppf(percent, a, sum(dirichlet) - a)] for a in dirichlet]
    write_table(out_dir, "dirichlet_marginals.txt",
                [src, "Dirichlet(0.3, 1.2, 4.0): for each component a, a0 - a, then the 1% to 99% quantiles",
                 "of its marginal Beta(a, a0 - a) (scipy.stats.beta.ppf)"], rows)

    with open(os.path.join(out_dir, "eigen_cases.txt"), "w") as f:
        f.write("# %s\n" % src)
        f.write("# per case: 'case NAME N T TOL', then N rows of Q, then N rows of expm(Q T) (scipy.linalg.expm),\n")
        f.write("# then one row of the eigenvalues' real parts and one of their imaginary parts,\n")
        f.write("# sorted by real part then imaginary part (scipy.linalg.eigvals)\n")
        for name, q, t, tol in eigen_cases():
            n = q.shape[0]
            p = linalg.expm(q * t)
            ev = linalg.eigvals(q)
            if not name.startswith(("cyclic", "general")):
                ev = ev.real  # reversible: real spectrum, drop the solver's rounding noise
            ev = sorted(ev, key=lambda z: (round(z.real, 9), z.imag))
            f.write("case %s %d %s %s\n" % (name, n, g17(t), tol))
            for row in q:
                f.write(" ".join(g17(v) for v in row) + "\n")
            for row in p:
                f.write(" ".join(g17(v) for v in row) + "\n")
            f.write(" ".join(g17(z.real) for z in ev) + "\n")
            f.write(" ".join(g17(z.imag) for z in ev) + "\n")


if __name__ == "__main__":
    main()
