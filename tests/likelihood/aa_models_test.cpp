/*
 * Checks the published amino acid tables and the rate matrices and frequencies that
 * LoadAminoAcidModels builds from them. The results are read back through AaModelRates and
 * AaModelFreqs, so the tests that use built values load first. They are then tested for the
 * properties a reversible model must have, against reference transition probabilities, and for
 * identical results on a second load. Tests that pass altered tables to LoadAminoAcidModelsFrom
 * finish with a plain load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/output.h"
#include "likelihood/aa_models.h"
#include "numerics/eigen_system.h"
#include "support/test_support.h"

namespace {

const int n = numAminoAcids;

// The model code doubles as the index into the table, so an entry out of place would give one
// model the data of another.
TEST(AaModelTables, KeyedByModelCode) {
    const char *words[numAaModelCodes] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam",
                                          "Wag", "Rtrev", "Cprev", "Vt", "Blossum"};
    for (int code = 0; code < numAaModelCodes; code++) {
        EXPECT_EQ(publishedAaModels[code].code, code);
        EXPECT_STREQ(publishedAaModels[code].word, words[code]);
    }
    // Spot checks against the published tables (first and last tokens).
    EXPECT_EQ(publishedAaModels[5].freqs[0], 0.0866279);           // WAG pi_A
    EXPECT_EQ(publishedAaModels[6].freqs[0], 0.0646);              // rtREV pi_A
    EXPECT_EQ(publishedAaModels[2].exchangeabilities[1][0], 27.0); // Dayhoff R-A
    EXPECT_EQ(publishedAaModels[4].exchangeabilities[19][19], 0.0);
    EXPECT_EQ(publishedAaModels[9].exchangeabilities[19][18], 1.0); // BLOSUM62 V-Y
    // Addresses are compared, not contents, so no load is needed first. Code 0 has no matrix,
    // which is why the loops over matrices start at 1.
    EXPECT_EQ(AaModelRates(5), wagRates);
    EXPECT_EQ(AaModelRates(6), rtrevRates);
    EXPECT_EQ(AaModelFreqs(9), blosumFreqs);
    EXPECT_EQ(AaModelRates(0), nullptr);
    EXPECT_EQ(AaModelRates(10), nullptr);
}

// The frequencies as published are rounded, hence the wide tolerance of 0.001; after loading, the
// next test expects a sum of 1 within 1e-15.
TEST(AaModelTables, PublishedFrequenciesSumToOne) {
    for (int code = 1; code < numAaModelCodes; code++) {
        double sum = 0.0;
        for (int i = 0; i < n; i++)
            sum += publishedAaModels[code].freqs[i];
        EXPECT_NEAR(sum, 1.0, 0.001) << publishedAaModels[code].word;
    }
}

// Reversible means that the flow from i to j equals the flow back, pi_i q_ij = pi_j q_ji. Each
// diagonal entry is minus the sum of the rest of its row, so the mean rate is minus the sum of
// pi_i q_ii.
TEST(LoadAminoAcidModels, RateMatricesAreReversibleWithMeanRateOne) {
    ASSERT_EQ(LoadAminoAcidModels(), 0);
    for (int code = 1; code < numAaModelCodes; code++) {
        double (*q)[numAminoAcids] = AaModelRates(code);
        const double *pi = AaModelFreqs(code);
        const char *word = publishedAaModels[code].word;
        double piSum = 0.0, meanRate = 0.0;
        for (int i = 0; i < n; i++) {
            piSum += pi[i];
            meanRate -= pi[i] * q[i][i];
            double row = 0.0;
            for (int j = 0; j < n; j++) {
                row += q[i][j];
                if (j != i) {
                    EXPECT_GE(q[i][j], 0.0) << word;
                    EXPECT_NEAR(pi[i] * q[i][j], pi[j] * q[j][i], 1e-15) << word << " " << i << "," << j;
                }
            }
            EXPECT_NEAR(row, 0.0, 1e-14) << word << " row " << i;
        }
        EXPECT_NEAR(piSum, 1.0, 1e-15) << word;
        EXPECT_NEAR(meanRate, 1.0, 1e-14) << word;
        // Q is S pi_j scaled: the ratio to the published exchangeability is
        // one constant times pi_j.
        const double ratio = q[0][1] / (publishedAaModels[code].exchangeabilities[0][1] * pi[1]);
        // The constant comes from entry (0, 1) alone, so that exchangeability must not be 0 in any
        // model. The other entries off the diagonal are then held to it.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                if (j != i) {
                    EXPECT_NEAR(q[i][j], ratio * publishedAaModels[code].exchangeabilities[i][j] * pi[j],
                                1e-14)
                        << word;
                }
    }
}

TEST(LoadAminoAcidModels, TransitionProbabilitiesMatchScipy) {
    ASSERT_EQ(LoadAminoAcidModels(), 0);
    std::ifstream in(testsupport::TestDataPath("likelihood/data/aa_model_pt.txt"));
    ASSERT_TRUE(in.good());
    // Ours: P(t) = V exp(L t) V^-1 through the program's eigen routine.
    std::vector<std::vector<double>> p(numAaModelCodes);
    const double t = 0.3;
    // p[0] stays empty, so the reference file may hold only codes from 1 up.
    for (int code = 1; code < numAaModelCodes; code++) {
        double **a = psdmatrix(n), **v = psdmatrix(n), **vi = psdmatrix(n);
        Complex **cv = pscmatrix(n), **cvi = pscmatrix(n);
        double wr[numAminoAcids], wi[numAminoAcids];
        // The eigen routine takes an array of row pointers, so the matrix is copied, which also
        // keeps the model's own table out of its reach.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                a[i][j] = AaModelRates(code)[i][j];
        ASSERT_EQ(EigenDecompose(n, a, wr, wi, v, vi, cv, cvi), 0) << code;
        p[code].assign(n * n, 0.0);
        // Only the real parts wr enter the sum, because a reversible rate matrix has real
        // eigenvalues.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                for (int k = 0; k < n; k++)
                    p[code][i * n + j] += v[i][k] * std::exp(wr[k] * t) * vi[k][j];
        FreeSquareMatrix(a);
        FreeSquareMatrix(v);
        FreeSquareMatrix(vi);
        FreeSquareMatrix(cv);
        FreeSquareMatrix(cvi);
    }
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int code, i, j;
        double expected;
        fields >> code >> i >> j >> expected;
        EXPECT_NEAR(p[code][i * n + j], expected, 1e-10) << publishedAaModels[code].word << " P[" << i << "][" << j << "]";
        checked++;
    }
    // At least 45 values, five per model on average, so a file with nothing but comments cannot
    // pass.
    EXPECT_GE(checked, 9 * 5);
}

// Only [3][7] is changed and [7][3] is not, so the pair differs by 0.01, ten times the tolerance.
TEST(LoadAminoAcidModels, AsymmetricTableStopsTheBuild) {
    // A faulty table for Wag (code 5, stored sixth): the models stored
    // before it are checked first, and the message names the faulty model.
    static PublishedAaModel faulty[numAaModelCodes];
    std::memcpy(static_cast<void *>(faulty), publishedAaModels, sizeof(faulty));
    faulty[5].exchangeabilities[3][7] += 0.01;
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadAminoAcidModelsFrom(faulty), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(messageIndent) + "   ERROR: aaWAG model is not symmetrical.\n");

    // Within the tolerance of 0.001 the table passes.
    std::memcpy(static_cast<void *>(faulty), publishedAaModels, sizeof(faulty));
    faulty[6].exchangeabilities[3][7] += 0.0005;
    EXPECT_EQ(LoadAminoAcidModelsFrom(faulty), 0);
    // A plain load at the end puts the published data back for whatever runs next.
    ASSERT_EQ(LoadAminoAcidModels(), 0);
}

// The order of the codes within a row has no effect: {9, 4, 7} reports code 4, the first of the
// three in storage order.
TEST(LoadAminoAcidModels, EachModelNamesItselfAndTheStorageOrderDecides) {
    struct Case {
        std::vector<int> faultyCodes;
        const char *message;
    } cases[] = {
        {{1}, "   ERROR: Jones model is not symmetrical.\n"},
        {{2}, "   ERROR: Dayhoff model is not symmetrical.\n"},
        {{3}, "   ERROR: mtrev24 model is not symmetrical.\n"},
        {{4}, "   ERROR: mtmam model is not symmetrical.\n"},
        {{5}, "   ERROR: aaWAG model is not symmetrical.\n"},
        {{6}, "   ERROR: aartREV model is not symmetrical.\n"},
        {{7}, "   ERROR: cpREV model is not symmetrical.\n"},
        {{8}, "   ERROR: Vt model is not symmetrical.\n"},
        {{9}, "   ERROR: Blossum model is not symmetrical.\n"},
        // Rtrev (code 6) is stored and checked before Wag (code 5).
        {{5, 6}, "   ERROR: aartREV model is not symmetrical.\n"},
        {{9, 4, 7}, "   ERROR: mtmam model is not symmetrical.\n"},
    };
    static PublishedAaModel faulty[numAaModelCodes];
    for (const Case &c : cases) {
        // A fresh copy for each row, or the faults of earlier rows would still be there and could
        // be reported first.
        std::memcpy(static_cast<void *>(faulty), publishedAaModels, sizeof(faulty));
        // The change of 0.002 is twice the tolerance and lies below the diagonal, where the test
        // before changed an entry above it.
        for (int code : c.faultyCodes)
            faulty[code].exchangeabilities[12][2] -= 0.002; // below the diagonal only
        testing::internal::CaptureStdout();
        EXPECT_EQ(LoadAminoAcidModelsFrom(faulty), 1) << c.message;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(messageIndent) + c.message);
    }
    ASSERT_EQ(LoadAminoAcidModels(), 0);
}

// Values are compared for exact equality, since the same input through the same arithmetic must
// give the same bits.
TEST(LoadAminoAcidModels, BuildingTwiceGivesIdenticalMatrices) {
    // Each run rebuilds the tables from the published data, not from the
    // normalised matrices of the run before.
    ASSERT_EQ(LoadAminoAcidModels(), 0);
    std::vector<double> first;
    for (int code = 1; code < numAaModelCodes; code++) {
        // The matrix is one block of n * n doubles, copied row by row. The loop after the second
        // load must read in this same order, rates and then frequencies for each model, because k
        // simply counts on.
        first.insert(first.end(), &AaModelRates(code)[0][0], &AaModelRates(code)[0][0] + n * n);
        first.insert(first.end(), AaModelFreqs(code), AaModelFreqs(code) + n);
    }
    ASSERT_EQ(LoadAminoAcidModels(), 0);
    size_t k = 0;
    for (int code = 1; code < numAaModelCodes; code++) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                ASSERT_EQ(AaModelRates(code)[i][j], first[k++]) << publishedAaModels[code].word;
        for (int i = 0; i < n; i++)
            ASSERT_EQ(AaModelFreqs(code)[i], first[k++]) << publishedAaModels[code].word;
    }
}

} // namespace
