/*
 * Computes the pruning products, rescaling and site sums with plain scalar loops, and builds the
 * child tables that the kernels read. A child's matrices first become a table; a combine kernel
 * then writes the product of two children, a multiply kernel can bring in a third, and the result
 * can be rescaled and summed over states. Likelihood arrays run by pattern, then category, then
 * state, so their pointers simply advance, while the tables are the same for every pattern and are
 * indexed afresh by category. Nothing is kept between calls.
 */
#include <cmath>

#include "likelihood/like_kernels.h"

// Turns each matrix so that all parent states for one child state lie side by side, which lets a
// vector kernel load them together. With s = 4, the entry for parent 1 and child 2 moves from p[6]
// to table[9]. The two arrays must not overlap.
void TransposeMatrices(int cats, int s, const double *p, double *table) {
    for (int g = 0; g < cats; g++, p += s * s, table += s * s)
        for (int r = 0; r < s; r++)
            for (int j = 0; j < s; j++)
                table[j * s + r] = p[r * s + j];
}

// Adds up the model states that look the same at a tip. With n = 4 and s = 8 there are two copies,
// so observed state 1 sums columns 1 and 5 of each row. s must be a multiple of n.
void BuildTipTable(int cats, int n, int s, const double *p, double *table) {
    const int copies = s / n;
    for (int g = 0; g < cats; g++, p += s * s) {
        for (int k = 0; k < n; k++)
            for (int r = 0; r < s; r++) {
                double sum = 0.0;
                for (int m = 0; m < copies; m++)
                    sum += p[r * s + m * n + k];
                table[k * s + r] = sum;
            }
        // A missing state allows every child state, and a row of transition probabilities sums to
        // 1, so its factor is exactly 1. This row starts at offset n * s, which is 16 for n = s =
        // 4.
        for (int r = 0; r < s; r++)
            table[n * s + r] = 1.0;
        // The tipStride passed to the general kernels must equal this step; for n = s = 4 it is
        // the 20 written out in the four-state kernels.
        table += (n + 1) * s;
    }
}

namespace {

// sum_j t[j][r] cl[j], j in order.
inline double Factor(int s, int r, const double *t, const double *cl) {
    double sum = 0.0;
    for (int j = 0; j < s; j++)
        sum += t[j * s + r] * cl[j];
    return sum;
}

// out must not overlap cla or clb: out[0] is stored while the child values are still needed for
// the other parent states. With 4 categories, pattern 2 in category 1 starts at (2 * 4 + 1) * 4 =
// 36, and its tables at 16.
void Combine4InnerInner(int patterns, int cats, const double *ta, const double *cla, const double *tb,
                        const double *clb, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cla += 4, clb += 4, out += 4)
            for (int r = 0; r < 4; r++)
                out[r] = Factor(4, r, ta + 16 * g, cla) * Factor(4, r, tb + 16 * g, clb);
}

void Combine4TipInner(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                      const double *clb, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, clb += 4, out += 4) {
            // statesA holds offsets into the table, not state numbers: 0, 4, 8 or 12 for a
            // nucleotide and 16 for a missing one.
            const double *a = ta + statesA[i] + 20 * g;
            for (int r = 0; r < 4; r++)
                out[r] = a[r] * Factor(4, r, tb + 16 * g, clb);
        }
}

void Combine4TipTip(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                    const int *statesB, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += 4) {
            const double *a = ta + statesA[i] + 20 * g;
            const double *b = tb + statesB[i] + 20 * g;
            for (int r = 0; r < 4; r++)
                out[r] = a[r] * b[r];
        }
}

// Multiplies into what out already holds, so a combine kernel must have filled the block first,
// and a repeated call would count the child twice.
void Multiply4Inner(int patterns, int cats, const double *t, const double *cl, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cl += 4, out += 4)
            for (int r = 0; r < 4; r++)
                out[r] *= Factor(4, r, t + 16 * g, cl);
}

void Multiply4Tip(int patterns, int cats, const double *t, const int *states, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += 4) {
            const double *a = t + states[i] + 20 * g;
            for (int r = 0; r < 4; r++)
                out[r] *= a[r];
        }
}

void CombineNInnerInner(int patterns, int cats, int s, const double *ta, const double *cla, const double *tb,
                        const double *clb, double *out) {
    const int ss = s * s;
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cla += s, clb += s, out += s)
            for (int r = 0; r < s; r++)
                out[r] = Factor(s, r, ta + ss * g, cla) * Factor(s, r, tb + ss * g, clb);
}

// tipStride is passed separately because s alone does not give it: 8 model states need 40 doubles
// per category with 4 observed states, but 72 with 8.
void CombineNTipInner(int patterns, int cats, int s, int tipStride, const double *ta, const int *statesA,
                      const double *tb, const double *clb, double *out) {
    const int ss = s * s;
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, clb += s, out += s) {
            const double *a = ta + statesA[i] + tipStride * g;
            for (int r = 0; r < s; r++)
                out[r] = a[r] * Factor(s, r, tb + ss * g, clb);
        }
}

void CombineNTipTip(int patterns, int cats, int s, int tipStride, const double *ta, const int *statesA,
                    const double *tb, const int *statesB, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += s) {
            const double *a = ta + statesA[i] + tipStride * g;
            const double *b = tb + statesB[i] + tipStride * g;
            for (int r = 0; r < s; r++)
                out[r] = a[r] * b[r];
        }
}

void MultiplyNInner(int patterns, int cats, int s, const double *t, const double *cl, double *out) {
    const int ss = s * s;
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cl += s, out += s)
            for (int r = 0; r < s; r++)
                out[r] *= Factor(s, r, t + ss * g, cl);
}

// A missing tip multiplies by 1.0 and leaves the pattern's values unchanged.
void MultiplyNTip(int patterns, int cats, int s, int tipStride, const double *t, const int *states, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += s) {
            const double *a = t + states[i] + tipStride * g;
            for (int r = 0; r < s; r++)
                out[r] *= a[r];
        }
}

// One scaler serves all of a pattern's values, so their ratios survive: 0.02 and 0.005 become 1
// and 0.25, with ln 0.02 = -3.912 stored for the caller to add back. When a pattern fails, the
// ones before it have already been divided and their scalers written.
int Rescale(int patterns, int perPattern, double *cl, double *lnScale) {
    for (int i = 0; i < patterns; i++, cl += perPattern) {
        double m = 0.0;
        for (int k = 0; k < perPattern; k++)
            if (cl[k] > m)
                m = cl[k];
        // Tested before anything is divided. The search starts at 0, so a pattern with no positive
        // value fails the first test, and an infinite value fails the second.
        if (!(m > 0.0) || !std::isfinite(m))
            return i;
        for (int k = 0; k < perPattern; k++)
            cl[k] /= m;
        lnScale[i] = std::log(m);
    }
    return -1;
}

// Categories are added without a weight of their own; a weight must already be in pi or be applied
// to the result by the caller. The scalers from rescaling are not included either.
void SiteLikesN(int patterns, int cats, int s, const double *pi, const double *cl, double *like) {
    for (int i = 0; i < patterns; i++) {
        double sum = 0.0;
        for (int g = 0; g < cats; g++, cl += s)
            for (int j = 0; j < s; j++)
                sum += pi[j] * cl[j];
        like[i] = sum;
    }
}

void SiteLikes4(int patterns, int cats, const double *pi, const double *cl, double *like) {
    SiteLikesN(patterns, cats, 4, pi, cl, like);
}

// The entries are matched to the struct's fields by position. MultiplyNInner and SiteLikesN share
// a signature, as do Multiply4Inner and SiteLikes4, so swapping them would still compile.
const LikeKernels referenceKernels = {
    "reference",        Combine4InnerInner, Combine4TipInner, Combine4TipTip, Multiply4Inner,
    Multiply4Tip,       CombineNInnerInner, CombineNTipInner, CombineNTipTip, MultiplyNInner,
    MultiplyNTip,       Rescale,            SiteLikes4,       SiteLikesN,
};

} // namespace

const LikeKernels &ReferenceKernels() { return referenceKernels; }
