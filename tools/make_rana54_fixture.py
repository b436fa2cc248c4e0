#!/usr/bin/python3
"""Writes tests/fixtures/rana54.nex: the first 54 of the 64 taxa of a real
DNA alignment with gaps and missing data.

Source: the 64-taxon rRNA alignment of New World true frogs (Rana) of
Hillis and Wilcox (2005, Mol. Phylogenet. Evol. 34: 299-314), as shipped in
Debian's package "garli" (2.1-7) at
/usr/share/doc/garli/examples/basic/rana.phy, distributed there under the
GPL-3+ (see /usr/share/doc/garli/copyright). 1976 sites; the 54 taxa kept
hold gaps ("-"), missing cells ("?") and a few ambiguity codes.

Run from the repository root: /usr/bin/python3 tools/make_rana54_fixture.py
[path of rana.phy]
"""
import sys

SOURCE = "/usr/share/doc/garli/examples/basic/rana.phy"
TARGET = "tests/fixtures/rana54.nex"
KEPT = 54


def read_phylip(path):
    with open(path) as f:
        ntax, nchar = (int(x) for x in f.readline().split())
        rows = []
        for line in f:
            words = line.split()
            if not words:
                continue
            name, seq = words[0], "".join(words[1:])
            rows.append((name, seq))
    assert len(rows) == ntax, (len(rows), ntax)
    assert all(len(seq) == nchar for _, seq in rows)
    return nchar, rows


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    nchar, rows = read_phylip(source)
    rows = rows[:KEPT]
    cells = "".join(seq for _, seq in rows)
    assert "-" in cells and "?" in cells
    width = max(len(name) for name, _ in rows) + 2
    with open(TARGET, "w", newline="\n") as out:
        out.write("#NEXUS\n")
        out.write("[The first %d of the 64 taxa of the Rana rRNA alignment of Hillis and\n" % KEPT)
        out.write(" Wilcox (2005), from Debian's garli package; made by\n")
        out.write(" tools/make_rana54_fixture.py]\n")
        out.write("begin data;\n")
        out.write("  dimensions ntax=%d nchar=%d;\n" % (KEPT, nchar))
        out.write("  format datatype=dna gap=- missing=?;\n")
        out.write("  matrix\n")
        for name, seq in rows:
            out.write("    %s%s\n" % (name.ljust(width), seq))
        out.write("  ;\n")
        out.write("end;\n")


if __name__ == "__main__":
    main()
