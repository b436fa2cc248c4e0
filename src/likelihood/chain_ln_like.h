// The log likelihood of a chain's current state: the sum over the divisions
// of a cached value per division, chain and state, recomputing only the
// divisions marked stale and in them only the stale branches and nodes.
#pragma once

#include "numerics/qrl_float.h"

// Minus infinity when a division's likelihood fails (a site likelihood
// below LIKE_EPSILON, a failed eigen system, a NaN, a rescaling largest
// value of 0 or not finite, or a division with no function to serve it):
// the caller rejects the proposal, or stops the run at the starting state.
// The failed division's cache holds minus infinity, never a partial sum.
QrlFlt ChainLnLike(int chain);
