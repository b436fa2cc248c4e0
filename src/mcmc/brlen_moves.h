// The branch-length and clock-rate proposals.
#pragma once

#include "mcmc/move_kinds.h"

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterBrlenProposals(ProposeFn *byKind);
