#!/usr/bin/python3
"""Reference data for the data preparation of a run, made apart from the
program: site patterns with their weights and index tables, empirical state
frequencies, and the stop codons of every genetic code that Lset Code offers.

Run with Debian's python3 (python3-biopython): the stop codons come from the
published tables of genetic codes as Biopython carries them, and the 17-taxon
alignment is read with Biopython's PHYLIP reader and written as the NEXUS
fixture tests/fixtures/run_vertebrates17.nex.

    /usr/bin/python3 tools/make_site_pattern_reference.py

writes tests/likelihood/data/site_patterns_reference.txt,
tests/likelihood/data/empirical_freqs_reference.txt and
tests/likelihood/data/stop_codons_reference.txt, with the fixture
tests/fixtures/run_all_codons.nex of one taxon per codon. The matrix reader below is
this script's own; each case lists the commands that the tests type after
executing the fixture, made from the same settings that this script applies.
"""

import math
import os
import re
import sys

from Bio import AlignIO
from Bio.Data import CodonTable

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
DATA = os.path.join(ROOT, "tests", "likelihood", "data")
PHYLIP_SOURCE = "/usr/share/doc/iqtree/examples/example.phy"
VERTEBRATES = "run_vertebrates17.nex"

MISSING = 10000000
GAP = 10000001

NUC = {"A": 1, "C": 2, "G": 4, "T": 8, "U": 8, "M": 3, "R": 5, "W": 9, "S": 6,
       "Y": 10, "K": 12, "V": 7, "H": 11, "D": 13, "B": 14, "N": 15}
AMINO = "ARNDCQEGHILKMFPSTWYV"
TYPES = {"dna": 1, "rna": 2, "protein": 3, "restriction": 4, "standard": 5, "continuous": 7}

# Lset Code words and the published table of each.
CODE_TABLES = {"Universal": 1, "Vertmt": 2, "Mycoplasma": 4, "Yeast": 3, "Ciliates": 6, "Metmt": 5}
BASES = "ACGT"


def symbol_code(ch, dtype):
    up = ch.upper()
    if dtype in (1, 2):
        return NUC[up]
    if dtype == 3:
        return 1 << AMINO.index(up)
    if dtype == 4:
        return {"0": 1, "A": 1, "1": 2, "B": 2}[up]
    if dtype == 5:
        return 1 << int(ch)
    raise ValueError(ch)


class Matrix:
    def __init__(self, names, types, cells):
        self.names = names
        self.types = types          # per character
        self.cells = cells          # [taxon][character]
        self.ntax = len(names)
        self.nchar = len(types)
        self.num_states = []
        self.missambig = []
        for c in range(self.nchar):
            highest = 0
            amb = 0
            for t in range(self.ntax):
                v = cells[t][c]
                if types[c] == 7:
                    continue
                if v in (MISSING, GAP):
                    amb = 1
                    continue
                highest = max(highest, v.bit_length())
                if bin(v).count("1") > 1:
                    amb = 1
            self.num_states.append(highest)
            self.missambig.append(amb)
        self.default_division = [1] * self.nchar


def parse_mixed(spec, nchar):
    types = [0] * nchar
    division = [0] * nchar
    for k, part in enumerate(spec.split(",")):
        word, chars = part.split(":")
        for c in expand_list(chars, nchar):
            types[c] = TYPES[word.lower()]
            division[c] = k + 1
    return types, division


def expand_list(text, nchar):
    """1-based numbers, ranges a-b and steps a-b\\s, '.' the last; 0-based out."""
    out = []
    for item in text.replace(",", " ").split():
        m = re.fullmatch(r"(\d+|\.)(?:-(\d+|\.))?(?:\\(\d+))?", item)
        first = nchar if m.group(1) == "." else int(m.group(1))
        last = first if m.group(2) is None else (nchar if m.group(2) == "." else int(m.group(2)))
        step = 1 if m.group(3) is None else int(m.group(3))
        out.extend(range(first - 1, last, step))
    return out


def read_nexus(path):
    text = open(path).read()
    text = re.sub(r"\[[^\]]*\]", " ", text)
    body = re.search(r"begin data;(.*?)end;", text, re.S | re.I).group(1)
    ntax = int(re.search(r"ntax\s*=\s*(\d+)", body, re.I).group(1))
    nchar = int(re.search(r"nchar\s*=\s*(\d+)", body, re.I).group(1))
    fmt = re.search(r"format(.*?);", body, re.S | re.I).group(1)
    dtype_text = re.search(r"datatype\s*=\s*(\w+(?:\([^)]*\))?)", fmt, re.I).group(1)
    gap = re.search(r"gap\s*=\s*(\S)", fmt, re.I)
    missing = re.search(r"missing\s*=\s*(\S)", fmt, re.I)
    gap = gap.group(1) if gap else None
    missing = missing.group(1) if missing else None
    if dtype_text.lower().startswith("mixed"):
        types, division = parse_mixed(dtype_text[dtype_text.index("(") + 1:-1], nchar)
    else:
        types, division = [TYPES[dtype_text.lower()]] * nchar, [1] * nchar
    rows = re.search(r"matrix(.*?);", body, re.S | re.I).group(1)
    names, cells = [], []
    tokens = rows.split("\n")
    current = None
    for line in tokens:
        line = line.strip()
        if not line:
            continue
        if current is None or len(current[1]) == nchar:
            name, rest = line.split(None, 1)
            current = (name, [])
            names.append(name)
            cells.append(current[1])
        else:
            rest = line
        read_cells(rest, current[1], types, gap, missing)
    assert len(names) == ntax and all(len(r) == nchar for r in cells), path
    m = Matrix(names, types, cells)
    m.default_division = division
    return m


def read_cells(text, row, types, gap, missing):
    i = 0
    while i < len(text):
        ch = text[i]
        if ch.isspace():
            i += 1
            continue
        c = len(row)
        dtype = types[c]
        if dtype == 7:
            m = re.match(r"[-+0-9.eE]+", text[i:])
            row.append(math.trunc(float(m.group(0)) * 1000.0))
            i += len(m.group(0))
            continue
        if ch in "({":
            close = ")" if ch == "(" else "}"
            j = text.index(close, i)
            code = 0
            for s in text[i + 1:j]:
                code |= symbol_code(s, dtype)
            row.append(code)
            i = j + 1
            continue
        if ch == gap:
            row.append(GAP)
        elif ch == missing:
            row.append(MISSING)
        else:
            row.append(symbol_code(ch, dtype))
        i += 1


def stop_codons(code):
    return set(CodonTable.unambiguous_dna_by_id[CODE_TABLES[code]].stop_codons)


def codon_index_text(i):
    return BASES[i // 16] + BASES[(i // 4) % 4] + BASES[i % 4]


class Scenario:
    """The settings a case applies after the fixture, and its commands."""

    def __init__(self, name, fixture, deleted=(), excluded=(), partition=None, nucmodel=None,
                 augment=False, ordered=(), pairs=(), code=None):
        self.name = name
        self.fixture = fixture
        self.deleted = list(deleted)       # 1-based taxa
        self.excluded = list(excluded)     # 1-based characters
        self.partition = partition         # list of lists of 1-based characters, or None
        self.nucmodel = nucmodel or {}     # 1-based division -> word
        self.augment = augment
        self.ordered = list(ordered)       # 1-based characters
        self.pairs = list(pairs)           # (a, b) 1-based
        self.code = code or {}             # 1-based division -> code word

    def commands(self):
        out = []
        if self.deleted:
            out.append("delete " + " ".join(describe(self.deleted)) + ";")
        if self.excluded:
            out.append("exclude " + " ".join(describe(self.excluded)) + ";")
        if self.ordered:
            out.append("ctype ordered: " + " ".join(map(str, self.ordered)) + ";")
        if self.pairs:
            out.append("pairs " + ", ".join("%d:%d" % p for p in self.pairs) + ";")
        if self.partition is not None:
            lists = ", ".join(" ".join(describe(chars)) for chars in self.partition)
            out.append("partition mine = %d: %s;" % (len(self.partition), lists))
            out.append("set partition=mine;")
        for d, word in sorted(self.nucmodel.items()):
            out.append("lset applyto=(%d) nucmodel=%s;" % (d, word.lower()))
        for d, word in sorted(self.code.items()):
            out.append("lset applyto=(%d) code=%s;" % (d, word.lower()))
        if self.augment:
            out.append("lset augment=yes;")
        return out


def describe(chars):
    """1-based characters as ranges (and a step where they are evenly spaced)."""
    if len(chars) > 2:
        step = chars[1] - chars[0]
        if step > 1 and all(b - a == step for a, b in zip(chars, chars[1:])):
            return ["%d-%d\\%d" % (chars[0], chars[-1], step)]
    out = []
    start = prev = chars[0]
    for c in chars[1:] + [None]:
        if c is not None and c == prev + 1:
            prev = c
            continue
        out.append(str(start) if start == prev else "%d-%d" % (start, prev))
        if c is not None:
            start = prev = c
    return out


class Prepared:
    """A matrix with a scenario applied: what the run sees."""

    def __init__(self, m, sc):
        self.m = m
        self.sc = sc
        self.kept = [t for t in range(m.ntax) if (t + 1) not in sc.deleted]
        self.excluded = [1 if (c + 1) in sc.excluded else 0 for c in range(m.nchar)]
        if sc.partition is None:
            self.division = list(m.default_division)
        else:
            self.division = [0] * m.nchar
            for d, chars in enumerate(sc.partition):
                for c in chars:
                    self.division[c - 1] = d + 1
        self.ndiv = max(self.division)
        self.ctype = [1 if (c + 1) in sc.ordered and m.types[c] == 5 else 0 for c in range(m.nchar)]
        self.pairs_id = [0] * m.nchar
        for k, (a, b) in enumerate(sc.pairs):
            self.pairs_id[a - 1] = self.pairs_id[b - 1] = k + 1
        self.div_type = {}
        for c in range(m.nchar):
            self.div_type[self.division[c]] = m.types[c]

    def nucmodel(self, d):
        if self.div_type[d] not in (1, 2):
            return "4by4"
        return self.sc.nucmodel.get(d, "4by4")

    def sites_per_pattern(self, d):
        return {"4by4": 1, "Doublet": 2, "Codon": 3}[self.nucmodel(d)]

    def char_ids(self):
        char_id = [0] * self.m.nchar
        counter = 0
        for d in range(1, self.ndiv + 1):
            members = [c for c in range(self.m.nchar) if self.division[c] == d]
            if self.nucmodel(d) == "Codon":
                for k in range(0, len(members), 3):
                    counter += 1
                    for c in members[k:k + 3]:
                        char_id[c] = counter
            elif self.nucmodel(d) == "Doublet":
                for c in members:
                    if char_id[c] != 0:
                        continue
                    partner = [o for o in members if o != c and self.pairs_id[o] == self.pairs_id[c]
                               and self.pairs_id[c] != 0 and char_id[o] == 0]
                    if not partner:
                        continue
                    counter += 1
                    char_id[c] = char_id[partner[0]] = counter
        return char_id

    def compress(self):
        """Patterns by pairwise comparison with every earlier pattern."""
        m = self.m
        char_id = self.char_ids()
        out = {"divisions": [], "weights": [], "orig": [], "columns": [],
               "colpos": [-1] * m.nchar, "charpos": [-1] * m.nchar}
        done = [0] * m.nchar
        column = 0
        for d in range(1, self.ndiv + 1):
            spp = self.sites_per_pattern(d)
            first_pattern = len(out["weights"])
            first_column = column
            site_count = 0
            patterns = []   # (pattern number, cells, first column)
            for c in range(m.nchar):
                if self.excluded[c] or self.division[c] != d or done[c]:
                    continue
                group = [c]
                if spp > 1:
                    group += [o for o in range(c + 1, m.nchar) if char_id[o] == char_id[c]]
                    assert len(group) == spp
                for g in group:
                    done[g] = 1
                cells = tuple(tuple(m.cells[t][g] for t in self.kept) for g in group)
                match = None
                augmented = self.sc.augment and m.types[c] != 7 and any(m.missambig[g] for g in group)
                if m.types[c] != 7 and not augmented:
                    for number, other, first_col, opener in patterns:
                        if other != cells:
                            continue
                        if m.types[c] == 5 and (m.num_states[opener], self.ctype[opener]) != \
                                (m.num_states[c], self.ctype[c]):
                            continue
                        match = (number, first_col)
                        break
                site_count += spp
                if match is not None:
                    out["weights"][match[0]] += 1
                    for g in group:
                        out["colpos"][g] = match[1]
                        out["charpos"][g] = match[0]
                    continue
                number = len(out["weights"])
                out["weights"].append(1)
                out["orig"].append(c)
                for k, g in enumerate(group):
                    out["colpos"][g] = column + k
                    out["charpos"][g] = number
                    out["columns"].append(cells[k])
                patterns.append((number, cells, column, c))
                column += spp
            count = len(out["weights"]) - first_pattern
            out["divisions"].append((d, first_pattern, count, first_column, column, site_count, spp))
        return out

    def empirical_freqs(self, divisions):
        """Eight passes sharing each cell among its allowed states."""
        m = self.m
        first_type = self.div_type[divisions[0] + 1]
        n = 4 if first_type in (1, 2) else 20
        p = [1.0 / n] * n
        listed = set(d + 1 for d in divisions)
        for _ in range(8):
            s = [0.0] * n
            for t in self.kept:
                for c in range(m.nchar):
                    if self.excluded[c] or self.division[c] not in listed:
                        continue
                    v = m.cells[t][c]
                    if 1 <= v < (1 << n) - 1:
                        flags = [(v >> k) & 1 for k in range(n)]
                    else:
                        flags = [1] * n
                    total = sum(f * q for f, q in zip(flags, p))
                    for k in range(n):
                        s[k] += flags[k] * p[k] / total
            total = sum(s)
            p = [x / total for x in s]
        d0 = divisions[0] + 1
        if n == 20 or self.nucmodel(d0) == "4by4":
            return p
        if self.nucmodel(d0) == "Doublet":
            return [p[i] * p[j] for i in range(4) for j in range(4)]
        stops = stop_codons(self.sc.code.get(d0, "Universal"))
        freqs = [p[i // 16] * p[(i // 4) % 4] * p[i % 4] for i in range(64)
                 if codon_index_text(i) not in stops]
        total = sum(freqs)
        return [f / total for f in freqs]


def convert_vertebrates():
    alignment = AlignIO.read(PHYLIP_SOURCE, "phylip-relaxed")
    lines = ["#NEXUS",
             "[17 vertebrates, 1998 aligned DNA sites with gaps; converted from a",
             " PHYLIP example alignment by tools/make_site_pattern_reference.py]",
             "begin data;",
             "  dimensions ntax=%d nchar=%d;" % (len(alignment), alignment.get_alignment_length()),
             "  format datatype=dna gap=- missing=?;",
             "  matrix"]
    width = max(len(r.id) for r in alignment)
    for record in alignment:
        assert re.fullmatch(r"[A-Za-z0-9_]+", record.id), record.id
        lines.append("    %-*s  %s" % (width, record.id, str(record.seq)))
    lines += ["  ;", "end;", ""]
    with open(os.path.join(FIXTURES, VERTEBRATES), "w") as f:
        f.write("\n".join(lines))
    names = [r.id for r in alignment]
    cells = [[MISSING if ch == "?" else GAP if ch == "-" else NUC[ch.upper()] for ch in str(r.seq)]
             for r in alignment]
    return Matrix(names, [1] * alignment.get_alignment_length(), cells)


def write_all_codons():
    """One taxon per codon, named by it, for the stop codons of every code."""
    lines = ["#NEXUS",
             "[One taxon per codon, named by it; written by tools/make_site_pattern_reference.py]",
             "begin data;",
             "  dimensions ntax=64 nchar=3;",
             "  format datatype=dna gap=- missing=?;",
             "  matrix"]
    lines += ["    %s  %s" % (codon_index_text(i), codon_index_text(i)) for i in range(64)]
    lines += ["  ;", "end;", ""]
    with open(os.path.join(FIXTURES, "run_all_codons.nex"), "w") as f:
        f.write("\n".join(lines))


def scenarios():
    third = lambda start, n: list(range(start, n + 1, 3))
    return [
        Scenario("dna_two_divisions", "run_dna.nex", deleted=[3], excluded=[5, 17, 18],
                 partition=[list(range(1, 13)), list(range(13, 25))]),
        Scenario("dna_augment", "run_dna.nex", augment=True),
        Scenario("rna", "run_rna.nex", excluded=[10]),
        Scenario("protein", "run_protein.nex", deleted=[2]),
        Scenario("restriction", "run_restriction.nex"),
        Scenario("standard", "run_standard.nex"),
        Scenario("standard_deleted_ordered", "run_standard.nex", deleted=[5], ordered=[3, 17]),
        Scenario("mixed", "run_mixed.nex", deleted=[1]),
        Scenario("codon", "run_codon.nex", nucmodel={1: "Codon"}),
        Scenario("codon_two_divisions", "run_codon.nex", excluded=[4, 5, 6],
                 partition=[list(range(1, 10)), list(range(10, 19))], nucmodel={1: "Codon", 2: "Codon"}),
        Scenario("doublet", "run_codon.nex", partition=[list(range(1, 13)), list(range(13, 19))],
                 pairs=[(13, 18), (14, 17), (15, 16)], nucmodel={2: "Doublet"}),
        Scenario("vertebrates", VERTEBRATES),
        Scenario("vertebrates_positions", VERTEBRATES, deleted=[2, 9], excluded=list(range(100, 201)),
                 partition=[third(1, 1998), third(2, 1998), third(3, 1998)]),
    ]


def freq_cases():
    return [
        ("dna", Scenario("dna", "run_dna.nex"), [0]),
        ("dna_second_division", Scenario("dna2", "run_dna.nex", deleted=[3], excluded=[5, 17, 18],
                                         partition=[list(range(1, 13)), list(range(13, 25))]), [1]),
        ("dna_both_divisions", Scenario("dna3", "run_dna.nex", deleted=[3], excluded=[5, 17, 18],
                                        partition=[list(range(1, 13)), list(range(13, 25))]), [0, 1]),
        ("protein", Scenario("protein", "run_protein.nex", deleted=[2]), [0]),
        ("codon_vertmt", Scenario("codon", "run_codon.nex", nucmodel={1: "Codon"}, code={1: "Vertmt"}), [0]),
        ("doublet", Scenario("doublet", "run_codon.nex", partition=[list(range(1, 13)), list(range(13, 19))],
                             pairs=[(13, 18), (14, 17), (15, 16)], nucmodel={2: "Doublet"}), [1]),
        ("vertebrates", Scenario("vertebrates", VERTEBRATES), [0]),
    ]


def main():
    vertebrates = convert_vertebrates()
    write_all_codons()
    matrices = {}

    def matrix_of(fixture):
        if fixture not in matrices:
            m = read_nexus(os.path.join(FIXTURES, fixture))
            if fixture == VERTEBRATES:
                assert m.cells == vertebrates.cells and m.names == vertebrates.names
            matrices[fixture] = m
        return matrices[fixture]

    os.makedirs(DATA, exist_ok=True)
    lines = ["# Site patterns made by tools/make_site_pattern_reference.py; do not edit."]
    for sc in scenarios():
        prepared = Prepared(matrix_of(sc.fixture), sc)
        out = prepared.compress()
        if sc.name == "vertebrates":
            # The count an independent program gives for this alignment.
            assert len(out["weights"]) == 1152, len(out["weights"])
        lines.append("case " + sc.name)
        lines.append("fixture " + sc.fixture)
        for command in sc.commands():
            lines.append("command " + command)
        lines.append("numPatterns %d" % len(out["weights"]))
        lines.append("compMatrixCols %d" % len(out["columns"]))
        for d in out["divisions"]:
            lines.append("division %d %d %d %d %d %d %d" % d)
        lines.append("numSitesOfPat " + " ".join(map(str, out["weights"])))
        lines.append("origChar " + " ".join(map(str, out["orig"])))
        lines.append("compCharPos " + " ".join(map(str, out["charpos"])))
        lines.append("compColPos " + " ".join(map(str, out["colpos"])))
        for r in range(len(prepared.kept)):
            lines.append("row " + " ".join(str(col[r]) for col in out["columns"]))
        lines.append("end")
    with open(os.path.join(DATA, "site_patterns_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    lines = ["# Empirical state frequencies made by tools/make_site_pattern_reference.py; do not edit."]
    for name, sc, divisions in freq_cases():
        prepared = Prepared(matrix_of(sc.fixture), sc)
        freqs = prepared.empirical_freqs(divisions)
        lines.append("case " + name)
        lines.append("fixture " + sc.fixture)
        for command in sc.commands():
            lines.append("command " + command)
        lines.append("divisions " + " ".join(map(str, divisions)))
        lines.append("freqs " + " ".join("%.17g" % x for x in freqs))
        lines.append("end")
    with open(os.path.join(DATA, "empirical_freqs_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    lines = ["# Stop codons of each Lset Code word from the published tables of genetic codes",
             "# (Biopython's copy), made by tools/make_site_pattern_reference.py; do not edit."]
    for code in CODE_TABLES:
        lines.append("%s %s" % (code, " ".join(sorted(stop_codons(code)))))
    with open(os.path.join(DATA, "stop_codons_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
