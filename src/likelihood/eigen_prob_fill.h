// Transition probabilities from an eigen set: P(v)[i][j] = sum over l of
// cijk[i][j][l] exp(lambda_l v), one row-major n x n matrix per branch
// length, a negative sum stored as 0. The vector form is chosen once at
// start-up where the processor has AVX2; it does the reference's
// multiplications and additions in the reference's order, so the two agree
// to the last bit.
#pragma once

// The most states of a model with an eigen set (codons of a code with 64
// sense codons).
constexpr int MAX_EIGEN_STATES = 64;

// cijk: n^3 values, i (from-state), j (to-state), l (eigenvalue) with l
// fastest; lambda: n eigenvalues.
using EigenProbFill = void (*)(double *P, int n, const double *lambda, const double *cijk, const double *lengths,
                               int lengthCount);

void FillEigenProbsReference(double *P, int n, const double *lambda, const double *cijk, const double *lengths,
                             int lengthCount);
// Null where the processor lacks AVX2.
EigenProbFill EigenProbFillAvx2();

// The form in use.
extern const EigenProbFill fillEigenProbs;
