/*
 * Supplies complex arithmetic and dense square-matrix operations: LU factors, solving, inversion,
 * products, powers and storage. One set of templates handles real and complex elements through
 * overloaded element operations, and the public functions are thin wrappers that fix the element
 * type and the name used in messages. Solving needs the factors and pivots of an earlier
 * decomposition, which replaces its input matrix. A matrix is an array of row pointers into one
 * block that is released through row 0, so row pointers must not be reordered.
 */
#include "numerics/linear_algebra.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interpreter/output.h"
#include "numerics/random_numbers.h"

Complex MakeComplex(double re, double im) {
    Complex z;
    z.re = re;
    z.im = im;
    return z;
}

Complex ComplexSubtract(Complex a, Complex b) { return MakeComplex(a.re - b.re, a.im - b.im); }

Complex ComplexMultiply(Complex a, Complex b) {
    return MakeComplex(a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im);
}

// Smith's method: the ratio of the divisor's parts never overflows.
Complex ComplexDivide(Complex a, Complex b) {
    // Divides by the larger part so that |r| is at most 1. For (1 + 2i) / (3 + 4i) the second
    // branch applies: r = 0.75, den = 6.25, giving 0.44 + 0.08i. A zero divisor takes the first
    // branch and yields NaN, so callers must exclude it.
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const double r = b.im / b.re;
        const double den = b.re + r * b.im;
        return MakeComplex((a.re + r * a.im) / den, (a.im - r * a.re) / den);
    }
    const double r = b.re / b.im;
    const double den = b.im + r * b.re;
    return MakeComplex((a.re * r + a.im) / den, (a.im * r - a.re) / den);
}

// Factoring out the larger part avoids squaring large values: for 3 + 4i, q = 0.75 and 4 * 1.25 =
// 5. The zero tests come first because 0 / 0 would otherwise make the modulus of zero a NaN.
double ComplexModulus(Complex z) {
    const double x = std::fabs(z.re), y = std::fabs(z.im);
    if (x == 0.0)
        return y;
    if (y == 0.0)
        return x;
    if (x > y) {
        const double q = y / x;
        return x * std::sqrt(1.0 + q * q);
    }
    const double q = x / y;
    return y * std::sqrt(1.0 + q * q);
}

namespace {

// The element operations of the real and complex decompositions, so that
// one Crout decomposition, one substitution and one inversion serve both.
double Magnitude(double x) { return std::fabs(x); }
double Magnitude(Complex z) { return ComplexModulus(z); }
bool IsZero(double x) { return x == 0.0; }
bool IsZero(Complex z) { return z.re == 0.0 && z.im == 0.0; }
double Minus(double a, double b) { return a - b; }
Complex Minus(Complex a, Complex b) { return ComplexSubtract(a, b); }
double Times(double a, double b) { return a * b; }
Complex Times(Complex a, Complex b) { return ComplexMultiply(a, b); }
double Over(double a, double b) { return a / b; }
Complex Over(Complex a, Complex b) { return ComplexDivide(a, b); }
void SetUnit(double *x, double value) { *x = value; }
void SetUnit(Complex *z, double value) { *z = MakeComplex(value, 0.0); }
// A zero pivot becomes this, so that the decomposition can finish.
void SetTinyPivot(double *x) { *x = 1.0e-20; }
void SetTinyPivot(Complex *z) { *z = MakeComplex(1.0e-20, 1.0e-20); }

// Factors a in place into U, on and above the diagonal, and L below it, whose unit diagonal is not
// stored. pivots[j] is the row exchanged with j at step j, and parity, which may be null, receives
// 1 or -1 for an even or odd number of exchanges. The result 1 is given just for a row without a
// nonzero size; other singular matrices finish with a tiny pivot and return 0.
template <typename T>
int CroutDecompose(T **a, int n, double *scale, int *pivots, double *parity, const char *routine) {
    double d = 1.0;
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            const double size = Magnitude(a[i][j]);
            if (size > big)
                big = size;
        }
        // This check precedes any change to a, so the matrix is intact after a failure.
        if (big == 0.0) {
            std::printf("singular matrix in routine %s", routine);
            std::fflush(stdout);
            return 1;
        }
        // The scales weigh the pivot candidates against the size of their own rows; the matrix
        // itself is not scaled.
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; j++) {
        // Entries above the diagonal come first, since the sums for the rest of the column use
        // them.
        for (int i = 0; i < j; i++) {
            T sum = a[i][j];
            for (int k = 0; k < i; k++)
                sum = Minus(sum, Times(a[i][k], a[k][j]));
            a[i][j] = sum;
        }
        double big = 0.0;
        int p = j;
        for (int i = j; i < n; i++) {
            T sum = a[i][j];
            for (int k = 0; k < j; k++)
                sum = Minus(sum, Times(a[i][k], a[k][j]));
            a[i][j] = sum;
            const double size = scale[i] * Magnitude(sum);
            if (size >= big) { // ties go to the later row
                big = size;
                p = i;
            }
        }
        if (p != j) {
            // Elements are exchanged rather than row pointers, which keeps a[0] at the start of
            // the block that FreeSquare releases.
            for (int k = 0; k < n; k++) {
                const T t = a[p][k];
                a[p][k] = a[j][k];
                a[j][k] = t;
            }
            d = -d;
            // The row moved down to p keeps its own scale. That of row j is not needed again, so
            // it is not saved.
            scale[p] = scale[j];
        }
        pivots[j] = p;
        if (IsZero(a[j][j]))
            SetTinyPivot(&a[j][j]);
        if (j != n - 1) {
            T one;
            SetUnit(&one, 1.0);
            // One reciprocal serves the whole column; the zero test above keeps it from dividing
            // by zero.
            const T r = Over(one, a[j][j]);
            for (int i = j + 1; i < n; i++)
                a[i][j] = Times(a[i][j], r);
        }
    }
    if (parity != nullptr)
        *parity = d;
    return 0;
}

// Solves for one right-hand side, replacing b with the solution. lu and pivots must come from the
// same CroutDecompose call.
template <typename T> void Substitute(T **lu, int n, const int *pivots, T *b) {
    int first = -1;
    for (int i = 0; i < n; i++) {
        const int p = pivots[i];
        // The row exchanges are replayed in the order the decomposition made them, interleaved
        // with the forward substitution.
        T s = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; j++)
                s = Minus(s, Times(lu[i][j], b[j]));
        } else if (!IsZero(s)) {
            first = i; // leading zeros of b need no work
        }
        b[i] = s;
    }
    // Back-substitution through U. Its diagonal has no exact zeros, because CroutDecompose
    // replaced them.
    for (int i = n - 1; i >= 0; i--) {
        T s = b[i];
        for (int j = i + 1; j < n; j++)
            s = Minus(s, Times(lu[i][j], b[j]));
        b[i] = Over(s, lu[i][i]);
    }
}

// column (n elements) holds the unit vectors in turn.
template <typename T>
int Invert(T **a, int n, double *scale, int *pivots, T **inverse, T *column, const char *routine) {
    // a is left holding its factors. inverse must be a different matrix, as each column written to
    // it would otherwise damage the factors needed for the next one.
    if (CroutDecompose(a, n, scale, pivots, nullptr, routine) != 0)
        return 1;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++)
            SetUnit(&column[i], (i == j) ? 1.0 : 0.0);
        Substitute(a, n, pivots, column);
        for (int i = 0; i < n; i++)
            inverse[i][j] = column[i];
    }
    return 0;
}

} // namespace

int LUDecompose(double **a, int n, double *scale, int *pivots, double *parity) {
    return CroutDecompose(a, n, scale, pivots, parity, "LUDecompose");
}

void LUSolve(double **lu, int n, const int *pivots, double *b) { Substitute(lu, n, pivots, b); }

// Sharing work is possible because the row scales are finished with before the first unit vector
// is written.
int InvertRealMatrix(double **a, int n, double *work, int *pivots, double **inverse) {
    // work serves first as the row scales, then as the columns.
    return Invert(a, n, work, pivots, inverse, work, "LUDecompose");
}

int ComplexLUDecompose(Complex **a, int n, double *scale, int *pivots, double *parity) {
    return CroutDecompose(a, n, scale, pivots, parity, "ComplexLUDecompose");
}

void ComplexLUSolve(Complex **lu, int n, const int *pivots, Complex *b) {
    Substitute(lu, n, pivots, b);
}

int InvertComplexMatrix(Complex **a, int n, double *scale, int *pivots, Complex **inverse,
                        Complex *column) {
    return Invert(a, n, scale, pivots, inverse, column, "ComplexLUDecompose");
}

namespace {

// Shared by the three element kinds; name is the routine the messages cite.
template <typename T> T **AllocSquare(int n, const char *name) {
    // Even for n of 0 or less there is one row, so FreeSquare can read m[0].
    const size_t order = (n > 0) ? static_cast<size_t>(n) : 1;
    T **rows = static_cast<T **>(std::malloc(order * sizeof(T *)));
    if (rows == nullptr) {
        PrintMessage("%s   ERROR: allocation error in %s (1).\n", messageIndent, name);
        FatalError();
    }
    // All elements sit in one uninitialised block with rows end to end; callers must fill it
    // before reading.
    T *block = static_cast<T *>(std::malloc(order * order * sizeof(T)));
    if (block == nullptr) {
        PrintMessage("%s   ERROR: allocation error in %s (2).\n", messageIndent, name);
        FatalError();
    }
    for (size_t i = 0; i < order; i++)
        rows[i] = block + i * order;
    return rows;
}

// Accepts null, but otherwise just matrices from AllocSquare, whose row 0 is the start of the
// block.
template <typename T> void FreeSquare(T **m) {
    if (m == nullptr)
        return;
    std::free(m[0]);
    std::free(m);
}

} // namespace

Complex **pscmatrix(int n) { return AllocSquare<Complex>(n, "pscmatrix"); }
double **psdmatrix(int n) { return AllocSquare<double>(n, "psdmatrix"); }
int **AllocSquareIntMatrix(int n) { return AllocSquare<int>(n, "psdmatrix"); }
void FreeSquareMatrix(Complex **m) { FreeSquare(m); }
void FreeSquareMatrix(double **m) { FreeSquare(m); }
void FreeSquareMatrix(int **m) { FreeSquare(m); }

void CopyComplexMatrix(Complex **from, Complex **to, int n) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            to[i][j] = from[i][j];
}

void CopyRealMatrix(double **from, double **to, int n) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            to[i][j] = from[i][j];
}

namespace {

// t = a b, k ascending; t must be neither a nor b.
void ProductInto(int n, double **a, double **b, double **t) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double sum = 0.0;
            for (int k = 0; k < n; k++)
                sum += a[i][k] * b[k][j];
            t[i][j] = sum;
        }
}

} // namespace

// The product is built in a temporary, so result may be the same matrix as a or b.
void MultiplySquareMatrices(int n, double **a, double **b, double **result) {
    double **t = psdmatrix(n);
    ProductInto(n, a, b, t);
    CopyRealMatrix(t, result, n);
    FreeSquareMatrix(t);
}

// result is written after base has been read for the last time, so the two may be the same matrix.
// A negative power leaves result untouched.
int RaiseMatrixPower(int n, double **base, int power, double **result) {
    if (power < 0) {
        PrintMessage("%s   ERROR: Power cannot be negative!\n", messageIndent);
        return 1;
    }
    if (power == 0) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                result[i][j] = (i == j) ? 1.0 : 0.0;
        return 0;
    }
    // Repeated multiplication, one factor at a time: callers pass small
    // powers and expect exactly power - 1 products.
    double **acc = psdmatrix(n);
    double **next = psdmatrix(n);
    CopyRealMatrix(base, acc, n);
    for (int p = 1; p < power; p++) {
        // For power 3 the loop runs twice, taking acc from base to its square and then its cube.
        // Exchanging the pointers afterwards keeps the target distinct from both factors, as
        // ProductInto requires, without copying.
        ProductInto(n, acc, base, next);
        double **swap = acc;
        acc = next;
        next = swap;
    }
    CopyRealMatrix(acc, result, n);
    FreeSquareMatrix(acc);
    FreeSquareMatrix(next);
    return 0;
}
