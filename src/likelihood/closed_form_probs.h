// Transition probabilities in closed form for the models that need no eigen
// system: F81 (Nst 1), HKY85 (Nst 2), two-state characters, and the
// equal-frequency unordered and ordered standard models. Each writes one
// row-major matrix per branch length of lengths (row = state at the parent
// end), one after the other.
#pragma once

// Four states, frequencies pi in the order A C G T.
void FillF81Probs(double *P, const double *pi, const double *lengths, int lengthCount);
// Transitions A<->G and C<->T at kappa times the transversion rate. A
// whole group (purines or pyrimidines) at frequency 0 gives its states
// columns of 0 off the diagonal, and on it the chance of staying, never NaN.
void FillHkyProbs(double *P, const double *pi, double kappa, const double *lengths, int lengthCount);
// Two states with frequencies pi0 and pi1.
void FillBinaryProbs(double *P, double pi0, double pi1, const double *lengths, int lengthCount);
// n states (2 to 10), equal frequencies, every change at one rate.
void FillUnorderedEqualProbs(double *P, int n, const double *lengths, int lengthCount);
// n states (3 to 6), equal frequencies, changes only between neighbouring
// states, mean rate 1.
void FillOrderedEqualProbs(double *P, int n, const double *lengths, int lengthCount);
