#!/usr/bin/python3
"""Parameter sample files and the reference summaries of Sump and Plot.

Writes two ".p" fixtures in the format the sampler writes (an ID line, a
header of tab-closed column names, one tab-closed line of numbers per
sample) and, computed from their numbers with numpy, what Sump and Plot must
print for them:

- per column the mean, the variance (divided by n - 1), the values at rows
  int(n * 0.025), int(n * 0.975) and int(n * 0.5) of the sorted column, all
  as "%0.6f";
- the log marginal likelihood from the log-likelihood column: with r the
  largest value, r + ln(mean of exp(x - r)) over the x with x - r >= -100
  and r - ln(mean of exp(r - x)) over the x with r - x <= 40, as "%1.2f",
  flagged when either mean left a value out;
- the amino-acid model probabilities (share of the rows per index 0 to 9);
- the 60 x 15 text plots: the bin of a point is int((x - min x) /
  (max x - min x) * 60), at most 59; a bin shows its star in row n (14 at
  the top) when bottom + n * W < mean <= bottom + (n + 1) * W, with
  W = (top - bottom) / 15 and the top row closing at the top itself; Plot's
  range has a margin of 2.5 % of max y - min y on each side (or the mean of
  bin 0 plus and minus 0.1 when that difference is below 1e-6), Sump's
  burn-in plot runs from min y to max y.

Values are drawn until none of them lies near a rounding tie at
its printed precision, so any correct summation order prints the same text.

Run with Debian's /usr/bin/python3 (python3-numpy).
Usage: tools/make_sump_reference.py [REPOSITORY]
"""
import os
import sys

import numpy as np

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
OUTPUT = os.path.join(ROOT, "tests", "summary", "data", "sump_reference.txt")

AA_MODEL_NAMES = ("aamodel",)


class NearTie(Exception):
    pass


def checked(fmt, value, decimals):
    """value printed with fmt, refusing a value that a rounding could flip."""
    scaled = abs(value) * 10 ** decimals
    if abs(scaled - np.floor(scaled) - 0.5) < 1e-6 + 1e-12 * scaled:
        raise NearTie()
    return fmt % value


def make_stats_columns(rng):
    n = 60
    gen = np.array([1] + [100 * i for i in range(1, n)], dtype=float)
    # A climb to a plateau near -1000, then two extreme values among the kept
    # rows: one 45 below the largest (out of the harmonic mean) and one 130
    # below (out of both means).
    lnl = -1000.0 - 300.0 * np.exp(-np.arange(n) / 6.0) + rng.normal(0.0, 3.0, n)
    lnl[37] = lnl[20:].max() - 45.0
    lnl[51] = lnl[20:].max() - 130.0
    columns = [
        ("Gen", gen, "%d"),
        ("LnL", lnl, "%1.3f"),
        ("TL", rng.uniform(0.5, 2.5, n), "%1.3f"),
        ("r(A<->C)", rng.uniform(0.5, 19.5, n), "%f"),
        ("pi(A)", rng.uniform(0.15, 0.35, n), "%f"),
        ("pi(C)", rng.uniform(0.15, 0.35, n), "%f"),
        ("alpha", rng.uniform(100.0, 400.0, n), "%f"),
        ("shift", rng.uniform(-0.9, 0.9, n), "%f"),
        ("Aamodel{1,2}", rng.integers(0, 10, n).astype(float), "%f"),
    ]
    return columns


def make_steady_columns(rng):
    n = 25
    gen = np.array([1] + [10 * i for i in range(1, n)], dtype=float)
    columns = [
        ("Gen", gen, "%d"),
        ("LnL", -5432.0 + rng.normal(0.0, 1.5, n), "%1.3f"),
        ("TL{all}", rng.uniform(10.0, 99.0, n), "%1.3f"),
        ("kappa", np.full(n, 2.0), "%f"),
        ("big", rng.uniform(12340.0, 12360.0, n), "%f"),
        ("m{1}", rng.uniform(-99.0, -10.0, n), "%f"),
    ]
    return columns


def write_p_file(path, stamp, columns):
    """The column values as printed; returns them read back as numbers."""
    n = len(columns[0][1])
    texts = [[fmt % (int(v) if fmt == "%d" else v) for v in values] for _, values, fmt in columns]
    with open(path, "w", newline="\n") as f:
        f.write("[ID: %s]\n" % stamp)
        f.write("".join(name + "\t" for name, _, _ in columns) + "\n")
        for r in range(n):
            f.write("".join(texts[c][r] + "\t" for c in range(len(columns))) + "\n")
    return [(name, np.array([float(t) for t in texts[c]])) for c, (name, _, _) in enumerate(columns)]


def is_aa_model(name):
    a, b = name.lower(), "aamodel"
    return a.startswith(b) or b.startswith(a)


def summary_lines(file_name, burnin, columns):
    values = {name: v[burnin:] for name, v in columns}
    n = len(columns[0][1]) - burnin
    lines = ["case %s %d" % (file_name, burnin), "rows %d %d" % (n, len(columns[0][1]))]
    lnl = np.sort(values["LnL"])
    r = lnl.max()
    keep_a = lnl - r >= -100.0
    keep_h = r - lnl <= 40.0
    arithmetic = r + np.log(np.mean(np.exp(lnl[keep_a] - r)))
    harmonic = r - np.log(np.mean(np.exp(r - lnl[keep_h])))
    flag = 0 if keep_a.all() and keep_h.all() else 1
    lines.append("marginal %s %s %d" % (checked("%1.2f", arithmetic, 2), checked("%1.2f", harmonic, 2), flag))
    for name, _ in columns:
        if name.lower() in ("gen", "lnl") or is_aa_model(name):
            continue
        v = values[name]
        s = np.sort(v)
        mean = np.mean(v)
        var = np.var(v, ddof=1) if n > 1 else 0.0
        picks = [s[int(n * 0.025)], s[int(n * 0.975)], s[int(n * 0.5)]]
        lines.append("stat %s %s" % (name, " ".join(checked("%0.6f", x, 6) for x in [mean, var] + picks)))
    for name, _ in columns:
        if is_aa_model(name):
            v = values[name]
            probs = [np.count_nonzero(v == k) / n for k in range(10)]
            lines.append("aamodel %s %s" % (name, " ".join(checked("%1.3f", p, 3) for p in probs)))
    return lines


def plot_lines(x, y, margin):
    x = np.asarray(x, dtype=float)
    y = np.asarray(y, dtype=float)
    width = x.max() - x.min()
    if width > 0:
        bins = np.minimum(np.floor((x - x.min()) / width * 60).astype(int), 59)
    else:
        bins = np.zeros(len(x), dtype=int)
    counts = np.bincount(bins, minlength=60)
    sums = np.bincount(bins, weights=y, minlength=60)
    means = np.where(counts > 0, sums / np.maximum(counts, 1), 0.0)
    means = np.clip(means, y.min(), y.max())
    if margin:
        spread = y.max() - y.min()
        if spread >= 1e-6:
            top, bottom = y.max() + 0.025 * spread, y.min() - 0.025 * spread
        else:
            top, bottom = means[0] + 0.1, means[0] - 0.1
    else:
        top, bottom = y.max(), y.min()
    step = (top - bottom) * (1.0 / 15)
    out = ["   +" + "-" * 60 + "+ " + checked("%1.2f", top, 2)]
    for row in range(14, -1, -1):
        low = bottom + row * step
        high = top if row == 14 else bottom + (row + 1) * step
        for b in range(60):
            # A mean on a row's edge is only safe when no summation can move it.
            gap = abs(means[b] - low)
            if counts[b] > 0 and gap < 1e-9 * max(1.0, abs(low)) and (gap > 0 or counts[b] > 1):
                raise NearTie()
        stars = "".join("*" if counts[b] > 0 and low < means[b] <= high else " " for b in range(60))
        out.append("   |" + stars + "|")
    frame = "".join("+" if i % 6 == 0 and i > 0 else "-" for i in range(60))
    out.append("   +" + frame + "+ " + checked("%1.2f", bottom, 2))
    out.append("   ^" + " " * 60 + "^")
    out.append("   %s%s%s" % (checked("%1.0f", x.min(), 0), " " * 60, checked("%1.0f", x.max(), 0)))
    return out


def plot_case(file_name, burnin, columns, y_name, margin):
    values = dict(columns)
    x = values["Gen"][burnin:]
    y = values[y_name][burnin:]
    head = "plot %s %d %s %s" % (file_name, burnin, y_name, "margin" if margin else "nomargin")
    return [head] + plot_lines(x, y, margin) + ["end"]


def build(seed):
    rng = np.random.default_rng(seed)
    stats = write_p_file(os.path.join(FIXTURES, "sump_stats.p"), "2718281828", make_stats_columns(rng))
    steady = write_p_file(os.path.join(FIXTURES, "sump_steady.p"), "3141592653", make_steady_columns(rng))
    lines = []
    for burnin in (20, 0, 59):
        lines += summary_lines("sump_stats.p", burnin, stats)
    for burnin in (0, 5):
        lines += summary_lines("sump_steady.p", burnin, steady)
    for burnin in (20, 0):
        lines += plot_case("sump_stats.p", burnin, stats, "LnL", False)
    lines += plot_case("sump_steady.p", 0, steady, "LnL", False)
    lines += plot_case("sump_stats.p", 0, stats, "TL", True)
    lines += plot_case("sump_stats.p", 20, stats, "shift", True)
    lines += plot_case("sump_steady.p", 0, steady, "kappa", True)
    lines += plot_case("sump_steady.p", 5, steady, "big", True)
    return lines


def main():
    for seed in range(1, 1000):
        try:
            lines = build(seed)
        except NearTie:
            continue
        os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
        with open(OUTPUT, "w") as f:
            f.write("# Written by tools/make_sump_reference.py (numpy %s, seed %d); do not edit.\n"
                    % (np.__version__, seed))
            f.write("# case FILE BURNIN / rows N SAMPLE_LINES / marginal ARITHMETIC HARMONIC LEFT_OUT /\n")
            f.write("# stat NAME MEAN VARIANCE LOWER UPPER MEDIAN / aamodel NAME P0..P9 /\n")
            f.write("# plot FILE BURNIN COLUMN margin|nomargin, the plot's lines, end\n")
            for line in lines:
                f.write(line + "\n")
        return
    sys.exit("no seed without rounding ties")


if __name__ == "__main__":
    main()
