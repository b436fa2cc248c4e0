// The flat transition-probability kernels: the closed forms against
// scipy's expm and their own limits, and the vector eigen fill against its
// reference twin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "likelihood/closed_form_probs.h"
#include "likelihood/eigen_prob_fill.h"
#include "trans_prob_reference.h"

namespace {

using probref::Case;

// Picks the kernel from the case name. The prefix tests let "f81" and "f81_equal", and the names
// that end in a state count, share one branch, and the order n then comes from the case and not
// from the name. The result holds one row-major n x n matrix per branch length, in the order of
// the lengths, so entry [i][j] of matrix k lies at k * n * n + i * n + j.
std::vector<double> ClosedForm(const std::string &name, const Case &c) {
    const int count = static_cast<int>(c.lengths.size());
    std::vector<double> P(static_cast<size_t>(count) * c.n * c.n);
    const double *lengths = c.lengths.data();
    if (name.rfind("f81", 0) == 0)
        FillF81Probs(P.data(), c.Param("pi").data(), lengths, count);
    else if (name == "hky" || name == "k80" || name == "hky_no_purines")
        FillHkyProbs(P.data(), c.Param("pi").data(), c.Param("kappa")[0], lengths, count);
    else if (name == "binary")
        FillBinaryProbs(P.data(), c.Param("pi")[0], c.Param("pi")[1], lengths, count);
    else if (name.rfind("std_equal_unordered", 0) == 0)
        FillUnorderedEqualProbs(P.data(), c.n, lengths, count);
    else if (name.rfind("std_equal_ordered", 0) == 0)
        FillOrderedEqualProbs(P.data(), c.n, lengths, count);
    else
        ADD_FAILURE() << "no closed form for " << name;
    // An unmatched name has recorded a failure that does not stop the test, so the zero-filled
    // buffer goes back to the caller.
    return P;
}

std::vector<std::string> ClosedFormCases() {
    std::vector<std::string> names = {"f81_equal", "f81", "hky", "k80", "hky_no_purines", "binary"};
    // Nine unordered sizes and four ordered ones join the six names above, 19 cases in total.
    // Ordered characters start at 3 because with two states there is just one pair of neighbours
    // and the two models coincide.
    for (int n = 2; n <= 10; n++)
        names.push_back("std_equal_unordered" + std::to_string(n));
    for (int n = 3; n <= 6; n++)
        names.push_back("std_equal_ordered" + std::to_string(n));
    return names;
}

TEST(ClosedFormProbs, MatchExpmOfTheRateMatrix) {
    for (const std::string &name : ClosedFormCases()) {
        SCOPED_TRACE(name);
        const Case &c = probref::Get(name);
        const std::vector<double> P = ClosedForm(name, c);
        for (size_t k = 0; k < c.lengths.size(); k++) {
            const double *Pk = P.data() + k * c.n * c.n;
            // The tolerance is absolute and applies to single entries, so small probabilities are
            // held to the same 1.6e-14 as large ones.
            probref::ExpectMatricesNear(Pk, c.Matrix(k), c.n, 1.6e-14, name);
            for (int i = 0; i < c.n; i++) {
                double sum = 0.0;
                for (int j = 0; j < c.n; j++) {
                    sum += Pk[i * c.n + j];
                    EXPECT_FALSE(std::isnan(Pk[i * c.n + j]));
                }
                // A row holds the chances of every end state from one start state, so it must sum
                // to 1 whatever the reference says.
                EXPECT_NEAR(sum, 1.0, 1e-14);
            }
            // A branch of length 0 is the identity.
            for (int i = 0; c.lengths[k] == 0.0 && i < c.n; i++) {
                for (int j = 0; j < c.n; j++) {
                    EXPECT_NEAR(Pk[i * c.n + j], i == j ? 1.0 : 0.0, 1e-15);
                }
            }
        }
    }
}

TEST(ClosedFormProbs, JukesCantorAndItsLimits) {
    const double pi[4] = {0.25, 0.25, 0.25, 0.25};
    // The first two lengths are compared with the Jukes-Cantor formula. The third is the limit:
    // exp(-4 * 80 / 3) is about 5e-47, far below the tolerance, so just the frequency 0.25 is
    // left.
    const double lengths[3] = {0.3, 1.2, 80.0};
    double P[48];
    FillF81Probs(P, pi, lengths, 3);
    // P[16 * k] is entry [0][0] of matrix k. At length 0.3 it is 0.25 + 0.75 * exp(-0.4), about
    // 0.7527.
    for (int k = 0; k < 2; k++)
        EXPECT_NEAR(P[16 * k], 0.25 + 0.75 * std::exp(-4.0 * lengths[k] / 3.0), 1e-15);
    for (int j = 0; j < 16; j++)
        EXPECT_NEAR(P[32 + j], 0.25, 1e-15);
}

// With kappa 1 transitions and transversions have the same rate, which is the F81 model, so two
// separately written closed forms must agree.
TEST(ClosedFormProbs, HkyWithKappaOneIsF81) {
    const double pi[4] = {0.15, 0.35, 0.2, 0.3};
    const double lengths[2] = {0.05, 0.9};
    double hky[32], f81[32];
    FillHkyProbs(hky, pi, 1.0, lengths, 2);
    FillF81Probs(f81, pi, lengths, 2);
    for (int j = 0; j < 32; j++)
        EXPECT_NEAR(hky[j], f81[j], 1e-15);
}

// After a very long branch the start state is forgotten and all four rows equal pi, whatever kappa
// is.
TEST(ClosedFormProbs, HkyLongBranchGivesTheFrequencies) {
    const double pi[4] = {0.15, 0.35, 0.2, 0.3};
    const double v = 200.0;
    double P[16];
    FillHkyProbs(P, pi, 6.0, &v, 1);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(P[i * 4 + j], pi[j], 1e-15);
}

// States 1 and 3 have frequency 0, and so has their sum. The textbook HKY formula divides by that
// sum, which would give 0/0 here. Length 0 is included to cover the identity matrix under the same
// frequencies.
TEST(ClosedFormProbs, HkyWithoutPyrimidinesHasZeroColumnsAndNoNaN) {
    const double pi[4] = {0.6, 0.0, 0.4, 0.0};
    const double lengths[2] = {0.0, 0.7};
    double P[32];
    FillHkyProbs(P, pi, 3.0, lengths, 2);
    for (int k = 0; k < 2; k++) {
        for (int i = 0; i < 4; i++) {
            double sum = 0.0;
            for (int j = 0; j < 4; j++) {
                const double x = P[16 * k + i * 4 + j];
                EXPECT_FALSE(std::isnan(x));
                // Nothing can move into a state of frequency 0, so these entries must be exactly
                // 0. The diagonal is left out, since a start in such a state may remain there: at
                // length 0 that entry is 1.
                if ((j == 1 || j == 3) && i != j) {
                    EXPECT_EQ(x, 0.0);
                }
                sum += x;
            }
            EXPECT_NEAR(sum, 1.0, 1e-15);
        }
    }
}

// Random eigen sets of every size class: the vector fill and the reference
// agree to the bit, negative sums included.
TEST(EigenProbFill, VectorFormEqualsTheReference) {
    // The fixed seed repeats the same sets from run to run, so a failing entry can be looked at
    // again.
    std::mt19937_64 random(16);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // An AVX2 register holds four doubles. Sizes such as 4, 8 and 64 fill whole registers, while
    // 3, 5, 7 and 61 leave a remainder.
    for (int n : {2, 3, 4, 5, 7, 8, 16, 20, 40, 61, 64}) {
        SCOPED_TRACE(n);
        std::vector<double> lambda(n), cijk(static_cast<size_t>(n) * n * n);
        for (double &x : lambda)
            x = -3.0 * (uniform(random) + 1.0);
        // The other eigenvalues lie between -6 and 0. A rate matrix has one eigenvalue 0, whose
        // term stays constant along the branch.
        lambda[0] = 0.0;
        // These coefficients come from no real rate matrix. Their mixed signs make some of the
        // sums negative, which is what the clamp to 0 needs to be exercised.
        for (double &x : cijk)
            x = uniform(random) / n;
        const double lengths[5] = {0.0, 1e-9, 0.07, 0.8, 25.0};
        // The -7 marks entries the vector form has not written. The reference stores no negative
        // value, so a skipped entry cannot match it.
        std::vector<double> reference(5 * n * n), vector(5 * n * n, -7.0);
        FillEigenProbsReference(reference.data(), n, lambda.data(), cijk.data(), lengths, 5);
        fillEigenProbs(vector.data(), n, lambda.data(), cijk.data(), lengths, 5);
        int negative = 0;
        for (size_t i = 0; i < reference.size(); i++) {
            // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal.
            EXPECT_EQ(std::memcmp(&vector[i], &reference[i], sizeof(double)), 0) << "entry " << i;
            // Counts zeros in the reference, which stand for negative sums stored as 0. The check
            // after the loop makes sure that this path was taken for the size at hand.
            negative += reference[i] == 0.0;
        }
        EXPECT_GT(negative, 0);
    }
}

// Rounding that leaves a sum just below 0 stores 0, in both forms.
TEST(EigenProbFill, TinyNegativeSumsAreStoredAsZero) {
    const int n = 4;
    const double lambda[n] = {0.0, -1.0, -2.0, -3.0};
    std::vector<double> cijk(n * n * n, 0.0);
    // Coefficient s of entry ij lies at ij * n + s. Just s = 0 is set, and its eigenvalue is 0, so
    // each entry is 0.25 * exp(0) = 0.25 at any length.
    for (int ij = 0; ij < n * n; ij++)
        cijk[ij * n] = 0.25;
    cijk[1 * n] = -1e-18;  // P[0][1]
    const double v = 0.5;
    double reference[16], vector[16];
    FillEigenProbsReference(reference, n, lambda, cijk.data(), &v, 1);
    fillEigenProbs(vector, n, lambda, cijk.data(), &v, 1);
    EXPECT_EQ(reference[1], 0.0);
    // The comparison with 0.0 would accept -0.0 as well, so the sign is checked apart from it.
    EXPECT_FALSE(std::signbit(reference[1]));
    EXPECT_EQ(std::memcmp(reference, vector, sizeof reference), 0);
    EXPECT_EQ(reference[2], 0.25);
}

// EigenProbFillAvx2 gives null where the vector form cannot be used, and the pointer
// fillEigenProbs must then hold the reference. The test therefore has a valid expectation on
// either kind of processor.
TEST(EigenProbFill, VectorFormIsChosenWhereTheProcessorHasIt) {
    const EigenProbFill vector = EigenProbFillAvx2();
    EXPECT_EQ(fillEigenProbs, vector != nullptr ? vector : &FillEigenProbsReference);
}

} // namespace
