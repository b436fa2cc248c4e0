#!/usr/bin/python3
"""Reference splits and tip-to-tip path lengths of user trees pruned to the
taxa a run keeps, for the starting-tree tests.

Each case names a user tree (Newick), the taxa of the matrix in their order,
the outgroup, the deleted taxa and whether the chain tree is rooted (a clock
tree). dendropy reads the tree, prunes the deleted taxa (merging the branches
that a removed node joined) and gives the bipartitions of the pruned tree and
the patristic distances between its tips. A chain tree that keeps the user's
branch lengths must show exactly these distances; every chain tree must show
these splits.

Run from the repository root with Debian's python3-dendropy:
    /usr/bin/python3 tools/make_starting_tree_reference.py
It writes tests/likelihood/data/user_starting_trees.txt.
"""

import dendropy
from dendropy.calculate import treemeasure

SIX = ["A", "B", "C", "D", "E", "F"]
EIGHT = ["A", "B", "C", "D", "E", "F", "G", "H"]
TEN = ["T%d" % i for i in range(1, 11)]
TEN_TREE = ("(T1:0.11,(T2:0.21,T3:0.05):0.13,((T4:0.31,(T5:0.02,T6:0.17):0.08):0.09,"
            "((T7:0.4,T8:0.12):0.07,(T9:0.19,T10:0.23):0.15):0.06):0.27);")
SIX_TREE = "(A:0.1,(B:0.2,C:0.3):0.05,((D:0.4,E:0.15):0.25,F:0.35):0.12);"
# Rooted, with the root away from the outgroup's branch.
EIGHT_TREE = "(((A:0.3,B:0.1):0.2,(C:0.05,D:0.6):0.15):0.4,((E:0.2,F:0.25):0.1,(G:0.33,H:0.07):0.22):0.3);"
# Clock-like once the outgroup A is gone: every other tip 1.0 below the root.
CLOCK_TREE = "(A:0.5,((B:0.4,C:0.4):0.35,(D:0.25,E:0.25):0.5):0.25);"

# name, newick, taxa, outgroup, deleted, rooted chain tree, lengths kept
CASES = [
    ("six_all", SIX_TREE, SIX, "A", [], 0, 1),
    ("six_two_deleted", SIX_TREE, SIX, "A", ["C", "E"], 0, 1),
    ("six_outgroup_deleted", SIX_TREE, SIX, "A", ["A"], 0, 1),
    ("six_other_outgroup", SIX_TREE, SIX, "D", ["B"], 0, 1),
    ("six_cherry_side", SIX_TREE, SIX, "F", ["D"], 0, 1),
    ("eight_rooted_newick", EIGHT_TREE, EIGHT, "D", ["B", "G"], 0, 1),
    ("ten_unrooted", TEN_TREE, TEN, "T4", ["T1", "T7", "T10"], 0, 1),
    ("ten_rooted_chain", TEN_TREE, TEN, "T4", ["T1", "T7"], 1, 0),
    ("eight_rooted_chain", EIGHT_TREE, EIGHT, "A", [], 1, 0),
    ("clock_outgroup_deleted", CLOCK_TREE, ["A", "B", "C", "D", "E"], "A", ["A"], 1, 1),
]


def splits(tree, kept):
    """Each non-trivial split as the side without the first kept taxon."""
    tree.encode_bipartitions()
    first = kept[0]
    found = set()
    for edge in tree.postorder_edge_iter():
        bip = edge.bipartition
        side = {t.label for t in bip.leafset_taxa(tree.taxon_namespace)}
        if first in side:
            side = set(kept) - side
        if 2 <= len(side) <= len(kept) - 2:
            found.add(",".join(name for name in kept if name in side))
    return sorted(found)


def main():
    lines = []
    for name, newick, taxa, outgroup, deleted, rooted, kept_lengths in CASES:
        names = dendropy.TaxonNamespace(taxa)
        tree = dendropy.Tree.get(data=newick, schema="newick", taxon_namespace=names,
                                 rooting="force-unrooted", preserve_underscores=True)
        if deleted:
            tree.prune_taxa_with_labels(deleted)
        kept = [t for t in taxa if t not in deleted]
        lines.append("case %s" % name)
        lines.append("newick %s" % newick)
        lines.append("taxa %s" % " ".join(taxa))
        lines.append("outgroup %s" % outgroup)
        lines.append("deleted %s" % (" ".join(deleted) if deleted else "-"))
        lines.append("rooted %d" % rooted)
        lines.append("kept_lengths %d" % kept_lengths)
        for s in splits(tree, kept):
            lines.append("split %s" % s)
        if kept_lengths:
            pdm = treemeasure.PatristicDistanceMatrix(tree)
            nodes = {t.label: t for t in tree.taxon_namespace if t.label in kept}
            for i, a in enumerate(kept):
                for b in kept[i + 1:]:
                    lines.append("distance %s %s %.12f" % (a, b, pdm(nodes[a], nodes[b])))
        lines.append("end")
    with open("tests/likelihood/data/user_starting_trees.txt", "w") as out:
        out.write("# Made by tools/make_starting_tree_reference.py with dendropy %s\n" % dendropy.__version__)
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
