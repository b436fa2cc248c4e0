#include "likelihood/cond_likes.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/invariable_sites.h"
#include "likelihood/like_kernels.h"
#include "likelihood/like_storage.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"
#include "likelihood/term_states.h"

namespace {

// The covarion amino-acid model: 20 states on and 20 off.
constexpr int MAX_COVARION_STATES = 40;

#ifndef NDEBUG
// Per chain: whether a proposal is open, and per (node, division, kind) the
// toggles since it opened.
std::vector<char> proposalOpen;
std::vector<std::vector<unsigned char>> toggleCounts;

size_t ToggleIndex(int number, int division, int kind) {
    return (static_cast<size_t>(number) * MAX_DIVISIONS + division) * 2 + kind;
}
#endif

// How a child enters a combination: its table and either its conditional
// likelihoods or (an unambiguous tip) its termState offsets.
struct Child {
    const double *table;
    const double *cl;
    const int *states;
};

// 1 for a tip that holds one state or is missing in the division.
bool Unambiguous(const NodeRec *x, const ChainModel &m) {
    return x->left == nullptr && m.partAmbigRow[x->number] == 0;
}

// The table of child x, whose matrices are those of node owner's branch,
// in buffer: a tip table for the shortcut, else the transposed matrices.
Child PrepareChild(const NodeRec *x, const NodeRec *owner, int d, int c, int cats, double *buffer, bool shortcut) {
    const ChainModel &m = chainModels[d];
    const int s = m.modelStateCount;
    const QrlFlt *p = TransProbsAt(owner, d, c);
    if (shortcut) {
        BuildTipTable(cats, m.dataStateCount, s, p, buffer);
        return {buffer, nullptr, termState + static_cast<size_t>(x->number) * numPatterns + m.firstPattern};
    }
    TransposeMatrices(cats, s, p, buffer);
    return {buffer, CondLikesAt(x, d, c), nullptr};
}

// The categories with matrices of their own: the gamma categories, or the
// omega categories of a codon model, which then has one gamma category.
int MatrixCategories(const ChainModel &m) { return m.gammaCatCount * m.omegaCatCount; }

int Combine(NodeRec *p, int d, int c, bool root, bool fourState, bool tipTables = true) {
    const ChainModel &m = chainModels[d];
    ToggleBit(d, &p->condLikeSpaceBits);
    NoteSpaceToggle(c, p, d, SPACE_COND_LIKES);
    const LikeKernels &k = ActiveKernels();
    const int cats = MatrixCategories(m);
    const int s = m.modelStateCount;
    const int patterns = m.patternCount;
    const int tipStride = (m.dataStateCount + 1) * s;
    // At the root the bottom tip takes the shortcut when it qualifies, a
    // child only when the other does not, and a partly ambiguous bottom tip
    // turns every shortcut off.
    bool shortcutA = tipTables && Unambiguous(p->left, m), shortcutB = tipTables && Unambiguous(p->right, m),
         shortcutT = false;
    if (root && tipTables) {
        // The bottom tip's only link is p, its left.
        shortcutT = m.partAmbigRow[p->ancestor->number] == 0;
        const bool one = shortcutA != shortcutB;
        shortcutA = shortcutA && one && shortcutT;
        shortcutB = shortcutB && one && shortcutT;
    }
    Child a = PrepareChild(p->left, p->left, d, c, cats, preLikes, shortcutA);
    Child b = PrepareChild(p->right, p->right, d, c, cats, preLikesRight, shortcutB);
    QrlFlt *out = CondLikesAt(p, d, c);
    if (a.states != nullptr && b.states == nullptr)
        std::swap(a, b);
    // Now a tip, if any, is b.
    if (a.states == nullptr && b.states == nullptr) {
        if (fourState)
            k.combine4InnerInner(patterns, cats, a.table, a.cl, b.table, b.cl, out);
        else
            k.combineNInnerInner(patterns, cats, s, a.table, a.cl, b.table, b.cl, out);
    } else if (a.states == nullptr) {
        if (fourState)
            k.combine4TipInner(patterns, cats, b.table, b.states, a.table, a.cl, out);
        else
            k.combineNTipInner(patterns, cats, s, tipStride, b.table, b.states, a.table, a.cl, out);
    } else if (fourState) {
        k.combine4TipTip(patterns, cats, a.table, a.states, b.table, b.states, out);
    } else {
        k.combineNTipTip(patterns, cats, s, tipStride, a.table, a.states, b.table, b.states, out);
    }
    if (root) {
        // The bottom tip hangs on p's own branch.
        Child t = PrepareChild(p->ancestor, p, d, c, cats, preLikesAnc, shortcutT);
        if (t.states != nullptr) {
            if (fourState)
                k.multiply4Tip(patterns, cats, t.table, t.states, out);
            else
                k.multiplyNTip(patterns, cats, s, tipStride, t.table, t.states, out);
        } else if (fourState) {
            k.multiply4Inner(patterns, cats, t.table, t.cl, out);
        } else {
            k.multiplyNInner(patterns, cats, s, t.table, t.cl, out);
        }
    }
    return 0;
}

int Rescale(NodeRec *p, int d, int c, int perPattern) {
    const ChainModel &m = chainModels[d];
    const int n = numChainTaxa;
    const int b = TestBit(d, &p->condLikeSpaceBits);
    QrlFlt *factors = nodeLnScalers[c] + static_cast<size_t>(2 * (p->number - n)) * numPatterns + m.firstPattern;
    QrlFlt *current = factors + static_cast<size_t>(b) * numPatterns;
    const QrlFlt *left = factors + static_cast<size_t>(1 - b) * numPatterns;
    QrlFlt *site = siteLnScalers[c] + static_cast<size_t>(curState[c]) * numPatterns + m.firstPattern;
    if (TestBit(d, &p->scalerSetBits) == 1) {
        for (int i = 0; i < m.patternCount; i++)
            site[i] -= left[i];
        ToggleBit(d, &p->scalerSetBits);
    }
    if (p->rescaleHere != 1)
        return 0;
    if (ActiveKernels().rescale(m.patternCount, perPattern, CondLikesAt(p, d, c), current) >= 0)
        return 1;
    for (int i = 0; i < m.patternCount; i++)
        site[i] += current[i];
    SetBitOn(d, &p->scalerSetBits);
    return 0;
}

// ln(e^x + e^y) without overflow.
double LogSum(double x, double y) {
    double hi = x > y ? x : y, lo = x > y ? y : x;
    if (std::isinf(hi))
        return hi;
    return hi + std::log1p(std::exp(lo - hi));
}

int DivisionLnLike(NodeRec *p, int d, int c, QrlFlt *lnL, int weightSet, bool fourState) {
    const ChainModel &m = chainModels[d];
    const int s = m.modelStateCount;
    const int cats = m.gammaCatCount;
    const int state = curState[c];
    *lnL = 0.0;

    const QrlFlt *freqs = ParamSubValuesAt(m.statefreqParam, c, state);
    // Covarion models weigh the on and off copies of each state.
    std::array<QrlFlt, MAX_COVARION_STATES> covarion;
    if (!fourState && m.switchratesParam != nullptr && s <= MAX_COVARION_STATES) {
        const QrlFlt *sw = ParamValuesAt(m.switchratesParam, c, state);
        const QrlFlt w = sw[0] / (sw[0] + sw[1]);
        const int half = s / 2;
        for (int j = 0; j < half; j++) {
            covarion[static_cast<size_t>(j)] = w * freqs[j];
            covarion[static_cast<size_t>(j + half)] = (1.0 - w) * freqs[j];
        }
        freqs = covarion.data();
    }
    const QrlFlt pinvar = m.pinvarParam != nullptr ? ParamValuesAt(m.pinvarParam, c, state)[0] : 0.0;
    const QrlFlt weight = m.pinvarParam != nullptr ? (1.0 - pinvar) / cats : 1.0 / cats;
    const QrlFlt *cl = CondLikesAt(p, d, c);
    if (fourState)
        ActiveKernels().siteLikes4(m.patternCount, cats, freqs, cl, siteLikeScratch);
    else
        ActiveKernels().siteLikesN(m.patternCount, cats, s, freqs, cl, siteLikeScratch);

    const double *weights = numSitesOfPat + static_cast<size_t>(weightSet) * numPatterns + m.firstPattern;
    const QrlFlt *lnScalers = siteLnScalers[c] + static_cast<size_t>(state) * numPatterns + m.firstPattern;
    QrlFlt sum = 0.0;
    for (int i = 0; i < m.patternCount; i++) {
        QrlFlt like = weight * siteLikeScratch[i];
        QrlFlt siteLnLike = 0.0;
        QrlFlt likeI = 0.0;
        bool huge = false;
        if (m.pinvarParam != nullptr) {
            const QrlFlt *inv = m.invCondLikesOfDiv + static_cast<size_t>(i) * s;
            for (int j = 0; j < s; j++)
                likeI += freqs[j] * inv[j];
            const QrlFlt up = std::exp(-lnScalers[i]);
            if (std::isfinite(up) || likeI == 0.0) {
                if (likeI != 0.0)
                    like += pinvar * likeI * up;
            } else {
                // On a large tree the invariable part no longer fits the
                // scale of the scaled part; add the two in log space.
                huge = true;
                siteLnLike = LogSum(std::log(like) + lnScalers[i], std::log(pinvar * likeI));
            }
        }
        if (!huge) {
            if (!(like >= LIKE_EPSILON) || !std::isfinite(like)) {
                if (!fourState && m.pinvarParam != nullptr) {
                    std::printf("lnScaler[%d] = %lf likeI = %lf\n", i, lnScalers[i], likeI);
                    std::fflush(stdout);
                }
                PrintMessage("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n",
                             messageIndent, d, i, like);
                *lnL = -INFINITY;
                return 1;
            }
            siteLnLike = std::log(like) + lnScalers[i];
        }
        sum += siteLnLike * weights[i];
    }
    if (!std::isfinite(sum)) {
        *lnL = -INFINITY;
        return 1;
    }
    *lnL = sum;
    return 0;
}

int DivisionLnLikeBinaryImpl(NodeRec *p, int d, int c, QrlFlt *lnL, int weightSet) {
    const ChainModel &m = chainModels[d];
    const int cats = m.gammaCatCount;
    const int state = curState[c];
    *lnL = 0.0;
    const QrlFlt *freqs = ParamSubValuesAt(m.statefreqParam, c, state);
    ActiveKernels().siteLikesN(m.patternCount, cats, 2, freqs, CondLikesAt(p, d, c), siteLikeScratch);
    const QrlFlt *lnScalers = siteLnScalers[c] + static_cast<size_t>(state) * numPatterns + m.firstPattern;
    // Invariable sites: the variable part weighs 1 - pinvar, and a pattern
    // that one state can explain everywhere adds pinvar times its frequency.
    const QrlFlt pinvar = m.pinvarParam != nullptr ? ParamValuesAt(m.pinvarParam, c, state)[0] : 0.0;
    const QrlFlt weight = (1.0 - pinvar) / cats;
    auto invariable = [&](int i) {
        return m.pinvarParam != nullptr ? InvariablePart(pinvar, freqs, m.invCondLikesOfDiv + 2 * i, 2) : 0.0;
    };
    QrlFlt unobserved = 0.0;
    for (int i = 0; i < m.dummyPatternCount; i++)
        unobserved += siteLikeScratch[i] * weight * std::exp(lnScalers[i]) + invariable(i);
    const QrlFlt observed = 1.0 - unobserved;
    // At or below the smallest value the correction would add a huge
    // positive term: the state is rejected instead.
    if (!(observed > LIKE_EPSILON)) {
        PrintMessage("%s   WARNING: p(Observed) < LIKE_EPSILON - for division %d p(Observed) = %1.30lf\n",
                     messageIndent, d, observed);
        *lnL = -INFINITY;
        return 1;
    }
    const double *weights = numSitesOfPat + static_cast<size_t>(weightSet) * numPatterns + m.firstPattern;
    QrlFlt sum = 0.0;
    for (int i = m.dummyPatternCount; i < m.patternCount; i++) {
        QrlFlt like = 0.0, siteLnLike = 0.0;
        if (!InvariableSiteLnLike(siteLikeScratch[i] * weight, lnScalers[i], invariable(i), &siteLnLike, &like)) {
            PrintMessage("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n",
                         messageIndent, d, i, like);
            *lnL = -INFINITY;
            return 1;
        }
        sum += siteLnLike * weights[i];
    }
    // The correction counts the kept characters, whatever the weights.
    sum -= std::log(observed) * m.siteCount;
    if (!std::isfinite(sum)) {
        *lnL = -INFINITY;
        return 1;
    }
    *lnL = sum;
    return 0;
}

} // namespace

#ifndef NDEBUG
void OpenProposalChecks(int chain) {
    const size_t slots = static_cast<size_t>(chain) + 1;
    if (proposalOpen.size() < slots) {
        proposalOpen.resize(slots, 0);
        toggleCounts.resize(slots);
    }
    toggleCounts[static_cast<size_t>(chain)].assign(ToggleIndex(2 * numChainTaxa, 0, 0), 0);
    proposalOpen[static_cast<size_t>(chain)] = 1;
}

void CloseProposalChecks(int chain) {
    if (static_cast<size_t>(chain) < proposalOpen.size())
        proposalOpen[static_cast<size_t>(chain)] = 0;
}

void NoteSpaceToggle(int chain, const NodeRec *p, int division, int kind) {
    if (static_cast<size_t>(chain) >= proposalOpen.size() || proposalOpen[static_cast<size_t>(chain)] == 0)
        return;
    unsigned char &count = toggleCounts[static_cast<size_t>(chain)][ToggleIndex(p->number, division, kind)];
    // A second toggle would overwrite the space a rejection returns to.
    assert(count == 0 && "a node's space toggled twice within one proposal");
    count = 1;
}
#else
void OpenProposalChecks(int) {}
void CloseProposalChecks(int) {}
void NoteSpaceToggle(int, const NodeRec *, int, int) {}
#endif

int CombineCondLikesFourState(NodeRec *p, int division, int chain) { return Combine(p, division, chain, false, true); }
int CombineRootCondLikesFourState(NodeRec *p, int division, int chain) {
    return Combine(p, division, chain, true, true);
}
int CombineCondLikesNState(NodeRec *p, int division, int chain) { return Combine(p, division, chain, false, false); }
int CombineRootCondLikesNState(NodeRec *p, int division, int chain) {
    return Combine(p, division, chain, true, false);
}

// Restriction data: two states, no tip tables.
int CombineCondLikesBinary(NodeRec *p, int division, int chain) {
    return Combine(p, division, chain, false, false, false);
}
int CombineRootCondLikesBinary(NodeRec *p, int division, int chain) {
    return Combine(p, division, chain, true, false, false);
}

int RescaleCondLikesFourState(NodeRec *p, int division, int chain) {
    return Rescale(p, division, chain, 4 * chainModels[division].gammaCatCount);
}
int RescaleCondLikesNState(NodeRec *p, int division, int chain) {
    const ChainModel &m = chainModels[division];
    return Rescale(p, division, chain, MatrixCategories(m) * m.modelStateCount);
}

int DivisionLnLikeFourState(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet) {
    return DivisionLnLike(p, division, chain, lnL, weightSet, true);
}
int DivisionLnLikeNState(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet) {
    return DivisionLnLike(p, division, chain, lnL, weightSet, false);
}
int DivisionLnLikeBinary(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet) {
    return DivisionLnLikeBinaryImpl(p, division, chain, lnL, weightSet);
}
