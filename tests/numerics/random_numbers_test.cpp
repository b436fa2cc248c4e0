/*
 * Checks a seeded uniform generator and the gamma and Dirichlet draws built on it. All state of a
 * stream is in the int seed passed by pointer, so the tests can replay a stream from a copied
 * seed, count the draws a call used, and repeat a run exactly. Exact comparisons cover the
 * sequence and the special cases. The distributions are compared with tabulated percentiles and
 * with theoretical moments, using fixed seeds so that the outcome does not vary between runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/random_numbers.h"
#include "numerics/reference_table.h"

namespace {

using numericstest::ReadReferenceTable;

TEST(DrawUniform, MinimalStandardSequence) {
    int seed = 1;
    // Each step multiplies the seed by 16807 modulo 2147483647 and returns the new seed divided by
    // that modulus: 16807 / 2147483647 is about 7.826e-06. The next seed is 16807 squared,
    // 282475249, which is still below the modulus.
    EXPECT_EQ(DrawUniform(&seed), 7.826369259425611e-06);
    EXPECT_EQ(seed, 16807);
    DrawUniform(&seed);
    EXPECT_EQ(seed, 282475249);
    DrawUniform(&seed);
    EXPECT_EQ(seed, 1622650073);

    // The published check: 10,000 draws from seed 1 end at 1043618065.
    seed = 1;
    for (int i = 0; i < 10000; i++) {
        const double u = DrawUniform(&seed);
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_EQ(seed, 1043618065);
}

TEST(DrawUniform, StuckSeedsAndNegativeSeeds) {
    // These three are multiples of the modulus 2147483647, so multiplying never leads away from
    // them. The draw is then 1.0 every time, outside the open interval that usable seeds give.
    for (int start : {0, 2147483647, -2147483647}) {
        EXPECT_EQ(IsUsableSeed(start), 0) << start;
        int seed = start;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(DrawUniform(&seed), 1.0) << start;
        EXPECT_EQ(seed, 2147483647);
    }
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // in an int. It is one less than a multiple of the modulus, so it is usable.
    for (int start : {1, -1, -5, 2147483646, -2147483646, -2147483647 - 1}) {
        EXPECT_EQ(IsUsableSeed(start), 1) << start;
        int seed = start;
        const double u = DrawUniform(&seed);
        EXPECT_GT(u, 0.0) << start;
        EXPECT_LT(u, 1.0) << start;
        EXPECT_GE(seed, 1) << start;
        EXPECT_LE(seed, 2147483646) << start;
    }
}

// Draws consumed by one call, found by replaying the stream.
int DrawsUsed(int before, int after) {
    int seed = before;
    for (int k = 1; k <= 1000; k++) {
        DrawUniform(&seed);
        if (seed == after)
            return k;
    }
    return -1;
}

TEST(DrawGamma, DrawsConsumedPerShape) {
    // Shape 1 is one exponential draw.
    int seed = 12345, copy = 12345;
    // The two sides advance separate seeds, so the order in which they are evaluated does not
    // matter, and equal seeds afterwards prove that exactly one draw was used.
    EXPECT_EQ(DrawGamma(1.0, &seed), -std::log(DrawUniform(&copy)));
    EXPECT_EQ(seed, copy);

    // Below 1 every trial takes two draws.
    for (int s = 1; s < 200; s++) {
        int start = s * 7919, seedNow = start;
        DrawGamma(0.4, &seedNow);
        const int used = DrawsUsed(start, seedNow);
        EXPECT_GT(used, 0);
        EXPECT_EQ(used % 2, 0) << "start " << start;
    }

    // A first draw at or below the low bound returns 0.0 after that draw.
    const double a = 0.01, t = 1.0 - a;
    const double p = t / (t + a * std::exp(-t));
    const double lowBound = p * std::pow(1e-37 / t, a);
    int start = 1;
    for (;; start++) {
        int probe = start;
        if (DrawUniform(&probe) <= lowBound)
            break;
    }
    int seedNow = start, oneStep = start;
    DrawUniform(&oneStep);
    EXPECT_EQ(DrawGamma(a, &seedNow), 0.0);
    EXPECT_EQ(seedNow, oneStep);
}

TEST(DrawGamma, AlternatingShapesGiveTheSameDeviates) {
    // Each shape has its own stream, so switching shapes must not change what either stream
    // yields. Anything the generator kept from the previous shape would make the interleaved
    // values differ from the separate runs.
    int a = 4242, b = 999;
    std::vector<double> alternating;
    for (int i = 0; i < 50; i++) {
        alternating.push_back(DrawGamma(0.3, &a));
        alternating.push_back(DrawGamma(0.7, &b));
    }
    a = 4242;
    b = 999;
    std::vector<double> first, second;
    for (int i = 0; i < 50; i++)
        first.push_back(DrawGamma(0.3, &a));
    for (int i = 0; i < 50; i++)
        second.push_back(DrawGamma(0.7, &b));
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(alternating[2 * i], first[i]);
        EXPECT_EQ(alternating[2 * i + 1], second[i]);
    }
}

TEST(DrawGamma, NonPositiveOrNonFiniteShapeGivesZero) {
    for (double shape : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        int seed = 5;
        testing::internal::CaptureStdout();
        EXPECT_EQ(DrawGamma(shape, &seed), 0.0);
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
        // The unchanged seed shows that a bad shape is rejected before any draw is made, so the
        // stream continues as if the call had not happened.
        EXPECT_EQ(seed, 5);
    }
}

// Largest distance between the empirical distribution of the sample and the
// reference quantiles q_k of probability k / 100.
double PercentileDistance(std::vector<double> sample, const std::vector<double> &quantiles) {
    std::sort(sample.begin(), sample.end());
    double worst = 0.0;
    for (size_t k = 0; k < quantiles.size(); k++) {
        // Counts the values at or below the quantile. Entry k holds probability (k + 1) / 100, so
        // among 40000 values about 20000 should fall below entry 49.
        const double below =
            std::upper_bound(sample.begin(), sample.end(), quantiles[k]) - sample.begin();
        worst = std::max(worst, std::fabs(below / sample.size() - (k + 1) / 100.0));
    }
    return worst;
}

// Kolmogorov-Smirnov at the 1% level, evaluated at the 99 percentiles of
// the distribution (scipy), plus mean and variance within four standard
// errors.
TEST(DrawGamma, KolmogorovSmirnovAndMoments) {
    const int draws = 40000;
    // With 40000 draws this is 1.628 / 200 = 0.00814. Looking only at the percentiles can miss the
    // true maximum distance but never exceed it, so the check is no stricter than the full test.
    const double ksCritical = 1.628 / std::sqrt(static_cast<double>(draws));
    for (const auto &row : ReadReferenceTable("numerics/data/gamma_percentiles.txt")) {
        const double shape = row[0];
        const std::vector<double> quantiles(row.begin() + 1, row.end());
        int seed = 20260101;
        std::vector<double> sample;
        double sum = 0.0, sumSq = 0.0;
        for (int i = 0; i < draws; i++) {
            const double x = DrawGamma(shape, &seed);
            ASSERT_GE(x, 0.0);
            sample.push_back(x);
            sum += x;
            sumSq += x * x;
        }
        EXPECT_LT(PercentileDistance(sample, quantiles), ksCritical) << "shape " << shape;
        const double mean = sum / draws;
        const double variance = sumSq / draws - mean * mean;
        // A gamma variable of unit scale has mean and variance both equal to its shape. At shape 1
        // the mean may differ by 4 / 200 = 0.02.
        EXPECT_NEAR(mean, shape, 4.0 * std::sqrt(shape / draws)) << "shape " << shape;
        // The squared standard error of a sample variance is about (fourth central moment -
        // variance squared) / draws. Here that is (3 a^2 + 6 a - a^2) / draws for shape a, which
        // gives the 2 and the 6.
        EXPECT_NEAR(variance, shape, 4.0 * std::sqrt((2.0 * shape * shape + 6.0 * shape) / draws))
            << "shape " << shape;
    }
}

TEST(DrawDirichlet, MarginalsAndMoments) {
    const double alpha[3] = {0.3, 1.2, 4.0};
    // The sum of alpha, kept by hand, so it must change together with the array. Each component k
    // is beta distributed with parameters alpha[k] and a0 - alpha[k].
    const double a0 = 5.5;
    const auto marginals = ReadReferenceTable("numerics/data/dirichlet_marginals.txt");
    ASSERT_EQ(marginals.size(), 3u);
    const int draws = 40000;
    std::vector<std::vector<double>> sample(3);
    int seed = 777;
    for (int i = 0; i < draws; i++) {
        double z[3];
        DrawDirichlet(alpha, z, 3, &seed);
        ASSERT_NEAR(z[0] + z[1] + z[2], 1.0, 1e-15);
        for (int k = 0; k < 3; k++)
            sample[k].push_back(z[k]);
    }
    for (int k = 0; k < 3; k++) {
        // The first two columns of a row are not quantiles and are skipped. Rows must be in the
        // same order as alpha.
        const std::vector<double> quantiles(marginals[k].begin() + 2, marginals[k].end());
        EXPECT_LT(PercentileDistance(sample[k], quantiles), 1.628 / std::sqrt(double(draws))) << k;
        double sum = 0.0;
        for (double x : sample[k])
            sum += x;
        const double mean = alpha[k] / a0;
        const double sd = std::sqrt(alpha[k] * (a0 - alpha[k]) / (a0 * a0 * (a0 + 1.0)));
        // For the last component the mean is 4 / 5.5 = 0.727 and the deviation about 0.175, so the
        // sample mean may be off by about 0.0035.
        EXPECT_NEAR(sum / draws, mean, 4.0 * sd / std::sqrt(double(draws))) << k;
    }
}

TEST(DrawDirichlet, SingleComponentAndEmpty) {
    double alpha = 2.5, z = 0.0;
    int seed = 3;
    DrawDirichlet(&alpha, &z, 1, &seed);
    EXPECT_EQ(z, 1.0);
    int before = seed;
    DrawDirichlet(&alpha, &z, 0, &seed);
    // With no components there is nothing to draw, so the stream must not move.
    EXPECT_EQ(seed, before);
}

TEST(DrawDirichlet, TinyParametersGiveAVertexNotNaN) {
    // Gamma deviates of these shapes are 0.0 nearly always, so the sum of
    // the components is usually 0; the draw then falls on one vertex, with
    // the limit probabilities alpha_i / sum(alpha) = 1/4 and 3/4.
    const double alpha[2] = {1e-4, 3e-4};
    int seed = 31337, zeroSums = 0, firstVertex = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; i++) {
        double z[2];
        DrawDirichlet(alpha, z, 2, &seed);
        ASSERT_FALSE(std::isnan(z[0]) || std::isnan(z[1]));
        ASSERT_NEAR(z[0] + z[1], 1.0, 1e-15);
        // A component of exactly 1.0 marks a draw on a vertex. Only these enter the share, so the
        // bound below uses their count and not the number of draws; with 4000 of them it is about
        // 0.027.
        if (z[0] == 1.0 || z[1] == 1.0) {
            zeroSums++;
            firstVertex += (z[0] == 1.0);
        }
    }
    EXPECT_GT(zeroSums, draws / 2);
    const double share = double(firstVertex) / zeroSums;
    EXPECT_NEAR(share, 0.25, 4.0 * std::sqrt(0.25 * 0.75 / zeroSums));
}

TEST(FatalError, EndsTheProgramWithStatusZero) {
    // GoogleTest runs the statement in a child process, so ending the program there leaves the
    // remaining tests running.
    EXPECT_EXIT(FatalError(), ::testing::ExitedWithCode(0), "");
}

} // namespace
