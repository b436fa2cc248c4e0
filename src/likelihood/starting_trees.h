// The first tree of a chain: a random tree drawn from the chain seed, or the
// user tree pruned to the run's taxa and perturbed as the chain settings ask;
// clock trees then get depths from their levels or from the tip ages.
#pragma once

#include "likelihood/chain_trees.h"

// Fills tree (whose header is set) from runStartingTree and
// runStartPerturbations. 0, or 1 with a message.
int MakeStartingTree(ChainTree *tree, int *seed);

// Depths of a rooted tree from the levels of its nodes (the top split at
// depth 1) and branch lengths from the depths. 0, or 1 for an unrooted tree.
int SetClockTreeBrlens(ChainTree *tree);

// Depths of a rooted tree from the ages of its tips and calibrated nodes,
// scaled so that the top split lies at depth 1 (or at the calibration wait
// that a uniform Calwaitpr allows), and calRate. 0, or 1.
int SetCalibratedTreeBrlens(ChainTree *tree);
