/*
 * Turns each tip's compressed cells into bit sets, one bit per model state, with missing cells and
 * gaps open to every state in discrete data. CreateParsMatrix works in two passes: the first gives
 * each division its word range and so fixes the row width, the second fills the rows through
 * FillPatternWords. The pattern counts and column positions of the chain models must be set before
 * it runs.
 */
#include "likelihood/pars_matrix.h"

#include <cstring>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "interpreter/state_codes.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/site_patterns.h"
#include "model/division_model.h"
#include "model/genetic_codes.h"

int *parsMatrix = nullptr;
int parsMatrixWords = 0;

namespace {

constexpr int ALL_NUCLEOTIDES = 15;
constexpr int CONTINUOUS_LOW_CUT = 333;
constexpr int CONTINUOUS_HIGH_CUT = 666;

int IsMissingOrGap(int cell) { return cell == MISSING_CODE || cell == GAP_CODE; }

int NucleotideSet(int cell) { return IsMissingOrGap(cell) ? ALL_NUCLEOTIDES : cell; }

// Writes the bit set of one pattern of one tip; 1 for a division whose
// data no rule covers.
int FillPatternWords(const DivisionModel &m, const ChainModel &cm, const int *cells, int *words) {
    if (m.dataType == DATA_CONTINUOUS) {
        // Each word is a two-state set for one cut: 200 gives 2 and 2, 500 gives 1 and 2, 800
        // gives 1 and 1. A value equal to a cut falls on the low side.
        words[0] = cells[0] > CONTINUOUS_LOW_CUT ? 1 : 2;
        words[1] = cells[0] > CONTINUOUS_HIGH_CUT ? 1 : 2;
        return 0;
    }
    // The cell is already a bit set here. One word per pattern means fewer than 32 states, so the
    // shift stays in range; 4 states give 15 for a missing cell.
    if (cm.sitesPerPattern == 1 && cm.parsWordsPerPattern == 1) {
        words[0] = IsMissingOrGap(cells[0]) ? static_cast<int>((1u << m.dataStateCount) - 1u) : cells[0];
        return 0;
    }
    const int nucleotide = m.dataType == DATA_DNA || m.dataType == DATA_RNA;
    if (nucleotide && std::strcmp(m.nucmodel, "Doublet") == 0) {
        const int a = NucleotideSet(cells[0]), b = NucleotideSet(cells[1]);
        // Every pair the two cells allow gets its bit, so sets 5 and 2 turn on states 1 and 9.
        // SetBitOn only adds bits, so the words must start at zero.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                if (((a >> i) & 1) != 0 && ((b >> j) & 1) != 0)
                    SetBitOn(4 * i + j, words);
        return 0;
    }
    if (nucleotide && std::strcmp(m.nucmodel, "Codon") == 0) {
        const int a = NucleotideSet(cells[0]), b = NucleotideSet(cells[1]), c = NucleotideSet(cells[2]);
        // States are numbered over the sense codons alone, so this advances for each of them,
        // matching or not. If the first stop were codon 10, codon 11 would have bit 10.
        int sense = 0;
        for (int codon = 0; codon < NUM_CODONS; codon++) {
            if (m.codonAa[codon] == STOP_CODON_AA)
                continue;
            // The codon number is read as three base-4 digits, so 35 is 2, 0, 3.
            const int i = codon / 16, j = (codon / 4) % 4, k = codon % 4;
            if (((a >> i) & 1) != 0 && ((b >> j) & 1) != 0 && ((c >> k) & 1) != 0)
                SetBitOn(sense, words);
            sense++;
        }
        return 0;
    }
    return 1;
}

} // namespace

int ParsWordsPerPattern(int division) {
    const DivisionModel &m = divisionModels[division];
    if (m.dataType == DATA_CONTINUOUS)
        return 2;
    // 20 states take one word and 61 take two; an exact multiple of the word size gets one word
    // more.
    return m.dataStateCount / BITS_PER_LONG + 1;
}

int CreateParsMatrix() {
    int words = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &cm = chainModels[d];
        PrintMessage("%s   Creating parsimony (bitset) matrix for division %d\n", messageIndent, d + 1);
        // Ranges are half-open and follow each other: 10 one-word patterns and then 5 two-word
        // patterns take words 0 to 10 and 10 to 20.
        cm.firstParsWord = words;
        cm.parsWordsPerPattern = ParsWordsPerPattern(d);
        words += cm.patternCount * cm.parsWordsPerPattern;
        cm.parsWordEnd = words;
    }
    parsMatrixWords = words;

    if (AllocHeapArray(HEAP_ARRAY(parsMatrix, ALLOC_PARS_MATRIX), static_cast<size_t>(numChainTaxa) * words,
                       "CreateParsMatrix") == 1)
        return 1;

    for (int d = 0; d < numActiveDivisions; d++) {
        const DivisionModel &m = divisionModels[d];
        const ChainModel &cm = chainModels[d];
        for (int t = 0; t < numChainTaxa; t++) {
            const int *row = compMatrix + static_cast<size_t>(t) * compMatrixCols;
            int *parsRow = parsMatrix + static_cast<size_t>(t) * parsMatrixWords;
            for (int i = 0; i < cm.patternCount; i++) {
                const int *cells = row + cm.firstColumn + i * cm.sitesPerPattern;
                int *patternWords = parsRow + cm.firstParsWord + i * cm.parsWordsPerPattern;
                if (FillPatternWords(m, cm, cells, patternWords) == 1) {
                    PrintMessage("%s   Unrecognized data format during bitset compression\n", messageIndent);
                    return 1;
                }
            }
        }
    }
    return 0;
}
