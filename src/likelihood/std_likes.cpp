// The likelihood slots of standard-character divisions. Each pattern has
// its own state count k and finds its matrices and frequencies through the
// per-pattern positions of the chain model record; a binary pattern under
// beta categories carries betaCatCount x gammaCatCount categories, beta
// outer. The arithmetic goes pattern by pattern to the active kernels.
#include <cmath>
#include <cstring>
#include <vector>

#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"
#include "likelihood/invariable_sites.h"
#include "likelihood/cond_likes.h"
#include "likelihood/like_kernels.h"
#include "likelihood/like_storage.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"
#include "model/division_model.h"

namespace {

int PatternCats(const ChainModel &m, int states) {
    return states == 2 ? m.gammaCatCount * m.betaCatCount : m.gammaCatCount;
}

// The transposed matrices of one child for the pattern class last used,
// rebuilt only when the class changes.
struct ChildTable {
    const QrlFlt *matrices = nullptr;
    std::vector<double> table;
    int pos = -1, states = 0;

    void Reset(const QrlFlt *m) {
        matrices = m;
        pos = -1;
    }

    const double *For(int pos_, int states_, int cats) {
        if (pos_ != pos || states_ != states) {
            table.resize(static_cast<size_t>(cats) * states_ * states_);
            TransposeMatrices(cats, states_, matrices + pos_, table.data());
            pos = pos_;
            states = states_;
        }
        return table.data();
    }
};

int CombineStandard(NodeRec *p, int d, int c, bool root) {
    const ChainModel &m = chainModels[d];
    ToggleBit(d, &p->condLikeSpaceBits);
    NoteSpaceToggle(c, p, d, SPACE_COND_LIKES);
    const LikeKernels &k = ActiveKernels();
    static thread_local ChildTable ta, tb, tt;
    ta.Reset(TransProbsAt(p->left, d, c));
    tb.Reset(TransProbsAt(p->right, d, c));
    // The bottom tip hangs on p's own branch.
    if (root)
        tt.Reset(TransProbsAt(p, d, c));
    const QrlFlt *cla = CondLikesAt(p->left, d, c);
    const QrlFlt *clb = CondLikesAt(p->right, d, c);
    const QrlFlt *clt = root ? CondLikesAt(p->ancestor, d, c) : nullptr;
    QrlFlt *out = CondLikesAt(p, d, c);
    for (int i = 0; i < m.patternCount; i++) {
        const int s = m.patternStates[i];
        const int cats = PatternCats(m, s);
        const int pos = m.patternTransProbPos[i];
        k.combineNInnerInner(1, cats, s, ta.For(pos, s, cats), cla, tb.For(pos, s, cats), clb, out);
        const size_t step = static_cast<size_t>(cats) * s;
        if (root) {
            k.multiplyNInner(1, cats, s, tt.For(pos, s, cats), clt, out);
            clt += step;
        }
        cla += step;
        clb += step;
        out += step;
    }
    return 0;
}

// 1 for a division whose coding conditions on the unobservable patterns.
bool Conditioned(int d) {
    const char *coding = divisionModels[d].coding;
    return std::strcmp(coding, "Variable") == 0 || std::strcmp(coding, "Informative") == 0;
}

// The probability that every taxon shows one state, summed over the k
// states, for the pattern class at matrices pos and frequencies pi: a
// pruning pass of its own over the chain's current tree, since these
// columns are not among the division's patterns.
QrlFlt ConstantColumnsProbability(const ChainModel &m, int d, int c, int pos, int s, const QrlFlt *pi) {
    const ChainTree *tree = GetChainTree(m.brlensParam, c, curState[c]);
    const int cats = m.gammaCatCount;
    const size_t per = static_cast<size_t>(cats) * s;
    static thread_local std::vector<double> values;
    values.assign(static_cast<size_t>(2 * numChainTaxa + 1) * per, 0.0);
    auto at = [&](const NodeRec *x) { return values.data() + static_cast<size_t>(x->number) * per; };
    // The factor of child x for start state r: sum over j of P[r][j] L_x[j].
    auto factor = [&](const NodeRec *x, const QrlFlt *P, int g, int r, int state) {
        const QrlFlt *row = P + (static_cast<size_t>(g) * s + r) * s;
        if (x->left == nullptr)
            return row[state];
        const double *l = at(x) + static_cast<size_t>(g) * s;
        double sum = 0.0;
        for (int j = 0; j < s; j++)
            sum += row[j] * l[j];
        return sum;
    };
    QrlFlt total = 0.0;
    for (int state = 0; state < s; state++) {
        for (int n = 0; n < tree->interiorCount; n++) {
            NodeRec *x = tree->interiorPostorder[n];
            const bool nextToBottom = tree->rooted == 0 && x->ancestor->ancestor == nullptr;
            const QrlFlt *pa = TransProbsAt(x->left, d, c) + pos;
            const QrlFlt *pb = TransProbsAt(x->right, d, c) + pos;
            const QrlFlt *pt = TransProbsAt(x, d, c) + pos;
            double *out = at(x);
            for (int g = 0; g < cats; g++)
                for (int r = 0; r < s; r++) {
                    double v = factor(x->left, pa, g, r, state) * factor(x->right, pb, g, r, state);
                    if (nextToBottom)
                        v *= pt[(static_cast<size_t>(g) * s + r) * s + state];
                    out[static_cast<size_t>(g) * s + r] = v;
                }
        }
        const double *top = at(tree->rootNode->left);
        for (int g = 0; g < cats; g++)
            for (int r = 0; r < s; r++)
                total += pi[r] * top[static_cast<size_t>(g) * s + r] / cats;
    }
    return total;
}

// At or below the smallest value the correction would add a huge positive
// term: the state is rejected instead. true after the warning.
bool NoObservable(QrlFlt observed, int d, QrlFlt *lnL) {
    if (observed > LIKE_EPSILON)
        return false;
    PrintMessage("%s   WARNING: p(Observed) < LIKE_EPSILON - for division %d p(Observed) = %1.30lf\n", messageIndent,
                 d, observed);
    *lnL = -INFINITY;
    return true;
}

struct ClassCorrection {
    int pos, freqPos, states;
    QrlFlt lnObserved;
};

} // namespace

int CombineCondLikesStandard(NodeRec *p, int division, int chain) { return CombineStandard(p, division, chain, false); }
int CombineRootCondLikesStandard(NodeRec *p, int division, int chain) {
    return CombineStandard(p, division, chain, true);
}

int RescaleCondLikesStandard(NodeRec *p, int division, int chain) {
    const ChainModel &m = chainModels[division];
    const int n = numChainTaxa;
    const int b = TestBit(division, &p->condLikeSpaceBits);
    QrlFlt *factors = nodeLnScalers[chain] + static_cast<size_t>(2 * (p->number - n)) * numPatterns + m.firstPattern;
    QrlFlt *current = factors + static_cast<size_t>(b) * numPatterns;
    const QrlFlt *left = factors + static_cast<size_t>(1 - b) * numPatterns;
    QrlFlt *site = siteLnScalers[chain] + static_cast<size_t>(curState[chain]) * numPatterns + m.firstPattern;
    if (TestBit(division, &p->scalerSetBits) == 1) {
        for (int i = 0; i < m.patternCount; i++)
            site[i] -= left[i];
        ToggleBit(division, &p->scalerSetBits);
    }
    if (p->rescaleHere != 1)
        return 0;
    const LikeKernels &k = ActiveKernels();
    QrlFlt *cl = CondLikesAt(p, division, chain);
    for (int i = 0; i < m.patternCount; i++) {
        const int perPattern = m.patternStates[i] * PatternCats(m, m.patternStates[i]);
        if (k.rescale(1, perPattern, cl, current + i) >= 0)
            return 1;
        cl += perPattern;
    }
    for (int i = 0; i < m.patternCount; i++)
        site[i] += current[i];
    SetBitOn(division, &p->scalerSetBits);
    return 0;
}

int DivisionLnLikeStandard(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet) {
    const ChainModel &m = chainModels[division];
    const int state = curState[chain];
    const int gamma = m.gammaCatCount;
    *lnL = 0.0;
    const QrlFlt *freqs = ParamSubValuesAt(m.statefreqParam, chain, state);
    const QrlFlt *lnScalers = siteLnScalers[chain] + static_cast<size_t>(state) * numPatterns + m.firstPattern;
    const double *weights = numSitesOfPat + static_cast<size_t>(weightSet) * numPatterns + m.firstPattern;
    const double *counts = numSitesOfPat + m.firstPattern;
    const LikeKernels &k = ActiveKernels();
    const QrlFlt *cl = CondLikesAt(p, division, chain);
    const bool conditioned = Conditioned(division);
    std::vector<ClassCorrection> classes;
    // The dummy patterns stand for the binary characters, which are the
    // kept characters that are not multistate.
    QrlFlt binaryCount = m.siteCount;
    for (int i = m.dummyPatternCount; i < m.patternCount; i++)
        if (m.patternStates[i] > 2)
            binaryCount -= counts[i];
    // Invariable sites: the variable part weighs 1 - pinvar, and a pattern
    // that one state can explain everywhere adds pinvar times its frequency
    // (averaged over the beta categories of a binary pattern).
    const QrlFlt pinvar = m.pinvarParam != nullptr ? ParamValuesAt(m.pinvarParam, chain, state)[0] : 0.0;
    const QrlFlt *inv = m.invCondLikesOfDiv;
    QrlFlt unobservedBinary = 0.0, sum = 0.0;
    for (int i = 0; i < m.patternCount; i++) {
        const int s = m.patternStates[i];
        const int cats = PatternCats(m, s);
        const QrlFlt *pi = freqs + m.patternFreqPos[i];
        QrlFlt invariable = 0.0;
        if (inv != nullptr) {
            const int sets = s == 2 ? m.betaCatCount : 1;
            for (int b = 0; b < sets; b++)
                invariable += InvariablePart(pinvar, pi + 2 * b, inv, s) / sets;
            inv += s;
        }
        if (i == m.dummyPatternCount && conditioned && m.dummyPatternCount > 0 && binaryCount > 0.0) {
            const QrlFlt observed = 1.0 - unobservedBinary;
            if (NoObservable(observed, division, lnL))
                return 1;
            sum -= std::log(observed) * binaryCount;
        }
        QrlFlt lnObserved = 0.0;
        if (i >= m.dummyPatternCount && conditioned && s > 2) {
            // A k-state character is conditioned on its own k constant
            // columns, under its own matrices and frequencies.
            const int pos = m.patternTransProbPos[i];
            const ClassCorrection *found = nullptr;
            for (const ClassCorrection &e : classes)
                if (e.pos == pos && e.freqPos == m.patternFreqPos[i] && e.states == s)
                    found = &e;
            if (found == nullptr) {
                // Every constant column is also invariable, with frequencies
                // that sum to 1.
                const QrlFlt observed =
                    (1.0 - pinvar) * (1.0 - ConstantColumnsProbability(m, division, chain, pos, s, pi));
                if (NoObservable(observed, division, lnL))
                    return 1;
                classes.push_back({pos, m.patternFreqPos[i], s, std::log(observed)});
                found = &classes.back();
            }
            lnObserved = found->lnObserved;
        }
        QrlFlt like = 0.0;
        if (s == 2) {
            for (int b = 0; b < m.betaCatCount; b++) {
                QrlFlt part = 0.0;
                k.siteLikesN(1, gamma, 2, pi + 2 * b, cl + static_cast<size_t>(b) * gamma * 2, &part);
                like += part;
            }
        } else {
            k.siteLikesN(1, cats, s, pi, cl, &like);
        }
        like *= (1.0 - pinvar) / cats;
        cl += static_cast<size_t>(cats) * s;
        if (i < m.dummyPatternCount) {
            unobservedBinary += like * std::exp(lnScalers[i]) + invariable;
            continue;
        }
        QrlFlt siteLnLike = 0.0;
        if (!InvariableSiteLnLike(like, lnScalers[i], invariable, &siteLnLike, &like)) {
            PrintMessage("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n",
                         messageIndent, division, i, like);
            *lnL = -INFINITY;
            return 1;
        }
        sum += siteLnLike * weights[i] - lnObserved * counts[i];
    }
    if (!std::isfinite(sum)) {
        *lnL = -INFINITY;
        return 1;
    }
    *lnL = sum;
    return 0;
}
