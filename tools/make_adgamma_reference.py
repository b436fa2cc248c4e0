#!/usr/bin/python3
"""Reference log likelihoods of the autocorrelated (auto-discrete) gamma model.

Run with Debian's /usr/bin/python3 and Debian's paml package (baseml).
Writes tests/likelihood/data/lnl_adgamma_reference.txt: dna17 on its fixed
tree under JC69 and K80 with fixed alpha, rho and category counts, each
value baseml's printed lnL (6 decimals). baseml takes the correlation rho
of the bivariate normal behind neighbouring sites' rates and uses the
category means, as we do; the two programs integrate the bivariate normal
differently, so the values agree to about 1e-4 only (the test's bound).
rho = 0 is baseml's plain discrete gamma, which the iqtree2/phyml values of
lnl_reference.txt give to 1e-6.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_likelihood_reference as base  # noqa: E402

OUT = os.path.join(base.OUT_DIR, "lnl_adgamma_reference.txt")
KAPPA = 2.5

CASES = [  # name, model (0 JC69, 1 K80), alpha, rho, categories
    ("jc_a0.5_r0.6_k4", 0, 0.5, 0.6, 4),
    ("jc_a0.5_r0_k4", 0, 0.5, 0.0, 4),
    ("jc_a1.2_r-0.4_k4", 0, 1.2, -0.4, 4),
    ("k80_a0.5_r0.9_k5", 1, 0.5, 0.9, 5),
    ("k80_a0.8_r0.3_k3", 1, 0.8, 0.3, 3),
]


def baseml_lnl(work, model, alpha, rho, cats):
    ctl = {"seqfile": "seq.txt", "treefile": "tree.txt", "outfile": "out.txt", "noisy": "0",
           "verbose": "0", "runmode": "0", "clock": "0", "Mgene": "0", "getSE": "0",
           "RateAncestor": "0", "Small_Diff": "1e-7", "cleandata": "0", "fix_blength": "2",
           "method": "0", "model": str(model), "fix_kappa": "1", "kappa": str(KAPPA),
           "fix_alpha": "1", "alpha": str(alpha), "Malpha": "0", "ncatG": str(cats),
           "fix_rho": "1", "rho": str(rho), "nhomo": "0"}
    with open(os.path.join(work, "baseml.ctl"), "w") as f:
        for k, v in ctl.items():
            f.write("%s = %s\n" % (k, v))
    subprocess.run(["baseml", "baseml.ctl"], cwd=work, input="\n", capture_output=True, text=True, check=True)
    text = open(os.path.join(work, "out.txt")).read()
    import re
    m = re.findall(r"lnL\(ntime:.*?\):\s*(-[0-9.]+)", text)
    if not m:
        sys.exit("baseml gave no likelihood:\n" + text[-2000:])
    return float(m[-1])


def main():
    names, seqs = base.read_nexus_matrix(os.path.join(base.FIX_DIR, "dna17.nex"))
    newick = open(os.path.join(base.FIX_DIR, "dna17.tre")).read().replace("\n", "")
    work = tempfile.mkdtemp(prefix="adgref_")
    base.paml_files(work, names, seqs, newick)
    lines = ["# Made by tools/make_adgamma_reference.py with Debian's paml package (baseml, printed lnL).",
             "# Tab-separated: case, fixture, tree, our commands, reference lnL, its source."]
    for name, model, alpha, rho, cats in CASES:
        value = baseml_lnl(work, model, alpha, rho, cats)
        nst = "nst=1" if model == 0 else "nst=2"
        prset = "statefreqpr=fixed(equal) shapepr=fixed(%g) ratecorrpr=fixed(%g)" % (alpha, rho)
        if model == 1:
            prset += " tratiopr=fixed(%g)" % KAPPA
        commands = "lset %s rates=adgamma ngammacat=%d; prset %s;" % (nst, cats, prset)
        lines.append("\t".join(["dna17_" + name, "lnl/dna17.nex", "lnl/dna17.tre", commands, "%.6f" % value,
                                "baseml"]))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
