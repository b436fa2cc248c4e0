#!/usr/bin/python3
"""Reads the sample files of one run with outside readers and checks them
against each other and against the data file.

    /usr/bin/python3 tools/check_sample_files.py DATA.nex RUN.p RUN.t [--lengths]

- The ".p" file goes through numpy's tab-separated reader: a stamp line, a
  header of tab-terminated names beginning with Gen, LnL and TL, then one row
  per sample with as many numbers as names; generations increase.
- The ".t" file goes through dendropy's and Biopython's NEXUS readers: one
  tree per row of the ".p" file, named rep.<generation> in the same order,
  each holding every taxon of the data file once and resolved (2n - 3
  branches); with --lengths, every branch has a length and the sum of them
  equals the TL column (printed to three decimals), and both readers give
  the same splits and the same lengths.

Exit status 0 when every check holds, 1 when one fails, and 77 with a line
"SKIP: ..." when Debian's numpy, dendropy or Biopython is not installed.
"""
import sys

SKIP = 77


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def read_param_file(np, path):
    with open(path) as f:
        lines = f.read().split("\n")
    check(lines[0].startswith("[ID: ") and lines[0].endswith("]"), "no stamp line in " + path)
    header = lines[1]
    check(header.endswith("\t"), "the header does not end with a tab")
    names = header.split("\t")[:-1]
    check(names[:3] == ["Gen", "LnL", "TL"], "header begins with %r" % names[:3])
    values = np.genfromtxt(path, delimiter="\t", skip_header=2, dtype=float)
    values = np.atleast_2d(values)
    # Every field is followed by a tab, so the last column is empty.
    check(values.shape[1] == len(names) + 1 and np.all(np.isnan(values[:, -1])), "a row is not tab-terminated")
    values = values[:, :-1]
    check(not np.any(np.isnan(values)), "a field is not a number")
    gens = values[:, 0]
    check(np.all(gens == np.round(gens)) and np.all(np.diff(gens) > 0), "generations do not increase")
    return names, values


def splits(tree_taxa, leaf_sets, lengths):
    """The splits of a tree as frozensets of labels on the side without the
    first label, with their lengths."""
    first = min(tree_taxa)
    out = {}
    for leaves, length in zip(leaf_sets, lengths):
        side = frozenset(leaves)
        if first in side:
            side = frozenset(tree_taxa) - side
        out[side] = length
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    with_lengths = "--lengths" in sys.argv
    if len(args) != 3:
        print(__doc__)
        sys.exit(2)
    data_path, p_path, t_path = args
    try:
        import numpy as np
        import dendropy
        from Bio import Phylo
    except ImportError as e:
        print("SKIP: Debian's python3-numpy, python3-dendropy and python3-biopython are needed (%s)" % e)
        sys.exit(SKIP)

    names, values = read_param_file(np, p_path)
    matrix = dendropy.DnaCharacterMatrix.get(path=data_path, schema="nexus", preserve_underscores=True)
    taxa = sorted(t.label for t in matrix.taxon_namespace)
    n = len(taxa)

    trees = dendropy.TreeList.get(path=t_path, schema="nexus", preserve_underscores=True)
    check(len(trees) == len(values), "%d trees for %d rows" % (len(trees), len(values)))
    d_splits = []
    for tree, row in zip(trees, values):
        check(tree.label == "rep.%d" % int(row[0]), "tree %s at generation %d" % (tree.label, row[0]))
        labels = sorted(leaf.taxon.label for leaf in tree.leaf_node_iter())
        check(labels == taxa, "tree %s does not hold every taxon once" % tree.label)
        edges = [e for e in tree.postorder_edge_iter() if e.tail_node is not None]
        check(len(edges) == 2 * n - 3, "tree %s has %d branches" % (tree.label, len(edges)))
        if with_lengths:
            check(all(e.length is not None for e in edges), "tree %s lacks a length" % tree.label)
            check(abs(tree.length() - row[2]) <= 0.0005 + 1e-6 * len(edges),
                  "tree %s has length %.6f, TL %.3f" % (tree.label, tree.length(), row[2]))
            d_splits.append(splits(taxa, [[l.taxon.label for l in e.head_node.leaf_iter()] for e in edges],
                                   [e.length for e in edges]))

    bio_trees = list(Phylo.parse(t_path, "nexus"))
    check(len(bio_trees) == len(values), "Biopython reads %d trees for %d rows" % (len(bio_trees), len(values)))
    for k, tree in enumerate(bio_trees):
        labels = sorted(t.name for t in tree.get_terminals())
        check(labels == taxa, "Biopython: tree %d does not hold every taxon once" % (k + 1))
        if with_lengths:
            check(abs(tree.total_branch_length() - values[k, 2]) <= 0.0005 + 1e-6 * (2 * n),
                  "Biopython: tree %d has length %.6f" % (k + 1, tree.total_branch_length()))
            clades = [c for c in tree.find_clades() if c is not tree.root]
            b = splits(taxa, [[t.name for t in c.get_terminals()] for c in clades],
                       [c.branch_length for c in clades])
            # The bottom of an unrooted tree is a trifurcation, so both
            # readers see the same branches.
            check(set(b) == set(d_splits[k]), "the readers disagree on the splits of tree %d" % (k + 1))
            check(all(abs(b[s] - d_splits[k][s]) < 1e-9 for s in b),
                  "the readers disagree on the lengths of tree %d" % (k + 1))

    print("%d samples of %d columns, %d trees of %d taxa read by numpy, dendropy and Biopython"
          % (len(values), len(names), len(trees), n))


if __name__ == "__main__":
    main()
