// The flat likelihood kernels: the vector versions against the reference
// (1e-12 relative), and the tip shortcut against the general sum it stands
// for.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "likelihood/like_kernels.h"

namespace {

// The sizes of one test model. s is a multiple of n: with s = 8 and n = 4 the model has two copies
// of the four observed states, and model state j shows observed state j % n.
struct Shape {
    int s;     // model states
    int n;     // observed states
    int cats;
};

// A model's matrices: every row a random distribution, as P(t) is.
std::vector<double> RandomMatrices(const Shape &sh, std::mt19937_64 &rng) {
    // The lower bound of 0.01 keeps each row sum above 0, so the division below is defined.
    std::uniform_real_distribution<double> u(0.01, 1.0);
    std::vector<double> p(static_cast<size_t>(sh.cats * sh.s * sh.s));
    for (int g = 0; g < sh.cats; g++)
        for (int r = 0; r < sh.s; r++) {
            double sum = 0.0;
            // Entry (g, r, j) lies at (g s + r) s + j; with s = 4, row 2 of category 1 starts at
            // (4 + 2) 4 = 24.
            double *row = &p[static_cast<size_t>((g * sh.s + r) * sh.s)];
            for (int j = 0; j < sh.s; j++)
                sum += row[j] = u(rng);
            for (int j = 0; j < sh.s; j++)
                row[j] /= sum;
        }
    return p;
}

// Conditional likelihoods spread over many orders of magnitude, as they are
// deep in a tree.
std::vector<double> RandomCondLikes(int count, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> cl(static_cast<size_t>(count));
    // One draw gives the leading part and another a power of ten between 1e-30 and 1, so values
    // within one pattern can differ by some thirty orders of magnitude.
    for (double &x : cl)
        x = u(rng) * std::pow(10.0, -30.0 * u(rng));
    return cl;
}

// termState offsets: a single state k gives k s, missing gives n s.
std::vector<int> RandomStates(int patterns, const Shape &sh, std::mt19937_64 &rng) {
    // Both bounds are included, so k = n, the missing state, is drawn as often as any real state.
    std::uniform_int_distribution<int> k(0, sh.n);
    std::vector<int> states(static_cast<size_t>(patterns));
    for (int &x : states)
        x = k(rng) * sh.s;
    return states;
}

// The conditional likelihoods a tip row holds for those offsets.
std::vector<double> TipRow(const std::vector<int> &states, const Shape &sh) {
    std::vector<double> cl;
    for (int offset : states) {
        // Undoes the k s of the offset. With s = 8 and n = 4, offset 8 gives k = 1 and ones at j =
        // 1 and 5 in each category, while offset 32 gives k = 4 = n and ones everywhere.
        int k = offset / sh.s;
        for (int g = 0; g < sh.cats; g++)
            for (int j = 0; j < sh.s; j++)
                cl.push_back(k == sh.n || j % sh.n == k ? 1.0 : 0.0);
    }
    return cl;
}

// The difference is measured against b, so where b is 0 a must be exactly 0, and a NaN on either
// side fails. A failed ASSERT leaves only this helper, and the caller goes on with its next shape.
void ExpectRelativelyEqual(const std::vector<double> &a, const std::vector<double> &b, double tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        ASSERT_LE(std::fabs(a[i] - b[i]), tolerance * std::fabs(b[i])) << "value " << i << ": " << a[i] << " vs " << b[i];
}

// 53 is odd, so a kernel that takes patterns in groups of two, four or eight also has a remainder
// to handle.
constexpr int PATTERNS = 53;
// Covers one and several categories, covarion copies (8 over 4) and an odd state count (61).
// Shapes with s = 4 go through the dedicated four-state kernels in AllCombinations.
const Shape shapes[] = {{4, 4, 1}, {4, 4, 4}, {8, 4, 3}, {20, 20, 4}, {61, 61, 1}, {16, 16, 2}};

// Every combination form of one kernel set, for one shape, in one vector.
std::vector<double> AllCombinations(const LikeKernels &k, const Shape &sh, uint64_t seed) {
    // The inputs depend only on the seed and the shape, and they are drawn before any kernel runs.
    // Two kernel sets given the same seed therefore get identical data, and their result vectors
    // can be compared value by value.
    std::mt19937_64 rng(seed);
    const int values = PATTERNS * sh.cats * sh.s;
    // Doubles per category in a tip table: n + 1 entries of s values, the last for missing. With s
    // = n = 4 that is 20, and the missing offset 16 points at the fifth entry.
    const int tipStride = (sh.n + 1) * sh.s;
    std::vector<double> pa = RandomMatrices(sh, rng), pb = RandomMatrices(sh, rng), pc = RandomMatrices(sh, rng);
    std::vector<double> cla = RandomCondLikes(values, rng), clb = RandomCondLikes(values, rng),
                        clc = RandomCondLikes(values, rng);
    std::vector<int> sa = RandomStates(PATTERNS, sh, rng), sb = RandomStates(PATTERNS, sh, rng);
    std::vector<double> ta(static_cast<size_t>(sh.cats * sh.s * sh.s)), tb(ta.size()), tc(ta.size());
    std::vector<double> tipA(static_cast<size_t>(sh.cats * tipStride)), tipB(tipA.size());
    // The inner kernels take the transposed matrices, while BuildTipTable below takes them as they
    // were drawn.
    TransposeMatrices(sh.cats, sh.s, pa.data(), ta.data());
    TransposeMatrices(sh.cats, sh.s, pb.data(), tb.data());
    TransposeMatrices(sh.cats, sh.s, pc.data(), tc.data());
    BuildTipTable(sh.cats, sh.n, sh.s, pa.data(), tipA.data());
    BuildTipTable(sh.cats, sh.n, sh.s, pb.data(), tipB.data());

    std::vector<double> all, out(static_cast<size_t>(values));
    // The kernels share one output buffer, so each result has to be copied before the next call
    // changes it.
    auto keep = [&] { all.insert(all.end(), out.begin(), out.end()); };
    if (sh.s == 4) {
        k.combine4InnerInner(PATTERNS, sh.cats, ta.data(), cla.data(), tb.data(), clb.data(), out.data());
        keep();
        // Takes a single child and works on the product that the combine call left in out, so it
        // must follow that call directly. The tip form below depends on combine4TipTip in the same
        // way.
        k.multiply4Inner(PATTERNS, sh.cats, tc.data(), clc.data(), out.data());
        keep();
        k.combine4TipInner(PATTERNS, sh.cats, tipA.data(), sa.data(), tb.data(), clb.data(), out.data());
        keep();
        k.combine4TipTip(PATTERNS, sh.cats, tipA.data(), sa.data(), tipB.data(), sb.data(), out.data());
        keep();
        k.multiply4Tip(PATTERNS, sh.cats, tipB.data(), sb.data(), out.data());
        keep();
    } else {
        k.combineNInnerInner(PATTERNS, sh.cats, sh.s, ta.data(), cla.data(), tb.data(), clb.data(), out.data());
        keep();
        k.multiplyNInner(PATTERNS, sh.cats, sh.s, tc.data(), clc.data(), out.data());
        keep();
        k.combineNTipInner(PATTERNS, sh.cats, sh.s, tipStride, tipA.data(), sa.data(), tb.data(), clb.data(),
                           out.data());
        keep();
        k.combineNTipTip(PATTERNS, sh.cats, sh.s, tipStride, tipA.data(), sa.data(), tipB.data(), sb.data(),
                         out.data());
        keep();
        // As in the four-state branch, this runs on the product left by the call before it.
        k.multiplyNTip(PATTERNS, sh.cats, sh.s, tipStride, tipB.data(), sb.data(), out.data());
        keep();
    }
    // The frequencies still sum to 1 but are not uniform: for s = 4 they are 0.125, 0.25, 0.25 and
    // 0.375. A kernel that read them in the wrong order would give other site likelihoods.
    std::vector<double> freqs(static_cast<size_t>(sh.s), 1.0 / sh.s), like(PATTERNS);
    freqs[0] *= 0.5;
    freqs[static_cast<size_t>(sh.s - 1)] *= 1.5;
    if (sh.s == 4)
        k.siteLikes4(PATTERNS, sh.cats, freqs.data(), cla.data(), like.data());
    else
        k.siteLikesN(PATTERNS, sh.cats, sh.s, freqs.data(), cla.data(), like.data());
    all.insert(all.end(), like.begin(), like.end());
    std::vector<double> lnScale(PATTERNS);
    // Rescaling overwrites cla, so it comes after the site likelihoods, which need the unscaled
    // values. A result of -1 means that no pattern failed.
    EXPECT_EQ(k.rescale(PATTERNS, sh.cats * sh.s, cla.data(), lnScale.data()), -1);
    all.insert(all.end(), cla.begin(), cla.end());
    all.insert(all.end(), lnScale.begin(), lnScale.end());
    return all;
}

TEST(LikeKernels, VectorVersionsEqualTheReference) {
    const LikeKernels *vector = VectorKernels();
    if (vector == nullptr)
        GTEST_SKIP() << "no AVX2 and FMA on this processor";
    for (const Shape &sh : shapes) {
        SCOPED_TRACE(testing::Message() << sh.s << " states, " << sh.cats << " categories");
        // The same seed on both sides is what makes the two vectors comparable.
        ExpectRelativelyEqual(AllCombinations(*vector, sh, 7), AllCombinations(ReferenceKernels(), sh, 7), 1e-12);
    }
}

TEST(LikeKernels, RescalingLeavesALargestValueOfOne) {
    std::vector<const LikeKernels *> sets = {&ReferenceKernels()};
    if (VectorKernels() != nullptr)
        sets.push_back(VectorKernels());
    for (const LikeKernels *k : sets) {
        std::mt19937_64 rng(3);
        // 17 values per pattern leave one over after groups of four. The copy in before keeps the
        // unscaled values, from which the expected scaler is worked out.
        std::vector<double> cl = RandomCondLikes(PATTERNS * 17, rng), before = cl, lnScale(PATTERNS);
        ASSERT_EQ(k->rescale(PATTERNS, 17, cl.data(), lnScale.data()), -1);
        for (int i = 0; i < PATTERNS; i++) {
            double largest = 0.0, m = 0.0;
            for (int j = 0; j < 17; j++) {
                largest = std::max(largest, cl[static_cast<size_t>(i * 17 + j)]);
                m = std::max(m, before[static_cast<size_t>(i * 17 + j)]);
            }
            // The reference divides, giving exactly 1.0; the vector version
            // multiplies by 1 / m, within a unit in the last place.
            if (k == &ReferenceKernels()) {
                EXPECT_EQ(largest, 1.0);
                EXPECT_EQ(lnScale[static_cast<size_t>(i)], std::log(m));
            } else {
                // Slightly more than the spacing of doubles just above 1.0 (about 2.22e-16), so
                // the nearest neighbours of 1.0 on both sides pass.
                EXPECT_NEAR(largest, 1.0, 2.3e-16) << k->name;
                EXPECT_NEAR(lnScale[static_cast<size_t>(i)], std::log(m), 4e-16 * std::fabs(std::log(m))) << k->name;
            }
        }
        // A pattern whose values are all 0, or one that overflowed, fails.
        std::vector<double> zero(2 * 17, 0.5);
        // Pattern 0 keeps its 0.5 values and pattern 1 becomes all zeros. The expected result 1 is
        // the index of the failing pattern, not a general error code.
        for (int j = 17; j < 34; j++)
            zero[static_cast<size_t>(j)] = 0.0;
        EXPECT_EQ(k->rescale(2, 17, zero.data(), lnScale.data()), 1) << k->name;
        std::vector<double> inf(17, 0.5);
        // One infinite value is enough to fail the only pattern, hence the expected index 0.
        inf[3] = INFINITY;
        EXPECT_EQ(k->rescale(1, 17, inf.data(), lnScale.data()), 0) << k->name;
    }
}

// The scale logarithms of the vector version over the whole range of
// largest values: subnormal, tiny, near 1 from below, and exactly 1.
TEST(LikeKernels, ScaleLogarithmsMatchTheLibraryOverTheWholeRange) {
    const LikeKernels *vector = VectorKernels();
    if (vector == nullptr)
        GTEST_SKIP() << "no AVX2 and FMA on this processor";
    // 4.9e-324 is the smallest subnormal and 2.2250738585072014e-308 the smallest normal double.
    // The two values near 0.7071 are adjacent doubles on either side of the square root of one
    // half, a common point for logarithm routines to change their reduction.
    std::vector<double> largest = {4.9e-324, 1e-310, 2.2250738585072014e-308, 1e-300, 1e-200, 3e-17,
                                   0.3,      0.70710678118654746, 0.70710678118654757, 0.99999999999999989, 1.0};
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> u(-300.0, 0.0);
    for (int k = 0; k < 200; k++)
        largest.push_back(std::pow(10.0, u(rng)));
    const int patterns = static_cast<int>(largest.size());
    std::vector<double> cl;
    // Each pattern has its largest value in the middle. For the smallest subnormal the other two
    // round to 0, which leaves the maximum unchanged.
    for (double m : largest)
        cl.insert(cl.end(), {m * 0.5, m, m * 0.25});
    std::vector<double> lnScale(largest.size());
    ASSERT_EQ(vector->rescale(patterns, 3, cl.data(), lnScale.data()), -1);
    for (size_t i = 0; i < largest.size(); i++) {
        const double expected = std::log(largest[i]);
        // The tolerance shrinks with the logarithm: for a largest value of 1.0 it is 0, so the
        // result must be exactly 0.
        EXPECT_NEAR(lnScale[i], expected, 4e-16 * std::fabs(expected)) << largest[i];
    }
}

// The table lookup of an unambiguous or missing tip equals the general sum
// over the tip's one-hot (or all-ones) conditional likelihoods, covarion
// copies included.
TEST(LikeKernels, TipShortcutEqualsTheGeneralSum) {
    // Only the reference kernels are checked here, and the general N forms are used for four
    // states too, unlike in AllCombinations.
    const LikeKernels &k = ReferenceKernels();
    for (const Shape &sh : shapes) {
        SCOPED_TRACE(testing::Message() << sh.s << " states");
        std::mt19937_64 rng(11);
        const int values = PATTERNS * sh.cats * sh.s;
        const int tipStride = (sh.n + 1) * sh.s;
        std::vector<double> pa = RandomMatrices(sh, rng), pb = RandomMatrices(sh, rng);
        std::vector<double> clb = RandomCondLikes(values, rng);
        std::vector<int> sa = RandomStates(PATTERNS, sh, rng);
        // The same tips in two forms: sa holds table offsets, and cla the rows of ones and zeros
        // they stand for.
        std::vector<double> cla = TipRow(sa, sh);
        std::vector<double> ta(static_cast<size_t>(sh.cats * sh.s * sh.s)), tb(ta.size());
        std::vector<double> tip(static_cast<size_t>(sh.cats * tipStride));
        TransposeMatrices(sh.cats, sh.s, pa.data(), ta.data());
        TransposeMatrices(sh.cats, sh.s, pb.data(), tb.data());
        BuildTipTable(sh.cats, sh.n, sh.s, pa.data(), tip.data());
        std::vector<double> general(static_cast<size_t>(values)), shortcut(general.size());
        // Both calls share tb and clb, so the results can differ only through the factor of the
        // tip.
        k.combineNInnerInner(PATTERNS, sh.cats, sh.s, ta.data(), cla.data(), tb.data(), clb.data(), general.data());
        k.combineNTipInner(PATTERNS, sh.cats, sh.s, tipStride, tip.data(), sa.data(), tb.data(), clb.data(),
                           shortcut.data());
        // A missing tip's factor is 1.0 by the table and sum_j P[r][j] by
        // the general sum: equal to rounding.
        ExpectRelativelyEqual(shortcut, general, 1e-14);
    }
}

} // namespace
