/*
 * Each function turns branch lengths directly into transition matrices, without an eigen system.
 * It first fixes a rate scale from the frequencies or the state count, so that length 1 means one
 * expected change per site. For each length it then evaluates the decay terms and writes the
 * matrix through the advancing P. P must therefore have room for lengthCount times the squared
 * number of states.
 */
#include "likelihood/closed_form_probs.h"

#include <cmath>
#include <numbers>

void FillF81Probs(double *P, const double *pi, const double *lengths, int lengthCount) {
    // The divisor sums pi[i] * pi[j] over the six unordered pairs of states. Equal frequencies
    // give 6/16 = 0.375, so beta is 4/3.
    const double beta = 0.5 / (pi[0] * pi[2] + pi[1] * pi[3] + (pi[0] + pi[2]) * (pi[1] + pi[3]));
    for (int k = 0; k < lengthCount; k++) {
        const double w = std::exp(-beta * lengths[k]);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                *P++ = i == j ? pi[i] + (1.0 - pi[i]) * w : pi[j] * (1.0 - w);
    }
}

void FillHkyProbs(double *P, const double *pi, double kappa, const double *lengths, int lengthCount) {
    const double piR = pi[0] + pi[2], piY = pi[1] + pi[3];
    const double beta = 0.5 / ((pi[0] * pi[2] + pi[1] * pi[3]) * kappa + piR * piY);
    double group[4];
    for (int j = 0; j < 4; j++)
        group[j] = j % 2 == 0 ? piR : piY;
    for (int k = 0; k < lengthCount; k++) {
        const double v = lengths[k];
        const double w = std::exp(-beta * v);
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                const double Pj = group[j];
                if (Pj <= 0.0) {
                    // No state of the group can be entered; leaving it is a
                    // transversion, at the rate the limit of the formula gives.
                    *P++ = i == j ? w : 0.0;
                    continue;
                }
                // At kappa 1 the factor before beta is 1, so g equals w and the matrix becomes
                // that of FillF81Probs.
                const double g = std::exp(-(Pj * (kappa - 1.0) + 1.0) * beta * v);
                // Partners in a transition differ only in bit 1 of the index: 1 ^ 3 is 2, but 0 ^
                // 3 is 3, a transversion.
                if (i == j)
                    *P++ = ((Pj - pi[j]) / Pj) * g + pi[j] * (1.0 + (1.0 / Pj - 1.0) * w);
                else if ((i ^ j) == 2)
                    *P++ = pi[j] * (1.0 + (1.0 / Pj - 1.0) * w) - (pi[j] / Pj) * g;
                else
                    *P++ = pi[j] * (1.0 - w);
            }
        }
    }
}

void FillBinaryProbs(double *P, double pi0, double pi1, const double *lengths, int lengthCount) {
    for (int k = 0; k < lengthCount; k++) {
        const double d = std::exp(-lengths[k] / (2.0 * pi0 * pi1));
        *P++ = pi0 + pi1 * d;
        *P++ = pi1 - pi1 * d;
        *P++ = pi0 - pi0 * d;
        *P++ = pi1 + pi0 * d;
    }
}

void FillUnorderedEqualProbs(double *P, int n, const double *lengths, int lengthCount) {
    const double states = n;
    for (int k = 0; k < lengthCount; k++) {
        // For n = 4 the exponent is -4v/3; n must exceed 1, or the divisor is 0.
        const double e = std::exp(-lengths[k] * states / (states - 1.0));
        const double same = 1.0 / states + ((states - 1.0) / states) * e;
        const double other = (1.0 - e) / states;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                *P++ = i == j ? same : other;
    }
}

void FillOrderedEqualProbs(double *P, int n, const double *lengths, int lengthCount) {
    const double states = n;
    // End states have one neighbour and inner states two, so the mean rate is 2(n - 1)/n times
    // this rate. For n = 3 it is 0.75.
    const double rate = states / (2.0 * (states - 1.0));
    for (int k = 0; k < lengthCount; k++) {
        const double v = lengths[k];
        // Slots 1 to n - 1 are used, which limits n to 10. The constant mode m = 0 does not decay
        // and is the leading 1 in the final formula.
        double decay[10];
        for (int m = 1; m < n; m++)
            decay[m] = std::exp(-rate * (2.0 - 2.0 * std::cos(m * std::numbers::pi / states)) * v);
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                double sum = 0.0;
                for (int m = 1; m < n; m++)
                    sum += std::cos(m * std::numbers::pi * (i + 0.5) / states) *
                           std::cos(m * std::numbers::pi * (j + 0.5) / states) * decay[m];
                *P++ = (1.0 / states) * (1.0 + 2.0 * sum);
            }
        }
    }
}
