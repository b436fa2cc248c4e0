#include "likelihood/cell_flags.h"

namespace {

void CellToFlags(int cell, int *flags, int numStates) {
    const int allStates = (1 << numStates) - 1;
    // Missing and gap codes lie far above every state set.
    const int isStateSet = cell >= 1 && cell < allStates;
    for (int i = 0; i < numStates; i++)
        flags[i] = isStateSet ? (cell >> i) & 1 : 1;
}

} // namespace

void NucCodeToFlags(int cell, int flags[NUM_NUCLEOTIDES]) { CellToFlags(cell, flags, NUM_NUCLEOTIDES); }

void AaCodeToFlags(int cell, int flags[NUM_AMINO_ACID_STATES]) { CellToFlags(cell, flags, NUM_AMINO_ACID_STATES); }
