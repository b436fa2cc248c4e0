// The AVX2 and FMA twins of the reference kernels: four start states (or
// four lanes of them) per vector, the inner sum over the child's states in
// the same order, fused. Compiled for the x86-64 targets only through the
// target attribute, so the rest of the program keeps the baseline ISA.
#include "likelihood/like_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cmath>

#define QRL_AVX2 __attribute__((target("avx2,fma")))

namespace {

// sum_j column j of t (4 values) x cl[j]
QRL_AVX2 inline __m256d Factor4(const double *t, const double *cl) {
    __m256d acc = _mm256_mul_pd(_mm256_loadu_pd(t), _mm256_broadcast_sd(cl));
    acc = _mm256_fmadd_pd(_mm256_loadu_pd(t + 4), _mm256_broadcast_sd(cl + 1), acc);
    acc = _mm256_fmadd_pd(_mm256_loadu_pd(t + 8), _mm256_broadcast_sd(cl + 2), acc);
    return _mm256_fmadd_pd(_mm256_loadu_pd(t + 12), _mm256_broadcast_sd(cl + 3), acc);
}

QRL_AVX2 void Combine4InnerInner(int patterns, int cats, const double *ta, const double *cla, const double *tb,
                                 const double *clb, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cla += 4, clb += 4, out += 4)
            _mm256_storeu_pd(out, _mm256_mul_pd(Factor4(ta + 16 * g, cla), Factor4(tb + 16 * g, clb)));
}

QRL_AVX2 void Combine4TipInner(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                               const double *clb, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, clb += 4, out += 4)
            _mm256_storeu_pd(out, _mm256_mul_pd(_mm256_loadu_pd(ta + statesA[i] + 20 * g),
                                                Factor4(tb + 16 * g, clb)));
}

QRL_AVX2 void Combine4TipTip(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                             const int *statesB, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += 4)
            _mm256_storeu_pd(out, _mm256_mul_pd(_mm256_loadu_pd(ta + statesA[i] + 20 * g),
                                                _mm256_loadu_pd(tb + statesB[i] + 20 * g)));
}

QRL_AVX2 void Multiply4Inner(int patterns, int cats, const double *t, const double *cl, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cl += 4, out += 4)
            _mm256_storeu_pd(out, _mm256_mul_pd(_mm256_loadu_pd(out), Factor4(t + 16 * g, cl)));
}

QRL_AVX2 void Multiply4Tip(int patterns, int cats, const double *t, const int *states, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += 4)
            _mm256_storeu_pd(out, _mm256_mul_pd(_mm256_loadu_pd(out), _mm256_loadu_pd(t + states[i] + 20 * g)));
}

// f[r] = sum_j t[j][r] cl[j] for every r < s: whole vectors of four start
// states, the last s mod 4 one by one.
QRL_AVX2 inline void FactorN(int s, const double *t, const double *cl, double *f) {
    int r = 0;
    for (; r + 8 <= s; r += 8) {
        __m256d c = _mm256_broadcast_sd(cl);
        __m256d acc0 = _mm256_mul_pd(_mm256_loadu_pd(t + r), c);
        __m256d acc1 = _mm256_mul_pd(_mm256_loadu_pd(t + r + 4), c);
        for (int j = 1; j < s; j++) {
            c = _mm256_broadcast_sd(cl + j);
            acc0 = _mm256_fmadd_pd(_mm256_loadu_pd(t + j * s + r), c, acc0);
            acc1 = _mm256_fmadd_pd(_mm256_loadu_pd(t + j * s + r + 4), c, acc1);
        }
        _mm256_storeu_pd(f + r, acc0);
        _mm256_storeu_pd(f + r + 4, acc1);
    }
    for (; r + 4 <= s; r += 4) {
        __m256d acc = _mm256_mul_pd(_mm256_loadu_pd(t + r), _mm256_broadcast_sd(cl));
        for (int j = 1; j < s; j++)
            acc = _mm256_fmadd_pd(_mm256_loadu_pd(t + j * s + r), _mm256_broadcast_sd(cl + j), acc);
        _mm256_storeu_pd(f + r, acc);
    }
    for (; r < s; r++) {
        double sum = t[r] * cl[0];
        for (int j = 1; j < s; j++)
            sum = std::fma(t[j * s + r], cl[j], sum);
        f[r] = sum;
    }
}

// Room for the factors of one category of the largest model (a codon model
// of 64 states at most).
constexpr int MAX_KERNEL_STATES = 64;

QRL_AVX2 void CombineNInnerInner(int patterns, int cats, int s, const double *ta, const double *cla,
                                 const double *tb, const double *clb, double *out) {
    alignas(32) double fb[MAX_KERNEL_STATES];
    const int ss = s * s;
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cla += s, clb += s, out += s) {
            FactorN(s, ta + ss * g, cla, out);
            FactorN(s, tb + ss * g, clb, fb);
            for (int r = 0; r < s; r++)
                out[r] *= fb[r];
        }
}

QRL_AVX2 void CombineNTipInner(int patterns, int cats, int s, int tipStride, const double *ta, const int *statesA,
                               const double *tb, const double *clb, double *out) {
    const int ss = s * s;
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, clb += s, out += s) {
            FactorN(s, tb + ss * g, clb, out);
            const double *a = ta + statesA[i] + tipStride * g;
            for (int r = 0; r < s; r++)
                out[r] = a[r] * out[r];
        }
}

QRL_AVX2 void CombineNTipTip(int patterns, int cats, int s, int tipStride, const double *ta, const int *statesA,
                             const double *tb, const int *statesB, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += s) {
            const double *a = ta + statesA[i] + tipStride * g;
            const double *b = tb + statesB[i] + tipStride * g;
            for (int r = 0; r < s; r++)
                out[r] = a[r] * b[r];
        }
}

QRL_AVX2 void MultiplyNInner(int patterns, int cats, int s, const double *t, const double *cl, double *out) {
    alignas(32) double f[MAX_KERNEL_STATES];
    const int ss = s * s;
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, cl += s, out += s) {
            FactorN(s, t + ss * g, cl, f);
            for (int r = 0; r < s; r++)
                out[r] *= f[r];
        }
}

QRL_AVX2 void MultiplyNTip(int patterns, int cats, int s, int tipStride, const double *t, const int *states,
                           double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += s) {
            const double *a = t + states[i] + tipStride * g;
            for (int r = 0; r < s; r++)
                out[r] *= a[r];
        }
}

QRL_AVX2 int Rescale(int patterns, int perPattern, double *cl, double *lnScale) {
    for (int i = 0; i < patterns; i++, cl += perPattern) {
        // The largest value is exact in any order, so the division below
        // gives the reference's bits.
        __m256d mv = _mm256_setzero_pd();
        int k = 0;
        for (; k + 4 <= perPattern; k += 4)
            mv = _mm256_max_pd(_mm256_loadu_pd(cl + k), mv);
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, mv);
        double m = 0.0;
        for (double v : lanes)
            if (v > m)
                m = v;
        for (; k < perPattern; k++)
            if (cl[k] > m)
                m = cl[k];
        // max_pd keeps its second operand against a NaN, which the
        // reference's search skips too.
        if (!(m > 0.0) || !std::isfinite(m))
            return i;
        const __m256d d = _mm256_set1_pd(m);
        for (k = 0; k + 4 <= perPattern; k += 4)
            _mm256_storeu_pd(cl + k, _mm256_div_pd(_mm256_loadu_pd(cl + k), d));
        for (; k < perPattern; k++)
            cl[k] /= m;
        lnScale[i] = std::log(m);
    }
    return -1;
}

QRL_AVX2 inline double HorizontalSum(__m256d v) {
    __m128d lo = _mm256_castpd256_pd128(v), hi = _mm256_extractf128_pd(v, 1);
    lo = _mm_add_pd(lo, hi);
    return _mm_cvtsd_f64(_mm_add_sd(lo, _mm_unpackhi_pd(lo, lo)));
}

QRL_AVX2 void SiteLikes4(int patterns, int cats, const double *pi, const double *cl, double *like) {
    const __m256d p = _mm256_loadu_pd(pi);
    for (int i = 0; i < patterns; i++) {
        __m256d acc = _mm256_setzero_pd();
        for (int g = 0; g < cats; g++, cl += 4)
            acc = _mm256_fmadd_pd(p, _mm256_loadu_pd(cl), acc);
        like[i] = HorizontalSum(acc);
    }
}

QRL_AVX2 void SiteLikesN(int patterns, int cats, int s, const double *pi, const double *cl, double *like) {
    for (int i = 0; i < patterns; i++) {
        __m256d acc = _mm256_setzero_pd();
        double tail = 0.0;
        for (int g = 0; g < cats; g++, cl += s) {
            int j = 0;
            for (; j + 4 <= s; j += 4)
                acc = _mm256_fmadd_pd(_mm256_loadu_pd(pi + j), _mm256_loadu_pd(cl + j), acc);
            for (; j < s; j++)
                tail = std::fma(pi[j], cl[j], tail);
        }
        like[i] = HorizontalSum(acc) + tail;
    }
}

const LikeKernels vectorKernels = {
    "avx2-fma",         Combine4InnerInner, Combine4TipInner, Combine4TipTip, Multiply4Inner,
    Multiply4Tip,       CombineNInnerInner, CombineNTipInner, CombineNTipTip, MultiplyNInner,
    MultiplyNTip,       Rescale,            SiteLikes4,       SiteLikesN,
};

} // namespace

const LikeKernels *VectorKernels() {
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return usable ? &vectorKernels : nullptr;
}

#else

const LikeKernels *VectorKernels() { return nullptr; }

#endif

const LikeKernels &ActiveKernels() {
    static const LikeKernels *chosen = VectorKernels() != nullptr ? VectorKernels() : &ReferenceKernels();
    return *chosen;
}
