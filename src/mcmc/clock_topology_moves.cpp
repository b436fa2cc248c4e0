#include "mcmc/clock_topology_moves.h"

void RegisterClockTopologyProposals(ProposeFn *byKind) { (void)byKind; }
