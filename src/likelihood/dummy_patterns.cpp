/*
 * Rebuilds the compressed character matrix so that a division with a nonzero dummy count starts
 * with its unobservable patterns and loses the observed ones its coding rules out. AddDummyChars
 * gets the counts from DummyPatternCount, allocates new arrays, then copies division by division
 * with running pattern and column counters while filling old-to-new index maps. The maps renumber
 * compCharPos and compColPos, and only then do the new arrays replace compMatrix, numSitesOfPat
 * and origChar. The old arrays must live until that point, because the coding test and the copying
 * both read them.
 */
#include "likelihood/dummy_patterns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/classify_pattern.h"
#include "likelihood/site_patterns.h"
#include "model/division_model.h"

namespace {

// A cell holds state s as 1 << s, so state 0 is written as 1 and state 1 as 2.
constexpr int STATE_0_CELL = 1;
constexpr int STATE_1_CELL = 2;

enum CodingKind { CODING_ALL, CODING_VARIABLE, CODING_NOABSENCESITES, CODING_NOPRESENCESITES, CODING_INFORMATIVE };

// The match is exact, case included. A word outside the table counts as CODING_ALL, which adds no
// dummies and drops nothing.
CodingKind CodingOf(const DivisionModel &m) {
    struct Word {
        const char *word;
        CodingKind kind;
    };
    static const Word words[] = {{"Variable", CODING_VARIABLE},
                                 {"Noabsencesites", CODING_NOABSENCESITES},
                                 {"Nopresencesites", CODING_NOPRESENCESITES},
                                 {"Informative", CODING_INFORMATIVE}};
    for (const Word &w : words)
        if (std::strcmp(m.coding, w.word) == 0)
            return w.kind;
    return CODING_ALL;
}

// Writes the division's dummy columns, first column at col, into a matrix
// of rowLength columns.
void WriteDummyColumns(CodingKind coding, int *cells, int rowLength, int col) {
    const int rows = numChainTaxa;
    // Takes col by reference, so each call fills one column and steps to the next, and the loops
    // below carry on from there.
    auto constant = [&](int cell) {
        for (int r = 0; r < rows; r++)
            cells[static_cast<size_t>(r) * rowLength + col] = cell;
        col++;
    };
    switch (coding) {
    case CODING_VARIABLE:
    case CODING_INFORMATIVE:
        constant(STATE_0_CELL);
        constant(STATE_1_CELL);
        if (coding == CODING_VARIABLE)
            break;
        // One column for each background state and each taxon that differs from it. With 4 taxa, s
        // = 0 gives 2111, 1211, 1121 and 1112 read down the rows, and s = 1 gives 1222 and so on:
        // 8 columns, which with the 2 constant ones make the 10 that DummyPatternCount returns.
        for (int s = 0; s < 2; s++) {
            const int same = s == 0 ? STATE_0_CELL : STATE_1_CELL;
            const int other = s == 0 ? STATE_1_CELL : STATE_0_CELL;
            for (int t = 0; t < rows; t++) {
                for (int r = 0; r < rows; r++)
                    cells[static_cast<size_t>(r) * rowLength + col] = r == t ? other : same;
                col++;
            }
        }
        break;
    case CODING_NOABSENCESITES:
        constant(STATE_0_CELL);
        break;
    case CODING_NOPRESENCESITES:
        constant(STATE_1_CELL);
        break;
    case CODING_ALL:
        break;
    }
}

// 1 when the observed pattern contradicts the division's coding.
int ContradictsCoding(CodingKind coding, int dataType, int pattern, int column) {
    // The pattern index and the column both refer to the arrays before the rebuild, where origChar
    // leads to a real character and so to its ctype and state count.
    const int c = origChar[pattern];
    PatternClass cls{};
    cls.dataType = dataType;
    cls.ctype = ctype[c];
    // Two states at least, so that a single state is observed where it is.
    cls.numStates = std::max(numStates[c], 2);
    ClassifyPattern(PatternColumn{compMatrix, compMatrixCols, numChainTaxa, column}, &cls);
    switch (coding) {
    case CODING_VARIABLE: return cls.variable == 0;
    case CODING_INFORMATIVE: return cls.informative == 0;
    case CODING_NOABSENCESITES: return cls.stateInAll[0] == 1;
    case CODING_NOPRESENCESITES: return cls.stateInAll[1] == 1;
    case CODING_ALL: return 0;
    }
    return 0;
}

} // namespace

// Must agree with WriteDummyColumns, which writes this many columns: AddDummyChars sizes its
// arrays and advances its counters by this figure.
int DummyPatternCount(int division) {
    const DivisionModel &m = divisionModels[division];
    const CodingKind coding = CodingOf(m);
    if (m.dataType == DATA_RESTRICTION) {
        switch (coding) {
        case CODING_VARIABLE: return 2;
        case CODING_NOABSENCESITES:
        case CODING_NOPRESENCESITES: return 1;
        case CODING_INFORMATIVE: return 2 * numChainTaxa + 2;
        case CODING_ALL: return 0;
        }
    }
    if (m.dataType == DATA_STANDARD) {
        switch (coding) {
        case CODING_VARIABLE: return 2;
        case CODING_INFORMATIVE: return 2 * numChainTaxa + 2;
        // Standard data under Noabsencesites or Nopresencesites get no dummies, and with a count
        // of 0 AddDummyChars skips the coding test too, so these divisions keep all their
        // patterns.
        default: return 0;
        }
    }
    return 0;
}

int AddDummyChars() {
    int dummies = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        // Stored before the early return, so the counts are current even when nothing is rebuilt.
        chainModels[d].dummyPatternCount = DummyPatternCount(d);
        dummies += chainModels[d].dummyPatternCount;
    }
    if (dummies == 0)
        return 0;

    const int rows = numChainTaxa;
    // Upper bounds, since the number of dropped patterns is not known yet. Surplus matrix columns
    // are squeezed out after the copying.
    const int grownCols = compMatrixCols + dummies;
    const int grownPatterns = numPatterns + dummies;
    int *cells = static_cast<int *>(std::calloc(static_cast<size_t>(rows) * grownCols, sizeof(int)));
    double *weights = static_cast<double *>(std::calloc(grownPatterns, sizeof(double)));
    int *opening = static_cast<int *>(std::calloc(grownPatterns, sizeof(int)));
    std::vector<int> newPattern, newColumn;
    try {
        // An entry is overwritten only when its pattern is copied, so a dropped pattern stays
        // NOT_IN_PATTERNS without further marking.
        newPattern.assign(numPatterns, NOT_IN_PATTERNS);
        newColumn.assign(compMatrixCols, NOT_IN_PATTERNS);
    } catch (const std::bad_alloc &) {
        std::free(cells);
        // A null here sends a failed vector allocation through the same clean-up as a failed
        // calloc; freeing null does nothing.
        cells = nullptr;
    }
    if (cells == nullptr || weights == nullptr || opening == nullptr) {
        std::free(cells);
        std::free(weights);
        std::free(opening);
        PrintMessage("%s   Problem allocating temporary variables in AddDummyChars\n", messageIndent);
        return 1;
    }

    // These run on across the divisions without a reset, so each division begins right where the
    // one before it ended in the new arrays.
    int patternCounter = 0, columnCounter = 0, droppedTotal = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &cm = chainModels[d];
        const DivisionModel &m = divisionModels[d];
        const CodingKind coding = CodingOf(m);
        if (cm.dummyPatternCount > 0) {
            PrintMessage("%s   Adding dummy characters (unobserved site patterns) for division %d\n", messageIndent,
                         d + 1);
            WriteDummyColumns(coding, cells, grownCols, columnCounter);
            for (int k = 0; k < cm.dummyPatternCount; k++) {
                weights[patternCounter] = 0.0;
                // No character stands behind a dummy, so -1 must not be used as an index into the
                // character arrays.
                opening[patternCounter] = -1;
                patternCounter++;
            }
            // A dummy takes one column, which fits the firstColumn computed below only while
            // sitesPerPattern is 1 in a division with dummies.
            columnCounter += cm.dummyPatternCount;
        }
        int dropped = 0;
        for (int p = cm.firstPattern; p < cm.patternEnd; p++) {
            // Still the old layout, as the division's bounds change only after this loop. With
            // firstColumn 20 and 3 sites per pattern, the fourth pattern starts at 20 + 3 * 3 =
            // 29.
            const int oldColumn = cm.firstColumn + (p - cm.firstPattern) * cm.sitesPerPattern;
            if (cm.dummyPatternCount > 0 && ContradictsCoding(coding, m.dataType, p, oldColumn) == 1) {
                dropped++;
                // The coding correction counts only the sites that stay.
                cm.siteCount -= static_cast<int>(numSitesOfPat[p]) * cm.sitesPerPattern;
                continue;
            }
            for (int k = 0; k < cm.sitesPerPattern; k++) {
                for (int r = 0; r < rows; r++)
                    cells[static_cast<size_t>(r) * grownCols + columnCounter] =
                        compMatrix[static_cast<size_t>(r) * compMatrixCols + oldColumn + k];
                newColumn[oldColumn + k] = columnCounter++;
            }
            weights[patternCounter] = numSitesOfPat[p];
            opening[patternCounter] = origChar[p];
            newPattern[p] = patternCounter++;
        }
        cm.patternCount += cm.dummyPatternCount - dropped;
        if (dropped == 1) {
            PrintMessage("%s   WARNING: There is 1 character incompatible with the specified\n", messageIndent);
            PrintMessage("%s            coding bias. This character will be excluded.\n", messageIndent);
        } else if (dropped > 1) {
            PrintMessage("%s   WARNING: There are %d characters incompatible with the specified\n", messageIndent,
                         dropped);
            PrintMessage("%s            coding bias. These characters will be excluded.\n", messageIndent);
        }
        cm.patternEnd = patternCounter;
        cm.columnEnd = columnCounter;
        // Counting back from the end takes in the dummies at the front. A first division of 10
        // patterns with 2 dummies and 3 dropped has 10 + 2 - 3 = 9 patterns, ends at 9 and starts
        // at 0; the next division then starts at 9.
        cm.firstPattern = cm.patternEnd - cm.patternCount;
        cm.firstColumn = cm.columnEnd - cm.sitesPerPattern * cm.patternCount;
        droppedTotal += dropped;
    }

    // Rows were written grownCols apart but are read compMatrixCols apart from here on. With 10
    // columns reserved and 8 used, row 1 moves from cell 10 to cell 8, overlapping itself, hence
    // memmove. Going upwards is safe for the rows not yet moved, since each target ends before the
    // next source begins.
    if (droppedTotal > 0)
        for (int r = 1; r < rows; r++)
            std::memmove(cells + static_cast<size_t>(r) * columnCounter, cells + static_cast<size_t>(r) * grownCols,
                         static_cast<size_t>(columnCounter) * sizeof(int));

    // Characters of dropped patterns leave the data as excluded ones do.
    for (int c = 0; c < nchar; c++) {
        // The pattern position must be renumbered first, because the column position below is
        // cleared according to its new value.
        if (compCharPos[c] != NOT_IN_PATTERNS)
            compCharPos[c] = newPattern[compCharPos[c]];
        if (compColPos[c] != NOT_IN_PATTERNS)
            compColPos[c] = compCharPos[c] == NOT_IN_PATTERNS ? NOT_IN_PATTERNS : newColumn[compColPos[c]];
    }

    std::free(compMatrix);
    std::free(numSitesOfPat);
    std::free(origChar);
    compMatrix = cells;
    numSitesOfPat = weights;
    origChar = opening;
    numPatterns = patternCounter;
    compMatrixCols = columnCounter;
    return 0;
}
