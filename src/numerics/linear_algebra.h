// Complex arithmetic, LU decomposition and inversion of real and complex
// matrices, and square matrices held as row pointers into one block.
#pragma once

struct Complex {
    double re;
    double im;
};

Complex MakeComplex(double re, double im);
Complex ComplexSubtract(Complex a, Complex b);
Complex ComplexMultiply(Complex a, Complex b);
Complex ComplexDivide(Complex a, Complex b);
double ComplexModulus(Complex z);

// Crout's method with implicit partial pivoting, in place. scale and pivots
// are n-element work vectors; parity may be null. 0, or 1 when a row is all
// zero (reported on standard output, a left partly decomposed).
int LUDecompose(double **a, int n, double *scale, int *pivots, double *parity);
void LUSolve(double **lu, int n, const int *pivots, double *b);
// Overwrites a; inverse is untouched on failure (1).
int InvertRealMatrix(double **a, int n, double *work, int *pivots, double **inverse);

int ComplexLUDecompose(Complex **a, int n, double *scale, int *pivots, double *parity);
void ComplexLUSolve(Complex **lu, int n, const int *pivots, Complex *b);
int InvertComplexMatrix(Complex **a, int n, double *scale, int *pivots, Complex **inverse,
                        Complex *column);

// Square matrices of order n: n row pointers into one block of n x n
// elements. A failed allocation ends the program; the caller frees the
// matrix with FreeSquareMatrix.
Complex **pscmatrix(int n);
double **psdmatrix(int n);
int **AllocSquareIntMatrix(int n);
void FreeSquareMatrix(Complex **m);
void FreeSquareMatrix(double **m);
void FreeSquareMatrix(int **m);

void CopyComplexMatrix(Complex **from, Complex **to, int n);
void CopyRealMatrix(double **from, double **to, int n);
// result = a b; result may be a or b.
void MultiplySquareMatrices(int n, double **a, double **b, double **result);
// result = base to the power (at least 1); 1 for a negative power.
// A power of 0 gives the identity.
int RaiseMatrixPower(int n, double **base, int power, double **result);
