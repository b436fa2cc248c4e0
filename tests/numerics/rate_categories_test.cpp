#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/rate_categories.h"
#include "numerics/reference_table.h"

namespace {

using numericstest::ReadReferenceTable;

const double pi = 3.141592653589793;

// Rows: useMedian, alpha (= beta), K, then the K rates.
void CompareGammaCategories(const char *file, double tolerance) {
    const auto rows = ReadReferenceTable(file);
    ASSERT_GT(rows.size(), 300u) << file;
    for (const auto &row : rows) {
        const int useMedian = static_cast<int>(row[0]);
        const double alpha = row[1];
        const int K = static_cast<int>(row[2]);
        double rates[maxRateCategories];
        ASSERT_EQ(GammaCategoryRates(rates, alpha, alpha, K, useMedian), 0);
        for (int i = 0; i < K; i++)
            EXPECT_NEAR(rates[i], row[3 + i], tolerance)
                << file << ": useMedian " << useMedian << " alpha " << alpha << " K " << K << " rate " << i;
    }
}

// alpha 0.05 to 200 and 2 to 20 categories, both forms.
TEST(GammaCategoryRates, AgainstScipy) {
    // The incomplete gamma's accuracy of 1e-8 and the chi-square quantile's
    // relative 5e-7, carried through K categories.
    CompareGammaCategories("numerics/data/gamma_categories.txt", 5e-7);
}

TEST(GammaCategoryRates, AgainstATranscriptionOfThePublishedAlgorithm) {
    CompareGammaCategories("numerics/data/gamma_categories_port.txt", 1e-12);
}

TEST(GammaCategoryRates, PublishedFourCategoryExample) {
    // Four categories at alpha 0.5: the published means and rescaled medians.
    const double means[4] = {0.0334, 0.2519, 0.8203, 2.8944};
    const double medians[4] = {0.0291, 0.2807, 0.9248, 2.7654};
    double rates[4];
    ASSERT_EQ(GammaCategoryRates(rates, 0.5, 0.5, 4, 0), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(rates[i], means[i], 5e-5) << i;
    ASSERT_EQ(GammaCategoryRates(rates, 0.5, 0.5, 4, 1), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(rates[i], medians[i], 5e-5) << i;
}

TEST(GammaCategoryRates, MeanIsAlphaOverBeta) {
    for (int useMedian : {0, 1})
        for (double alpha : {0.3, 2.0})
            for (double beta : {0.5, 3.0})
                for (int K : {1, 4, 7}) {
                    double rates[maxRateCategories], sum = 0.0;
                    ASSERT_EQ(GammaCategoryRates(rates, alpha, beta, K, useMedian), 0);
                    for (int i = 0; i < K; i++) {
                        sum += rates[i];
                        if (i > 0) {
                            EXPECT_GT(rates[i], rates[i - 1]);
                        }
                    }
                    EXPECT_NEAR(sum / K, alpha / beta, 1e-12 * alpha / beta)
                        << useMedian << " " << alpha << " " << beta << " " << K;
                }
}

TEST(GammaCategoryRates, TinyShapesPutTheMeanOnTheLastCategory) {
    // The ratio of neighbouring medians, ((2K-3)/(2K-1))^(1/alpha), and of
    // neighbouring category means is far below 1e-100 for these shapes: the
    // rates are (0, ..., 0, K alpha/beta) to double precision. The medians
    // below the top one are 0 in doubles and their sum is 0 or subnormal.
    for (int useMedian : {0, 1})
        for (double alpha : {1e-4, 2.5e-4, 4e-4})
            for (int K : {2, 3, 7, 8}) {
                double rates[maxRateCategories];
                ASSERT_EQ(GammaCategoryRates(rates, alpha, 2.0 * alpha, K, useMedian), 0);
                for (int i = 0; i < K - 1; i++) {
                    EXPECT_GE(rates[i], 0.0) << useMedian << " " << alpha << " " << K << " " << i;
                    EXPECT_LT(rates[i], 1e-100) << useMedian << " " << alpha << " " << K << " " << i;
                }
                EXPECT_NEAR(rates[K - 1], K * 0.5, 1e-12) << useMedian << " " << alpha << " " << K;
            }
}

TEST(GammaCategoryRates, RefusesWhatItCannotCompute) {
    double rates[maxRateCategories + 1] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(GammaCategoryRates(rates, 0.5, 0.5, 0, 0), 1);
    EXPECT_EQ(GammaCategoryRates(rates, 0.5, 0.5, maxRateCategories + 1, 0), 1);
    EXPECT_EQ(GammaCategoryRates(rates, std::nan(""), std::nan(""), 4, 0), 1);
    EXPECT_EQ(GammaCategoryRates(rates, std::nan(""), std::nan(""), 4, 1), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rates[maxRateCategories], 0.0);
}

TEST(BetaCategoryValues, AgainstScipy) {
    const auto rows = ReadReferenceTable("numerics/data/beta_categories.txt");
    ASSERT_GE(rows.size(), 7u);
    for (const auto &row : rows) {
        const int K = static_cast<int>(row[2]);
        double values[maxRateCategories];
        BetaCategoryValues(row[0], row[1], values, K);
        for (int i = 0; i < K; i++)
            EXPECT_NEAR(values[i], row[3 + i], 2e-7) << row[0] << " " << row[1] << " " << K << " " << i;
    }
}

TEST(BetaCategoryValues, EqualShapesAreSymmetric) {
    for (double shape : {0.4, 1.0, 5.0}) {
        double values[5];
        BetaCategoryValues(shape, shape, values, 5);
        for (int i = 0; i < 5; i++)
            EXPECT_NEAR(values[i] + values[4 - i], 1.0, 4e-7) << shape << " " << i;
    }
}

TEST(AdgammaCategoryMatrix, TwoCategoriesClosedForm) {
    // P(both below the median) = 1/4 + asin(rho) / (2 pi), so the chance of
    // staying in a category is 1/2 + asin(rho) / pi.
    for (double rho : {-0.9, -0.4, 0.0, 0.2, 0.69, 0.7, 0.95}) {
        double m[4];
        ASSERT_EQ(AdgammaCategoryMatrix(m, rho, 2), 0);
        const double stay = 0.5 + std::asin(rho) / pi;
        EXPECT_NEAR(m[0], stay, 1e-6) << rho;
        EXPECT_NEAR(m[1], 1.0 - stay, 1e-6) << rho;
        EXPECT_NEAR(m[2], 1.0 - stay, 1e-6) << rho;
        EXPECT_NEAR(m[3], stay, 1e-6) << rho;
    }
}

TEST(AdgammaCategoryMatrix, AgainstScipy) {
    const auto rows = ReadReferenceTable("numerics/data/adgamma_matrix.txt");
    ASSERT_GE(rows.size(), 20u);
    for (const auto &row : rows) {
        const int K = static_cast<int>(row[0]);
        std::vector<double> m(K * K);
        ASSERT_EQ(AdgammaCategoryMatrix(m.data(), row[1], K), 0);
        for (int i = 0; i < K; i++) {
            double sum = 0.0;
            for (int j = 0; j < K; j++) {
                // K times the five-point quadrature's error.
                EXPECT_NEAR(m[i * K + j], row[2 + i * K + j], 5e-7 * K) << "K " << K << " rho " << row[1];
                EXPECT_GE(m[i * K + j], 0.0);
                sum += m[i * K + j];
            }
            EXPECT_NEAR(sum, 1.0, 1e-15);
        }
    }
}

TEST(AdgammaCategoryMatrix, NoCorrelationGivesEqualRows) {
    // Equal up to the normal quantile's and distribution function's own
    // errors at the cut points (1.5e-8 each).
    double m[36];
    ASSERT_EQ(AdgammaCategoryMatrix(m, 0.0, 6), 0);
    for (int i = 0; i < 36; i++)
        EXPECT_NEAR(m[i], 1.0 / 6.0, 1e-7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AdgammaCategoryMatrix(m, 0.5, maxRateCategories + 1), 1);
    testing::internal::GetCapturedStdout();
}

} // namespace
