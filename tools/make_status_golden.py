#!/usr/bin/python3
"""Writes the golden transcripts of the status displays (Charstat, Taxastat,
Showmatrix) for the end-to-end cases tests/e2e/cases/sets_status_*.case.

The displays are laid out here from the fixtures' own text, independently of
the program: the script reads the matrix rows, works out each character's
type, state count and missing or ambiguous cells, and writes every column as
the displays define it. The lines of the other commands in each session
(Execute, the data block, the set commands) are the program's fixed
messages, written out literally.

Run from the repository root: /usr/bin/python3 tools/make_status_golden.py
"""

import math
import os
import re

FIXTURES = "tests/fixtures"
GOLDEN = "tests/e2e/golden"
PROMPT = "Quorlin > "

TYPE_NAMES = {"dna": "Dna", "rna": "Rna", "protein": "Protein", "restriction": "Restriction",
              "standard": "Standard", "continuous": "Continuous"}
PROTEIN = "ARNDCQEGHILKMFPSTWYV"
IUPAC = {"A": "A", "C": "C", "G": "G", "T": "T", "U": "T", "M": "AC", "R": "AG", "W": "AT", "S": "CG",
         "Y": "CT", "K": "GT", "V": "ACG", "H": "ACT", "D": "AGT", "B": "CGT", "N": "ACGT"}
DNA_LETTERS = {frozenset("A"): "A", frozenset("C"): "C", frozenset("AC"): "M", frozenset("G"): "G",
               frozenset("AG"): "R", frozenset("CG"): "S", frozenset("ACG"): "V", frozenset("T"): "T",
               frozenset("AT"): "W", frozenset("CT"): "Y", frozenset("ACT"): "H", frozenset("GT"): "K",
               frozenset("AGT"): "D", frozenset("CGT"): "B", frozenset("ACGT"): "N"}
MISSING, GAP = "missing", "gap"


class Fixture:
    """The matrix of a small fixture: names, per-column types, cells."""

    def __init__(self, name):
        self.name = name
        with open(os.path.join(FIXTURES, name)) as f:
            self.text = f.read()
        self.longest = max(len(line) for line in self.text.split("\n"))
        body = re.sub(r"\[[^\]]*\]", "", self.text)
        dims = re.search(r"ntax=(\d+)\s+nchar=(\d+)", body)
        self.ntax, self.nchar = int(dims.group(1)), int(dims.group(2))
        self.format = re.search(r"format ([^;]*);", body).group(1)
        self.missing = re.search(r"missing=(\S)", self.format)
        self.gap = re.search(r"gap=(\S)", self.format)
        self.missing = self.missing.group(1) if self.missing else None
        self.gap = self.gap.group(1) if self.gap else None
        self.blocks = []  # (type, [0-based columns])
        mixed = re.search(r"mixed\(([^)]*)\)", self.format)
        if mixed:
            for block in mixed.group(1).split(","):
                kind, chars = block.split(":")
                self.blocks.append((kind, self.columns(chars)))
        else:
            kind = re.search(r"datatype=(\w+)", self.format).group(1)
            self.blocks.append((kind, list(range(self.nchar))))
        self.types = [None] * self.nchar
        for kind, cols in self.blocks:
            for c in cols:
                self.types[c] = kind
        rows = re.search(r"matrix\n(.*?)\n\s*;", body, re.S).group(1)
        self.names, self.cells = [], []
        self.polymorphism = "{" in rows
        for line in rows.split("\n"):
            if not line.strip():
                continue
            if line.startswith("    ") and not line.startswith("     "):
                name, rest = line.split(None, 1)
                self.names.append(name)
                self.cells.append([])
            else:
                rest = line
            self.read_cells(self.cells[-1], rest)
        assert len(self.names) == self.ntax
        assert all(len(row) == self.nchar for row in self.cells)

    def columns(self, text):
        first, _, step = text.partition("\\")
        lo, _, hi = first.partition("-")
        hi = hi or lo
        return list(range(int(lo) - 1, int(hi), int(step) if step else 1))

    def read_cells(self, row, text):
        """Appends the cells of text to row. A discrete cell is the set of its
        states; a continuous one its value as stored (times 1000, truncated)."""
        tokens = text.split()
        while tokens:
            kind = self.types[len(row)]
            if kind == "continuous":
                row.append(int(float(tokens.pop(0)) * 1000))
                continue
            token = tokens.pop(0)
            i = 0
            while i < len(token):
                ch = token[i]
                if ch in "({":
                    close = token.index(")" if ch == "(" else "}", i)
                    states = set()
                    for symbol in token[i + 1:close]:
                        states |= self.states(symbol, kind)
                    row.append(frozenset(states))
                    i = close + 1
                else:
                    row.append(self.cell(ch, kind))
                    i += 1

    def states(self, symbol, kind):
        s = symbol.upper()
        if kind in ("dna", "rna"):
            return set(IUPAC[s])
        if kind == "protein":
            return {s}
        if kind == "restriction":
            return {"0" if s in "0A" else "1"}
        return {int(symbol)}

    def cell(self, symbol, kind):
        if symbol == self.missing:
            return MISSING
        if symbol == self.gap:
            return GAP
        return frozenset(self.states(symbol, kind))

    def missambig(self, c):
        if self.types[c] == "continuous":
            return False
        return any(cell in (MISSING, GAP) or len(cell) > 1 for cell in (row[c] for row in self.cells))

    def standard_states(self, c):
        """Highest state index seen, counted from 1 (state 9 gives 10)."""
        seen = [max(cell) + 1 for cell in (row[c] for row in self.cells) if cell not in (MISSING, GAP)]
        return max(seen) if seen else 0

    def letter(self, t, c):
        cell, kind = self.cells[t][c], self.types[c]
        if kind == "continuous":
            value = cell * 0.001
            return ("  %2.2f" if cell >= 0 else " %2.2f") % value
        if cell == GAP:
            return "-"
        if cell == MISSING:
            return "?" if kind in ("dna", "rna", "protein") else "N"
        if kind in ("dna", "rna"):
            return DNA_LETTERS[cell]
        if len(cell) > 1:
            return "*"
        (state,) = cell
        return str(state)


class Transcript:
    def __init__(self):
        self.text = ""

    def command(self, *lines):
        """One typed command: the prompt, the echoed line end, its lines and
        the empty line after it."""
        self.text += PROMPT + "\n"
        for line in lines:
            self.text += line + "\n"
        self.text += "\n"

    def quit(self):
        self.text += PROMPT + "\n" + "   Deleting old matrix\n" + "   Quitting program\n\n"

    def write(self, name):
        with open(os.path.join(GOLDEN, name), "w") as f:
            f.write(self.text)


def execute_lines(fx):
    lines = ['   Executing file "%s"' % fx.name, "   UNIX line termination",
             "   Longest line length = %d" % fx.longest, "   Parsing file", "   Expecting NEXUS formatted file",
             "   Reading data block", "      Allocated matrix",
             "      Matrix has %d taxa and %d characters" % (fx.ntax, fx.nchar)]
    for option in re.findall(r"(datatype|missing|gap)=", fx.format):
        if option == "datatype" and len(fx.blocks) > 1:
            lines.append("      Data is Mixed")
            for k, (kind, _) in enumerate(fx.blocks):
                lines.append("         Data for partition %d is %s" % (k + 1, TYPE_NAMES[kind]))
            lines.append("      There are a total of %d default data divisions" % len(fx.blocks))
        elif option == "datatype":
            lines.append("      Data is %s" % TYPE_NAMES[fx.blocks[0][0]])
        elif option == "missing":
            lines.append("      Missing data coded as %s" % fx.missing)
        else:
            lines.append("      Gaps coded as %s" % fx.gap)
    if len(fx.blocks) == 1:
        lines.append("      Setting default partition (does not divide up characters).")
    else:
        lines.append("      Setting default partition, dividing characters into %d parts." % len(fx.blocks))
    for t, name in enumerate(fx.names):
        lines.append("      Taxon %d -> %s" % (t + 1, name))
    lines += ['      Setting output file names to "%s.<p/t>"' % fx.name, "      Successfully read matrix"]
    if fx.polymorphism:
        lines.append("      Matrix  contains polymorphisms, interpreted as ambiguity")
    lines.append("   Exiting data block")
    return lines


def default_partition(fx):
    row = [0] * fx.nchar
    for k, (_, cols) in enumerate(fx.blocks):
        for c in cols:
            row[c] = k + 1
    return row


def charstat_lines(fx, partitions, current, excluded, ctype, pairs, breaks):
    """partitions: [(name, row of 1-based divisions)]; current: 1-based."""
    lines = ["   %d character partitions defined:" % len(partitions) if len(partitions) > 1
             else "   1 character partition defined:"]
    for p, (name, row) in enumerate(partitions):
        parts = len(set(row))
        if parts == 1:
            lines.append('      Partition %d ("%s") does not divide the characters' % (p + 1, name))
        else:
            lines.append('      Partition %d ("%s") divides the characters into %d parts' % (p + 1, name, parts))
    lines.append('      Current partition is "%s"' % partitions[current - 1][0])
    lines += ["", "   Showing character status:", "",
              "                                                    Partition(s)"]
    lines.append("      #      Type      In/Out    Ambiguity Order  "
                 + "".join(" %2d" % (p + 1) for p in range(len(partitions))))
    lines.append("   -----------------------------------------------" + "---" * len(partitions))
    type_text = {"dna": "   DNA", "rna": "   RNA", "protein": "  Prot", "restriction": "  Rest",
                 "standard": " Stand", "continuous": "  Cont"}
    order_text = [" Unord", "   Ord", " Dollo", " Irrev"]
    for c in range(fx.nchar):
        kind = fx.types[c]
        states = {"dna": "   4", "rna": "   4", "protein": "  20", "restriction": "   2",
                  "continuous": " Inf"}.get(kind) or "  %2d" % fx.standard_states(c)
        line = "   %4d -- " % (c + 1) + type_text[kind] + states
        line += "  Excluded" if c + 1 in excluded else "  Included"
        line += "  MissAmbig" if fx.missambig(c) else "       None"
        line += order_text[ctype.get(c + 1, 0)] + "  "
        line += "".join(" %2d" % row[c] for _, row in partitions)
        for a, b in pairs:
            if c + 1 in (a, b):
                line += " (coupled with %d)" % (b if c + 1 == a else a)
        lines.append(line)
        if c + 1 in breaks:
            lines.append("   " + "     - - - - - - - - - - - - - - - - - - - -  ")
    return lines


def taxastat_text(fx, constraints, deleted, outgroup=1):
    """constraints: [(name, log weight, set of 1-based taxa)]. Returns text:
    the taxon lines begin with a line end rather than end with one."""
    width = max(len(n) for n in fx.names)
    included = fx.ntax - len(deleted)
    out = "   Showing taxon status:\n\n"
    if included == fx.ntax:
        out += "     Number of taxa        = %d (all of which are included)\n" % fx.ntax
    else:
        out += "     Number of taxa        = %d (of which %d are included)\n" % (fx.ntax, included)
    out += "     Number of constraints = %d\n\n" % len(constraints)
    for k, (name, w, _) in enumerate(constraints):
        head = '     %2d -- Trees with constraint "%s" are ' % (k + 1, name)
        if w > 900000:
            out += head + "infinitely\n" + "           more probable than those without \n"
        elif w > 0:
            out += head + "exp(%1.2f)\n" % w + "           times more probable than those without \n"
        elif w >= -900000:
            out += head + "exp(%1.2f)\n" % abs(w) + "           times less probable than those without \n"
        else:
            out += head + "infinitely\n" + "           less probable than those without \n"
    if constraints:
        out += "\n" + " " * width + "                             Constraints\n"
    out += "     Taxon  " + " " * width + "   Inclusion" + "   " + "".join(" %2d" % (k + 1) for k in
                                                                        range(len(constraints))) + "\n"
    out += "   -------" + "-" * width + "--------------"
    if constraints:
        out += "----" + "---" * len(constraints)
    for t, name in enumerate(fx.names):
        arrow = " ->" if t + 1 == outgroup else "   "
        out += "\n" + arrow + "%4d (%s) " % (t + 1, name) + " " * (width - len(name)) + " -- "
        out += "Deleted " if t + 1 in deleted else "Included"
        out += "    " + "".join("  *" if t + 1 in members else "  ." for _, _, members in constraints)
    out += "\n\n   Arrow indicates current outgroup\n"
    return out


def showmatrix_lines(fx):
    width = max(len(n) for n in fx.names)
    lines = []
    for b in range(0, fx.nchar, 50):
        lines.append("   " + " " * width + "  %d" % (b + 1))
        for t, name in enumerate(fx.names):
            cells = "".join(fx.letter(t, c) for c in range(b, min(b + 50, fx.nchar)))
            lines.append("   " + name.ljust(width) + "  " + cells)
        lines.append("")
    return lines


def charstat_session():
    fx = Fixture("sets_mixed.nex")
    s = Transcript()
    s.command(*execute_lines(fx))
    codons = [1, 2, 3, 1, 2, 3, 1, 2, 4, 4, 4, 4]
    halves = [1] * 8 + [2] * 4
    s.command("   Defining partition called codons")
    s.command("   Defining partition called halves")
    s.command("   Setting codons as the partition, dividing characters into 4 parts.",
              "   Resetting model values to defaults", "   Reinitializing link table (linking all parameters)")
    s.command("   Excluding character(s)")
    for word in ("dollo", "irrev", "ordered"):
        s.command("   Setting characters to %s" % word, "   Ctype was applied to 1 standard characters")
    s.command("   Defining character pairings:", "", "      Pair --  First Second ",
              "         1 --      1      8", "         2 --      2      7", "",
              "   Successfully defined character pairings")
    s.command("   2 data breaks found after characters: 4 8 ", "   Successfully defined 2 breaks in data")
    missambig = [c + 1 for c in range(fx.nchar) if fx.missambig(c)]
    s.command(*charstat_lines(fx, [("Default", default_partition(fx)), ("codons", codons), ("halves", halves)],
                              2, {2} | set(missambig), {10: 2, 11: 3, 12: 1}, [(1, 8), (2, 7)], {4, 8}))
    s.quit()
    s.write("status_charstat")


def taxastat_session():
    fx = Fixture("sets_mixed.nex")
    s = Transcript()
    s.command(*execute_lines(fx))
    s.text += PROMPT + "\n" + taxastat_text(fx, [], set()) + "\n"
    constraints = [("c1", math.log(0.5), {1, 2, 3}), ("never", -1000000.0, {1, 2}), ("likely", 2.0, {4, 5}),
                   ("sure", 1000000.0, {2, 3}), ("even", 0.0, {2, 4})]
    for name, _, _ in constraints:
        s.command("   Defining constraint called %s" % name)
    s.command("   Excluding taxa")
    s.text += PROMPT + "\n" + taxastat_text(fx, constraints, {3}) + "\n"
    s.quit()
    s.write("status_taxastat")


def showmatrix_session():
    fx = Fixture("sets_show.nex")
    s = Transcript()
    s.command(*execute_lines(fx))
    s.command(*showmatrix_lines(fx))
    s.quit()
    s.write("status_showmatrix")


if __name__ == "__main__":
    charstat_session()
    taxastat_session()
    showmatrix_session()
