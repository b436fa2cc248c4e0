// Each chain's own copy of the pattern weights; the heated chains' copies
// may be perturbed (Mcmc Reweight).
#pragma once

// Index of the pattern that a uniform draw u picks in proportion to the
// weights (total: the sum of their integer parts): the first whose
// cumulative share exceeds u, and the last of positive weight for a draw
// that no share exceeds. -1 when no weight is positive.
int PickWeightedPattern(double u, const double *weights, int count, double total);

// Grows numSitesOfPat to nchains copies of the weights. With a decrease or
// increase above 0 (percent of the characters), copies 1 and up each lower
// and raise that many characters' weights by the increment, drawn from
// auxSeed; copy 0 keeps the data's weights. Refused with an autocorrelated
// gamma model (hasAdgamma 1). Returns 0, or 1 with a message.
int ReweightChars(int nchains, const double reweight[3], int hasAdgamma);
