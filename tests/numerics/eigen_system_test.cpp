/*
 * Checks an eigendecomposition against stored reference results and small matrices whose roots are
 * known in closed form. A flat row-major matrix is copied into allocated rows, decomposed once by
 * the Decomposition constructor, and the tests then read the result code, roots and vectors from
 * that object. Result 0 means the real vectors apply, 1 the complex ones, and 2 a failure, so the
 * tests check the code before trusting the numbers. The helpers measure errors as the largest
 * single entry, which a bound can be set on directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "numerics/eigen_system.h"
#include "numerics/eigen_reference.h"

namespace {

using numericstest::EigenCase;

// The caller owns the returned matrix and releases it with FreeSquareMatrix. The vector must hold
// at least n * n values, since the size is not checked here.
double **MatrixFrom(const std::vector<double> &values, int n) {
    double **m = psdmatrix(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            m[i][j] = values[i * n + j];
    return m;
}

// Everything one decomposition gives, owned here.
struct Decomposition {
    // Declared before wr and wi. Decomposition objects are passed by reference, because a copy
    // would share the four matrix pointers and both destructors would free them.
    int n;
    int result;
    std::vector<double> wr, wi;
    double **evec, **invEvec;
    Complex **cEvec, **cInvEvec;

    Decomposition(const std::vector<double> &q, int order) : n(order), wr(order), wi(order) {
        // A working copy, needed only for the call below. The caller's q stays as it was, which
        // lets EigenResidual multiply by it afterwards.
        double **a = MatrixFrom(q, n);
        evec = psdmatrix(n);
        invEvec = psdmatrix(n);
        cEvec = pscmatrix(n);
        cInvEvec = pscmatrix(n);
        // Both the real and the complex matrices are handed over because the form of the answer is
        // known only from the result code.
        result = EigenDecompose(n, a, wr.data(), wi.data(), evec, invEvec, cEvec, cInvEvec);
        FreeSquareMatrix(a);
    }
    ~Decomposition() {
        FreeSquareMatrix(evec);
        FreeSquareMatrix(invEvec);
        FreeSquareMatrix(cEvec);
        FreeSquareMatrix(cInvEvec);
    }

    // V exp(L t) V^-1, in real or complex form as the result says.
    std::vector<double> Exponential(double t) const {
        std::vector<double> p(n * n, 0.0);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                // Entry (i, j) is the sum over k of V[i][k] exp(lambda_k t) V^-1[k][j], so no
                // diagonal matrix has to be built. The sum is complex in both branches, which lets
                // them share it.
                std::complex<double> sum = 0.0;
                for (int k = 0; k < n; k++) {
                    if (result == 0) {
                        sum += evec[i][k] * std::exp(wr[k] * t) * invEvec[k][j];
                    } else {
                        const std::complex<double> lambda(wr[k], wi[k]);
                        sum += std::complex<double>(cEvec[i][k].re, cEvec[i][k].im) *
                               std::exp(lambda * t) *
                               std::complex<double>(cInvEvec[k][j].re, cInvEvec[k][j].im);
                    }
                }
                // The exponential of a real matrix is real: the terms of a conjugate pair add up
                // to twice their real part, and any imaginary part left over is rounding.
                p[i * n + j] = sum.real();
            }
        return p;
    }

    // Largest modulus among the entries of V^-1 V - I, using the same choice of real or complex
    // matrices as Exponential. An exact inverse gives 0.
    double InverseError() const {
        double worst = 0.0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                std::complex<double> sum = 0.0;
                for (int k = 0; k < n; k++) {
                    if (result == 0)
                        sum += invEvec[i][k] * evec[k][j];
                    else
                        sum += std::complex<double>(cInvEvec[i][k].re, cInvEvec[i][k].im) *
                               std::complex<double>(cEvec[k][j].re, cEvec[k][j].im);
                }
                worst = std::max(worst, std::abs(sum - (i == j ? 1.0 : 0.0)));
            }
        return worst;
    }
};

std::vector<std::complex<double>> SortedEigenvalues(const Decomposition &d) {
    std::vector<std::complex<double>> ev;
    for (int i = 0; i < d.n; i++)
        ev.emplace_back(d.wr[i], d.wi[i]);
    std::sort(ev.begin(), ev.end(), [](std::complex<double> a, std::complex<double> b) {
        // Real parts are compared on a grid of 1e-9, so roots that differ only by rounding tie and
        // the imaginary part decides. For example -1.0 and -1.0000000000001 both become -1e9.
        // Without this, a conjugate pair with slightly different real parts could come out in the
        // opposite order to the reference list. Rounding also keeps the ordering consistent, which
        // std::sort needs and a plain "closer than epsilon" test would not guarantee.
        const double ra = std::round(a.real() * 1e9), rb = std::round(b.real() * 1e9);
        return ra != rb ? ra < rb : a.imag() < b.imag();
    });
    return ev;
}

class EigenReference : public ::testing::TestWithParam<EigenCase> {};

// Reversible rate matrices of orders 4 to 61, the degenerate matrices every
// run starts from, a covarion matrix with fast switching and non-reversible
// matrices with complex eigenvalues, all against scipy.
TEST_P(EigenReference, ReconstructsTheMatrixExponential) {
    const EigenCase &c = GetParam();
    Decomposition d(c.q, c.n);
    bool complexExpected = false;
    for (const auto &ev : c.eigenvalues)
        if (ev.imag() != 0.0)
            complexExpected = true;
    // A single nonzero imaginary part in the reference makes the complex form the expected one.
    // This stops the test on a mismatch, since the result code also selects the matrices used
    // below.
    ASSERT_EQ(d.result, complexExpected ? 1 : 0) << c.name;

    const auto ours = SortedEigenvalues(d);
    ASSERT_EQ(ours.size(), c.eigenvalues.size());
    // The bound is relative for large roots and absolute for small ones: a root of -50 may be off
    // by 5e-9, a root of 0 by 1e-10. A purely relative bound would demand an exact match at 0.
    for (size_t i = 0; i < ours.size(); i++)
        EXPECT_LE(std::abs(ours[i] - c.eigenvalues[i]), 1e-10 * std::max(1.0, std::abs(c.eigenvalues[i])))
            << c.name << " eigenvalue " << i << ": " << ours[i] << " vs " << c.eigenvalues[i];

    const std::vector<double> p = d.Exponential(c.t);
    double worst = 0.0;
    for (int i = 0; i < c.n * c.n; i++)
        worst = std::max(worst, std::fabs(p[i] - c.expQt[i]));
    EXPECT_LE(worst, c.tolerance) << c.name << ": largest error of V exp(Lt) V^-1 against expm(Qt)";
    EXPECT_LE(d.InverseError(), 1e-9) << c.name << ": V^-1 V is not the identity";
    RecordProperty("worst_error", std::to_string(worst));
}

// The case name becomes part of the test name, so names in the data file must be unique and made
// of letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(ScipyCases, EigenReference,
                         ::testing::ValuesIn(numericstest::ReadEigenCases()),
                         [](const ::testing::TestParamInfo<EigenCase> &info) { return info.param.name; });

// Q V = V diag(lambda), column by column, in real form.
double EigenResidual(const std::vector<double> &q, const Decomposition &d) {
    double worst = 0.0;
    for (int k = 0; k < d.n; k++)
        for (int i = 0; i < d.n; i++) {
            double qv = 0.0;
            for (int j = 0; j < d.n; j++)
                qv += q[i * d.n + j] * d.evec[j][k];
            worst = std::max(worst, std::fabs(qv - d.wr[k] * d.evec[i][k]));
        }
    return worst;
}

TEST(EigenSystem, ZeroFrequencyStateIsIsolatedByTheBalancing) {
    // Frequencies (0.3, 0, 0.3, 0.4): column 1 is zero off the diagonal.
    const double pi[4] = {0.3, 0.0, 0.3, 0.4};
    const double s[4][4] = {{0, 1, 2, 1}, {1, 0, 1, 3}, {2, 1, 0, 1}, {1, 3, 1, 0}};
    std::vector<double> q(16, 0.0);
    for (int i = 0; i < 4; i++) {
        double row = 0.0;
        for (int j = 0; j < 4; j++)
            if (j != i) {
                // A zero pi[1] clears column 1 in the other rows. Row 0 becomes 0, 0.6 and 0.4 off
                // the diagonal, with -1 on it; row 1 becomes 0.3, 0.3 and 1.2, with -1.8 on it.
                // The unit vector of state 1 is therefore an eigenvector for -1.8.
                q[i * 4 + j] = s[i][j] * pi[j];
                row += q[i * 4 + j];
            }
        q[i * 4 + i] = -row;
    }
    Decomposition d(q, 4);
    ASSERT_EQ(d.result, 0);
    // A global rather than a member of d, so it is read straight after the decomposition it
    // describes.
    EXPECT_EQ(balanceLow, 1);
    EXPECT_LE(EigenResidual(q, d), 1e-14);
    EXPECT_LE(d.InverseError(), 1e-13);
}

TEST(EigenSystem, NearlyZeroDiscriminantGivesARepeatedRealRoot) {
    // Eigenvalues -1 +- sqrt(-1e-13): within the threshold, so two equal
    // real roots rather than a complex pair.
    const std::vector<double> q = {-1.0, 1e-6, -1e-7, -1.0};
    // Calls the lower-level routine directly, so this test supplies the work arrays and frees both
    // matrices itself.
    double **a = MatrixFrom(q, 2);
    double **z = psdmatrix(2);
    double wr[2], wi[2], scale[2];
    int iwork[2];
    EXPECT_EQ(ComputeEigenSystem(2, a, wr, wi, z, iwork, scale), 0);
    EXPECT_EQ(wi[0], 0.0);
    EXPECT_EQ(wi[1], 0.0);
    EXPECT_NEAR(wr[0], wr[1], 1e-15);
    EXPECT_NEAR(wr[0], -1.0, 1e-6);
    FreeSquareMatrix(a);
    FreeSquareMatrix(z);

    // Just beyond it the pair is complex.
    const std::vector<double> c = {-1.0, 1e-5, -1e-6, -1.0};
    Decomposition d(c, 2);
    EXPECT_EQ(d.result, 1);
    EXPECT_NEAR(std::fabs(d.wi[0]), std::sqrt(1e-11), 1e-15);
}

TEST(EigenSystem, AllZeroMatrixGivesZeroRootsAndTheIdentity) {
    Decomposition d(std::vector<double>(9, 0.0), 3);
    ASSERT_EQ(d.result, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d.wr[i], 0.0);
        EXPECT_EQ(d.wi[i], 0.0);
        // Compared exactly: a zero matrix needs no arithmetic that could round, so any deviation
        // is an error.
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(d.evec[i][j], i == j ? 1.0 : 0.0);
    }
}

TEST(EigenSystem, OneByOneMatrix) {
    Decomposition d({-2.5}, 1);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.wr[0], -2.5);
    EXPECT_EQ(d.evec[0][0], 1.0);
    EXPECT_EQ(d.invEvec[0][0], 1.0);
}

TEST(EigenSystem, SymmetricMatrixWithDistinctRates) {
    // Eigenvalues of [[2,1],[1,2]] are 1 and 3.
    Decomposition d({2.0, 1.0, 1.0, 2.0}, 2);
    ASSERT_EQ(d.result, 0);
    // Taking the minimum and maximum keeps the test independent of the order in which the roots
    // are returned.
    EXPECT_NEAR(std::min(d.wr[0], d.wr[1]), 1.0, 1e-15);
    EXPECT_NEAR(std::max(d.wr[0], d.wr[1]), 3.0, 1e-15);
    EXPECT_LE(d.InverseError(), 1e-15);
}

TEST(EigenSystem, NonFiniteMatrixIsAFailureNotASuccess) {
    for (double bad : {NAN, INFINITY}) {
        // Capture has to start before the constructor, which is where the message is printed, and
        // end before the checks so that their own output is not swallowed.
        testing::internal::CaptureStdout();
        Decomposition d({-1.0, 1.0, bad, -1.0}, 2);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(d.result, 2);
        EXPECT_NE(out.find("Internal error in 'EigenRealGeneral'."), std::string::npos) << out;
    }
}

TEST(EigenSystem, OverflowIsAFailureNotASuccess) {
    // The vector q must hold n * n values in row-major order, since MatrixFrom reads that many.
    struct Case {
        const char *what;
        int n;
        std::vector<double> q;
    } cases[] = {
        // Roots +-sqrt(2) 1e308 lie beyond the doubles; the norm overflows and
        // every subdiagonal would look negligible.
        {"roots beyond the doubles", 2, {1e308, 1e308, 1e308, -1e308}},
        // p^2 + w is inf - inf: a NaN discriminant, which once paired the
        // first root with a column before the matrix.
        {"NaN discriminant", 2, {1e200, -1e200, 1e200, -1e200}},
        // Roots +-sqrt(2) 1e300 are doubles, but p^2 in the discriminant
        // is not.
        {"overflowing real pair", 2, {1e300, 1e300, 1e300, -1e300}},
        // Roots 1e200 (1 +- i): the discriminant -1e400 overflows.
        {"overflowing complex pair", 2, {1e200, 1e200, -1e200, 1e200}},
        // Overflow within the QR steps: the iteration never settles.
        {"overflow in the iteration", 3, {1e300, -1e300, 1e300, 1e300, 1e300, -1e300, -1e300, 1e300, 1e300}},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        Decomposition d(c.q, c.n);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(d.result, 2) << c.what;
        EXPECT_NE(out.find("Internal error in 'EigenRealGeneral'."), std::string::npos) << c.what << ": " << out;
    }
    // Large, with squares still inside the doubles: decomposed, roots
    // +-sqrt(2) 1e150.
    Decomposition d({1e150, 1e150, 1e150, -1e150}, 2);
    ASSERT_EQ(d.result, 0);
    // Dividing by the expected root turns the bound into a relative one; at this size an absolute
    // 1e-15 would be far below the spacing of doubles.
    EXPECT_NEAR(std::max(d.wr[0], d.wr[1]) / (std::sqrt(2.0) * 1e150), 1.0, 1e-15);
    EXPECT_NEAR(std::min(d.wr[0], d.wr[1]) / (std::sqrt(2.0) * 1e150), -1.0, 1e-15);
}

TEST(EigenSystem, DividesAndCopiesSigns) {
    double re, im;
    ComplexDivideParts(1.0, 2.0, 3.0, 4.0, &re, &im); // (1 + 2i) / (3 + 4i) = (11 + 2i) / 25
    EXPECT_NEAR(re, 0.44, 1e-16);
    EXPECT_NEAR(im, 0.08, 1e-16);
    // The second argument supplies only the sign. Positive zero counts as positive, and a negative
    // value counts however small it is.
    EXPECT_EQ(CopySign(-3.0, 0.0), 3.0);
    EXPECT_EQ(CopySign(3.0, -1e-300), -3.0);
}

} // namespace
