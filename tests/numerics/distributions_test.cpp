#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "numerics/distributions.h"
#include "numerics/reference_table.h"

namespace {

using numericstest::ReadReferenceTable;

const double pi = 3.141592653589793;

// Each routine against scipy over a grid, within the accuracy of the
// published algorithm it implements.
TEST(DistributionGrids, AgainstScipy) {
    struct Grid {
        const char *file;
        double tolerance;
        bool relative;
        double (*evaluate)(const std::vector<double> &row);
        size_t resultColumn;
    } grids[] = {
        // AS 66: about 1.3e-8 in its central formula near the switch at 1.28.
        {"numerics/data/normal_cdf.txt", 2e-8, false,
         [](const std::vector<double> &r) { return StandardNormalCdf(r[0]); }, 1},
        // AS 70: 1.5e-8 in z.
        {"numerics/data/normal_quantile.txt", 1.5e-8, false,
         [](const std::vector<double> &r) { return NormalQuantile(r[0]); }, 1},
        // Stirling's series after the shift to 7.
        {"numerics/data/log_gamma.txt", 3e-11, false,
         [](const std::vector<double> &r) { return LogGamma(r[0]); }, 1},
        // AS 32: 1e-8.
        {"numerics/data/incomplete_gamma.txt", 1e-8, false,
         [](const std::vector<double> &r) { return IncompleteGamma(r[0], r[1], LogGamma(r[1])); }, 2},
        // AS 91: relative tolerance 0.5e-6 of its refinement.
        {"numerics/data/chi2_quantile.txt", 5e-7, true,
         [](const std::vector<double> &r) { return ChiSquareQuantile(r[0], r[1]); }, 2},
        {"numerics/data/gamma_quantile.txt", 5e-7, true,
         [](const std::vector<double> &r) { return GammaQuantile(r[0], r[1], r[2]); }, 3},
        // Lentz continued fraction stopped at a correction of 3e-7.
        {"numerics/data/incomplete_beta.txt", 3e-7, false,
         [](const std::vector<double> &r) { return IncompleteBetaFunction(r[0], r[1], r[2]); }, 3},
        // Shapes 1 to 1e6, far past the classic 100 iterations: the fraction
        // meets 1e-7 where it settles in them and 1e-12 beyond.
        {"numerics/data/incomplete_beta_shapes.txt", 1e-7, false,
         [](const std::vector<double> &r) { return IncompleteBetaFunction(r[0], r[1], r[2]); }, 3},
        // The search stops after 20 turns: a resolution of about 1.2e-7.
        {"numerics/data/beta_quantile.txt", 2e-7, false,
         [](const std::vector<double> &r) { return FindBetaQuantile(r[0], r[1], r[2]); }, 3},
        {"numerics/data/beta_quantile_shapes.txt", 2e-7, false,
         [](const std::vector<double> &r) { return FindBetaQuantile(r[0], r[1], r[2]); }, 3},
        // Five-point Drezner-Wesolowsky quadrature: measured 3.6e-7.
        {"numerics/data/bivariate_normal.txt", 5e-7, false,
         [](const std::vector<double> &r) { return BivariateNormalCdf(r[0], r[1], r[2]); }, 3},
    };
    for (const Grid &g : grids) {
        const auto rows = ReadReferenceTable(g.file);
        ASSERT_GT(rows.size(), 10u) << g.file;
        for (const auto &row : rows) {
            const double expected = row[g.resultColumn];
            const double ours = g.evaluate(row);
            const double error = g.relative ? std::fabs(ours / expected - 1.0) : std::fabs(ours - expected);
            std::string args;
            for (size_t i = 0; i < g.resultColumn; i++)
                args += std::to_string(row[i]) + " ";
            EXPECT_LE(error, g.tolerance) << g.file << " at " << args << ": " << ours << " vs " << expected;
        }
    }
}

TEST(StandardNormalCdf, ClosedFormsAndLimits) {
    EXPECT_EQ(StandardNormalCdf(0.0), 0.5);
    EXPECT_EQ(StandardNormalCdf(10.0000001), 1.0);
    EXPECT_EQ(StandardNormalCdf(-10.0000001), 0.0);
    // At exactly -10 the tail formula still runs: Phi(-10) = 7.6198530241605e-24.
    EXPECT_NEAR(StandardNormalCdf(-10.0) / 7.6198530241605e-24, 1.0, 1e-9);
    EXPECT_NEAR(StandardNormalCdf(1.0) + StandardNormalCdf(-1.0), 1.0, 1e-15);
}

TEST(NormalQuantile, TailsAndNaNGiveTheSentinel) {
    for (double p : {0.0, 1.0, 1e-21, -0.5, 2.0, std::nan("")})
        EXPECT_EQ(NormalQuantile(p), -9999.0) << p;
    EXPECT_NEAR(NormalQuantile(0.5), 0.0, 1.5e-8);
    EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1.5e-8);
}

TEST(LogGamma, SeriesNearTheIntegers) {
    // ln Gamma(1) = ln Gamma(2) = 0, but the series gives about -2e-11.
    for (double x : {1.0, 2.0}) {
        EXPECT_NEAR(LogGamma(x), 0.0, 3e-11) << x;
        EXPECT_LT(LogGamma(x), 0.0) << x;
    }
    EXPECT_NEAR(LogGamma(7.0), std::log(720.0), 3e-11); // no shift at 7
    EXPECT_NEAR(LogGamma(0.5), 0.5 * std::log(pi), 3e-11);
    for (double x : {0.0, -1.0, -1e300, std::nan("")})
        EXPECT_TRUE(std::isnan(LogGamma(x))) << x;
}

TEST(IncompleteGamma, EdgesAndFailures) {
    EXPECT_EQ(IncompleteGamma(0.0, 2.0, LogGamma(2.0)), 0.0);
    EXPECT_EQ(IncompleteGamma(0.0, 1e-3, LogGamma(1e-3)), 0.0);
    EXPECT_EQ(IncompleteGamma(-1.0, 2.0, LogGamma(2.0)), -1.0);
    EXPECT_EQ(IncompleteGamma(1.0, 0.0, 0.0), -1.0);
    EXPECT_EQ(IncompleteGamma(1.0, -2.0, 0.0), -1.0);
    // Closed form P(1, x) = 1 - e^-x on both branches.
    for (double x : {0.3, 1.0, 4.0, 30.0})
        EXPECT_NEAR(IncompleteGamma(x, 1.0, 0.0), 1.0 - std::exp(-x), 1e-8) << x;
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(IncompleteGamma(bad, 2.0, LogGamma(2.0)), -1.0);
        EXPECT_EQ(IncompleteGamma(2.0, bad, 0.0), -1.0);
        EXPECT_EQ(IncompleteGamma(2.0, 2.0, bad), -1.0);
    }
}

TEST(IncompleteGamma, HugeXGivesOne) {
    // Far above alpha the factor exp(-x) underflows; from about 1e120 on the
    // continued fraction's terms overflow as well.
    for (double x : {1e120, 1e200, 1e300, 1.7e308})
        for (double alpha : {0.05, 0.5, 2.0, 100.0, 1e6})
            EXPECT_EQ(IncompleteGamma(x, alpha, LogGamma(alpha)), 1.0) << x << " " << alpha;
}

TEST(IncompleteGamma, IterationsAreBounded) {
    // alpha + 1 == alpha in doubles: the series would never shrink.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IncompleteGamma(1e300, 1.0000001e300, 0.0), -1.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(ChiSquareQuantile, BoundsAndFailures) {
    EXPECT_EQ(ChiSquareQuantile(0.000001, 3.0), -1.0);
    EXPECT_GT(ChiSquareQuantile(0.000002, 3.0), 0.0);
    EXPECT_GT(ChiSquareQuantile(0.999998, 3.0), 0.0);
    EXPECT_EQ(ChiSquareQuantile(0.999999, 3.0), -1.0);
    EXPECT_EQ(ChiSquareQuantile(0.5, 0.0), -1.0);
    EXPECT_EQ(ChiSquareQuantile(0.5, -2.0), -1.0);
    for (double bad : {std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(ChiSquareQuantile(bad, 2.0), -1.0);
        EXPECT_EQ(ChiSquareQuantile(0.5, bad), -1.0);
    }
    // Chi-square with 2 degrees of freedom is exponential: -2 ln(1 - p).
    for (double p : {0.01, 0.3, 0.5, 0.9, 0.999})
        EXPECT_NEAR(ChiSquareQuantile(p, 2.0) / (-2.0 * std::log(1.0 - p)), 1.0, 5e-7) << p;
    EXPECT_EQ(GammaQuantile(0.000001, 2.0, 4.0), -1.0 / 8.0);
}

TEST(IncompleteBeta, EndsAndClosedForms) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(IncompleteBetaFunction(2.0, 3.0, 0.0), 0.0);
    EXPECT_EQ(IncompleteBetaFunction(2.0, 3.0, 1.0), 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // I_x(1, b) = 1 - (1 - x)^b and I_x(a, 1) = x^a.
    for (double x : {0.1, 0.5, 0.9}) {
        EXPECT_NEAR(IncompleteBetaFunction(1.0, 3.0, x), 1.0 - std::pow(1.0 - x, 3.0), 3e-7) << x;
        EXPECT_NEAR(IncompleteBetaFunction(2.5, 1.0, x), std::pow(x, 2.5), 3e-7) << x;
    }
}

TEST(IncompleteBeta, OutOfRangeArgumentsAreFatal) {
    EXPECT_EXIT(IncompleteBetaFunction(2.0, 3.0, -0.1), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(IncompleteBetaFunction(2.0, 3.0, 1.5), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(IncompleteBetaFunction(2.0, 3.0, std::nan("")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(IncompleteBetaFunction(std::nan(""), 3.0, 0.5), ::testing::ExitedWithCode(0), "");
}

TEST(IncompleteBeta, AnyShapeGivesAValue) {
    testing::internal::CaptureStdout();
    // I_0.5(a, a) = 1/2 by symmetry: from shapes where the classic 100
    // iterations give out, through the normal approximation, to the largest
    // doubles, whose sum overflows.
    for (double a : {4e4, 1e6, 9.9e7, 1e8, 1e12, 1e200, 1e308})
        EXPECT_NEAR(IncompleteBetaFunction(a, a, 0.5), 0.5, 1e-9) << a;
    const double pairs[][2] = {{4e4, 9e4}, {2e6, 3e5}, {1e9, 3e9}, {1e306, 1e306}, {1e300, 2.0}};
    for (const auto &ab : pairs)
        for (double x : {1e-300, 1e-3, 0.3, 0.5, 0.7, 0.999, 1.0 - 1e-16}) {
            const double f = IncompleteBetaFunction(ab[0], ab[1], x);
            EXPECT_TRUE(f >= 0.0 && f <= 1.0) << ab[0] << " " << ab[1] << " " << x << ": " << f;
        }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(IncompleteBeta, HalfAtTheMedianOfLargeShapes) {
    // The median of Beta(a, b) is (a - 1/3) / (a + b - 2/3) to far better
    // than the spread for shapes this large (Kerman 2011), while the mean
    // lies up to 4e-4 away in probability: the skewness counts. Pairs on
    // both sides of the switch to the normal approximation.
    const double pairs[][2] = {{4e4, 9e4}, {1e6, 4e6},  {3e6, 1e5},  {2e7, 5e7},   {9.9e7, 3e8},
                               {1e8, 3e8}, {1e8, 1e10}, {5e11, 1e9}, {1e12, 5e12}};
    for (const auto &ab : pairs) {
        const double a = ab[0], b = ab[1];
        const double median = (a - 1.0 / 3.0) / (a + b - 2.0 / 3.0);
        EXPECT_NEAR(IncompleteBetaFunction(a, b, median), 0.5, 1e-8) << a << " " << b;
    }
}

TEST(IncompleteBeta, HugeEqualShapesMeetTheNormalLimitAwayFromTheCentre) {
    // For a = b the skewness vanishes and the normal limit is exact to
    // O(1/a); the classic prefactor used to lose digits here (values outside
    // [0, 1] at 1e14) although its fraction settled.
    for (double a : {2e7, 1e10, 1e12, 1e14}) {
        const double sd = std::sqrt(0.25 / (2.0 * a + 1.0));
        for (double k : {-3.0, -1.0, 1.0, 2.5}) {
            const double expected = 0.5 * std::erfc(-k / std::sqrt(2.0));
            EXPECT_NEAR(IncompleteBetaFunction(a, a, 0.5 + k * sd), expected, 1e-6) << a << " " << k;
        }
    }
}

TEST(BetaCf, LongFractionsSettleAndHopelessOnesAreNaN) {
    // The fraction at the centre of Beta(1e6, 1e6) needs about 470
    // iterations; it equals I_0.5 a / bt with I_0.5 = 1/2.
    const double a = 1e6;
    const double lnBt = std::lgamma(2.0 * a) - 2.0 * std::lgamma(a) + 2.0 * a * std::log(0.5);
    EXPECT_NEAR(BetaCf(a, a, 0.5) * std::exp(lnBt) / a, 0.5, 1e-8);
    EXPECT_TRUE(std::isnan(BetaCf(1e20, 1e20, 0.5)));
}

TEST(FindBetaQuantile, StopsAtAnExactHitAndIsSymmetric) {
    const double atHalf = IncompleteBetaFunction(2.0, 7.0, 0.5);
    EXPECT_EQ(FindBetaQuantile(2.0, 7.0, atHalf), 0.5);
    for (double p : {0.1, 0.3})
        EXPECT_NEAR(FindBetaQuantile(3.0, 3.0, p) + FindBetaQuantile(3.0, 3.0, 1.0 - p), 1.0, 3e-7) << p;
    // Uniform: the quantile is p itself.
    EXPECT_NEAR(FindBetaQuantile(1.0, 1.0, 0.3), 0.3, 2e-7);
    // A NaN probability ends in the bounded search, not in a hang.
    const double x = FindBetaQuantile(2.0, 2.0, std::nan(""));
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 1.0);
}

TEST(BivariateNormal, ClosedForms) {
    for (double r : {-0.99, -0.75, -0.3, 0.0, 0.3, 0.69, 0.7, 0.9, 0.999}) {
        // P(X <= 0, Y <= 0) = 1/4 + asin(r) / (2 pi)
        EXPECT_NEAR(BivariateNormalCdf(0.0, 0.0, r), 0.25 + std::asin(r) / (2.0 * pi), 5e-7) << r;
        // Upper and lower orthants agree by symmetry.
        EXPECT_NEAR(BivariateNormalUpper(0.4, -1.1, r), BivariateNormalCdf(-0.4, 1.1, r), 1e-12) << r;
    }
    // Independence: the product of the margins.
    EXPECT_NEAR(BivariateNormalCdf(0.5, -1.2, 0.0), StandardNormalCdf(0.5) * StandardNormalCdf(-1.2), 1e-15);
    // Perfect correlation.
    EXPECT_NEAR(BivariateNormalCdf(0.3, 1.0, 1.0), StandardNormalCdf(0.3), 1e-15);
    EXPECT_NEAR(BivariateNormalCdf(0.3, 1.0, -1.0), StandardNormalCdf(0.3) + StandardNormalCdf(1.0) - 1.0, 1e-15);
    EXPECT_NEAR(BivariateNormalCdf(-0.3, -1.0, -1.0), 0.0, 1e-15);
}

} // namespace
