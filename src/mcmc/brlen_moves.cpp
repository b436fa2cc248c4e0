#include "mcmc/brlen_moves.h"

void RegisterBrlenProposals(ProposeFn *byKind) { (void)byKind; }
