// The program's only source of randomness (the minimal-standard uniform
// generator and the gamma and Dirichlet deviates built on it) and its one
// fatal-exit routine.
#pragma once

// Park-Miller minimal standard generator (multiplier 16807, modulus
// 2^31 - 1). The caller owns the seed; a seed in 1 to 2147483646 stays in
// that range and every result lies in (0, 1). A seed of 0, 2147483647 or
// -2147483647 becomes 2147483647 at the first draw and then returns exactly
// 1.0 for ever: such seeds must be refused where a seed enters the program
// (IsUsableSeed). Other negative seeds are brought into range at once.
double DrawUniform(int *seed);

// 1 when seed gives a proper stream from DrawUniform, 0 for the three seeds
// above that stick at 1.0.
int IsUsableSeed(int seed);

// Standard gamma deviate (scale 1, mean shape). A shape that is not a finite
// positive number gives 0.0 after a one-line diagnostic on standard output.
double DrawGamma(double shape, int *seed);
double DrawGammaSmallShape(double shape, int *seed); // 0 < shape < 1
double DrawGammaLargeShape(double shape, int *seed); // shape > 1

// One draw of Dirichlet(alpha) into z. When every gamma component
// underflows to 0 (tiny parameters) the draw falls on one vertex, chosen with
// probability alpha_i / sum(alpha), which is the limit of the distribution.
void DrawDirichlet(const double *alpha, double *z, int n, int *seed);

// Ends the program after an impossible numerical condition.
[[noreturn]] void FatalError();
