// The branch-length and clock-rate proposals.
#pragma once

#include "mcmc/move_kinds.h"

// One branch of an unconstrained tree times a multiplier, reflected in ln x
// at the bounds (1e-6 and the uniform prior's maximum, or 100).
int ProposeBrlenMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning);

// An interior node slid along the path of its branch and one child's
// branch: the two lengths rescaled together and split afresh. A length
// outside the bounds rejects the proposal.
int ProposeNodeSlider(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *tuning);

// The waiting time 1 / calRate of a calibrated tree times a multiplier,
// reflected in ln w at the bounds of Calwaitpr, with every depth divided by
// it so that every age stays. 1 when a tree prior cannot be evaluated.
int ProposeClockRateMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                               double *tuning);

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterBrlenProposals(ProposeFn *byKind);
