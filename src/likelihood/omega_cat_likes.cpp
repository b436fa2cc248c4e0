#include "likelihood/omega_cat_likes.h"

#include <cmath>
#include <vector>

#include "interpreter/output.h"
#include "likelihood/chain_model.h"
#include "likelihood/cond_likes.h"
#include "likelihood/like_kernels.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"

namespace {

// The category frequency times the state frequency, category by category,
// laid out as a pattern's conditional likelihoods are.
std::vector<QrlFlt> mixtureWeights;

} // namespace

// The n-state functions run over every category that has matrices of its
// own, which here are the omega categories.
int CombineCondLikesOmegaCats(NodeRec *p, int division, int chain) {
    return CombineCondLikesNState(p, division, chain);
}

int CombineRootCondLikesOmegaCats(NodeRec *p, int division, int chain) {
    return CombineRootCondLikesNState(p, division, chain);
}

int RescaleCondLikesOmegaCats(NodeRec *p, int division, int chain) {
    return RescaleCondLikesNState(p, division, chain);
}

int DivisionLnLikeOmegaCats(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet) {
    const ChainModel &m = chainModels[division];
    const int s = m.modelStateCount;
    const int cats = m.omegaCatCount;
    const int state = curState[chain];
    *lnL = 0.0;
    const QrlFlt *pi = ParamSubValuesAt(m.statefreqParam, chain, state);
    const QrlFlt *f = ParamSubValuesAt(m.omegaParam, chain, state);
    const size_t values = static_cast<size_t>(cats) * s;
    mixtureWeights.resize(values);
    for (int k = 0; k < cats; k++)
        for (int j = 0; j < s; j++)
            mixtureWeights[static_cast<size_t>(k) * s + j] = f[k] * pi[j];

    // A pattern's categories follow each other, so the weighted sum over
    // categories and states is one sum over cats x s values.
    const int first = m.dummyPatternCount;
    const int patterns = m.patternCount - first;
    const QrlFlt *cl = CondLikesAt(p, division, chain) + static_cast<size_t>(first) * values;
    ActiveKernels().siteLikesN(patterns, 1, static_cast<int>(values), mixtureWeights.data(), cl, siteLikeScratch);

    const double *weights = numSitesOfPat + static_cast<size_t>(weightSet) * numPatterns + m.firstPattern + first;
    const QrlFlt *lnScalers = siteLnScalers[chain] + static_cast<size_t>(state) * numPatterns + m.firstPattern + first;
    QrlFlt sum = 0.0;
    for (int i = 0; i < patterns; i++) {
        const QrlFlt like = siteLikeScratch[i];
        if (!(like >= LIKE_EPSILON) || !std::isfinite(like)) {
            PrintMessage("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n",
                         messageIndent, division, i + first, like);
            *lnL = -INFINITY;
            return 1;
        }
        sum += (std::log(like) + lnScalers[i]) * weights[i];
    }
    if (!std::isfinite(sum)) {
        *lnL = -INFINITY;
        return 1;
    }
    *lnL = sum;
    return 0;
}
