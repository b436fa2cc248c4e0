/*
 * Checks complex arithmetic, matrix inversion through LU factors, and allocation, copying,
 * products and powers of square matrices. Inputs are chosen so that the answers are known by hand
 * and can often be compared exactly. The inversion tests pass in their own scratch arrays and also
 * cover the two singular outcomes: a zero row is refused with return value 1 and a message, while
 * a pivot that merely becomes zero is replaced and the call succeeds. Each matrix is a separate
 * allocation that the test frees itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpreter/output.h"
#include "numerics/linear_algebra.h"

namespace {

// The order is taken from the number of rows, so every row must have at least that many entries.
// The caller frees the result.
double **RealMatrix(const std::vector<std::vector<double>> &rows) {
    const int n = static_cast<int>(rows.size());
    double **m = psdmatrix(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            m[i][j] = rows[i][j];
    return m;
}

TEST(ComplexArithmetic, ClosedForms) {
    const Complex p = ComplexMultiply(MakeComplex(1, 2), MakeComplex(3, -4)); // 11 + 2i
    EXPECT_EQ(p.re, 11.0);
    EXPECT_EQ(p.im, 2.0);
    const Complex d = ComplexSubtract(MakeComplex(1, 2), MakeComplex(3, -4));
    EXPECT_EQ(d.re, -2.0);
    EXPECT_EQ(d.im, 6.0);

    // Expected quotients follow from multiplying by the conjugate: (-5 + 10i) / (1 + 2i) = (-5 +
    // 10i)(1 - 2i) / 5 = (15 + 20i) / 5 = 3 + 4i.
    struct Case {
        Complex a, b;
        double re, im;
    } cases[] = {
        {{1, 0}, {0, 2}, 0.0, -0.5},
        {{11, 2}, {3, -4}, 1.0, 2.0},   // the product above divided back
        {{3, 1}, {2, 2}, 1.0, -0.5},    // |re| = |im|: the first form
        {{-5, 10}, {1, 2}, 3.0, 4.0},
        {{1e300, 1e300}, {1e300, 1e300}, 1.0, 0.0}, // a naive divisor would overflow
    };
    for (const Case &c : cases) {
        const Complex q = ComplexDivide(c.a, c.b);
        EXPECT_NEAR(q.re, c.re, 1e-15) << c.a.re << "," << c.a.im << " / " << c.b.re << "," << c.b.im;
        EXPECT_NEAR(q.im, c.im, 1e-15);
    }

    EXPECT_EQ(ComplexModulus(MakeComplex(3, 4)), 5.0);
    EXPECT_EQ(ComplexModulus(MakeComplex(0, -2)), 2.0);
    EXPECT_EQ(ComplexModulus(MakeComplex(-7, 0)), 7.0);
    // Squaring 1e300 would overflow, so this passes only if the modulus is formed without the
    // plain sum of squares. The bound of 1e285 is about 1e-15 of the value.
    EXPECT_NEAR(ComplexModulus(MakeComplex(1e300, -1e300)), std::sqrt(2.0) * 1e300, 1e285);
}

TEST(RealInversion, KnownInverses) {
    struct Case {
        std::vector<std::vector<double>> a, inverse;
    } cases[] = {
        // needs a row exchange: zero in the corner
        {{{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}},
        {{{4, 7}, {2, 6}}, {{0.6, -0.7}, {-0.2, 0.4}}},
        {{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {{0.75, 0.5, 0.25}, {0.5, 1.0, 0.5}, {0.25, 0.5, 0.75}}},
        // Hilbert matrix of order 4 and its integer inverse
        {{{1, 1.0 / 2, 1.0 / 3, 1.0 / 4}, {1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5},
          {1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6}, {1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7}},
         {{16, -120, 240, -140}, {-120, 1200, -2700, 1680}, {240, -2700, 6480, -4200}, {-140, 1680, -4200, 2800}}},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.a.size());
        double **a = RealMatrix(c.a);
        double **inv = psdmatrix(n);
        // Scratch space for the inversion, one entry per row, so both arrays must grow with the
        // order.
        std::vector<double> work(n);
        std::vector<int> pivots(n);
        ASSERT_EQ(InvertRealMatrix(a, n, work.data(), pivots.data(), inv), 0);
        // The bound has a relative and an absolute part: 6480 in the Hilbert inverse may be off by
        // about 6.5e-9, while an expected 0 may be off by only 1e-14.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                EXPECT_NEAR(inv[i][j], c.inverse[i][j], 1e-12 * std::fabs(c.inverse[i][j]) + 1e-14)
                    << "order " << n << " [" << i << "][" << j << "]";
        FreeSquareMatrix(a);
        FreeSquareMatrix(inv);
    }
}

TEST(RealInversion, ZeroRowIsRefusedAndLeavesTheInverse) {
    double **a = RealMatrix({{1, 2}, {0, 0}});
    // Filled with 7 beforehand so that any write to the inverse by the refused call would show up
    // below.
    double **inv = RealMatrix({{7, 7}, {7, 7}});
    double work[2];
    int pivots[2];
    testing::internal::CaptureStdout();
    EXPECT_EQ(InvertRealMatrix(a, 2, work, pivots, inv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "singular matrix in routine LUDecompose");
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_EQ(inv[i][j], 7.0);
    FreeSquareMatrix(a);
    FreeSquareMatrix(inv);
}

TEST(RealInversion, ZeroPivotIsReplacedSilently) {
    // Singular without a zero row: the pivot becomes 1e-20 and the
    // inversion finishes, with entries of the order of 1e20.
    double **a = RealMatrix({{1, 1}, {1, 1}});
    double **inv = psdmatrix(2);
    double work[2];
    int pivots[2];
    testing::internal::CaptureStdout();
    EXPECT_EQ(InvertRealMatrix(a, 2, work, pivots, inv), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The factors overwrite a. Eliminating with the first row leaves 1 - 1 * 1 = 0 in the corner,
    // and the replacement is what is read here. Back substitution then divides by 1e-20, which is
    // where the huge entries come from.
    EXPECT_EQ(a[1][1], 1e-20);
    EXPECT_GT(std::fabs(inv[0][0]), 1e19);
    FreeSquareMatrix(a);
    FreeSquareMatrix(inv);
}

TEST(RealInversion, EqualPivotCandidatesTakeTheLaterRow) {
    double **a = RealMatrix({{1, 0}, {1, 1}});
    double scale[2], parity = 0.0;
    int pivots[2];
    // Both rows have a largest entry of 1 and a 1 in column 0, so the scaled candidates tie.
    // Choosing row 1 costs one exchange, hence the parity of -1.
    ASSERT_EQ(LUDecompose(a, 2, scale, pivots, &parity), 0);
    EXPECT_EQ(pivots[0], 1);
    EXPECT_EQ(parity, -1.0);
    double b[2] = {1.0, 3.0}; // solves x0 = 1, x0 + x1 = 3
    // Needs the factors and the pivots from the same LUDecompose call, and overwrites b with the
    // solution. The exchange turns b into (3, 1), forward substitution gives (3, -2), and with the
    // last pivot at -1 the result is x1 = 2 and x0 = 3 - 2 = 1.
    LUSolve(a, 2, pivots, b);
    EXPECT_EQ(b[0], 1.0);
    EXPECT_EQ(b[1], 2.0);
    FreeSquareMatrix(a);
}

TEST(ComplexInversion, KnownInverse) {
    // [[1, i], [i, 1]]^-1 = [[1, -i], [-i, 1]] / 2 and
    // [[2, 1 + i], [1 - i, 3]]^-1 = [[3, -1 - i], [-1 + i, 2]] / 4.
    struct Case {
        Complex a[2][2], inv[2][2];
    } cases[] = {
        {{{{1, 0}, {0, 1}}, {{0, 1}, {1, 0}}}, {{{0.5, 0}, {0, -0.5}}, {{0, -0.5}, {0.5, 0}}}},
        {{{{2, 0}, {1, 1}}, {{1, -1}, {3, 0}}}, {{{0.75, 0}, {-0.25, -0.25}}, {{-0.25, 0.25}, {0.5, 0}}}},
    };
    for (const Case &c : cases) {
        Complex **a = pscmatrix(2);
        Complex **inv = pscmatrix(2);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                a[i][j] = c.a[i][j];
        double scale[2];
        int pivots[2];
        // The complex inversion takes one more buffer than the real one, with an element for each
        // row.
        Complex column[2];
        ASSERT_EQ(InvertComplexMatrix(a, 2, scale, pivots, inv, column), 0);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++) {
                EXPECT_NEAR(inv[i][j].re, c.inv[i][j].re, 1e-15);
                EXPECT_NEAR(inv[i][j].im, c.inv[i][j].im, 1e-15);
            }
        FreeSquareMatrix(a);
        FreeSquareMatrix(inv);
    }
}

TEST(ComplexInversion, ZeroRowIsRefused) {
    Complex **a = pscmatrix(2);
    Complex **inv = pscmatrix(2);
    a[0][0] = MakeComplex(1, 1);
    a[0][1] = MakeComplex(0, 2);
    // One nonzero entry in this row would avoid the refusal tested here, so both are set to zero
    // explicitly.
    a[1][0] = a[1][1] = MakeComplex(0, 0);
    double scale[2];
    int pivots[2];
    Complex column[2];
    testing::internal::CaptureStdout();
    EXPECT_EQ(InvertComplexMatrix(a, 2, scale, pivots, inv, column), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "singular matrix in routine ComplexLUDecompose");
    FreeSquareMatrix(a);
    FreeSquareMatrix(inv);
}

TEST(SquareMatrices, RowsPointIntoOneBlock) {
    double **d = psdmatrix(5);
    Complex **c = pscmatrix(5);
    int **k = AllocSquareIntMatrix(5);
    for (int i = 0; i < 5; i++) {
        // Rows must follow each other without gaps, because the loops below walk all 25 entries
        // through row 0: index 7 is entry [1][2].
        EXPECT_EQ(d[i], d[0] + 5 * i);
        EXPECT_EQ(c[i], c[0] + 5 * i);
        EXPECT_EQ(k[i], k[0] + 5 * i);
    }
    Complex **c2 = pscmatrix(5);
    double **d2 = psdmatrix(5);
    for (int i = 0; i < 25; i++) {
        d[0][i] = i;
        c[0][i] = MakeComplex(i, -i);
    }
    CopyRealMatrix(d, d2, 5);
    CopyComplexMatrix(c, c2, 5);
    for (int i = 0; i < 25; i++) {
        EXPECT_EQ(d2[0][i], i);
        EXPECT_EQ(c2[0][i].im, -i);
    }
    FreeSquareMatrix(d);
    FreeSquareMatrix(d2);
    FreeSquareMatrix(c);
    FreeSquareMatrix(c2);
    FreeSquareMatrix(k);
}

TEST(SquareMatrices, ProductsAndPowers) {
    // Squaring in place.
    double **a = RealMatrix({{1, 2}, {3, 4}});
    // The result may be the same matrix as both factors. If entries were stored while still being
    // read, [0][1] would come out as 7 * 2 + 2 * 4 = 22 instead of 1 * 2 + 2 * 4 = 10.
    MultiplySquareMatrices(2, a, a, a);
    EXPECT_EQ(a[0][0], 7.0);
    EXPECT_EQ(a[0][1], 10.0);
    EXPECT_EQ(a[1][0], 15.0);
    EXPECT_EQ(a[1][1], 22.0);
    FreeSquareMatrix(a);

    // Fibonacci: [[1,1],[1,0]]^k = [[F(k+1), F(k)], [F(k), F(k-1)]].
    double **fib = RealMatrix({{1, 1}, {1, 0}});
    double **r = psdmatrix(2);
    // Indexed so that entry k is F(k). The loop reads k - 1 to k + 1, so k must lie between 1 and
    // 11; k = 10 expects 89, 55 and 34.
    const int fibonacci[] = {0, 1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
    for (int k : {1, 3, 10, 11}) {
        ASSERT_EQ(RaiseMatrixPower(2, fib, k, r), 0);
        EXPECT_EQ(r[0][0], fibonacci[k + 1]) << k;
        EXPECT_EQ(r[0][1], fibonacci[k]) << k;
        EXPECT_EQ(r[1][1], fibonacci[k - 1]) << k;
    }
    EXPECT_EQ(fib[0][0], 1.0); // base unchanged
    ASSERT_EQ(RaiseMatrixPower(2, fib, 0, r), 0);
    EXPECT_EQ(r[0][0], 1.0);
    EXPECT_EQ(r[0][1], 0.0);

    // Power into the base itself.
    ASSERT_EQ(RaiseMatrixPower(2, fib, 5, fib), 0);
    EXPECT_EQ(fib[0][0], 8.0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(RaiseMatrixPower(2, fib, -1, r), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(messageIndent) + "   ERROR: Power cannot be negative!\n");
    FreeSquareMatrix(fib);
    FreeSquareMatrix(r);
}

} // namespace
