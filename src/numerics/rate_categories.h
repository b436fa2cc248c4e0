// Discrete rate categories: equally probable categories of the gamma and
// beta distributions, and the transition matrix between gamma categories of
// neighbouring sites for the autocorrelated gamma.
#pragma once

#include "numerics/distributions.h"

// The most categories the routines take (19 cut points).
constexpr int maxRateCategories = 20;

// K mean rates (useMedian 0) or rescaled medians (useMedian 1) of the
// categories of Gamma(shape alpha, rate beta); their mean is alpha / beta.
// 0, or 1 with a diagnostic when K is outside 1..20 or a quantile or the
// incomplete gamma cannot be computed for this shape.
int GammaCategoryRates(QrlFlt *rates, QrlFlt alpha, QrlFlt beta, int K, int useMedian);
// The medians of K equally probable categories of Beta(alpha, beta).
void BetaCategoryValues(QrlFlt alpha, QrlFlt beta, QrlFlt *values, int K);
// Row-stochastic K x K matrix (row-major) between the gamma categories of
// adjacent sites with correlation rho. 0, or 1 when K is outside 1..20
// (nothing written).
int AdgammaCategoryMatrix(QrlFlt *M, QrlFlt rho, int K);
