#include "mcmc/param_moves.h"

void RegisterParamProposals(ProposeFn *byKind) { (void)byKind; }
