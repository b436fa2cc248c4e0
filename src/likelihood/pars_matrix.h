// Every tip cell of the compressed matrix as a bit set over the states of
// its division's model (codons and doublets included): the parsimony sets
// of the tips.
#pragma once

extern int *parsMatrix;     // [numChainTaxa][parsMatrixWords]
extern int parsMatrixWords; // ints per row

// Ints per pattern of a division (0-based): 2 for continuous data, else
// one per 32 model states of the data.
int ParsWordsPerPattern(int division);

// Fills the parsimony layout of every division's chain model and builds
// parsMatrix. Returns 0, or 1 with a message.
int CreateParsMatrix();
