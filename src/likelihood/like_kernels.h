// The arithmetic of the pruning step, the rescaling and the site sum as flat
// functions over plain arrays with explicit sizes. Each kernel reads its
// inputs and writes one output block; which node or space the arrays belong
// to is the caller's business.
//
// A child enters a combination through a per-category table T:
//   interior child (or an ambiguous tip): T[g][j][r] = P_g[r][j], s x s per
//     category, read against the child's conditional likelihoods;
//   unambiguous tip: T[g][k][r] = sum over copies m of P_g[r][m n + k], then
//     s entries of 1.0 (a missing state), (n + 1) x s per category, read at
//     the tip's termState offset of the pattern.
// Every kernel has a plain reference version; the vectorised versions (AVX2
// with FMA) equal it to 1e-12 relative and are chosen once at start-up.
#pragma once

// The table of a child from its matrices P (cats x s x s, row r = parent state).
void TransposeMatrices(int cats, int s, const double *p, double *table);
// The tip table of a child, n observed states, s = n x copies model states.
void BuildTipTable(int cats, int n, int s, const double *p, double *table);

// One implementation of every kernel. patterns and cats give the extent; s
// the states; tipStride the doubles per category of a tip table.
struct LikeKernels {
    const char *name;
    // out[i][g][r] = (sum_j Ta[g][j][r] cla[i][g][j]) (sum_j Tb[g][j][r] clb[i][g][j])
    void (*combine4InnerInner)(int patterns, int cats, const double *ta, const double *cla, const double *tb,
                               const double *clb, double *out);
    void (*combine4TipInner)(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                             const double *clb, double *out);
    void (*combine4TipTip)(int patterns, int cats, const double *ta, const int *statesA, const double *tb,
                           const int *statesB, double *out);
    // out[i][g][r] *= the factor of one more child (the bottom tip of a root).
    void (*multiply4Inner)(int patterns, int cats, const double *t, const double *cl, double *out);
    void (*multiply4Tip)(int patterns, int cats, const double *t, const int *states, double *out);

    void (*combineNInnerInner)(int patterns, int cats, int s, const double *ta, const double *cla, const double *tb,
                               const double *clb, double *out);
    void (*combineNTipInner)(int patterns, int cats, int s, int tipStride, const double *ta, const int *statesA,
                             const double *tb, const double *clb, double *out);
    void (*combineNTipTip)(int patterns, int cats, int s, int tipStride, const double *ta, const int *statesA,
                           const double *tb, const int *statesB, double *out);
    void (*multiplyNInner)(int patterns, int cats, int s, const double *t, const double *cl, double *out);
    void (*multiplyNTip)(int patterns, int cats, int s, int tipStride, const double *t, const int *states,
                         double *out);

    // Divides each pattern's perPattern values by their largest and writes
    // ln of it to lnScale[i]. Returns -1, or the first pattern whose largest
    // value is 0 or not finite (that pattern and the later ones are left
    // as they were).
    int (*rescale)(int patterns, int perPattern, double *cl, double *lnScale);

    // like[i] = sum over categories g and states j of pi[j] cl[i][g][j].
    void (*siteLikes4)(int patterns, int cats, const double *pi, const double *cl, double *like);
    void (*siteLikesN)(int patterns, int cats, int s, const double *pi, const double *cl, double *like);
};

// The plain versions: the test oracle, and the choice on any CPU.
const LikeKernels &ReferenceKernels();
// The AVX2 and FMA versions, or nullptr when the CPU lacks them.
const LikeKernels *VectorKernels();
// The kernels in use: chosen once, on first use, for this CPU.
const LikeKernels &ActiveKernels();
