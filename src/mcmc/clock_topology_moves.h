// The topology proposals of clock trees: the clock-constrained LOCAL and
// the clock-constrained SPR. Both change node depths and the rooted
// topology of the tree of a clock topology (ids 41 and 45), keep every tip
// at its depth, and return the change of the clock tree prior.
//
// A proposal that would put a node less than CLOCK_MIN_GAP above one of its
// children, or that draws a point its reverse move could not draw, leaves
// the tree as it was and is refused (RefuseProposal), so the chain rejects
// it; nothing is raised or clamped, which would leave the ratio wrong.
#pragma once

#include "mcmc/move_kinds.h"

// The kinds of the two moves (rows of kindDefinitions, move_kinds.cpp).
constexpr int MOVE_CLOCK_LOCAL = 20;
constexpr int MOVE_CLOCK_SPR = 21;

// The least depth difference between a node and its ancestor below the top
// split, and the least share of either part of the SPR's ceiling draw.
constexpr double CLOCK_MIN_GAP = 0.000001;
constexpr double SPR_CEILING_FLOOR = 0.01;

// Redraws the depths of a node v (not the top split) and of its ancestor u
// and which of v's children and v's sibling joins u. With u below the top
// split both points are drawn below u's ancestor (log ratio ln(3/2) or
// ln(2/3) when the pair's order against the highest subtree changes); with
// u the top split its distance above the highest subtree is multiplied and
// v's point is redrawn below it (ln(h'/h) + ln(mid'/mid), and ln 3 or
// ln(1/3) when the order changes). Tuning: 2 ln b of the multiplier.
int ProposeClockLocal(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *tuning);

// Moves a subtree with its ancestor along the path between a tip below the
// ancestor's other child and a tip elsewhere (or the root), an exponential
// distance up or down the path, after a beta draw of the subtree's own
// depth between its children and its ancestor. Tuning: the concentration
// of the ceiling draw and the rate of the distance.
int SPRClock(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
             double *tuning);

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterClockTopologyProposals(ProposeFn *byKind);
