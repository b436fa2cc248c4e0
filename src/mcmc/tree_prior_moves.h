// The proposals of the tree-prior parameters: speciation, extinction, coalescence and growth.
#pragma once

#include "mcmc/move_kinds.h"

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterTreePriorProposals(ProposeFn *byKind);
