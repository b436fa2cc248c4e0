/*
 * Computes bounded moves for a proposal from a current value, a draw u and a tuning width.
 * WindowStep moves on the plain scale and MultiplierStep on the log scale; both fold an overshoot
 * back through ReflectIntoBounds.
 */
#include "mcmc/bounded_steps.h"

int RefuseProposal(double *lnPriorRatio, double *lnProposalRatio) {
    *lnPriorRatio = OUTSIDE_PRIOR;
    *lnProposalRatio = 0.0;
    return 0;
}

QrlFlt ReflectIntoBounds(QrlFlt x, QrlFlt lower, QrlFlt upper) {
    if (x >= lower && x <= upper)
        return x;
    if (std::isinf(lower))
        return 2.0 * upper - x;
    if (std::isinf(upper))
        return 2.0 * lower - x;
    // Mirroring at both bounds repeats with period twice the width.
    const QrlFlt width = upper - lower;
    // With bounds 0 and 1, 1.3 ends at 0.7; -0.3 is first shifted to 1.7 and ends at 0.3.
    QrlFlt y = std::fmod(x - lower, 2.0 * width);
    if (y < 0.0)
        y += 2.0 * width;
    if (y > width)
        y = 2.0 * width - y;
    return lower + y;
}

QrlFlt MultiplierOf(QrlFlt u, QrlFlt tuning) { return std::exp((u - 0.5) * tuning); }

QrlFlt WindowStep(QrlFlt x, QrlFlt u, QrlFlt tuning, QrlFlt lower, QrlFlt upper) {
    return ReflectIntoBounds(x + (u - 0.5) * tuning, lower, upper);
}

QrlFlt MultiplierStep(QrlFlt x, QrlFlt u, QrlFlt tuning, QrlFlt lower, QrlFlt upper, double *lnProposalRatio) {
    // A lower bound of 0 or less leaves the log scale open below.
    const QrlFlt lnLower = lower > 0.0 ? std::log(lower) : -INFINITY;
    const QrlFlt lnOld = std::log(x);
    const QrlFlt lnNew = ReflectIntoBounds(lnOld + (u - 0.5) * tuning, lnLower, std::log(upper));
    *lnProposalRatio = lnNew - lnOld;
    return std::exp(lnNew);
}
