// Eigen decomposition of a real general matrix, Q = V diag(lambda) V^-1,
// by balancing, reduction to Hessenberg form and the double-shift QR
// iteration with back-substitution for the vectors.
#pragma once

#include "numerics/linear_algebra.h"

// First and last row of the balanced block of the last decomposition.
extern int balanceLow;
extern int balanceHigh;

// a (destroyed) -> eigenvalues wr + i wi and eigenvectors.
// 0: every eigenvalue is real; evec holds the vectors in columns and invEvec
//    their inverse.
// 1: some are complex; cEvec and cInvEvec hold the complex vectors and their
//    inverse (evec holds the real form of the vectors).
// 2: failure (the QR iteration did not converge, the matrix or its results
//    overflow the doubles, or the eigenvector matrix could not be
//    inverted); the outputs are not to be used.
int EigenDecompose(int n, double **a, double *wr, double *wi, double **evec, double **invEvec,
                   Complex **cEvec, Complex **cInvEvec);

// 0 all real, 2 some wi not 0, 1 failure: the QR iteration did not
// converge, or the matrix or its roots and vectors overflow the doubles.
int ComputeEigenSystem(int n, double **a, double *wr, double *wi, double **z, int *iwork,
                       double *scale);
// The result of HessenbergQR: 0, or the index of an eigenvalue that did not
// converge.
int EigenRealGeneral(int n, double **a, double *wr, double *wi, double **z, int *iwork,
                     double *scale);

void BalanceMatrix(int n, double **a, int *low, int *high, double *scale);
void ReduceToHessenberg(int n, int low, int high, double **a, int *iwork);
void AccumulateTransforms(int n, int low, int high, double **a, const int *iwork, double **z);
int HessenbergQR(int n, int low, int high, double **h, double *wr, double *wi, double **z);
void UnbalanceVectors(int n, int low, int high, const double *scale, int m, double **z);

// (a + ib) / (c + id) into re, im, with the parts scaled first.
void ComplexDivideParts(double a, double b, double c, double d, double *re, double *im);
// |a| with the sign of b (+|a| when b >= 0).
double CopySign(double a, double b);
