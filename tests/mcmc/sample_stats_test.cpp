// The effective sample size that every sampler check leans on, against the
// closed form of an AR(1) series: tau = (1 + phi) / (1 - phi).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/sample_stats.h"

namespace {

std::vector<double> Ar1(double phi, size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> z(0.0, 1.0);
    std::vector<double> x(n);
    double v = 0.0;
    for (size_t i = 0; i < n; i++) {
        v = phi * v + z(gen);
        x[i] = v;
    }
    return x;
}

TEST(SampleStats, EffectiveSampleSizeOfAr1SeriesMatchesClosedForm) {
    const size_t n = 200000;
    for (double phi : {0.0, 0.5, 0.9}) {
        const double expected = static_cast<double>(n) * (1.0 - phi) / (1.0 + phi);
        const double ess = samplestats::EffectiveSampleSize(Ar1(phi, n, 7));
        EXPECT_NEAR(ess / expected, 1.0, 0.08) << "phi " << phi;
    }
}

TEST(SampleStats, MeanCheckCatchesAShiftOfTenErrors) {
    const std::vector<double> x = Ar1(0.8, 50000, 3);
    const double se = samplestats::McseOfMean(x);
    EXPECT_TRUE(samplestats::MeanWithinMcse(x, 0.0, "centred"));
    EXPECT_FALSE(samplestats::MeanWithinMcse(x, 10.0 * se, "shifted"));
}

} // namespace
