// The starting values of a run's non-tree parameters: the value store of
// every chain and state, the index of the standard characters' frequency
// blocks, and each parameter's first values and derived values, drawn or
// taken from the priors of the first division it serves.
#pragma once

// Allocates paramValues and sympiIndex and fills state 0 of every chain,
// chain after chain and within a chain in parameter order, drawing from the
// chain seed. Every value lies inside its prior's support. 0, or 1 with a
// message.
int FillNormalParams(int *seed);
