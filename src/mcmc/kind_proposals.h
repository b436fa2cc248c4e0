// Which proposal function serves each move kind; a kind without one cannot
// be run yet.
#pragma once

#include "mcmc/move_kinds.h"

// The proposal of kind k (0-based), or nullptr.
ProposeFn KindProposal(int kind);
