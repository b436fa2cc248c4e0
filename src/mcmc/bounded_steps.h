// The sliding-window and multiplier steps of the proposals, reflected into
// the bounds of the value they change, and the way a proposal refuses a
// state it cannot reach.
#pragma once

#include <cmath>

#include "numerics/qrl_float.h"

// The log prior ratio of a proposal whose state lies outside the prior's
// support: the proposal leaves the state as it was and the chain loop
// rejects it.
constexpr double OUTSIDE_PRIOR = -INFINITY;

// Sets the two ratios of such a proposal; returns 0, as the proposal does.
int RefuseProposal(double *lnPriorRatio, double *lnProposalRatio);

// x mirrored at the bounds until it lies in [lower, upper] (lower < upper;
// either may be infinite). Closed form, so a step many times the width of
// the interval ends as surely as a short one.
QrlFlt ReflectIntoBounds(QrlFlt x, QrlFlt lower, QrlFlt upper);

// The multiplier of a draw u and a tuning t = 2 ln b: exp((u - 0.5) t),
// between 1/b and b.
QrlFlt MultiplierOf(QrlFlt u, QrlFlt tuning);

// x + (u - 0.5) t reflected into [lower, upper]; its proposal ratio is 0.
QrlFlt WindowStep(QrlFlt x, QrlFlt u, QrlFlt tuning, QrlFlt lower, QrlFlt upper);

// x times MultiplierOf(u, t), reflected in ln x into [lower, upper] (a lower
// bound of 0 or less reflects nothing below), with its log proposal ratio
// ln(x'/x) in *lnProposalRatio. x must lie in (0, infinity).
QrlFlt MultiplierStep(QrlFlt x, QrlFlt u, QrlFlt tuning, QrlFlt lower, QrlFlt upper, double *lnProposalRatio);
