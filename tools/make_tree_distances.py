#!/usr/bin/python3
"""Tip-to-tip path lengths of the user-tree fixtures.

Reads each Newick string below with a parser of its own and writes, for every
pair of taxa, the sum of the branch lengths on the path between them. The
rooting of the string does not change these sums, so they are the reference
for every rerooting of the tree.

Run from the repository root:  /usr/bin/python3 tools/make_tree_distances.py
"""

import itertools
import re

TREES = {
    "tree_ten_distances.txt":
        "(T1:0.11,(T2:0.21,T3:0.05):0.13,((T4:0.31,(T5:0.02,T6:0.17):0.08):0.09,"
        "((T7:0.4,T8:0.12):0.07,(T9:0.19,T10:0.23):0.15):0.06):0.27);",
}


def parse(text):
    """Returns (edges, tips): edges maps node id -> list of (neighbour, length)."""
    tokens = re.findall(r"[(),:;]|[^(),:;\s]+", text)
    edges = {}
    tips = {}
    stack = []
    counter = itertools.count()
    last = None
    i = 0

    def link(a, b, length):
        edges.setdefault(a, []).append((b, length))
        edges.setdefault(b, []).append((a, length))

    pending = []  # (child, parent) waiting for a length
    while i < len(tokens):
        tok = tokens[i]
        if tok == "(":
            node = next(counter)
            edges.setdefault(node, [])
            if stack:
                pending.append([node, stack[-1], 0.0])
            stack.append(node)
            last = node
        elif tok == ")":
            last = stack.pop()
        elif tok == ",":
            pass
        elif tok == ":":
            i += 1
            length = float(tokens[i])
            for entry in pending:
                if entry[0] == last:
                    entry[2] = length
        elif tok == ";":
            break
        else:
            node = next(counter)
            tips[tok] = node
            pending.append([node, stack[-1], 0.0])
            last = node
        i += 1
    for child, parent, length in pending:
        link(child, parent, length)
    return edges, tips


def distances_from(edges, start):
    result = {start: 0.0}
    todo = [start]
    while todo:
        node = todo.pop()
        for other, length in edges[node]:
            if other not in result:
                result[other] = result[node] + length
                todo.append(other)
    return result


def main():
    for name, newick in TREES.items():
        edges, tips = parse(newick)
        names = sorted(tips, key=lambda t: int(t[1:]))
        with open("tests/fixtures/" + name, "w") as out:
            out.write("# " + newick + "\n")
            for a, b in itertools.combinations(names, 2):
                d = distances_from(edges, tips[a])[tips[b]]
                out.write("%s %s %.10f\n" % (a, b, d))


if __name__ == "__main__":
    main()
