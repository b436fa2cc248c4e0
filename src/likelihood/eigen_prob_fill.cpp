/*
 * Turns an eigen set and a list of branch lengths into transition matrices, stored one after
 * another in P. Each form computes the n exponentials once per branch length and reuses them for
 * all n * n entries, so an entry costs n multiplications and additions. The reference form is
 * plain loops; the AVX2 form computes four entries of a row together and finishes the rest singly.
 * Callers go through fillEigenProbs, which is set during start-up. In both forms n may not exceed
 * MAX_EIGEN_STATES, the size of the local array of exponentials.
 */
#include "likelihood/eigen_prob_fill.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards both the AVX2 body and the test that selects it, so on other processors EigenProbFillAvx2
// returns null and the reference form is used.
#define QUORLIN_X86 1
#endif

namespace {

void FillExponentials(double *e, int n, const double *lambda, double v) {
    for (int l = 0; l < n; l++)
        e[l] = std::exp(lambda[l] * v);
}

#ifdef QUORLIN_X86
// Four to-states j0..j0+3 at once: their cijk rows, four eigenvalues at a
// time, are transposed so that each lane adds its terms in the order l = 0,
// 1, ..., as the reference does. No fused multiply-add: it would round
// differently.
__attribute__((target("avx2"))) void FillEigenProbsAvx2Impl(double *P, int n, const double *lambda,
                                                            const double *cijk, const double *lengths,
                                                            int lengthCount) {
    double e[MAX_EIGEN_STATES];
    const __m256d zero = _mm256_setzero_pd();
    const int nn = n * n;
    for (int k = 0; k < lengthCount; k++) {
        FillExponentials(e, n, lambda, lengths[k]);
        double *out = P + static_cast<long>(k) * nn;
        for (int i = 0; i < n; i++) {
            const double *row = cijk + static_cast<long>(i) * nn;
            int j = 0;
            // With n = 61 the vector loop covers to-states 0 to 59 and the scalar loop below does
            // 60; the eigenvalues are split the same way inside.
            for (; j + 4 <= n; j += 4) {
                const double *c0 = row + static_cast<long>(j) * n;
                const double *c1 = c0 + n, *c2 = c1 + n, *c3 = c2 + n;
                __m256d sum = zero;
                int l = 0;
                for (; l + 4 <= n; l += 4) {
                    const __m256d r0 = _mm256_loadu_pd(c0 + l), r1 = _mm256_loadu_pd(c1 + l);
                    const __m256d r2 = _mm256_loadu_pd(c2 + l), r3 = _mm256_loadu_pd(c3 + l);
                    // The unpacks pair lanes 0 and 2 in t0 and t2, and lanes 1 and 3 in t1 and t3.
                    // Selector 0x20 joins the low halves and 0x31 the high ones, so the four sums
                    // below take l, l + 1, l + 2 and l + 3. Reordering them would change the
                    // rounding.
                    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
                    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
                    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute2f128_pd(t0, t2, 0x20),
                                                           _mm256_broadcast_sd(e + l)));
                    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute2f128_pd(t1, t3, 0x20),
                                                           _mm256_broadcast_sd(e + l + 1)));
                    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute2f128_pd(t0, t2, 0x31),
                                                           _mm256_broadcast_sd(e + l + 2)));
                    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute2f128_pd(t1, t3, 0x31),
                                                           _mm256_broadcast_sd(e + l + 3)));
                }
                for (; l < n; l++)
                    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set_pd(c3[l], c2[l], c1[l], c0[l]),
                                                           _mm256_broadcast_sd(e + l)));
                // A negative sum becomes 0 and anything else, NaN included,
                // stays, as in the reference.
                const __m256d negative = _mm256_cmp_pd(sum, zero, _CMP_LT_OQ);
                _mm256_storeu_pd(out + i * n + j, _mm256_blendv_pd(sum, zero, negative));
            }
            for (; j < n; j++) {
                const double *c = row + static_cast<long>(j) * n;
                double sum = 0.0;
                for (int l = 0; l < n; l++)
                    sum += c[l] * e[l];
                out[i * n + j] = sum < 0.0 ? 0.0 : sum;
            }
        }
    }
}
#endif

EigenProbFill ChooseEigenProbFill() {
    EigenProbFill vector = EigenProbFillAvx2();
    return vector != nullptr ? vector : FillEigenProbsReference;
}

} // namespace

void FillEigenProbsReference(double *P, int n, const double *lambda, const double *cijk, const double *lengths,
                             int lengthCount) {
    double e[MAX_EIGEN_STATES];
    for (int k = 0; k < lengthCount; k++) {
        FillExponentials(e, n, lambda, lengths[k]);
        // c and P only ever advance, which relies on cijk having l fastest, then j, then i; c
        // returns to the start for each branch length.
        const double *c = cijk;
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                double sum = 0.0;
                for (int l = 0; l < n; l++)
                    sum += c[l] * e[l];
                c += n;
                *P++ = sum < 0.0 ? 0.0 : sum;
            }
        }
    }
}

EigenProbFill EigenProbFillAvx2() {
#ifdef QUORLIN_X86
    // This runs from a namespace-scope initialiser, so the processor data are set up explicitly
    // before they are queried.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return FillEigenProbsAvx2Impl;
#endif
    return nullptr;
}

// Initialised at run time and null until then, so a static initialiser in another source file must
// not call through it.
const EigenProbFill fillEigenProbs = ChooseEigenProbFill();
