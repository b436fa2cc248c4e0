// The heap arrays that a run derives from the matrix before its chains
// exist, as one group of the allocation registry, so a run frees them in
// one loop with the rest of its storage.
#pragma once

#include <span>

#include "interpreter/alloc_flags.h"

// localTaxonNames, localTaxonAges, parsMatrix, termState, isPartAmbig,
// compMatrix, numSitesOfPat, compColPos, compCharPos, origChar, stdType.
std::span<const HeapArray> RunDataArrays();

// Frees every array of the group whose flag is set; the pointers into
// stdType go with it. Safe at any point and more than once.
void FreeRunDataArrays();
