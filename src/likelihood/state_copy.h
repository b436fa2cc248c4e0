// What a proposal and its rejection need: the copy of a chain's current
// state into its spare one, and the marks that tell the likelihood what to
// recompute and where to rescale.
#pragma once

#include "likelihood/chain_trees.h"

struct ParamRecord;

// Every tree of the chain into the other state, node by node (the stale
// flags of both copies cleared), and the site log scalers with them; opens
// the chain's proposal for the debug check of one toggle per space.
void CopyTreesToOtherState(int chain);
// Parameter values and derived values, cached division log likelihoods,
// parsimony lengths and eigen-set choices into the other state; clears the
// eigen-set stale flags of both states and every lnLikeStale.
void CopyParamsToOtherState(int chain);
// A proposal's start, as the chain loop makes it: both copies above, then
// the spare state becomes current, so a rejection only switches back.
void OpenProposal(int chain);
// The divisions that param serves recompute their likelihood.
void MarkParamDivisionsForUpdate(const ParamRecord *param);
// rescaleHere on the nodes of every current tree where more than one node
// lies below since the last scaling point.
void MarkScalerNodes();
void MarkAllDivisionsForUpdate();
void MarkTreeNodesForUpdate(ChainTree *tree);
void MarkChainTreesForUpdate(int chain);
