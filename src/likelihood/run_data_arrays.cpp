/*
 * Ties the arrays derived from the matrix to their allocation flags in one table, which
 * RunDataArrays exposes and FreeRunDataArrays walks. An array left out of the table would be
 * missed by both.
 */
#include "likelihood/run_data_arrays.h"

#include "likelihood/chain_taxa.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/site_patterns.h"
#include "likelihood/std_char_types.h"
#include "likelihood/term_states.h"

namespace {

const HeapArray runDataArrays[] = {
    HEAP_ARRAY(localTaxonNames, ALLOC_LOCAL_TAXON_NAMES),
    HEAP_ARRAY(localTaxonAges, ALLOC_LOCAL_TAXON_AGES),
    HEAP_ARRAY(parsMatrix, ALLOC_PARS_MATRIX),
    HEAP_ARRAY(termState, ALLOC_TERM_STATE),
    HEAP_ARRAY(isPartAmbig, ALLOC_IS_PART_AMBIG),
    HEAP_ARRAY(compMatrix, ALLOC_COMP_MATRIX),
    HEAP_ARRAY(numSitesOfPat, ALLOC_NUM_SITES_OF_PAT),
    HEAP_ARRAY(compColPos, ALLOC_COMP_COL_POS),
    HEAP_ARRAY(compCharPos, ALLOC_COMP_CHAR_POS),
    HEAP_ARRAY(origChar, ALLOC_ORIG_CHAR),
    HEAP_ARRAY(stdType, ALLOC_STD_TYPE),
};

} // namespace

std::span<const HeapArray> RunDataArrays() { return runDataArrays; }

void FreeRunDataArrays() {
    FreeHeapArrays(runDataArrays);
    // These own no memory, so they have no table entry; left set, they would point into the freed
    // stdType block.
    stdStates = stdTransProbPos = stdFreqPos = nullptr;
}
