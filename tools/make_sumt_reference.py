#!/usr/bin/python3
"""Reference split counts, frequencies and branch-length statistics for the
Sumt fixtures, computed by Debian's sumtrees (package sumtrees, dendropy).

Run from the repository root with /usr/bin/python3:

    tools/make_sumt_reference.py [--convert BOOTSTRAP_TREES]

--convert first writes tests/fixtures/sumt_real17.t from a file of Newick
trees with branch lengths, one per line, rooted at a basal trifurcation
whose first member is the first taxon (the bootstrap trees of Debian's
iqtree example alignment: in a temporary folder,
`iqtree2 -s /usr/share/doc/iqtree/examples/example.phy -m HKY -B 1000
--wbtl -seed 12345` writes them to example.phy.ufboot). The tree file gets
the sample-file form: a translate table of numbers and trees rooted at
taxon 1, written as the node below the root tip with the root tip last.

For every fixture the script runs `sumtrees --unrooted -b BURNIN -x PREFIX`
and writes tests/summary/data/sumt_reference.txt: one block per fixture,
then one line per split with a count above 0, the split given as the taxon
names on the side without the first taxon of the translate table (tip
branches included, the empty and the full set left out):

    fixture NAME burnin B trees N
    NAMES<TAB>COUNT<TAB>FREQUENCY<TAB>MEAN<TAB>SD

The program's tables are compared with these lines split by split; a
difference is a fault of the program or of this script, never a reason to
copy the program's output here.
"""
import os
import re
import subprocess
import sys
import tempfile

FIXTURES = [
    ("sumt_hand5.t", 0),
    ("sumt_hand5.t", 2),
    ("sumt_half_tie.t", 0),
    ("sumt_real17.t", 0),
    ("sumt_real17.t", 100),
]
FIXTURE_DIR = "tests/fixtures"
REFERENCE = "tests/summary/data/sumt_reference.txt"


def parse_newick(text):
    """Nested lists of (name, length) tips and (children, length) nodes."""
    pos = 0

    def length():
        nonlocal pos
        if pos < len(text) and text[pos] == ":":
            pos += 1
            start = pos
            while text[pos] not in ",);":
                pos += 1
            return float(text[start:pos])
        return None

    def node():
        nonlocal pos
        if text[pos] == "(":
            pos += 1
            children = [node()]
            while text[pos] == ",":
                pos += 1
                children.append(node())
            assert text[pos] == ")"
            pos += 1
            while pos < len(text) and text[pos] not in ":,);":
                pos += 1  # support value
            return (children, length())
        start = pos
        while text[pos] not in ":,);":
            pos += 1
        return (text[start:pos], length())

    tree = node()
    return tree


def write_node(item, numbers):
    label, brlen = item
    if isinstance(label, list):
        assert len(label) == 2, "the trees must be bifurcating below the root"
        inner = write_node(label[0], numbers) + "," + write_node(label[1], numbers)
        return "(%s):%f" % (inner, brlen)
    return "%d:%f" % (numbers[label], brlen)


def convert(source, target):
    lines = [l.strip() for l in open(source) if l.strip()]
    trees = [parse_newick(l) for l in lines]
    first = trees[0][0]
    names = []

    def collect(item):
        label, _ = item
        if isinstance(label, list):
            for child in label:
                collect(child)
        else:
            names.append(label)

    collect(trees[0])
    root_tip = first[0][0]
    assert names[0] == root_tip  # the taxa are numbered in their order in the first tree
    numbers = {name: k + 1 for k, name in enumerate(names)}
    with open(target, "w") as out:
        out.write("#NEXUS\n[ID: 5186294730]\nbegin trees;\n   translate\n")
        for k, name in enumerate(names):
            out.write("      %2d %s%s\n" % (k + 1, name, ";" if k + 1 == len(names) else ","))
        for k, (children, _) in enumerate(trees):
            assert len(children) == 3 and children[0][0] == root_tip
            tip = children[0]
            text = "(%s,%s,%d:%f)" % (write_node(children[1], numbers), write_node(children[2], numbers),
                                       numbers[tip[0]], tip[1])
            out.write("   tree rep.%d = %s;\n" % (100 * (k + 1), text))
        out.write("end;\n")


def translate_order(path):
    text = open(path).read()
    table = re.search(r"translate(.*?);", text, re.S | re.I).group(1)
    entries = [e.split() for e in table.split(",")]
    return [e[1] for e in entries]


def count_trees(path):
    return sum(1 for l in open(path) if re.match(r"\s*tree\s", l, re.I))


def reference_block(name, burnin):
    path = os.path.join(FIXTURE_DIR, name)
    order = translate_order(path)
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "ref")
        subprocess.run(["sumtrees", "--unrooted", "-q", "-b", str(burnin), "-x", prefix,
                        "-o", os.path.join(work, "out.tre"), path], check=True)
        rows = [l.rstrip("\n").split("\t") for l in open(prefix + ".bipartitions.tsv")]
    head = rows[0]
    col = {k: i for i, k in enumerate(head)}
    lines = ["fixture %s burnin %d trees %d" % (name, burnin, count_trees(path) - burnin)]
    splits = []
    for row in rows[1:]:
        group = row[col["bipartitionGroup"]]
        count = float(row[col["count"]])
        side = [order[i] for i, c in enumerate(group) if c == "*"]
        if group[0] == "*":
            side = [order[i] for i, c in enumerate(group) if c == "."]
        if count == 0 or not side or len(side) == len(order):
            continue
        splits.append("%s\t%d\t%.12g\t%.12g\t%.12g" % (
            ",".join(side), int(count), float(row[col["frequency"]]), float(row[col["edgeLengthMean"]]),
            float(row[col["edgeLengthSd"]])))
    return lines + sorted(splits)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--convert"]:
        convert(args[1], os.path.join(FIXTURE_DIR, "sumt_real17.t"))
    out = []
    for name, burnin in FIXTURES:
        out.extend(reference_block(name, burnin))
    with open(REFERENCE, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
