#include "likelihood/chain_ln_like.h"

#include <cmath>

#include "interpreter/matrix_storage.h"
#include "likelihood/adgamma_likes.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/cond_likes.h"
#include "likelihood/run_state.h"

namespace {

// The matrices of node x's branch, when stale, into x's other space.
int RefreshTransProbs(NodeRec *x, int d, int c) {
    if (x->transProbStale != 1)
        return 0;
    ToggleBit(d, &x->transProbSpaceBits);
    NoteSpaceToggle(c, x, d, SPACE_TRANS_PROBS);
    return chainModels[d].fillTransProbs(x, d, c);
}

// The division's value for chain c in state s; 1 when it failed.
int DivisionValue(int d, int c, int s, QrlFlt *lnL) {
    ChainModel &m = chainModels[d];
    *lnL = 0.0;
    if (m.dataType == DATA_CONTINUOUS)
        return 0;
    if (m.divisionLnLike == nullptr)
        return 1;
    ChainTree *tree = GetChainTree(m.brlensParam, c, s);
    if (m.usesParsimony == 0) {
        if (m.fillTransProbs == nullptr || m.combineCondLikes == nullptr || m.combineRootCondLikes == nullptr ||
            m.rescaleCondLikes == nullptr)
            return 1;
        for (int k = 0; k < tree->interiorCount; k++) {
            NodeRec *p = tree->interiorPostorder[k];
            const bool nextToBottom = tree->rooted == 0 && p->ancestor->ancestor == nullptr;
            if (RefreshTransProbs(p->left, d, c) == 1 || RefreshTransProbs(p->right, d, c) == 1)
                return 1;
            if (nextToBottom && RefreshTransProbs(p, d, c) == 1)
                return 1;
            if (p->condLikeStale == 1) {
                int failed = nextToBottom ? m.combineRootCondLikes(p, d, c) : m.combineCondLikes(p, d, c);
                if (failed == 1)
                    return 1;
                if ((p->rescaleHere == 1 || TestBit(d, &p->scalerSetBits) == 1) && m.rescaleCondLikes(p, d, c) == 1)
                    return 1;
            }
        }
    }
    return m.divisionLnLike(tree->rootNode->left, d, c, lnL, chainId != nullptr ? chainId[c] : 0);
}

} // namespace

QrlFlt ChainLnLike(int chain) {
    const int s = curState[chain];
    QrlFlt total = 0.0;
    bool failed = false;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        if (m.lnLikeStale == 1) {
            QrlFlt lnL = 0.0;
            // A failure leaves minus infinity in the cache, so no later
            // read takes what the failed walk left as valid.
            if (DivisionValue(d, chain, s, &lnL) == 1 || !std::isfinite(lnL))
                lnL = -INFINITY;
            m.lnLikeCache[chain][s] = lnL;
        }
    }
    // The autocorrelated groups need every division's category values
    // first; each group's value lands in one cache, so it counts once.
    if (hasAdgamma == 1)
        UpdateAdgammaGroups(chain);
    for (int d = 0; d < numActiveDivisions; d++) {
        const ChainModel &m = chainModels[d];
        if (!std::isfinite(m.lnLikeCache[chain][s]))
            failed = true;
        total += m.lnLikeCache[chain][s];
    }
    return failed ? -INFINITY : total;
}
