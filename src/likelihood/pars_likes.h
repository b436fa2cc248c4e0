// The parsimony model: Fitch state sets per node and division, two spaces
// per interior node as for the conditional likelihoods, and the division
// log likelihood -(tree length + sites) x ln(states) that orders trees as
// parsimony does.
#pragma once

#include <span>

#include "interpreter/alloc_flags.h"
#include "interpreter/tree_node.h"
#include "numerics/qrl_float.h"

// Per chain 2 (n - 1) x parsMatrixWords ints: two spaces per interior node
// (flag ALLOC_PARS_STATE_SETS, with the three arrays below).
extern int *parsStateSets;
// Per chain 2n - 1 set pointers: tip t at its compacted parsMatrix row,
// interior node i at its first space.
extern int **parsSetSlots;
extern int ***nodeParsSets;
// Per parsimony division 2 x (2n - 1) node lengths, space by space.
extern double *parsNodeLengthStore;

// For the divisions with usesParsimony (continuous ones aside): allocates
// the sets, keeps only these divisions' words in parsMatrix (rows of
// parsMatrixWords = their total) and points every node at its sets. 0
// (done, or no such division) or 1 with a message.
int InitParsSets();

// The set of node p for division d and chain c in its current space.
int *ParsSetAt(const NodeRec *p, int d, int c);

// Fitch length of division d's tree for chain c's current state under
// weight set weightSet, each pattern's set read word by word. With the
// chain's own weights the sets go to each interior node's other space (its
// bit toggled) and the node lengths and parsLength are kept; under another
// chain's weights (a heat swap) nothing is written. 0.
int DivisionLnLikeParsimony(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);
// *lnL = 0: a standard division under the parsimony model.
int DivisionLnLikeZero(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);

std::span<const HeapArray> ParsSetArrays();
// Frees what is allocated and clears the divisions' node-length slices.
void FreeParsSets();
