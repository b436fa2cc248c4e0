// The topology proposals of unrooted trees: LOCAL, the extending TBR, the
// NNI with branch lengths and the NNI of the parsimony model.
//
// Each is a ProposeFn. A proposal that would take a branch length outside
// the bounds of its prior changes nothing and returns a log prior ratio of
// minus infinity, so the chain rejects it; a tree with no interior branch
// (three taxa) has nothing to change, and the move returns both ratios 0.
#pragma once

#include "mcmc/move_kinds.h"

// ORDER MATTERS: the rows of kindDefinitions (move_kinds.cpp) that these
// proposals serve.
enum TopologyMoveKind : int {
    MOVE_LOCAL = 13,
    MOVE_EXTENDING_TBR = 15,
    MOVE_PARSIMONY_NNI = 23,
    MOVE_NNI_BRLENS = 34,
};

// LOCAL: the three branches of a path of four nodes scaled by one factor
// and one of its two inner nodes moved at random along it (ratio 3 ln m).
int ProposeLocal(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                 double *tuning);
// Extending TBR: tuning[0] is the extension probability, tuning[1] the
// multiplier tuning; the two branches that leave the moved subtree's
// attachment each get a multiplier of their own.
int ProposeExtendingTBR(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);
// NNI applied alike to every tree of the topology, five branches of each
// multiplied (topologies of several branch-length parameters).
int ProposeNNIBrlens(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                     double *tuning);
// NNI without branch lengths (parsimony model); both ratios 0.
int ProposeParsimonyNNI(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterTopologyProposals(ProposeFn *byKind);
