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
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const double r = b.im / b.re;
        const double den = b.re + r * b.im;
        return MakeComplex((a.re + r * a.im) / den, (a.im - r * a.re) / den);
    }
    const double r = b.re / b.im;
    const double den = b.im + r * b.re;
    return MakeComplex((a.re * r + a.im) / den, (a.im * r - a.re) / den);
}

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

int LUDecompose(double **a, int n, double *scale, int *pivots, double *parity) {
    double d = 1.0;
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++)
            if (std::fabs(a[i][j]) > big)
                big = std::fabs(a[i][j]);
        if (big == 0.0) {
            std::printf("singular matrix in routine LUDecompose");
            std::fflush(stdout);
            return 1;
        }
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            double sum = a[i][j];
            for (int k = 0; k < i; k++)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int p = j;
        for (int i = j; i < n; i++) {
            double sum = a[i][j];
            for (int k = 0; k < j; k++)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const double size = scale[i] * std::fabs(sum);
            if (size >= big) { // ties go to the later row
                big = size;
                p = i;
            }
        }
        if (p != j) {
            for (int k = 0; k < n; k++) {
                const double t = a[p][k];
                a[p][k] = a[j][k];
                a[j][k] = t;
            }
            d = -d;
            scale[p] = scale[j];
        }
        pivots[j] = p;
        if (a[j][j] == 0.0)
            a[j][j] = 1.0e-20;
        if (j != n - 1) {
            const double r = 1.0 / a[j][j];
            for (int i = j + 1; i < n; i++)
                a[i][j] *= r;
        }
    }
    if (parity != nullptr)
        *parity = d;
    return 0;
}

void LUSolve(double **lu, int n, const int *pivots, double *b) {
    int first = -1;
    for (int i = 0; i < n; i++) {
        const int p = pivots[i];
        double s = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; j++)
                s -= lu[i][j] * b[j];
        } else if (s != 0.0) {
            first = i;
        }
        b[i] = s;
    }
    for (int i = n - 1; i >= 0; i--) {
        double s = b[i];
        for (int j = i + 1; j < n; j++)
            s -= lu[i][j] * b[j];
        b[i] = s / lu[i][i];
    }
}

int InvertRealMatrix(double **a, int n, double *work, int *pivots, double **inverse) {
    if (LUDecompose(a, n, work, pivots, nullptr) != 0)
        return 1;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++)
            work[i] = 0.0;
        work[j] = 1.0;
        LUSolve(a, n, pivots, work);
        for (int i = 0; i < n; i++)
            inverse[i][j] = work[i];
    }
    return 0;
}

int ComplexLUDecompose(Complex **a, int n, double *scale, int *pivots, double *parity) {
    double d = 1.0;
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            const double size = ComplexModulus(a[i][j]);
            if (size > big)
                big = size;
        }
        if (big == 0.0) {
            std::printf("singular matrix in routine ComplexLUDecompose");
            std::fflush(stdout);
            return 1;
        }
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            Complex sum = a[i][j];
            for (int k = 0; k < i; k++)
                sum = ComplexSubtract(sum, ComplexMultiply(a[i][k], a[k][j]));
            a[i][j] = sum;
        }
        double big = 0.0;
        int p = j;
        for (int i = j; i < n; i++) {
            Complex sum = a[i][j];
            for (int k = 0; k < j; k++)
                sum = ComplexSubtract(sum, ComplexMultiply(a[i][k], a[k][j]));
            a[i][j] = sum;
            const double size = scale[i] * ComplexModulus(sum);
            if (size >= big) {
                big = size;
                p = i;
            }
        }
        if (p != j) {
            for (int k = 0; k < n; k++) {
                const Complex t = a[p][k];
                a[p][k] = a[j][k];
                a[j][k] = t;
            }
            d = -d;
            scale[p] = scale[j];
        }
        pivots[j] = p;
        if (a[j][j].re == 0.0 && a[j][j].im == 0.0)
            a[j][j] = MakeComplex(1.0e-20, 1.0e-20);
        if (j != n - 1) {
            const Complex r = ComplexDivide(MakeComplex(1.0, 0.0), a[j][j]);
            for (int i = j + 1; i < n; i++)
                a[i][j] = ComplexMultiply(a[i][j], r);
        }
    }
    if (parity != nullptr)
        *parity = d;
    return 0;
}

void ComplexLUSolve(Complex **lu, int n, const int *pivots, Complex *b) {
    int first = -1;
    for (int i = 0; i < n; i++) {
        const int p = pivots[i];
        Complex s = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; j++)
                s = ComplexSubtract(s, ComplexMultiply(lu[i][j], b[j]));
        } else if (s.re != 0.0 || s.im != 0.0) {
            first = i;
        }
        b[i] = s;
    }
    for (int i = n - 1; i >= 0; i--) {
        Complex s = b[i];
        for (int j = i + 1; j < n; j++)
            s = ComplexSubtract(s, ComplexMultiply(lu[i][j], b[j]));
        b[i] = ComplexDivide(s, lu[i][i]);
    }
}

int InvertComplexMatrix(Complex **a, int n, double *scale, int *pivots, Complex **inverse,
                        Complex *column) {
    if (ComplexLUDecompose(a, n, scale, pivots, nullptr) != 0)
        return 1;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++)
            column[i] = MakeComplex(0.0, 0.0);
        column[j] = MakeComplex(1.0, 0.0);
        ComplexLUSolve(a, n, pivots, column);
        for (int i = 0; i < n; i++)
            inverse[i][j] = column[i];
    }
    return 0;
}

namespace {

// Shared by the three element kinds; name is the routine the messages cite.
template <typename T> T **AllocSquare(int n, const char *name) {
    const size_t order = (n > 0) ? static_cast<size_t>(n) : 1;
    T **rows = static_cast<T **>(std::malloc(order * sizeof(T *)));
    if (rows == nullptr) {
        PrintMessage("%s   ERROR: allocation error in %s (1).\n", messageIndent, name);
        FatalError();
    }
    T *block = static_cast<T *>(std::malloc(order * order * sizeof(T)));
    if (block == nullptr) {
        PrintMessage("%s   ERROR: allocation error in %s (2).\n", messageIndent, name);
        FatalError();
    }
    for (size_t i = 0; i < order; i++)
        rows[i] = block + i * order;
    return rows;
}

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

void MultiplySquareMatrices(int n, double **a, double **b, double **result) {
    double **t = psdmatrix(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double sum = 0.0;
            for (int k = 0; k < n; k++)
                sum += a[i][k] * b[k][j];
            t[i][j] = sum;
        }
    CopyRealMatrix(t, result, n);
    FreeSquareMatrix(t);
}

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
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                double sum = 0.0;
                for (int k = 0; k < n; k++)
                    sum += acc[i][k] * base[k][j];
                next[i][j] = sum;
            }
        double **swap = acc;
        acc = next;
        next = swap;
    }
    CopyRealMatrix(acc, result, n);
    FreeSquareMatrix(acc);
    FreeSquareMatrix(next);
    return 0;
}
