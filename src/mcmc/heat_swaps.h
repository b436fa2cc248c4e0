// Exchanges of heats between chains: the choice of the pair, the test with
// and without the heated chains' own site weights, the counts of attempts
// and successes, and the two tables of the end-of-run report.
#pragma once

#include <span>

#include "interpreter/alloc_flags.h"

// nchains x nchains, by heat index (flag ALLOC_SWAP_INFO): for i < j the
// attempts between heats i and j at [j][i], the successes at [i][j].
extern int *swapInfo;
int &SwapInfoAt(int row, int column);

// Zeroed, with the "already allocated" message while its flag is set. 0 or 1.
int AllocSwapInfo();
std::span<const HeapArray> SwapInfoArrays();

// 1 when the heated chains have site weights of their own (Mcmc Reweight).
int ReweightingOn();

// In generations divisible by swapfreq two different slots drawn from
// auxSeed; else a and b stay as they were and nothing is drawn.
void PickSwapPair(int *a, int *b, int gen);

// The exchange test of slots a and b in generations divisible by
// swapfreq; its one uniform comes from seed. After an accepted exchange
// with reweighting, each slot's likelihood caches hold the values under
// its new weights.
void TrySwapStates(int a, int b, int *seed, int gen);

// The state-exchange and chain tables; nothing with one chain.
void PrintSwapStatistics();
