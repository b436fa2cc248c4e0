// Distribution functions of the model code: normal, bivariate normal,
// gamma, chi-square and beta.
#pragma once

#include "numerics/qrl_float.h"

// Quantile of the standard normal (AS 70); -9999 for p outside
// [1e-20, 1 - 1e-20], and for a NaN p.
QrlFlt NormalQuantile(QrlFlt p);
// Phi(x) (AS 66); exactly 1 above 10 and 0 below -10.
QrlFlt StandardNormalCdf(QrlFlt x);
// P(X > h, Y > k) and P(X <= h, Y <= k) for standard normals with
// correlation r (Drezner and Wesolowsky, five-point quadrature).
QrlFlt BivariateNormalUpper(QrlFlt h, QrlFlt k, QrlFlt r);
QrlFlt BivariateNormalCdf(QrlFlt h, QrlFlt k, QrlFlt r);
// ln Gamma(x) for x > 0 (Stirling's series after a shift to 7); NaN for a
// non-positive or NaN x.
QrlFlt LogGamma(QrlFlt x);
// Regularised lower incomplete gamma P(alpha, x) (AS 32), with
// lnGammaAlpha = LogGamma(alpha); -1 for x < 0, alpha <= 0, a NaN or
// infinite argument, or a continued fraction that does not settle; 1 for
// any x so far above alpha that its factor exp(-x ...) underflows.
QrlFlt IncompleteGamma(QrlFlt x, QrlFlt alpha, QrlFlt lnGammaAlpha);
// Quantile of chi-square with v degrees of freedom (AS 91); -1 for p
// outside [0.000002, 0.999998], v <= 0, a NaN or infinite argument, or a
// refinement that does not settle.
QrlFlt ChiSquareQuantile(QrlFlt p, QrlFlt v);
// Quantile of Gamma(shape alpha, rate beta); -1 / (2 beta) on failure.
QrlFlt GammaQuantile(QrlFlt p, QrlFlt alpha, QrlFlt beta);
// Continued fraction of the incomplete beta function (modified Lentz): 100
// iterations stopped at a correction of 3e-7, and when those do not settle
// (two large shapes) up to 1,000,000 stopped at 1e-12; NaN if even those do not.
QrlFlt BetaCf(QrlFlt a, QrlFlt b, QrlFlt x);
// Regularised incomplete beta I_x(a, b) for any finite positive shapes:
// where the 100 classic iterations do not settle, the longer fraction with a
// prefactor free of cancellation, and the normal approximation with its
// skewness term once both shapes reach 1e8. x outside [0, 1] (or NaN) is fatal.
QrlFlt IncompleteBetaFunction(QrlFlt a, QrlFlt b, QrlFlt x);
// x in (0, 1) with I_x(alpha, beta) close to p, by a bounded search.
QrlFlt FindBetaQuantile(QrlFlt alpha, QrlFlt beta, QrlFlt p);
