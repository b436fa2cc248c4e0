/*
 * Turns a branch length into transition-probability matrices, one function per kind of model. Each
 * function works on the chain's current state, scales the branch by the division's rate and passes
 * the result to a closed form or to the eigen kernel. CurrentSets stands before the eigen kernel
 * and rebuilds stale sets on demand. The matrices go to the address TransProbsAt gives for the
 * node, packed one after another without gaps.
 */
#include "likelihood/trans_probs.h"

#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/closed_form_probs.h"
#include "likelihood/eigen_prob_fill.h"
#include "likelihood/eigen_sets.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"
#include "numerics/rate_categories.h"

namespace {

// Branch-length factor of a division: a branch counts substitutions per
// nucleotide, and a doublet or codon changes two or three of them.
double LengthFactor(const ChainModel &cm) {
    if (cm.dataType != DATA_DNA && cm.dataType != DATA_RNA)
        return 1.0;
    switch (cm.nucmodelCode) {
    case NUCMODEL_DOUBLET: return 2.0;
    case NUCMODEL_CODON: return 3.0;
    default: return 1.0;
    }
}

// The rate multiplier m of the division, divided by 1 - pinvar when
// withPinvar is set, so that a branch counts substitutions over all sites.
double BranchRate(const ChainModel &cm, int division, int chain, int withPinvar) {
    const double m = DivisionRateMultiplier(division, chain);
    // With pinvar 0.2 and m = 1 the rate is 1 / 0.8 = 1.25, since only 80% of the sites can
    // change. pinvar must stay below 1.
    if (withPinvar == 1 && cm.pinvarParam != nullptr)
        return m / (1.0 - ParamValuesAt(cm.pinvarParam, chain, curState[chain])[0]);
    return m;
}

// v_k = brlen x f x m x r_k for the gamma categories of the division, m as
// BranchRate gives it.
int CategoryLengths(const ChainModel &cm, const NodeRec *p, int division, int chain, double f, int withPinvar,
                    double *lengths) {
    const int state = curState[chain];
    const double *rates = cm.shapeParam != nullptr ? ParamSubValuesAt(cm.shapeParam, chain, state) : nullptr;
    const int count = cm.gammaCatCount;
    // A branch of 0.1 with f = 3, m = 1 and rates 0.5 and 1.5 gets the lengths 0.15 and 0.45.
    // Without a shape parameter each category gets the same base. lengths must have room for
    // gammaCatCount values.
    const double base = p->brlen * f * BranchRate(cm, division, chain, withPinvar);
    for (int k = 0; k < count; k++)
        lengths[k] = rates != nullptr ? base * rates[k] : base;
    return count;
}

const double *StateFreqs(const ChainModel &cm, int chain) {
    return ParamSubValuesAt(cm.statefreqParam, chain, curState[chain]);
}

// The current eigen sets of the division, rebuilt first when stale; null
// when they could not be built.
const double *CurrentSets(int division, int chain) {
    const ChainModel &cm = chainModels[division];
    // The flag is looked up for the chain's current state alone, so stale sets in the spare state
    // do not cause a rebuild.
    if (cm.cijkStale[chain][curState[chain]] == 1 && RecomputeCijk(division, chain) == 1)
        return nullptr;
    return CijkAt(division, chain, curState[chain]);
}

} // namespace

int FillTransProbsNst1(NodeRec *p, int division, int chain) {
    const ChainModel &cm = chainModels[division];
    double lengths[maxRateCategories];
    const int count = CategoryLengths(cm, p, division, chain, 1.0, 1, lengths);
    FillF81Probs(TransProbsAt(p, division, chain), StateFreqs(cm, chain), lengths, count);
    return 0;
}

int FillTransProbsNst2(NodeRec *p, int division, int chain) {
    const ChainModel &cm = chainModels[division];
    double lengths[maxRateCategories];
    const int count = CategoryLengths(cm, p, division, chain, 1.0, 1, lengths);
    const double kappa = ParamValuesAt(cm.tratioParam, chain, curState[chain])[0];
    FillHkyProbs(TransProbsAt(p, division, chain), StateFreqs(cm, chain), kappa, lengths, count);
    return 0;
}

int FillTransProbsEigen(NodeRec *p, int division, int chain) {
    const ChainModel &cm = chainModels[division];
    const double *set = CurrentSets(division, chain);
    if (set == nullptr)
        return 1;
    double lengths[maxRateCategories];
    const int count = CategoryLengths(cm, p, division, chain, LengthFactor(cm), 1, lengths);
    const int n = cm.modelStateCount;
    // A set starts with 2n numbers, and the coefficients follow. One set serves all rate
    // categories here, as only the lengths differ.
    fillEigenProbs(TransProbsAt(p, division, chain), n, set, set + 2 * n, lengths, count);
    return 0;
}

int FillTransProbsEigenSets(NodeRec *p, int division, int chain) {
    const ChainModel &cm = chainModels[division];
    const double *set = CurrentSets(division, chain);
    if (set == nullptr)
        return 1;
    const int n = cm.modelStateCount;
    // Each set carries its gamma rate or omega value; the branch still takes
    // the division's rate.
    const double v = p->brlen * LengthFactor(cm) * BranchRate(cm, division, chain, 0);
    double *P = TransProbsAt(p, division, chain);
    // Each set yields a single matrix, so P moves by n x n and the kernel gets a count of 1. The
    // sets are equally large, which makes cijkSize / cijkSetCount the step from one to the next.
    for (int s = 0; s < cm.cijkSetCount; s++) {
        fillEigenProbs(P, n, set, set + 2 * n, &v, 1);
        P += n * n;
        set += cm.cijkSize / cm.cijkSetCount;
    }
    return 0;
}

int FillTransProbsBinary(NodeRec *p, int division, int chain) {
    const ChainModel &cm = chainModels[division];
    double lengths[maxRateCategories];
    // withPinvar is 0, so unlike in FillTransProbsNst1 the rate is not divided by 1 - pinvar.
    const int count = CategoryLengths(cm, p, division, chain, 1.0, 0, lengths);
    const double *pi = StateFreqs(cm, chain);
    FillBinaryProbs(TransProbsAt(p, division, chain), pi[0], pi[1], lengths, count);
    return 0;
}

int FillTransProbsStandard(NodeRec *p, int division, int chain) {
    const ChainModel &cm = chainModels[division];
    double lengths[maxRateCategories];
    const int count = CategoryLengths(cm, p, division, chain, 1.0, 0, lengths);
    double *P = TransProbsAt(p, division, chain);
    const ParamRecord *freqParam = cm.statefreqParam;
    // Equal frequencies need no eigen sets. P moves on only for classes that occur, unordered ones
    // first and then ordered, as PlaceTransProbs laid them out; another order here would give
    // patterns the matrices of a different class.
    if (freqParam->priorComboId == PRIOR_COMBO_SYMDIR_INFINITE) {
        for (int n = 2; n <= NUM_UNORDERED_CLASSES + 1; n++) {
            if (cm.hasUnordered[n - 2] == 1) {
                FillUnorderedEqualProbs(P, n, lengths, count);
                P += count * n * n;
            }
        }
        for (int n = 3; n <= NUM_ORDERED_CLASSES + 2; n++) {
            if (cm.hasOrdered[n - 3] == 1) {
                FillOrderedEqualProbs(P, n, lengths, count);
                P += count * n * n;
            }
        }
        return 0;
    }
    const double *freqs = StateFreqs(cm, chain);
    if (cm.hasUnordered[0] == 1) {
        // Beta categories are the outer loop, each with its own pair of frequencies. Category b
        // starts at b x count x 4, so with 4 gamma categories the second one starts at 16.
        for (int b = 0; b < cm.betaCatCount; b++) {
            FillBinaryProbs(P, freqs[2 * b], freqs[2 * b + 1], lengths, count);
            P += count * 4;
        }
    }
    if (cm.cijkSize <= 0)
        return 0;
    const double *set = CurrentSets(division, chain);
    if (set == nullptr)
        return 1;
    // Each multistate character's matrices follow the binary blocks in
    // pattern order, where patternTransProbPos finds them.
    int first = 0, entries = 0;
    DivisionSympiEntries(freqParam, division, &first, &entries);
    for (int e = first; e < first + entries; e++) {
        const int n = freqParam->sympiStateCount[e];
        fillEigenProbs(P, n, set, set + 2 * n, lengths, count);
        P += count * n * n;
        // A set takes 2n + n x n x n numbers, so 3 states need 6 + 27 = 33. Entries may differ in
        // n, so P and set each advance by the size just used.
        set += n * (n * n + 2);
    }
    return 0;
}
