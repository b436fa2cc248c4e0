// Instantaneous rate matrices Q of the models whose transition
// probabilities come from an eigen system: GTR, covarion, doublet, codon,
// amino-acid and multistate standard models, and the cijk products of a
// decomposition. Matrices are row pointers into one block (psdmatrix form);
// row = from-state.
#pragma once

// Nucleotides A 0, C 1, G 2, T 3. The position of the pair a != b among the
// six Revmat values, which run G<->T, C<->T, C<->G, A<->T, A<->G, A<->C.
int RevmatIndex(int a, int b);
// The exchangeability of nucleotides a != b: 1 (Nst 1), kappa for A<->G and
// C<->T and 1 otherwise (Nst 2), the Revmat value (Nst 6).
double NucExchangeability(int a, int b, int nst, double kappa, const double *revmat);

// GTR, mean rate 1.
void FillGtrRateMatrix(double **Q, const double *pi, const double *revmat);
// 16 doublets AA, AC, ..., TT (first position slowest), one position
// changing at a time; mean rate 1.
void FillDoubletRateMatrix(double **Q, const double *pi, int nst, double kappa, const double *revmat);
// n sense codons with their nucleotides and amino acids, one position
// changing at a time, omega for a change of amino acid. Not normalised:
// returns the mean rate.
double FillCodonRateMatrix(double **Q, int n, const double *pi, const int (*nucs)[3], const int *aa, int nst,
                           double kappa, const double *revmat, double omega);
// The 4-state on-block of the covarion model before scaling:
// B[i][j] = r pi_j off the diagonal (row-major, diagonal 0).
void FillNucOnBlock(double *B, const double *pi, int nst, double kappa, const double *revmat);
// Covarion model of m states, on (0..m-1) and off (m..2m-1): the off-
// diagonal on-block B (row-major m x m) is scaled so that the mean
// substitution rate at the stationary on/off proportions is rate; the
// switching rates s01 (off to on) and s10 (on to off) stay as they are.
void FillCovarionRateMatrix(double **Q, int m, const double *B, const double *pi, double s01, double s10,
                            double rate);
// Amino-acid model code 0 (Poisson) to 10 (Equalin; pi are its
// frequencies); 0, or 1 for any other code.
int FillFixedAaRateMatrix(double **Q, int code, const double *pi);

// The rate matrices of division (0-based) for chain in its current state.
// rate: the gamma category rate (covarion) or the omega value (codon);
// setIndex: the omega category. Return 0.
int FillNucRateMatrix(double **Q, int n, int chain, int division, double rate, int setIndex);
// 0, or 1 with a message for an unknown model or state count.
int FillAminoAcidRateMatrix(double **Q, int n, int chain, int division, double rate);
// Unordered: every change; ordered: only neighbouring states. Mean rate 1.
int FillStandardRateMatrix(double **Q, int n, const double *pi, int ordered);

// c[(i n + j) n + k] = evec[i][k] invEvec[k][j].
void BuildCijk(double *c, int n, double **evec, double **invEvec);
