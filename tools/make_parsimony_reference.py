#!/usr/bin/python3
"""Reference Fitch parsimony lengths of the likelihood fixtures on their trees.

Run with Debian's /usr/bin/python3 and python3-dendropy. Writes
tests/likelihood/data/pars_reference.txt: per case the fixture, the tree,
the model commands, the number of states of the model and the unweighted
Fitch length that dendropy's fitch_down_pass gives on the tree, each cell a
set of states:
  - nucleotides A C G T and restriction sites 0 1 as single states, a gap
    '-' or '?' as every state (the gap recoded as missing, as our program
    takes it);
  - amino acids as single states;
  - codons (universal code): each site of three nucleotides one state of
    the 61 sense codons, so sets reach past the first 32 states.
Fitch's length does not depend on the root, so the basal trifurcation of
each unrooted tree is resolved (dendropy needs a bifurcating tree).
"""
import os
import sys

import dendropy
from dendropy.model.parsimony import fitch_down_pass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_likelihood_reference as base  # noqa: E402

OUT = os.path.join(base.OUT_DIR, "pars_reference.txt")

NUC = "ACGT"
AA = "ARNDCQEGHILKMFPSTWYV"
STOPS = {"TAA", "TAG", "TGA"}
SENSE = [a + b + c for a in NUC for b in NUC for c in NUC if a + b + c not in STOPS]


def cell_sets(seq, alphabet):
    full = frozenset(range(len(alphabet)))
    return [full if ch in "-?" else frozenset([alphabet.index(ch.upper())]) for ch in seq]


def codon_sets(seq):
    full = frozenset(range(len(SENSE)))
    out = []
    for i in range(0, len(seq), 3):
        codon = seq[i:i + 3].upper()
        out.append(full if any(ch in "-?" for ch in codon) else frozenset([SENSE.index(codon)]))
    return out


def fitch_length(tree_path, names, sets):
    text = open(os.path.join(base.OUT_DIR, tree_path)).read().replace("\n", "")
    taxa = dendropy.TaxonNamespace(names)
    tree = dendropy.Tree.get(data=text, schema="newick", taxon_namespace=taxa, preserve_underscores=True)
    tree.resolve_polytomies()
    state_map = {taxa.get_taxon(n): [set(s) for s in sets[n]] for n in names}
    return fitch_down_pass(tree.postorder_node_iter(), taxon_state_sets_map=state_map)


CASES = [  # name, fixture, tree, commands, states, cell reader
    ("dna17", "lnl/dna17.nex", "lnl/dna17.tre", "lset parsmodel=yes;", 4, lambda s: cell_sets(s, NUC)),
    ("dna54", "lnl/dna54.nex", "lnl/dna54.tre", "lset parsmodel=yes;", 4, lambda s: cell_sets(s, NUC)),
    ("aa37", "lnl/aa37.nex", "lnl/aa37.tre", "lset parsmodel=yes;", 20, lambda s: cell_sets(s, AA)),
    ("bin12", "lnl/bin12.nex", "lnl/bin12.tre", "lset parsmodel=yes coding=all;", 2,
     lambda s: cell_sets(s, "01")),
    ("codon7", "lnl/codon7.nex", "lnl/codon7.tre", "lset nucmodel=codon parsmodel=yes;", 61, codon_sets),
]


def main():
    lines = ["# Made by tools/make_parsimony_reference.py with dendropy %s (Debian's python3-dendropy):" %
             dendropy.__version__,
             "# unweighted Fitch lengths on the fixtures' trees, gaps as missing data.",
             "# Tab-separated: case, fixture, tree, our commands, states, Fitch length, sites."]
    for name, fixture, tree, commands, states, reader in CASES:
        names, seqs = base.read_nexus_matrix(os.path.join(base.FIX_DIR, os.path.basename(fixture)))
        sets = {n: reader(s) for n, s in zip(names, seqs)}
        length = fitch_length(tree, names, sets)
        sites = len(next(iter(sets.values())))
        lines.append("\t".join([name, fixture, tree, commands, str(states), str(length), str(sites)]))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
