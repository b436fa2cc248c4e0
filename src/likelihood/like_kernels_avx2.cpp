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

// The four columns of one category's table (a child's matrices, transposed).
struct Columns4 {
    __m256d c0, c1, c2, c3;
};

QRL_AVX2 inline Columns4 LoadColumns4(const double *t) {
    return {_mm256_loadu_pd(t), _mm256_loadu_pd(t + 4), _mm256_loadu_pd(t + 8), _mm256_loadu_pd(t + 12)};
}

// sum_j column j x cl[j], j in order.
QRL_AVX2 inline __m256d Factor4(const Columns4 &t, const double *cl) {
    __m256d acc = _mm256_mul_pd(t.c0, _mm256_broadcast_sd(cl));
    acc = _mm256_fmadd_pd(t.c1, _mm256_broadcast_sd(cl + 1), acc);
    acc = _mm256_fmadd_pd(t.c2, _mm256_broadcast_sd(cl + 2), acc);
    return _mm256_fmadd_pd(t.c3, _mm256_broadcast_sd(cl + 3), acc);
}

// Category by category, so that a category's columns stay in registers
// over all patterns.
QRL_AVX2 void Combine4InnerInner(int patterns, int cats, const double *ta, const double *cla, const double *tb,
                                 const double *clb, double *out) {
    const int stride = 4 * cats;
    for (int g = 0; g < cats; g++) {
        const Columns4 a = LoadColumns4(ta + 16 * g), b = LoadColumns4(tb + 16 * g);
        for (int i = 0, k = 4 * g; i < patterns; i++, k += stride)
            _mm256_storeu_pd(out + k, _mm256_mul_pd(Factor4(a, cla + k), Factor4(b, clb + k)));
    }
}

QRL_AVX2 void Combine4TipInner(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                               const double *clb, double *out) {
    const int stride = 4 * cats;
    for (int g = 0; g < cats; g++) {
        const Columns4 b = LoadColumns4(tb + 16 * g);
        const double *tipA = ta + 20 * g;
        for (int i = 0, k = 4 * g; i < patterns; i++, k += stride)
            _mm256_storeu_pd(out + k, _mm256_mul_pd(_mm256_loadu_pd(tipA + statesA[i]), Factor4(b, clb + k)));
    }
}

QRL_AVX2 void Combine4TipTip(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                             const int *statesB, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += 4)
            _mm256_storeu_pd(out, _mm256_mul_pd(_mm256_loadu_pd(ta + statesA[i] + 20 * g),
                                                _mm256_loadu_pd(tb + statesB[i] + 20 * g)));
}

QRL_AVX2 void Multiply4Inner(int patterns, int cats, const double *t, const double *cl, double *out) {
    const int stride = 4 * cats;
    for (int g = 0; g < cats; g++) {
        const Columns4 c = LoadColumns4(t + 16 * g);
        for (int i = 0, k = 4 * g; i < patterns; i++, k += stride)
            _mm256_storeu_pd(out + k, _mm256_mul_pd(_mm256_loadu_pd(out + k), Factor4(c, cl + k)));
    }
}

QRL_AVX2 void Multiply4Tip(int patterns, int cats, const double *t, const int *states, double *out) {
    for (int i = 0; i < patterns; i++)
        for (int g = 0; g < cats; g++, out += 4)
            _mm256_storeu_pd(out, _mm256_mul_pd(_mm256_loadu_pd(out), _mm256_loadu_pd(t + states[i] + 20 * g)));
}

// f[r] = sum_j t[j][r] cl[j] for the 4 NV start states r from t's first
// column on, j in order; the accumulators stay in registers over j.
template <int NV> QRL_AVX2 inline void FactorBlock(int s, const double *t, const double *cl, double *f) {
    __m256d acc[NV];
    __m256d c = _mm256_broadcast_sd(cl);
    for (int v = 0; v < NV; v++)
        acc[v] = _mm256_mul_pd(_mm256_loadu_pd(t + 4 * v), c);
    for (int j = 1; j < s; j++) {
        c = _mm256_broadcast_sd(cl + j);
        const double *row = t + j * s;
        for (int v = 0; v < NV; v++)
            acc[v] = _mm256_fmadd_pd(_mm256_loadu_pd(row + 4 * v), c, acc[v]);
    }
    for (int v = 0; v < NV; v++)
        _mm256_storeu_pd(f + 4 * v, acc[v]);
}

// f[r] for every r < s: blocks of twenty start states, then what is left in
// whole vectors, the last s mod 4 one by one.
QRL_AVX2 inline void FactorN(int s, const double *t, const double *cl, double *f) {
    int r = 0;
    for (; r + 20 <= s; r += 20)
        FactorBlock<5>(s, t + r, cl, f + r);
    switch ((s - r) / 4) {
    case 4: FactorBlock<4>(s, t + r, cl, f + r); break;
    case 3: FactorBlock<3>(s, t + r, cl, f + r); break;
    case 2: FactorBlock<2>(s, t + r, cl, f + r); break;
    case 1: FactorBlock<1>(s, t + r, cl, f + r); break;
    default: break;
    }
    r += 4 * ((s - r) / 4);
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

// ln x for four positive normal doubles: x = f 2^e with f in [sqrt(1/2),
// sqrt(2)), ln f = 2 atanh(z), z = (f - 1) / (f + 1), by its series to
// z^23 (|z| < 0.1716), then e ln 2 in two parts. Within a few units in the
// last place of std::log.
QRL_AVX2 inline __m256d Log4(__m256d x) {
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i mantissaMask = _mm256_set1_epi64x(0x000FFFFFFFFFFFFFLL);
    const __m256i one = _mm256_set1_epi64x(0x3FF0000000000000LL);
    __m256d f = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, mantissaMask), one));
    __m256i e = _mm256_sub_epi64(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(1023));
    const __m256d big = _mm256_cmp_pd(f, _mm256_set1_pd(1.4142135623730951), _CMP_GT_OQ);
    f = _mm256_blendv_pd(f, _mm256_mul_pd(f, _mm256_set1_pd(0.5)), big);
    e = _mm256_add_epi64(e, _mm256_and_si256(_mm256_castpd_si256(big), _mm256_set1_epi64x(1)));
    alignas(32) long long ev[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(ev), e);
    const __m256d ed = _mm256_set_pd(static_cast<double>(ev[3]), static_cast<double>(ev[2]),
                                     static_cast<double>(ev[1]), static_cast<double>(ev[0]));
    const __m256d onePd = _mm256_set1_pd(1.0);
    const __m256d z = _mm256_div_pd(_mm256_sub_pd(f, onePd), _mm256_add_pd(f, onePd));
    const __m256d z2 = _mm256_mul_pd(z, z);
    __m256d sum = _mm256_set1_pd(1.0 / 23.0);
    for (int k = 21; k >= 3; k -= 2)
        sum = _mm256_fmadd_pd(sum, z2, _mm256_set1_pd(1.0 / k));
    // ln f = 2z + 2z z2 (1/3 + z2/5 + ...)
    const __m256d twoZ = _mm256_add_pd(z, z);
    const __m256d lnF = _mm256_fmadd_pd(_mm256_mul_pd(twoZ, z2), sum, twoZ);
    const __m256d ln2Hi = _mm256_set1_pd(6.93147180369123816490e-01);
    const __m256d ln2Lo = _mm256_set1_pd(1.90821492927058770002e-10);
    return _mm256_fmadd_pd(ed, ln2Hi, _mm256_fmadd_pd(ed, ln2Lo, lnF));
}

QRL_AVX2 int Rescale(int patterns, int perPattern, double *cl, double *lnScale) {
    // The largest values first (exact in any order), then their
    // logarithms four at a time.
    int failed = -1;
    for (int i = 0; i < patterns; i++) {
        double *v = cl + static_cast<size_t>(i) * perPattern;
        __m256d mv = _mm256_setzero_pd();
        int k = 0;
        // max_pd keeps its second operand against a NaN, which the
        // reference's search skips too.
        for (; k + 4 <= perPattern; k += 4)
            mv = _mm256_max_pd(_mm256_loadu_pd(v + k), mv);
        __m128d half = _mm_max_pd(_mm256_castpd256_pd128(mv), _mm256_extractf128_pd(mv, 1));
        half = _mm_max_sd(_mm_unpackhi_pd(half, half), half);
        double m = _mm_cvtsd_f64(half);
        for (; k < perPattern; k++)
            if (v[k] > m)
                m = v[k];
        if (!(m > 0.0) || !std::isfinite(m)) {
            failed = i;
            break;
        }
        // One division per pattern: the values are multiplied by 1 / m,
        // within a unit in the last place of the quotient.
        const __m256d r = _mm256_set1_pd(1.0 / m);
        for (k = 0; k + 4 <= perPattern; k += 4)
            _mm256_storeu_pd(v + k, _mm256_mul_pd(_mm256_loadu_pd(v + k), r));
        for (; k < perPattern; k++)
            v[k] *= 1.0 / m;
        lnScale[i] = m;
    }
    const int done = failed < 0 ? patterns : failed;
    int i = 0;
    for (; i + 4 <= done; i += 4) {
        const __m256d m = _mm256_loadu_pd(lnScale + i);
        // Subnormal largest values take the library's logarithm.
        if (_mm256_movemask_pd(_mm256_cmp_pd(m, _mm256_set1_pd(2.2250738585072014e-308), _CMP_LT_OQ)) != 0)
            for (int k = 0; k < 4; k++)
                lnScale[i + k] = std::log(lnScale[i + k]);
        else
            _mm256_storeu_pd(lnScale + i, Log4(m));
    }
    for (; i < done; i++)
        lnScale[i] = std::log(lnScale[i]);
    return failed;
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
