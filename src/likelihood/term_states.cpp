/*
 * Turns each taxon's parsimony bit sets into row offsets for tables indexed by tip state.
 * SetupTermState walks divisions, taxa and patterns in turn and counts the set bits of each cell.
 * It reads parsMatrix and the pattern layout in chainModels, which must be filled before the call.
 * Continuous divisions are passed over and get no partAmbigRow here.
 */
#include "likelihood/term_states.h"

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/site_patterns.h"
#include "model/division_model.h"

int *termState = nullptr;
int *isPartAmbig = nullptr;

int SetupTermState() {
    if (allocFlags[ALLOC_TERM_STATE] == 1 || allocFlags[ALLOC_IS_PART_AMBIG] == 1) {
        PrintMessage("%s   termState or isPartAmbig is not free in SetupTermState\n", messageIndent);
        return 1;
    }
    if (AllocHeapArray(HEAP_ARRAY(termState, ALLOC_TERM_STATE), static_cast<size_t>(numChainTaxa) * numPatterns,
                       "SetupTermState") == 1)
        return 1;
    if (AllocHeapArray(HEAP_ARRAY(isPartAmbig, ALLOC_IS_PART_AMBIG),
                       static_cast<size_t>(numActiveDivisions) * numChainTaxa, "SetupTermState") == 1)
        return 1;

    for (int d = 0; d < numActiveDivisions; d++) {
        const DivisionModel &m = divisionModels[d];
        ChainModel &cm = chainModels[d];
        if (m.dataType == DATA_CONTINUOUS)
            continue;
        cm.partAmbigRow = isPartAmbig + static_cast<size_t>(d) * numChainTaxa;
        const int states = m.dataStateCount;
        for (int t = 0; t < numChainTaxa; t++) {
            const int *parsRow = parsMatrix + static_cast<size_t>(t) * parsMatrixWords;
            int *tipStates = termState + static_cast<size_t>(t) * numPatterns;
            for (int i = 0; i < cm.patternCount; i++) {
                const int *bits = parsRow + cm.firstParsWord + i * cm.parsWordsPerPattern;
                // state holds the last set bit and means something only when count ends at 1.
                int count = 0, state = 0;
                for (int s = 0; s < states; s++)
                    if (TestBit(s, bits) == 1) {
                        count++;
                        state = s;
                    }
                // With 4 data states and modelStateCount 4, state 2 alone gives 8 and all four
                // give 16, the row after the single states. Two or three set bits, or none, mark
                // the taxon for the whole division.
                if (count == 1)
                    tipStates[cm.firstPattern + i] = state * cm.modelStateCount;
                else if (count == states)
                    tipStates[cm.firstPattern + i] = states * cm.modelStateCount;
                else
                    cm.partAmbigRow[t] = 1;
            }
        }
    }
    return 0;
}
