/*
 * Estimates state frequencies from the character matrix by expectation maximisation and expands
 * them to the state layout of the first listed division. The whole list is checked before the
 * shared observedFreqs is touched, so a refused call leaves the earlier result in place. Counting
 * works on single nucleotides or amino acids; doublet and codon values are built afterwards as
 * products of the nucleotide frequencies.
 */
#include "likelihood/empirical_freqs.h"

#include <cstring>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/cell_flags.h"
#include "model/division_model.h"
#include "model/genetic_codes.h"

double observedFreqs[MAX_OBSERVED_FREQS];

namespace {

constexpr int NUM_EM_PASSES = 8;

// Number of states of the division's alphabet: 4 nucleotides, 20 amino
// acids, 0 for any other data.
int AlphabetSize(int dataType) {
    if (dataType == DATA_DNA || dataType == DATA_RNA)
        return NUM_NUCLEOTIDES;
    if (dataType == DATA_PROTEIN)
        return NUM_AMINO_ACID_STATES;
    return 0;
}

} // namespace

int GetEmpiricalFreqs(const int *relevantDivs, int relevantDivCount) {
    if (relevantDivCount <= 0) {
        PrintMessage("%s   Could not find a relevant partition\n", messageIndent);
        return 1;
    }
    if (relevantDivs[0] < 0 || relevantDivs[0] >= numActiveDivisions) {
        PrintMessage("%s   Could not find a relevant partition\n", messageIndent);
        return 1;
    }
    const DivisionModel &first = divisionModels[relevantDivs[0]];
    const int n = AlphabetSize(first.dataType);
    if (n == 0) {
        PrintMessage("%s   Unknown data type in GetEmpiricalFreqs\n", messageIndent);
        return 1;
    }
    // Indexed by the 1-based division numbers that partitionId holds, hence the extra entry and
    // the + 1 below. A division listed twice is still counted once.
    int listed[MAX_DIVISIONS + 1] = {};
    for (int k = 0; k < relevantDivCount; k++) {
        if (relevantDivs[k] < 0 || relevantDivs[k] >= numActiveDivisions) {
            PrintMessage("%s   Could not find a relevant partition\n", messageIndent);
            return 1;
        }
        // Alphabet sizes are compared, not data types, so DNA and RNA divisions can be pooled.
        if (AlphabetSize(divisionModels[relevantDivs[k]].dataType) != n) {
            PrintMessage("%s   Averaging state frequencies over partitions with different data types\n",
                         messageIndent);
            return 1;
        }
        listed[relevantDivs[k] + 1] = 1;
    }

    for (double &f : observedFreqs)
        f = 0.0;
    double p[NUM_AMINO_ACID_STATES];
    for (int k = 0; k < n; k++)
        p[k] = 1.0 / n;

    const int *division = partitionId + (curPartition - 1) * nchar;
    for (int pass = 0; pass < NUM_EM_PASSES; pass++) {
        double sum[NUM_AMINO_ACID_STATES] = {};
        for (int t = 0; t < ntax; t++) {
            if (excludedTaxa[t] != 0)
                continue;
            for (int c = 0; c < nchar; c++) {
                // The range tests must precede the lookup, which would otherwise read outside
                // listed.
                if (excludedChars[c] != 0 || division[c] < 1 || division[c] > MAX_DIVISIONS || listed[division[c]] == 0)
                    continue;
                int flags[NUM_AMINO_ACID_STATES];
                if (n == NUM_NUCLEOTIDES)
                    NucCodeToFlags(matrix[t * nchar + c], flags);
                else
                    AaCodeToFlags(matrix[t * nchar + c], flags);
                // A counted cell adds 1 in total, split by the current p. With p = 0.25
                // throughout, a cell allowing A and G has share 0.5 and adds 0.5 to each; once p
                // is 0.4 for A and 0.1 for G, it adds 0.8 and 0.2.
                double share = 0.0;
                for (int k = 0; k < n; k++)
                    share += flags[k] * p[k];
                for (int k = 0; k < n; k++)
                    sum[k] += flags[k] * p[k] / share;
            }
        }
        double total = 0.0;
        for (int k = 0; k < n; k++)
            total += sum[k];
        // No cell to count: the frequencies stay as they are.
        if (total <= 0.0)
            break;
        for (int k = 0; k < n; k++)
            p[k] = sum[k] / total;
    }

    if (n == NUM_AMINO_ACID_STATES || std::strcmp(first.nucmodel, "4by4") == 0) {
        for (int k = 0; k < n; k++)
            observedFreqs[k] = p[k];
    } else if (std::strcmp(first.nucmodel, "Doublet") == 0) {
        // The two positions are taken as independent, so the 16 products already sum to 1; G then
        // T goes to entry 4 * 2 + 3 = 11.
        for (int i = 0; i < NUM_NUCLEOTIDES; i++)
            for (int j = 0; j < NUM_NUCLEOTIDES; j++)
                observedFreqs[4 * i + j] = p[i] * p[j];
    } else {
        int senseCodons = 0;
        for (int codon = 0; codon < NUM_CODONS; codon++)
            if (first.codonAa[codon] != STOP_CODON_AA)
                senseCodons++;
        // Leaving out the stop codons loses their share, so the products are divided by what
        // remains. With equal nucleotide frequencies and 61 sense codons the total is 61/64, and
        // each entry becomes 1/61.
        double total = 0.0;
        for (int s = 0; s < senseCodons; s++) {
            const int *nucs = first.senseCodonNucs[s];
            observedFreqs[s] = p[nucs[0]] * p[nucs[1]] * p[nucs[2]];
            total += observedFreqs[s];
        }
        for (int s = 0; s < senseCodons; s++)
            observedFreqs[s] /= total;
    }
    return 0;
}
