// The Metropolis-coupled chains of one run, generation by generation: the
// proposals and their acceptance, the heat swaps, the samples, progress and
// the end-of-run report.
#pragma once

#include "numerics/qrl_float.h"

// Log likelihood and log prior of the current state of each chain slot
// (flags ALLOC_CUR_LN_L and ALLOC_CUR_LN_PR).
extern QrlFlt *curLnL;
extern QrlFlt *curLnPr;

// Runs a prepared run; seed is the run's chain seed, advanced by every draw.
// 0 after a completed run, 1 on failure (sample files closed).
int RunMcmcLoop(int *seed);
