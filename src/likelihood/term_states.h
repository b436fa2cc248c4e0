// Tip states for the precomputed tip tables: for every kept taxon and
// pattern the offset of its row, and per division the taxa that have a
// partly ambiguous cell.
#pragma once

extern int *termState;   // [numChainTaxa][numPatterns]
extern int *isPartAmbig; // [numActiveDivisions][numChainTaxa]

// From parsMatrix: a single state s gives s x modelStateCount, all states
// dataStateCount x modelStateCount; anything else marks the tip in
// isPartAmbig (termState stays 0). Returns 0, or 1 with a message.
int SetupTermState();
