#include "mcmc/tree_prior_moves.h"

void RegisterTreePriorProposals(ProposeFn *byKind) { (void)byKind; }
