// Rate matrices and their eigen sets: the models' defining properties, and
// P(t) from the eigen sets against scipy's expm of independently built
// matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "likelihood/aa_models.h"
#include "likelihood/chain_models.h"
#include "likelihood/eigen_prob_fill.h"
#include "likelihood/rate_matrices.h"
#include "model/division_model.h"
#include "model/genetic_codes.h"
#include "numerics/eigen_system.h"
#include "trans_prob_reference.h"

namespace {

using probref::Case;
using probref::Square;

// The rate of leaving a state is minus its diagonal entry, so the weighted sum is the expected
// number of changes per unit time, 1 for a normalised matrix. Call it before EigenSet, which
// destroys Q.
double MeanRate(double **Q, int n, const double *pi) {
    double s = 0.0;
    for (int i = 0; i < n; i++)
        s -= pi[i] * Q[i][i];
    return s;
}

void ExpectRowsSumToZero(double **Q, int n) {
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        for (int j = 0; j < n; j++)
            sum += Q[i][j];
        EXPECT_NEAR(sum, 0.0, 1e-14) << "row " << i;
    }
}

// The eigen set of Q (destroyed): eigenvalues, imaginary parts, cijk.
std::vector<double> EigenSet(double **Q, int n) {
    // Holds n eigenvalues, n imaginary parts and n * n * n products, in that order: 4 * (16 + 2) =
    // 72 doubles for four states. Callers rely on this layout and pass offset 2 * n to
    // fillEigenProbs.
    std::vector<double> set(static_cast<size_t>(n) * (n * n + 2));
    Square evec(n), invEvec(n);
    // These two are plain allocations and are freed by hand below; BuildCijk needs just the real
    // matrices.
    Complex **cEvec = pscmatrix(n), **cInvEvec = pscmatrix(n);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_EQ(EigenDecompose(n, Q, set.data(), set.data() + n, *evec, *invEvec, cEvec, cInvEvec), 0);
    FreeSquareMatrix(cEvec);
    FreeSquareMatrix(cInvEvec);
    BuildCijk(set.data() + 2 * n, n, *evec, *invEvec);
    return set;
}

// The universal code's sense codons, as the division model holds them.
struct CodonTables {
    // BuildCodonTables works on a global division, so division 0 is saved before its code is
    // changed, the two tables are copied out, and the saved state is put back. Other tests then
    // see no trace of it.
    CodonTables() {
        const DivisionModel saved = divisionModels[0];
        std::strcpy(divisionModels[0].code, "Universal");
        BuildCodonTables(0);
        std::memcpy(nucs, divisionModels[0].senseCodonNucs, sizeof nucs);
        std::memcpy(aa, divisionModels[0].senseCodonAa, sizeof aa);
        divisionModels[0] = saved;
    }
    // Sized for all 64 triplets; the universal code has three stops, so rows 0 to 60 are the sense
    // codons.
    int nucs[64][3];
    int aa[64];
};

// Q of a reference case from our builders.
void BuildCaseMatrix(const std::string &name, const Case &c, double **Q) {
    // Static, so the global division is borrowed once and not for each case.
    static const CodonTables codons;
    const double *pi = c.params.count("pi") ? c.Param("pi").data() : nullptr;
    const double kappa = c.params.count("kappa") ? c.Param("kappa")[0] : 1.0;
    const double *revmat = c.params.count("revmat") ? c.Param("revmat").data() : nullptr;
    // A revmat takes precedence and means six rates; otherwise a kappa means two, and a case with
    // neither has one.
    const int nst = revmat != nullptr ? 6 : (c.params.count("kappa") ? 2 : 1);
    if (name == "gtr") {
        FillGtrRateMatrix(Q, pi, revmat);
    } else if (name.rfind("doublet", 0) == 0) {
        FillDoubletRateMatrix(Q, pi, nst, kappa, revmat);
    } else if (name.rfind("codon", 0) == 0) {
        // The codon builder returns its scale and leaves Q unscaled, so the division by s here is
        // needed to bring the matrix to the reference's scale.
        const double s = FillCodonRateMatrix(Q, c.n, pi, codons.nucs, codons.aa, nst, kappa, revmat, c.Param("omega")[0]);
        for (int i = 0; i < c.n; i++)
            for (int j = 0; j < c.n; j++)
                Q[i][j] /= s;
    } else if (name.rfind("covarion", 0) == 0) {
        double B[16];
        // The block of rates for the "on" states has to be filled first, as the covarion builder
        // takes it as input.
        FillNucOnBlock(B, pi, nst, kappa, revmat);
        FillCovarionRateMatrix(Q, 4, B, pi, c.Param("switch")[0], c.Param("switch")[1], c.Param("rate")[0]);
    } else if (name == "aa_equalin") {
        // ASSERT leaves just this helper; the calling test goes on with whatever Q then holds.
        ASSERT_EQ(FillFixedAaRateMatrix(Q, AAMODEL_EQUALIN, pi), 0);
    } else if (name == "aa_poisson") {
        ASSERT_EQ(FillFixedAaRateMatrix(Q, AAMODEL_POISSON, nullptr), 0);
    } else if (name.rfind("std_", 0) == 0) {
        // "unordered" contains "ordered", so the first search also hits std_unordered5 and the
        // second has to exclude it. The flag is 1 for std_ordered4 and 0 for std_unordered5.
        FillStandardRateMatrix(Q, c.n, pi, name.find("ordered") != std::string::npos &&
                                               name.find("unordered") == std::string::npos);
    } else {
        FAIL() << "no builder for " << name;
    }
}

TEST(RateMatrices, GtrWithEqualRatesAndFrequenciesIsJukesCantor) {
    Square Q(4);
    // Each off-diagonal rate starts as 1 * 0.25, which makes a row's exit rate 0.75; scaling the
    // mean rate to 1 turns 0.25 into 1/3 and the diagonal into -1.
    const double pi[4] = {0.25, 0.25, 0.25, 0.25}, ones[6] = {1, 1, 1, 1, 1, 1};
    FillGtrRateMatrix(*Q, pi, ones);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR((*Q)[i][j], i == j ? -1.0 : 1.0 / 3.0, 1e-15);
}

// With A, C, G, T as 0 to 3 the order is GT, CT, CG, AT, AG, AC. Both orders of a pair must give
// the same index.
TEST(RateMatrices, RevmatValuesRunFromGtToAc) {
    // Each pair's own rate, with every other rate 1: the pair's entry is
    // the largest off-diagonal of the row.
    const int pairs[6][2] = {{2, 3}, {1, 3}, {1, 2}, {0, 3}, {0, 2}, {0, 1}};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(RevmatIndex(pairs[k][0], pairs[k][1]), k);
        EXPECT_EQ(RevmatIndex(pairs[k][1], pairs[k][0]), k);
    }
}

// Fills two matrices that differ in omega alone, 0.5 and 2.0, so that a comparison of the two
// shows which entries omega touches.
TEST(RateMatrices, CodonRatesFollowPositionsAminoAcidsAndKappa) {
    const CodonTables codons;
    const int n = 61;
    std::vector<double> pi(n, 1.0 / n);
    Square slow(n), fast(n);
    FillCodonRateMatrix(*slow, n, pi.data(), codons.nucs, codons.aa, 2, 4.0, nullptr, 0.5);
    FillCodonRateMatrix(*fast, n, pi.data(), codons.nucs, codons.aa, 2, 4.0, nullptr, 2.0);
    // Counts the entries with several differences, synonymous ones and nonsynonymous ones, so the
    // test cannot pass with one of these groups empty.
    int checked[3] = {0, 0, 0};
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            if (i == j)
                continue;
            // The position kept is the last one that differs, so it is meaningful just when
            // exactly one does; the other pairs are dealt with before it is used.
            int differing = 0, position = 0;
            for (int k = 0; k < 3; k++)
                if (codons.nucs[i][k] != codons.nucs[j][k])
                    differing++, position = k;
            const double q = (*slow)[i][j];
            if (differing > 1) {
                EXPECT_EQ(q, 0.0);
                EXPECT_EQ((*fast)[i][j], 0.0);
                checked[0]++;
                continue;
            }
            // With A, C, G, T as 0 to 3, A^G and C^T are both 2, while the transversions give 1 or
            // 3.
            const int transition = (codons.nucs[i][position] ^ codons.nucs[j][position]) == 2;
            // Rate times target frequency, before any scaling: 4/61 for a transition. If the amino
            // acid changes, omega makes this 2/61 in the slow matrix and 8/61 in the fast one.
            const double base = (transition ? 4.0 : 1.0) / n;
            if (codons.aa[i] == codons.aa[j]) {
                EXPECT_DOUBLE_EQ(q, base);
                EXPECT_EQ((*fast)[i][j], q);
                checked[1]++;
            } else {
                EXPECT_DOUBLE_EQ(q, 0.5 * base);
                EXPECT_DOUBLE_EQ((*fast)[i][j], 2.0 * base);
                checked[2]++;
            }
        }
    }
    EXPECT_GT(checked[0], 0);
    EXPECT_GT(checked[1], 0);
    EXPECT_GT(checked[2], 0);
    ExpectRowsSumToZero(*slow, n);
}

TEST(RateMatrices, OrderedStandardCharacterChangesOnlyToNeighbours) {
    Square Q(4);
    // Unequal frequencies, so that the mean rate comes out as 1 only if the scaling weights the
    // rows by pi.
    const double pi[4] = {0.1, 0.4, 0.3, 0.2};
    EXPECT_EQ(FillStandardRateMatrix(*Q, 4, pi, 1), 0);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (std::abs(i - j) > 1) {
                EXPECT_EQ((*Q)[i][j], 0.0);
            } else if (i != j) {
                EXPECT_GT((*Q)[i][j], 0.0);
            }
        }
    }
    ExpectRowsSumToZero(*Q, 4);
    EXPECT_NEAR(MeanRate(*Q, 4, pi), 1.0, 1e-15);
}

TEST(RateMatrices, PoissonIsFilledDirectlyWithMeanRateOne) {
    Square Q(20);
    ASSERT_EQ(FillFixedAaRateMatrix(*Q, AAMODEL_POISSON, nullptr), 0);
    const std::vector<double> pi(20, 0.05);
    // Nineteen equal rates of 1/19 add up to the exit rate 1. No frequencies are passed, since the
    // model fixes them at 0.05.
    EXPECT_EQ((*Q)[3][7], 1.0 / 19.0);
    EXPECT_EQ((*Q)[5][5], -1.0);
    EXPECT_NEAR(MeanRate(*Q, 20, pi.data()), 1.0, 1e-15);
}

TEST(RateMatrices, UnknownAminoAcidModelIsRefused) {
    Square Q(20);
    EXPECT_EQ(FillFixedAaRateMatrix(*Q, AAMODEL_GTR, nullptr), 1);
    EXPECT_EQ(FillFixedAaRateMatrix(*Q, 42, nullptr), 1);
}

TEST(RateMatrices, CovarionMeanSubstitutionRateIsTheRateArgument) {
    const double pi[4] = {0.1, 0.2, 0.3, 0.4}, s01 = 0.4, s10 = 0.7;
    double B[16];
    FillNucOnBlock(B, pi, 2, 3.0, nullptr);
    for (double rate : {1.0, 0.37, 2.5}) {
        Square Q(8);
        FillCovarionRateMatrix(*Q, 4, B, pi, s01, s10, rate);
        ExpectRowsSumToZero(*Q, 8);
        const double on = s01 / (s01 + s10);
        double substitution = 0.0;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                if (i != j)
                    substitution += on * pi[i] * (*Q)[i][j];
        EXPECT_NEAR(substitution, rate, 1e-14);
        for (int i = 0; i < 4; i++) {
            // The switch rates must stay exactly as given for each of the three rates: the scaling
            // applies to substitutions alone.
            EXPECT_EQ((*Q)[i][i + 4], s10);
            EXPECT_EQ((*Q)[i + 4][i], s01);
            EXPECT_EQ((*Q)[i + 4][i + 4], -s01);
        }
    }
}

// Every eigen-based model: P(t) from its eigen set against expm, rows
// summing to 1, and reversibility pi_i P_ij = pi_j P_ji (the covarion
// model's stationary frequencies are the on and off shares of pi).
TEST(RateMatrices, EigenSetsGiveTheTransitionProbabilitiesOfExpm) {
    const char *names[] = {"gtr",        "doublet_nst6",  "doublet_nst2", "codon_nst2",     "codon_nst6",
                           "aa_equalin", "aa_poisson",    "covarion_nst2", "std_unordered5", "std_ordered4"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const Case &c = probref::Get(name);
        const int n = c.n;
        Square Q(n);
        BuildCaseMatrix(name, c, *Q);
        // Equal frequencies are the fallback for a case without pi, such as Poisson.
        std::vector<double> stationary(n, 1.0 / n);
        if (c.params.count("pi") != 0) {
            const std::vector<double> &pi = c.Param("pi");
            for (int i = 0; i < n; i++)
                stationary[i] = pi[i % pi.size()];
            // The modulo above has written the four frequencies twice over the eight states; the
            // on and off shares then make the two halves sum to 1 together.
            if (c.params.count("switch") != 0) {
                const double on = c.Param("switch")[0] / (c.Param("switch")[0] + c.Param("switch")[1]);
                for (int i = 0; i < n; i++)
                    stationary[i] *= i < 4 ? on : 1.0 - on;
            }
        }
        // Has to come before EigenSet, which overwrites Q.
        ExpectRowsSumToZero(*Q, n);
        const std::vector<double> set = EigenSet(*Q, n);
        // A reversible rate matrix has real eigenvalues, so the imaginary parts must be exactly
        // zero.
        for (int l = 0; l < n; l++)
            EXPECT_EQ(set[n + l], 0.0);
        std::vector<double> P(c.lengths.size() * n * n);
        fillEigenProbs(P.data(), n, set.data(), set.data() + 2 * n, c.lengths.data(), static_cast<int>(c.lengths.size()));
        for (size_t k = 0; k < c.lengths.size(); k++) {
            const double *Pk = P.data() + k * n * n;
            probref::ExpectMatricesNear(Pk, c.Matrix(k), n, 1e-12, name);
            for (int i = 0; i < n; i++) {
                double sum = 0.0;
                for (int j = 0; j < n; j++) {
                    sum += Pk[i * n + j];
                    EXPECT_NEAR(stationary[i] * Pk[i * n + j], stationary[j] * Pk[j * n + i], 1e-14);
                }
                EXPECT_NEAR(sum, 1.0, 1e-12);
            }
        }
    }
}

// The fixed amino-acid models against the P(0.3) of an independent script.
TEST(RateMatrices, FixedAminoAcidModelsMatchTheirPublishedTables) {
    ASSERT_EQ(LoadAminoAcidModels(), 0);
    std::ifstream in(QUORLIN_TEST_DIR "/likelihood/data/aa_model_pt.txt");
    std::string line;
    // No model has been built yet, so the first data row triggers a build. A file that cannot be
    // opened yields no rows and fails the final count.
    int currentCode = -1, checked = 0;
    std::vector<double> P(400);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        int code = 0, i = 0, j = 0;
        double expected = 0.0;
        std::istringstream(line) >> code >> i >> j >> expected;
        // P is kept while the code stays the same, so rows grouped by model cost one decomposition
        // per model.
        if (code != currentCode) {
            Square Q(20);
            ASSERT_EQ(FillFixedAaRateMatrix(*Q, code, nullptr), 0);
            const std::vector<double> set = EigenSet(*Q, 20);
            const double t = 0.3;
            fillEigenProbs(P.data(), 20, set.data(), set.data() + 40, &t, 1);
            currentCode = code;
        }
        EXPECT_NEAR(P[i * 20 + j], expected, 1e-12) << "model " << code << " P[" << i << "][" << j << "]";
        checked++;
    }
    EXPECT_EQ(checked, 90);
}

} // namespace
