// The proposals of the model parameters: windows, multipliers, Dirichlet and beta draws.
#pragma once

#include "mcmc/move_kinds.h"

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterParamProposals(ProposeFn *byKind);
