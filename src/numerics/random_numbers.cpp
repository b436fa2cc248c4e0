/*
 * Turns an integer seed into uniform, gamma and Dirichlet deviates. DrawUniform advances the
 * caller's seed, while DrawGamma checks the shape and picks a method whose rejection loop may take
 * several uniforms, so the number of draws per deviate varies. DrawDirichlet divides a set of
 * gamma deviates by their sum. The constants cached for the last shape are shared by all callers,
 * so gamma draws must not run in two threads at once.
 */
#include "numerics/random_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "interpreter/output.h"

namespace {

// Shape-dependent constants of the two gamma methods, kept because callers
// draw many deviates of one shape in a row. 10.0 is a shape the small-shape
// method never sees, so its first call always fills the cache.
double smallShape = 10.0;
double smallT, smallP, smallLowBound, smallTLogT;
double largeShape = 0.0;
double largeB, largeC;

} // namespace

double DrawUniform(int *seed) {
    // Schrage's factorisation keeps every intermediate inside 32 bits.
    const int hi = *seed / 127773;
    const int lo = *seed % 127773;
    // Seed 127773 gives hi 1 and lo 0, so t is -2836 and the wrap below stores 2147480811.
    int t = 16807 * lo - 2836 * hi;
    if (t <= 0)
        t += 2147483647;
    *seed = t;
    return t * 4.656612875245797e-10;
}

int IsUsableSeed(int seed) {
    return (seed != 0 && seed != 2147483647 && seed != -2147483647) ? 1 : 0;
}

double DrawGammaSmallShape(double a, int *seed) {
    if (a != smallShape) {
        smallShape = a;
        smallT = 1.0 - a;
        smallP = smallT / (smallT + a * std::exp(-smallT));
        smallLowBound = smallP * std::pow(1.0e-37 / smallT, a);
        smallTLogT = smallT * std::log(smallT);
    }
    for (;;) {
        double x, w;
        const double u = DrawUniform(seed);
        if (u > smallP) {
            x = smallT - std::log((1.0 - u) / (1.0 - smallP));
            w = smallT * std::log(x) - smallTLogT;
        } else if (u > smallLowBound) {
            x = smallT * std::pow(u / smallP, 1.0 / a);
            w = x;
        } else {
            return 0.0; // x would underflow
        }
        const double v = DrawUniform(seed);
        // The candidate is accepted when v < exp(-w). As exp(-w) lies between 1 - w and 1 / (1 +
        // w), two cheap tests come first: with w = 0.5, v below 0.5 is taken and v from 2/3 up is
        // refused without a logarithm.
        if (1.0 - v > w || v <= 0.0)
            return x;
        if (v * (w + 1.0) >= 1.0)
            continue;
        if (-std::log(v) > w)
            return x;
    }
}

double DrawGammaLargeShape(double a, int *seed) {
    if (a != largeShape) {
        largeShape = a;
        largeB = a - 1.0;
        largeC = std::sqrt(3.0 * a - 0.75);
    }
    for (;;) {
        double u, w, y, x;
        do {
            u = DrawUniform(seed);
            w = u - u * u;
            y = (u - 0.5) * largeC / std::sqrt(w);
            x = largeB + y;
        } while (x <= 0.0);
        const double v = DrawUniform(seed);
        const double z = 64.0 * v * v * w * w * w;
        if (x - 2.0 * y * y > z * x)
            return x;
        if (2.0 * (largeB * std::log(x / largeB) - y) > std::log(z))
            return x;
    }
}

double DrawGamma(double shape, int *seed) {
    // NaN and infinite shapes would never be accepted by either method.
    if (!(shape > 0.0) || std::isinf(shape)) {
        std::printf("   DrawGamma: shape %g is not a positive number\n", shape);
        std::fflush(stdout);
        return 0.0;
    }
    if (shape < 1.0)
        return DrawGammaSmallShape(shape, seed);
    // Neither method works at exactly 1: smallT would be 0 and its logarithm infinite, and largeB
    // would be 0 where it is a divisor.
    if (shape == 1.0)
        return -std::log(DrawUniform(seed));
    return DrawGammaLargeShape(shape, seed);
}

void DrawDirichlet(const double *alpha, double *z, int n, int *seed) {
    if (n <= 0)
        return;
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        z[i] = DrawGamma(alpha[i], seed);
        sum += z[i];
    }
    if (sum > 0.0) {
        for (int i = 0; i < n; i++)
            z[i] /= sum;
        return;
    }
    // Every component underflowed: put the whole mass on one vertex.
    double alphaSum = 0.0;
    for (int i = 0; i < n; i++)
        alphaSum += (alpha[i] > 0.0) ? alpha[i] : 0.0;
    // Stands if target never falls below the running sum, as with a uniform of exactly 1.0. With
    // alpha {0.001, 0.003} and a uniform of 0.5, target is 0.002 and index 1 is chosen.
    int chosen = n - 1;
    if (alphaSum > 0.0) {
        double target = DrawUniform(seed) * alphaSum, running = 0.0;
        for (int i = 0; i < n; i++) {
            running += (alpha[i] > 0.0) ? alpha[i] : 0.0;
            if (target < running) {
                chosen = i;
                break;
            }
        }
    } else {
        chosen = static_cast<int>(DrawUniform(seed) * n);
        if (chosen >= n)
            chosen = n - 1;
    }
    for (int i = 0; i < n; i++)
        z[i] = (i == chosen) ? 1.0 : 0.0;
}

void FatalError() {
    PrintMessage("%s   There was a fatal error in the program.\n", messageIndent);
    std::exit(0);
}
