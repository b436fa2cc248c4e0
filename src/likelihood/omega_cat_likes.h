// The likelihood slots of codon divisions with omega categories (Ny98, M3,
// M10): each category is a codon model of its own omega with its own
// matrices, and a site's likelihood is the mixture of the categories
// weighted by their frequencies.
#pragma once

#include "interpreter/tree_node.h"
#include "numerics/qrl_float.h"

// The n-state pruning step, root step and rescaling, the omega categories
// standing in for the rate categories. All return what the n-state
// functions return.
int CombineCondLikesOmegaCats(NodeRec *p, int division, int chain);
int CombineRootCondLikesOmegaCats(NodeRec *p, int division, int chain);
int RescaleCondLikesOmegaCats(NodeRec *p, int division, int chain);

// Sum over categories k of f[k] x sum over states j of pi[j] CL[k][j], f the
// category frequencies. A site likelihood below LIKE_EPSILON or not finite
// prints the warning, sets *lnL to minus infinity and returns 1.
int DivisionLnLikeOmegaCats(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);
