// The Metropolis-coupled chains of one run, generation by generation: the
// proposals and their acceptance, the heat swaps, the samples, progress and
// the end-of-run report.
#pragma once

#include <ctime>

#include "numerics/qrl_float.h"

// Log likelihood and log prior of the current state of each chain slot
// (flags ALLOC_CUR_LN_L and ALLOC_CUR_LN_PR).
extern QrlFlt *curLnL;
extern QrlFlt *curLnPr;

// The summary commands' default tree-file names follow the run: the last
// executed file's name with ".t", or ".tree1.t" when a chain has several
// trees. Registered by start-up; unregistered it does nothing.
extern void (*runTreeFilesHook)(int treesPerChain);

// Runs a prepared run; seed is the run's chain seed, advanced by every draw.
// 0 after a completed run, 1 on failure (sample files closed).
int RunMcmcLoop(int *seed);

// Slot i holds heat index i.
void InitChainIds();

// The continuation question at the last generation: the number of further
// generations (0 for no, for a reply that is no number and at the end of
// input). The run never grows past INT_MAX generations.
int AskExtendChain();

// One progress line: the chains' log likelihoods and, after generation 1,
// the time left.
void PrintChainProgress(int gen, std::time_t now, std::time_t start);

// Generations between two recomputations of every chain's log likelihood
// and log prior from scratch, in a build with assertions.
constexpr int CONSISTENCY_CHECK_INTERVAL = 100;

// The debug check: each chain's state recomputed from scratch in its spare
// copy and compared with the running values (1e-8 relative, or 1e-8
// absolute near 0). 0, or 1 with a message naming lastMove[chain].
int CheckRunningValues(const int *lastMove);

// Frees curLnL, curLnPr and swapInfo (chainId is a run-state array).
void FreeChainLoopArrays();
