#include "mcmc/topology_moves.h"

void RegisterTopologyProposals(ProposeFn *byKind) { (void)byKind; }
