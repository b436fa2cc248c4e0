// The autocorrelated gamma model (Rates=Adgamma): each division hands the
// per-category likelihoods of its patterns to a forward pass over the
// characters through hidden rate categories, run once per group of
// divisions that share the correlation and the shape. The group's value is
// kept in the cache of its first division, the others keep 0.
#pragma once

#include <span>

#include "interpreter/alloc_flags.h"
#include "interpreter/tree_node.h"
#include "numerics/qrl_float.h"

struct ParamRecord;

// Per character: 0 for the first of its group, 100 across a data break,
// else the distance to the previous character of its group (flag
// ALLOC_SITE_JUMP).
extern int *siteJump;
// Slot j - 1: the category transition matrix over a distance j of 1 to 10
// (empty for distances that do not occur), then one scratch matrix (flag
// ALLOC_MARKOV_TIS).
constexpr int MARKOV_TI_SLOTS = 10;
extern double **markovTis[MARKOV_TI_SLOTS + 1];

// Refuses what the model cannot serve: a doublet division with a
// correlation, and a correlation shared by divisions of different gamma
// category counts (its matrix has the first one's size). 0, or 1 with a
// message.
int CheckAdgammaDivisions();

// Numbers the groups, fills siteJump and the matrix slots; nothing without
// hasAdgamma. 0, or 1 with a message.
int InitAdgammaSites();

// Writes the category likelihoods of every pattern into the division's
// rate probabilities of the chain's current state and sets *lnL = 0; 1
// when a value is not finite.
int DivisionLnLikeAdgamma(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);

// The forward pass of the group of division (its correlation and shape) for
// chain's current state. 0, or 1 with *lnL minus infinity when a
// character's likelihood vanishes or is not finite.
int AutocorrGammaLnLike(int division, const ParamRecord *correlationParam, int chain, QrlFlt *lnL);

// Recomputes, for every group with a stale division, its value into its
// first division's cache for chain's current state.
void UpdateAdgammaGroups(int chain);

// The chain's rate probabilities of its current state into the other
// state, so a division that a proposal leaves alone still finds its values.
void CopyRateProbsToOtherState(int chain);

std::span<const HeapArray> AdgammaArrays();
// Frees siteJump and the matrix slots; safe more than once.
void FreeAdgammaArrays();
