// The topology proposals of clock trees.
#pragma once

#include "mcmc/move_kinds.h"

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterClockTopologyProposals(ProposeFn *byKind);
