// The site patterns of a run: the included characters of the kept taxa,
// division by division, with identical columns stored once and weighted.
#pragma once

// compColPos and compCharPos of a character that no pattern stands for
// (excluded, or dropped for its coding); never a column or pattern number.
constexpr int NOT_IN_PATTERNS = -1;

extern int *compMatrix;      // [numChainTaxa][compMatrixCols], cells as in matrix
extern int compMatrixCols;
extern int numPatterns;      // over all divisions, numbered in column order
extern double *numSitesOfPat; // weight of each pattern; one copy per chain after reweighting
extern int *compColPos;      // per character: first compMatrix column of its pattern
extern int *compCharPos;     // per character: its pattern
extern int *origChar;        // per pattern: the character that opened it, -1 for a dummy

// Builds the patterns and index tables and the layout fields of each
// division's chain model (patterns, columns, sites per pattern, sites),
// with numChainTaxa holding the run's count of kept taxa. Returns 0, or 1
// after a failure (message printed).
int CompressData();

// Sites per pattern of a division (0-based): 2 for doublets, 3 for codons,
// else 1.
int SitesPerPattern(int division);
