#!/usr/bin/python3
"""Reference transition probabilities of the amino-acid models
(tests/likelihood/data/aa_model_pt.txt).

For each model of shared/data/aa-models: Q_ij = S_ij pi_j (pi normalised to
sum 1), Q_ii = -sum of the row, scaled to mean rate 1; then P = expm(0.3 Q)
with scipy, and a few entries per model are written, keyed by model code.
Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy).

Usage: tools/make_aa_model_reference.py [DATA_DIR] [OUTPUT]
"""
import os
import sys

import numpy as np
import scipy
from scipy import linalg

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODELS = [(1, "jtt.txt"), (2, "dayhoff.txt"), (3, "mtrev24.txt"), (4, "mtmam.txt"),
          (5, "wag.txt"), (6, "rtrev.txt"), (7, "cprev.txt"), (8, "vt.txt"), (9, "blosum62.txt")]
ENTRIES = [(0, 0), (0, 1), (1, 14), (4, 4), (5, 7), (10, 2), (13, 18), (17, 3), (19, 9), (19, 19)]
T = 0.3


def read_model(path):
    rows = [line.split() for line in open(path) if line.strip() and not line.startswith("#")]
    s = np.zeros((20, 20))
    for i in range(1, 20):
        for j in range(i):
            s[i, j] = s[j, i] = float(rows[i - 1][j])
    return s, np.array([float(v) for v in rows[19]])


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "data", "aa-models")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "tests", "likelihood", "data", "aa_model_pt.txt")
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w") as f:
        f.write("# made by tools/make_aa_model_reference.py with numpy %s, scipy %s\n" % (np.__version__, scipy.__version__))
        f.write("# model_code i j P_ij(t) with t = %g, P = scipy.linalg.expm(t Q), Q of mean rate 1\n" % T)
        for code, name in MODELS:
            s, pi = read_model(os.path.join(data_dir, name))
            pi = pi / pi.sum()
            q = s * pi[np.newaxis, :]
            np.fill_diagonal(q, 0.0)
            np.fill_diagonal(q, -q.sum(axis=1))
            q /= -(pi * np.diag(q)).sum()
            p = linalg.expm(T * q)
            for i, j in ENTRIES:
                f.write("%d %d %d %.17g\n" % (code, i, j, p[i, j]))


if __name__ == "__main__":
    main()
