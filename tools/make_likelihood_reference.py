#!/usr/bin/python3
"""Reference log likelihoods of fixed trees under fixed models, from independent programs.

Writes tests/likelihood/data/lnl_reference.txt and the fixtures it refers to
(tests/likelihood/data/lnl/*.nex, *.tre). Run it on Debian's /usr/bin/python3
with python3-numpy and python3-scipy, and Debian's iqtree, phyml and paml
packages installed; CI needs none of them, the output is committed.

Alignments (converted to NEXUS here; names kept, '/' made '_'):
  dna17  /usr/share/doc/iqtree/examples/example.phy   (Debian package iqtree)
  dna54  /usr/share/doc/phyml/examples/nucleic        (Debian package phyml)
  aa37   /usr/share/doc/phyml/examples/proteic        (Debian package phyml)
  codon7 /usr/lib/paml/data/lysozymeSmall.nuc         (Debian package paml)
  sim2000 simulated here (numpy, fixed seed): 2,000 taxa of DNA, long branches.
Trees: one maximum-likelihood tree per alignment from iqtree2 (GTR+G4), its
branch lengths rounded to 6 decimals (at least 1e-5), kept when the .tre file
already exists, so the references do not move between runs.

Every program scores the same fixed tree, fixed branch lengths and fixed model
parameters. Conventions matched:
  - iqtree2: -te TREE -blfix, parameters fixed in the model string
    (GTR{...}+F{...}+I{p}+G4{a}); lnL read from the checkpoint (CandidateSet,
    12 significant digits), not from the 4-decimal .iqtree report;
    -keep-ident keeps identical sequences.
  - phyml (PHYMLCPUS=1, serial binary): --leave_duplicates (it drops
    duplicate sequences otherwise), -o n, -u TREE, -c 1 or -c 4 -a ALPHA,
    -v PINVAR, user frequencies with -f; lnL read from its standard output
    (full digits). Under +I phyml gives an all-missing column the likelihood
    (1 - p) instead of 1 (it does not count it as invariable); its value is
    corrected by adding -n log(1 - p) per such column (n counted here).
    phyml cannot fix GTR rates from its command line: GTR is checked against
    the independent numpy evaluator below instead.
  - baseml and codeml: lnL as the sum of the site-pattern values of their
    lnf file (10 decimals each, checked against the 6-decimal report).
  - baseml: no +I; cleandata = 0 (it deletes columns with gaps and missing
    data otherwise); fix_blength = 2; JC and K80 only (it takes the base
    frequencies from the data, not from the user).
  - codeml: cleandata = 0; fix_blength = 2; amino-acid models handed over as
    .dat files written from the published tables of shared/data/aa-models
    (the same numbers our program compiles in), frequencies normalised to
    sum 1 and written with 17 significant digits, since codeml does not
    renormalise them and every program's built-in tables differ from the
    published ones by up to 1.5e-3 in lnL. Codons: CodonFreq = 0 (1/61),
    one omega, kappa fixed, branch lengths given per codon = 3 x ours (our
    codon branch lengths count substitutions per nucleotide).
  - Gamma: 4 categories, category mean rates everywhere (no medians).
  - +I: branch lengths count substitutions over all sites, so the variable
    sites' rates are scaled by 1/(1 - p) in every program.
  - Gaps and missing cells: all states possible at that tip, in every program.
A numpy evaluator (pruning with per-node rescaling, eigen decomposition of
the symmetrised Q) scores every case too, as a second or third check.
"""
import gzip
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from scipy.special import gammainc
from scipy.stats import gamma as gamma_dist

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "tests", "likelihood", "data")
FIX_DIR = os.path.join(OUT_DIR, "lnl")
AA_DIR = os.path.join(os.path.dirname(ROOT), "shared", "data", "aa-models")
if not os.path.isdir(AA_DIR):
    AA_DIR = "/work/shared/data/aa-models"

SOURCES = {
    "dna17": "/usr/share/doc/iqtree/examples/example.phy",
    "dna54": "/usr/share/doc/phyml/examples/nucleic",
    "aa37": "/usr/share/doc/phyml/examples/proteic",
    "codon7": "/usr/lib/paml/data/lysozymeSmall.nuc",
}
PACKAGES = {"dna17": "iqtree", "dna54": "phyml", "aa37": "phyml", "codon7": "paml"}

AA_ORDER = "ARNDCQEGHILKMFPSTWYV"
AA_MODELS = [  # our Aamodelpr word, shared table file (None: Poisson)
    ("Poisson", None), ("Jones", "jtt.txt"), ("Dayhoff", "dayhoff.txt"),
    ("Mtrev", "mtrev24.txt"), ("Mtmam", "mtmam.txt"), ("Wag", "wag.txt"),
    ("Rtrev", "rtrev.txt"), ("Cprev", "cprev.txt"), ("Vt", "vt.txt"),
    ("Blossum", "blosum62.txt"), ("Equalin", None),
]
# Equalin: equal exchangeabilities with these user frequencies
EQUALIN_FREQS = [0.08, 0.06, 0.04, 0.05, 0.02, 0.04, 0.06, 0.07, 0.02, 0.05,
                 0.09, 0.06, 0.02, 0.04, 0.05, 0.07, 0.05, 0.02, 0.04, 0.07]

FREQS = [0.28, 0.22, 0.24, 0.26]
KAPPA = 2.5
GTR_RATES = [1.3, 3.7, 0.6, 0.9, 4.4, 1.0]  # A-C A-G A-T C-G C-T G-T
ALPHA = 0.5
PINVAR = 0.2

# ---------------------------------------------------------------- alignments

def read_phylip(path):
    """Sequential or interleaved PHYLIP (name in the first 10 columns or up to
    the first blank on the first block; later blocks have no names)."""
    lines = [l.rstrip("\n") for l in open(path)]
    ntax, nchar = map(int, lines[0].split()[:2])
    body = [l for l in lines[1:] if l.strip()]
    names, seqs = [], []
    for l in body[:ntax]:
        parts = l.split()
        names.append(parts[0])
        seqs.append("".join(parts[1:]))
    for i, l in enumerate(body[ntax:]):
        seqs[i % ntax] += "".join(l.split())
    for s in seqs:
        if len(s) != nchar:
            sys.exit("%s: a sequence of %d characters, %d expected" % (path, len(s), nchar))
    return names, seqs


def read_paml_nuc(path):
    """PAML sequential format: a name line, then the sequence over lines,
    until the next name (lines with letters other than nucleotides)."""
    lines = [l.rstrip("\n") for l in open(path)]
    ntax, nchar = map(int, lines[0].split()[:2])
    names, seqs = [], []
    for l in lines[1:]:
        if not l.strip():
            continue
        if len(names) == ntax and len(seqs[-1]) == nchar:
            break
        if not seqs or len(seqs[-1]) == nchar:
            names.append(l.strip().replace("/", "_"))
            seqs.append("")
        else:
            seqs[-1] += "".join(l.split())
    return names, seqs


def write_nexus(path, names, seqs, datatype, comment):
    width = max(len(n) for n in names) + 2
    with open(path, "w") as f:
        f.write("#NEXUS\n[%s]\nbegin data;\n" % comment)
        f.write("  dimensions ntax=%d nchar=%d;\n" % (len(names), len(seqs[0])))
        f.write("  format datatype=%s gap=- missing=?;\n  matrix\n" % datatype)
        for n, s in zip(names, seqs):
            f.write("    %s%s\n" % (n.ljust(width), s))
        f.write("  ;\nend;\n")


def write_phylip(path, names, seqs):
    with open(path, "w") as f:
        f.write("%d %d\n" % (len(names), len(seqs[0])))
        for n, s in zip(names, seqs):
            f.write("%s  %s\n" % (n, s))

# --------------------------------------------------------------------- trees

def parse_newick(text):
    """Returns (children lists, branch lengths, tip names or None); node 0 is
    the root, tips are the nodes without children."""
    text = "".join(text.split()).rstrip(";")
    children, lengths, names = [], [], []
    pos = 0

    def node():
        nonlocal pos
        me = len(children)
        children.append([]); lengths.append(0.0); names.append(None)
        if text[pos] == "(":
            pos += 1
            while True:
                children[me].append(node())
                if text[pos] == ",":
                    pos += 1
                    continue
                pos += 1  # ")"
                break
        m = re.match(r"[A-Za-z0-9_.]*", text[pos:])
        if m.group(0):
            names[me] = m.group(0)
        pos += len(m.group(0))
        if pos < len(text) and text[pos] == ":":
            m = re.match(r":([0-9.eE+-]+)", text[pos:])
            lengths[me] = float(m.group(1)); pos += len(m.group(0))
        return me

    node()
    return children, lengths, names


def tree_with_scaled_lengths(text, factor):
    return re.sub(r":([0-9.eE+-]+)", lambda m: ":%.10f" % (float(m.group(1)) * factor), text)


def wrap_newick(text):
    """Newick with a line break after commas, lines below 100 characters."""
    out, line = [], ""
    for part in text.split(","):
        if line and len(line) + len(part) > 95:
            out.append(line + ",")
            line = part
        else:
            line = part if not line else line + "," + part
    out.append(line)
    return "\n".join(out) + "\n"


def make_tree(key, names, seqs, datatype, work):
    path = os.path.join(FIX_DIR, key + ".tre")
    if os.path.exists(path):
        return open(path).read().replace("\n", "").strip()
    phy = os.path.join(work, key + "_tree.phy")
    write_phylip(phy, names, seqs)
    model = "GTR+G4" if datatype == "dna" else "WAG+G4"
    run(["iqtree2", "-s", phy, "-m", model, "-T", "1", "-seed", "1", "-fast",
         "-keep-ident", "-pre", os.path.join(work, key + "_ml"), "-redo", "-quiet"])
    text = open(os.path.join(work, key + "_ml.treefile")).read().strip()
    text = re.sub(r":([0-9.eE+-]+)", lambda m: ":%.6f" % max(round(float(m.group(1)), 6), 1e-5), text)
    with open(path, "w") as f:
        f.write(wrap_newick(text))
    return text

# ------------------------------------------------------------ numpy evaluator

def gamma_mean_rates(alpha, k):
    cuts = gamma_dist.ppf(np.arange(1, k) / k, alpha, scale=1.0 / alpha)
    upper = np.concatenate([gammainc(alpha + 1, cuts * alpha), [1.0]])
    lower = np.concatenate([[0.0], gammainc(alpha + 1, cuts * alpha)])
    return (upper - lower) * k


def q_from_exchange(s, pi):
    q = s * pi[None, :]
    np.fill_diagonal(q, 0.0)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q / -(pi * np.diag(q)).sum()


class Evaluator:
    """Felsenstein pruning on site patterns, with per-node rescaling."""

    def __init__(self, newick, tip_sets, nstates):
        self.children, self.lengths, names = parse_newick(newick)
        self.tip_of = {}
        npat_cols = None
        for node, name in enumerate(names):
            if name is not None:
                self.tip_of[node] = name
        # site patterns
        taxa = sorted(tip_sets)
        cols = {}
        nsite = len(tip_sets[taxa[0]])
        for c in range(nsite):
            key = tuple(tip_sets[t][c] for t in taxa)
            cols[key] = cols.get(key, 0) + 1
        keys = list(cols)
        self.weights = np.array([cols[k] for k in keys], dtype=float)
        self.tips = {}
        for ti, t in enumerate(taxa):
            m = np.zeros((len(keys), nstates))
            for p, k in enumerate(keys):
                m[p, list(k[ti])] = 1.0
            self.tips[t] = m
        self.n = nstates
        self.all_missing = sum(cols[k] for k in keys if all(len(x) == nstates for x in k))

    def lnl(self, q, pi, rates, pinvar=0.0, factor=1.0):
        sq = np.sqrt(pi)
        sym = (sq[:, None] * q) / sq[None, :]
        sym = 0.5 * (sym + sym.T)
        lam, u = np.linalg.eigh(sym)
        left = u / sq[:, None]      # V = D^-1/2 U
        right = u.T * sq[None, :]   # V^-1 = U^T D^1/2
        scale_v = factor / (1.0 - pinvar)
        npat = len(self.weights)
        lnscale = np.zeros(npat)

        def pmat(t, r):
            return np.maximum((left * np.exp(lam * t * r * scale_v)) @ right, 0.0)

        def cond(node):
            nonlocal lnscale
            if not self.children[node]:
                return np.repeat(self.tips[self.tip_of[node]][None, :, :], len(rates), axis=0)
            out = np.ones((len(rates), npat, self.n))
            for ch in self.children[node]:
                cl = cond(ch)
                for k, r in enumerate(rates):
                    out[k] *= cl[k] @ pmat(self.lengths[ch], r).T
            m = out.max(axis=(0, 2))
            out /= m[None, :, None]
            lnscale += np.log(m)
            return out

        sys.setrecursionlimit(100000)
        cl = cond(0)
        var = (cl @ pi).sum(axis=0) / len(rates)
        if pinvar > 0.0:
            inv = np.ones((npat, self.n))
            for t in self.tips.values():
                inv *= t
            site = (1.0 - pinvar) * var + pinvar * (inv @ pi) * np.exp(-lnscale)
        else:
            site = var
        return float((self.weights * (np.log(site) + lnscale)).sum())

# -------------------------------------------------------- external programs

def run(cmd, cwd=None, env=None, inp=None):
    r = subprocess.run(cmd, cwd=cwd, env=env, input=inp, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("failed (%d): %s\n%s\n%s" % (r.returncode, " ".join(cmd), r.stdout[-2000:], r.stderr[-2000:]))
    return r.stdout


def iqtree_lnl(work, phy, tree, model, seqtype):
    pre = os.path.join(work, "iq")
    for f in os.listdir(work):
        if f.startswith("iq."):
            os.remove(os.path.join(work, f))
    run(["iqtree2", "-s", phy, "-st", seqtype, "-te", tree, "-blfix", "-m", model,
         "-z", tree, "-n", "0", "-T", "1", "-keep-ident", "-pre", pre, "-redo", "-quiet"])
    with gzip.open(pre + ".ckp.gz", "rt") as f:
        text = f.read()
    m = re.search(r"CandidateSet:\s*\n\s*0:\s*(-[0-9.]+)", text)
    return float(m.group(1))


def phyml_lnl(work, phy, tree, args):
    env = dict(os.environ, PHYMLCPUS="1")
    out = run(["phyml", "-i", phy, "-q", "-u", tree, "-o", "n", "-b", "0",
               "--leave_duplicates", "--no_memory_check", "--quiet"] + args, cwd=work, env=env)
    m = re.findall(r"Log likelihood of the current tree: (-[0-9.]+)", out)
    if not m:
        sys.exit("phyml gave no likelihood:\n" + out[-2000:])
    return float(m[-1].rstrip("."))


def paml_files(work, names, seqs, newick):
    with open(os.path.join(work, "seq.txt"), "w") as f:
        f.write("%d %d\n" % (len(names), len(seqs[0])))
        for n, s in zip(names, seqs):
            f.write("%s  %s\n" % (n, s))
    with open(os.path.join(work, "tree.txt"), "w") as f:
        f.write("%d 1\n%s\n" % (len(names), newick))


def paml_lnl(work, program, settings):
    ctl = {"seqfile": "seq.txt", "treefile": "tree.txt", "outfile": "out.txt", "noisy": "0",
           "verbose": "0", "runmode": "0", "clock": "0", "Mgene": "0", "getSE": "0",
           "RateAncestor": "0", "Small_Diff": "1e-7", "cleandata": "0", "fix_blength": "2",
           "method": "0"}
    ctl.update(settings)
    name = program + ".ctl"
    with open(os.path.join(work, name), "w") as f:
        for k, v in ctl.items():
            f.write("%s = %s\n" % (k, v))
    lnf = os.path.join(work, "lnf")
    if os.path.exists(lnf):
        os.remove(lnf)
    run([program, name], cwd=work, inp="\n")
    text = open(os.path.join(work, "out.txt")).read()
    m = re.findall(r"lnL\(ntime:.*?\):\s*(-[0-9.]+)", text)
    if not m:
        sys.exit(program + " gave no likelihood:\n" + text[-2000:])
    printed = float(m[-1])
    # the report has 6 decimals; the site file lnf has each pattern's count
    # and log likelihood with 10
    total = 0.0
    for line in open(lnf):
        f = line.split()
        if len(f) >= 5 and f[0].isdigit() and f[1].isdigit() and f[2].startswith("-"):
            total += int(f[1]) * float(f[2])
    if abs(total - printed) > 1e-6:
        sys.exit("%s: the site log likelihoods sum to %.10f, the report says %.6f" % (program, total, printed))
    return total

# -------------------------------------------------------------- model tables

def read_aa_table(fname):
    rows = [l.split() for l in open(os.path.join(AA_DIR, fname))
            if l.strip() and not l.startswith("#")]
    s = np.zeros((20, 20))
    for i in range(1, 20):
        for j in range(i):
            s[i, j] = s[j, i] = float(rows[i - 1][j])
    pi = np.array([float(x) for x in rows[19]])
    return s, pi / pi.sum(), rows


def write_dat(path, word):
    fname = dict(AA_MODELS)[word]
    if fname is None:
        rows = [["1"] * i for i in range(1, 20)]
        pi = np.array(EQUALIN_FREQS) if word == "Equalin" else np.full(20, 0.05)
    else:
        _, pi, rows = read_aa_table(fname)
    with open(path, "w") as f:
        for i in range(19):
            f.write(" ".join("%.15g" % float(x) for x in rows[i]) + "\n")
        f.write("\n" + " ".join("%.17g" % x for x in pi) + "\n")


def aa_model(word):
    if word == "Poisson":
        return np.ones((20, 20)), np.full(20, 0.05)
    if word == "Equalin":
        return np.ones((20, 20)), np.array(EQUALIN_FREQS)
    s, pi, _ = read_aa_table(dict(AA_MODELS)[word])
    return s, pi


def dna_model(name):
    pi = np.array(FREQS) if name in ("HKY", "GTR") else np.full(4, 0.25)
    s = np.ones((4, 4))
    if name in ("K80", "HKY"):
        s[0, 2] = s[2, 0] = s[1, 3] = s[3, 1] = KAPPA
    if name == "GTR":
        idx = [(0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3)]
        for (i, j), r in zip(idx, GTR_RATES):
            s[i, j] = s[j, i] = r
    return q_from_exchange(s, pi), pi

GENETIC_CODE = ("FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG")  # TCAG order


def codon_model(kappa, omega):
    nuc = "TCAG"
    codons = [a + b + c for a in nuc for b in nuc for c in nuc]
    sense = [(c, GENETIC_CODE[i]) for i, c in enumerate(codons) if GENETIC_CODE[i] != "*"]
    n = len(sense)
    s = np.zeros((n, n))
    for i in range(n):
        for j in range(i + 1, n):
            a, b = sense[i][0], sense[j][0]
            diff = [k for k in range(3) if a[k] != b[k]]
            if len(diff) != 1:
                continue
            pair = {a[diff[0]], b[diff[0]]}
            r = kappa if pair in ({"A", "G"}, {"C", "T"}) else 1.0
            if sense[i][1] != sense[j][1]:
                r *= omega
            s[i, j] = s[j, i] = r
    pi = np.full(n, 1.0 / n)
    return q_from_exchange(s, pi), pi, [c for c, _ in sense]

# ---------------------------------------------------------------- simulation

def simulate(work):
    """2,000 taxa on a random tree with long branches, GTR+G4, 400 sites."""
    rng = np.random.default_rng(20261226)
    ntax, nsite = 2000, 400
    names = ["s%04d" % (i + 1) for i in range(ntax)]
    # random joining of lineages, branch lengths exponential with mean 0.35
    nodes = [(n, None) for n in names]
    while len(nodes) > 3:
        i, j = rng.choice(len(nodes), 2, replace=False)
        a, b = nodes[i], nodes[j]
        for k in sorted((i, j), reverse=True):
            nodes.pop(k)
        nodes.append(((a, b), None))

    def newick(node):
        sub, _ = node
        length = max(round(float(rng.exponential(0.35)), 6), 1e-5)
        if isinstance(sub, str):
            return "%s:%.6f" % (sub, length)
        return "(%s,%s):%.6f" % (newick(sub[0]), newick(sub[1]), length)

    text = "(" + ",".join(newick(n) for n in nodes) + ");"
    children, lengths, tip = parse_newick(text)
    q, pi = dna_model("GTR")
    rates = gamma_mean_rates(ALPHA, 4)
    cat = rng.integers(0, 4, nsite)
    sq = np.sqrt(pi)
    sym = (sq[:, None] * q) / sq[None, :]
    lam, u = np.linalg.eigh(0.5 * (sym + sym.T))
    seqs = {}

    def evolve(node, states):
        for ch in children[node]:
            new = np.empty(nsite, dtype=int)
            for k in range(4):
                p = np.maximum(((u / sq[:, None]) * np.exp(lam * lengths[ch] * rates[k])) @ (u.T * sq[None, :]), 0)
                p /= p.sum(axis=1, keepdims=True)
                sel = np.where(cat == k)[0]
                cum = np.cumsum(p[states[sel]], axis=1)
                draw = rng.random(len(sel))[:, None]
                new[sel] = np.minimum((draw > cum).sum(axis=1), 3)
            if tip[ch] is not None:
                seqs[tip[ch]] = "".join("ACGT"[x] for x in new)
            else:
                evolve(ch, new)

    evolve(0, rng.choice(4, nsite, p=pi))
    return names, [seqs[n] for n in names], text

# ---------------------------------------------------------------------- main

def tip_sets_dna(names, seqs):
    amb = {"A": [0], "C": [1], "G": [2], "T": [3], "-": [0, 1, 2, 3], "?": [0, 1, 2, 3],
           "N": [0, 1, 2, 3], "R": [0, 2], "Y": [1, 3]}
    return {n: [tuple(amb[c.upper()]) for c in s] for n, s in zip(names, seqs)}


def tip_sets_aa(names, seqs):
    allaa = tuple(range(20))
    return {n: [allaa if c in "-?X" else (AA_ORDER.index(c),) for c in s] for n, s in zip(names, seqs)}


def main():
    os.makedirs(FIX_DIR, exist_ok=True)
    lines = []
    work = tempfile.mkdtemp(prefix="lnlref_")
    versions = {"iqtree2": run(["iqtree2", "--version"]).split("\n")[0].split(" for ")[0]}

    def record(case, fixture, tree, commands, values):
        # phyml prints every digit, iqtree2's checkpoint 12 significant ones,
        # baseml and codeml 6 decimals: the reference is the most precise
        # baseml and codeml 6 decimals; phyml is taken only where it agrees
        # with iqtree2 to 1e-7 (it does not on mtMAM's zero rates)
        primary = next(p for p in ("iqtree2", "codeml", "baseml") if p in values)
        if "phyml" in values and abs(values["phyml"] - values[primary]) < 1e-7:
            primary = "phyml"
        ref = values[primary]
        checks = " ".join("%s=%.10f(%+.1e)" % (k, v, v - ref) for k, v in values.items() if k != primary)
        worst = max([abs(v - ref) for v in values.values()])
        lines.append("%s\t%s\t%s\t%s\t%.10f\t%s\t%s" % (case, fixture, tree, commands, ref, primary, checks))
        print("%-28s %.10f worst %.1e  %s" % (case, ref, worst, checks), flush=True)
        if worst > 1e-6:
            print("   DISAGREEMENT above 1e-6", flush=True)

    # ----- DNA
    for key in ("dna17", "dna54"):
        names, seqs = read_phylip(SOURCES[key])
        write_nexus(os.path.join(FIX_DIR, key + ".nex"), names, seqs, "dna",
                    "%d taxa, %d sites: %s of Debian package %s" % (len(names), len(seqs[0]), SOURCES[key], PACKAGES[key]))
        newick = make_tree(key, names, seqs, "dna", work)
        tree = os.path.join(work, key + ".tre"); open(tree, "w").write(newick + "\n")
        phy = os.path.join(work, key + ".phy"); write_phylip(phy, names, seqs)
        paml_files(work, names, seqs, newick)
        ev = Evaluator(newick, tip_sets_dna(names, seqs), 4)
        print(key, "all-missing columns:", ev.all_missing, flush=True)
        fstr = ",".join("%g" % x for x in FREQS)
        for name in ("JC", "K80", "HKY", "GTR"):
            q, pi = dna_model(name)
            for het in ("", "+G4", "+I", "+I+G4"):
                gam, inv = "G" in het, "I" in het
                rates = gamma_mean_rates(ALPHA, 4) if gam else np.array([1.0])
                p = PINVAR if inv else 0.0
                iq = {"JC": "JC", "K80": "K80{%g}" % KAPPA, "HKY": "HKY{%g}+F{%s}" % (KAPPA, fstr),
                      "GTR": "GTR{%s}+F{%s}" % (",".join("%g" % x for x in GTR_RATES), fstr)}[name]
                iq += ("+I{%g}" % p if inv else "") + ("+G4{%g}" % ALPHA if gam else "")
                values = {"iqtree2": iqtree_lnl(work, phy, tree, iq, "DNA"),
                          "numpy": ev.lnl(q, pi, rates, p)}
                if name != "GTR":
                    args = ["-d", "nt", "-m", {"JC": "JC69", "K80": "K80", "HKY": "HKY85"}[name],
                            "-c", "4" if gam else "1", "-v", "%g" % p]
                    if gam:
                        args += ["-a", "%g" % ALPHA]
                    if name != "JC":
                        args += ["-t", "%g" % KAPPA]
                    args += ["-f", fstr if name == "HKY" else "0.25,0.25,0.25,0.25"]
                    v = phyml_lnl(work, phy, tree, args)
                    if inv and ev.all_missing:
                        print("   phyml as printed %.10f, %d all-missing columns" % (v, ev.all_missing))
                        v -= ev.all_missing * math.log(1.0 - p)
                    values["phyml"] = v
                if name in ("JC", "K80") and not inv:
                    settings = {"model": "0" if name == "JC" else "1", "fix_kappa": "1",
                                "kappa": "%g" % KAPPA, "fix_alpha": "1",
                                "alpha": "%g" % ALPHA if gam else "0", "ncatG": "4",
                                "nhomo": "0", "fix_rho": "1", "rho": "0"}
                    values["baseml"] = paml_lnl(work, "baseml", settings)
                nst = {"JC": 1, "K80": 2, "HKY": 2, "GTR": 6}[name]
                lset = "lset nst=%d rates=%s%s;" % (nst, {"": "equal", "+G4": "gamma", "+I": "propinv", "+I+G4": "invgamma"}[het],
                                                    " ngammacat=4" if gam else "")
                prset = "prset statefreqpr=fixed(%s)" % (fstr if name in ("HKY", "GTR") else "equal")
                if nst == 2:
                    prset += " tratiopr=fixed(%g)" % KAPPA
                if nst == 6:
                    prset += " revmatpr=fixed(%s)" % ",".join("%g" % x for x in GTR_RATES)
                if gam:
                    prset += " shapepr=fixed(%g)" % ALPHA
                if inv:
                    prset += " pinvarpr=fixed(%g)" % p
                record("%s_%s%s" % (key, name.lower(), het.replace("+", "_").lower()), "lnl/%s.nex" % key,
                       "lnl/%s.tre" % key, lset + " " + prset + ";", values)

    # ----- protein
    key = "aa37"
    names, seqs = read_phylip(SOURCES[key])
    write_nexus(os.path.join(FIX_DIR, key + ".nex"), names, seqs, "protein",
                "%d taxa, %d sites: %s of Debian package %s" % (len(names), len(seqs[0]), SOURCES[key], PACKAGES[key]))
    newick = make_tree(key, names, seqs, "protein", work)
    tree = os.path.join(work, key + ".tre"); open(tree, "w").write(newick + "\n")
    phy = os.path.join(work, key + ".phy"); write_phylip(phy, names, seqs)
    paml_files(work, names, seqs, newick)
    ev = Evaluator(newick, tip_sets_aa(names, seqs), 20)
    for word, _ in AA_MODELS:
        for gam in ((False, True) if word in ("Poisson", "Wag", "Jones") else (False,)):
            dat = os.path.join(work, word.lower() + ".dat")
            write_dat(dat, word)
            s, pi = aa_model(word)
            rates = gamma_mean_rates(ALPHA, 4) if gam else np.array([1.0])
            values = {"iqtree2": iqtree_lnl(work, phy, tree, dat + ("+G4{%g}" % ALPHA if gam else ""), "AA"),
                      "numpy": ev.lnl(q_from_exchange(s, pi), pi, rates)}
            args = ["-d", "aa", "-m", "custom", "--aa_rate_file", dat, "-f", "m", "-v", "0"]
            args += ["-c", "4", "-a", "%g" % ALPHA] if gam else ["-c", "1"]
            values["phyml"] = phyml_lnl(work, phy, tree, args)
            settings = {"seqtype": "2", "model": "0" if word == "Poisson" else "2",
                        "aaRatefile": dat, "fix_alpha": "1", "alpha": "%g" % ALPHA if gam else "0",
                        "ncatG": "4", "NSsites": "0", "icode": "0"}
            values["codeml"] = paml_lnl(work, "codeml", settings)
            lset = "lset rates=%s;" % ("gamma ngammacat=4" if gam else "equal")
            prset = "prset aamodelpr=fixed(%s)%s;" % (word.lower(), " shapepr=fixed(%g)" % ALPHA if gam else "")
            if word == "Equalin":
                prset = prset[:-1] + " statefreqpr=fixed(%s);" % ",".join("%g" % x for x in EQUALIN_FREQS)
            record("aa37_%s%s" % (word.lower(), "_g4" if gam else ""), "lnl/aa37.nex", "lnl/aa37.tre",
                   lset + " " + prset, values)

    # ----- codons
    key = "codon7"
    names, seqs = read_paml_nuc(SOURCES[key])
    write_nexus(os.path.join(FIX_DIR, key + ".nex"), names, seqs, "dna",
                "%d taxa, %d sites: %s of Debian package %s" % (len(names), len(seqs[0]), SOURCES[key], PACKAGES[key]))
    newick = make_tree(key, names, seqs, "dna", work)
    codon_tree = tree_with_scaled_lengths(newick, 3.0)
    paml_files(work, names, seqs, codon_tree)
    for kappa, omega in ((2.0, 0.4), (1.0, 1.5)):
        q, pi, sense = codon_model(kappa, omega)
        tips = {n: [(sense.index(s[i:i + 3]),) for i in range(0, len(s), 3)] for n, s in zip(names, seqs)}
        ev = Evaluator(newick, tips, len(sense))
        settings = {"seqtype": "1", "CodonFreq": "0", "model": "0", "NSsites": "0", "icode": "0",
                    "fix_kappa": "1", "kappa": "%g" % kappa, "fix_omega": "1", "omega": "%g" % omega,
                    "fix_alpha": "1", "alpha": "0", "ncatG": "1"}
        values = {"codeml": paml_lnl(work, "codeml", settings), "numpy": ev.lnl(q, pi, np.array([1.0]), factor=3.0)}
        nst = 1 if kappa == 1.0 else 2
        cmd = "lset nucmodel=codon nst=%d code=universal omegavar=equal rates=equal; prset statefreqpr=fixed(equal)%s omegapr=fixed(%g);" % (
            nst, " tratiopr=fixed(%g)" % kappa if nst == 2 else "", omega)
        record("codon7_k%g_w%g" % (kappa, omega), "lnl/codon7.nex", "lnl/codon7.tre", cmd, values)

    # ----- simulated long branches
    key = "sim2000"
    nex = os.path.join(FIX_DIR, key + ".nex")
    tre = os.path.join(FIX_DIR, key + ".tre")
    if os.path.exists(nex) and os.path.exists(tre):
        names, seqs = read_nexus_matrix(nex)
        newick = open(tre).read().replace("\n", "").strip()
    else:
        names, seqs, newick = simulate(work)
        write_nexus(nex, names, seqs, "dna", "2000 taxa, 400 sites simulated under GTR+G4 by tools/make_likelihood_reference.py")
        with open(tre, "w") as f:
            f.write(wrap_newick(newick))
    tree = os.path.join(work, key + ".tre"); open(tree, "w").write(newick + "\n")
    phy = os.path.join(work, key + ".phy"); write_phylip(phy, names, seqs)
    ev = Evaluator(newick, tip_sets_dna(names, seqs), 4)
    q, pi = dna_model("GTR")
    fstr = ",".join("%g" % x for x in FREQS)
    for name in ("HKY", "GTR"):
        q, pi = dna_model(name)
        iq = {"HKY": "HKY{%g}+F{%s}" % (KAPPA, fstr),
              "GTR": "GTR{%s}+F{%s}" % (",".join("%g" % x for x in GTR_RATES), fstr)}[name]
        values = {"iqtree2": iqtree_lnl(work, phy, tree, iq + "+G4{%g}" % ALPHA, "DNA"),
                  "numpy": ev.lnl(q, pi, gamma_mean_rates(ALPHA, 4))}
        if name == "HKY":
            # phyml is not used here: on this tree it prints -44434.1, far
            # above the -617761.1 of iqtree2 and numpy
            cmd = "lset nst=2 rates=gamma ngammacat=4; prset statefreqpr=fixed(%s) tratiopr=fixed(%g) shapepr=fixed(%g);" % (
                fstr, KAPPA, ALPHA)
        else:
            cmd = "lset nst=6 rates=gamma ngammacat=4; prset statefreqpr=fixed(%s) revmatpr=fixed(%s) shapepr=fixed(%g);" % (
                fstr, ",".join("%g" % x for x in GTR_RATES), ALPHA)
        record("sim2000_%s_g4" % name.lower(), "lnl/sim2000.nex", "lnl/sim2000.tre", cmd, values)

    with open(os.path.join(OUT_DIR, "lnl_reference.txt"), "w") as f:
        f.write("# Made by tools/make_likelihood_reference.py with %s, phyml (PHYMLCPUS=1), baseml and codeml\n" % versions["iqtree2"])
        f.write("# of Debian's iqtree, phyml and paml packages, and an independent numpy evaluator.\n")
        f.write("# Tab-separated: case, fixture, tree (Newick over several lines: join them), our commands\n")
        f.write("# setting the model and its fixed values, reference lnL, the program that gave it, the\n")
        f.write("# other programs' values (difference to the reference).\n")
        for l in lines:
            f.write(l + "\n")
    shutil.rmtree(work)


def read_nexus_matrix(path):
    names, seqs, inside = [], [], False
    for l in open(path):
        s = l.strip()
        if s.lower() == "matrix":
            inside = True
        elif inside and s == ";":
            break
        elif inside and s:
            n, q = s.split()
            names.append(n); seqs.append(q)
    return names, seqs


if __name__ == "__main__":
    main()
