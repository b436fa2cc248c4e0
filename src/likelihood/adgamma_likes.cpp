/*
 * Computes likelihoods in which the gamma rate category of a character depends on that of the
 * previous character in its group. InitAdgammaSites groups the divisions and records the distances
 * between neighbours; it has to run before the likelihood calls. DivisionLnLikeAdgamma then writes
 * per-category pattern likelihoods into rateProbs, and UpdateAdgammaGroups runs
 * AutocorrGammaLnLike over them, so the division passes must come first. The transition matrices
 * in markovTis are shared by the groups and chains and refilled at the start of each forward pass,
 * so two passes cannot overlap.
 */
#include "likelihood/adgamma_likes.h"

#include <array>
#include <cmath>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"
#include "numerics/linear_algebra.h"
#include "numerics/rate_categories.h"

int *siteJump = nullptr;
double **markovTis[MARKOV_TI_SLOTS + 1] = {};

namespace {

// A jump of this size or more (a data break) makes neighbours independent.
constexpr int INDEPENDENT_JUMP = 100;
// Bounds the fixed local array that holds the split frequencies in DivisionLnLikeAdgamma.
constexpr int MAX_COVARION_STATES = 40;

const HeapArray adgammaArrays[] = {
    HEAP_ARRAY(siteJump, ALLOC_SITE_JUMP),
};

// Per division: its group number from 1, 0 without a correlation; per
// group its first division.
std::array<int, MAX_DIVISIONS> groupOf{};
// Groups count from 1, so entry 0 stays unused and 0 in groupOf can mean no group.
std::array<int, MAX_DIVISIONS + 1> groupFirst{};
int groupCount = 0;
int largestCats = 0;
// Indexed by the distance itself, whereas the matrix for distance j sits in markovTis[j - 1].
bool usedJump[MARKOV_TI_SLOTS + 1] = {};

// partitionId holds nchar entries per partition, with divisions numbered from 1. With nchar 100
// and curPartition 2, character 5 reads entry 105; a stored 0 comes out as -1, which InGroup
// rejects.
int DivisionOfChar(int c) { return partitionId[(curPartition - 1) * nchar + c] - 1; }

bool InGroup(int character, int group) {
    if (excludedChars[character] != 0 || compCharPos[character] == NOT_IN_PATTERNS)
        return false;
    const int d = DivisionOfChar(character);
    return d >= 0 && d < numActiveDivisions && groupOf[static_cast<size_t>(d)] == group;
}

void NumberGroups() {
    groupOf.fill(0);
    groupCount = largestCats = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        const ChainModel &m = chainModels[d];
        // A division already taken into an earlier group is passed over. If divisions 1 to 3 share
        // a correlation but only 1 and 3 share the shape, the groups are 1, 2, 1.
        if (m.correlationParam == nullptr || groupOf[static_cast<size_t>(d)] != 0)
            continue;
        groupCount++;
        groupFirst[static_cast<size_t>(groupCount)] = d;
        const ParamRecord *rho = m.correlationParam;
        for (int k = 0; k < rho->relevantDivCount; k++) {
            const int e = rho->relevantDivs[k];
            if (chainModels[e].shapeParam == m.shapeParam)
                groupOf[static_cast<size_t>(e)] = groupCount;
        }
        // The matrices are allocated once for the largest category count; a group with fewer
        // categories uses their upper left corner.
        largestCats = m.gammaCatCount > largestCats ? m.gammaCatCount : largestCats;
    }
}

// K x K product in row-pointer matrices of the larger slot size.
void Multiply(int K, double **a, double **b, double **out) { MultiplySquareMatrices(K, a, b, out); }

// The transition matrix of chain c's state over a jump, or null when the
// neighbours are independent.
double **JumpMatrix(int K, int jump, int *scratchJump) {
    if (jump >= INDEPENDENT_JUMP)
        return nullptr;
    // A jump of 0 would index before the array. It marks the first character of a group, for which
    // the forward pass does not ask for a matrix.
    if (jump <= MARKOV_TI_SLOTS)
        return markovTis[jump - 1];
    double **scratch = markovTis[MARKOV_TI_SLOTS];
    // The scratch slot keeps the last power computed, so a run of equal long jumps raises the
    // matrix once. The caller owns the remembered jump and starts it at 0 in each pass, since the
    // base matrix may have changed.
    if (*scratchJump != jump) {
        RaiseMatrixPower(K, markovTis[0], jump, scratch);
        *scratchJump = jump;
    }
    return scratch;
}

} // namespace

int CheckAdgammaDivisions() {
    for (int d = 0; d < numActiveDivisions; d++) {
        const ChainModel &m = chainModels[d];
        if (m.correlationParam == nullptr)
            continue;
        if ((m.dataType == DATA_DNA || m.dataType == DATA_RNA) && m.nucmodelCode != NUCMODEL_4BY4) {
            PrintMessage("%s   Rates=Adgamma is not available for the doublet model of division %d; choose "
                         "Rates=Gamma\n",
                         messageIndent, d + 1);
            return 1;
        }
        const ParamRecord *rho = m.correlationParam;
        const int first = rho->relevantDivs[0];
        // The comparison covers divisions that share the correlation even if their shapes differ
        // and they would fall into separate groups.
        if (chainModels[first].gammaCatCount != m.gammaCatCount) {
            PrintMessage("%s   Divisions %d and %d share a rate correlation but have %d and %d gamma categories; "
                         "unlink Correlation or give them one Ngammacat\n",
                         messageIndent, first + 1, d + 1, chainModels[first].gammaCatCount, m.gammaCatCount);
            return 1;
        }
    }
    return 0;
}

int InitAdgammaSites() {
    if (hasAdgamma == 0)
        return 0;
    // A second call without FreeAdgammaArrays in between is refused, so the earlier array is not
    // lost.
    if (allocFlags[ALLOC_SITE_JUMP] == 1) {
        PrintMessage("%s   siteJump not free in InitTermCondLikes\n", messageIndent);
        return 1;
    }
    if (AllocRunArrays(std::array<RunArray, 1>{{{adgammaArrays[0], static_cast<size_t>(nchar)}}}, "",
                       "") == 1) {
        PrintMessage("%s   Problem allocating siteJump in InitTermCondLikes (%d ints)\n", messageIndent, nchar);
        return 1;
    }
    NumberGroups();
    for (bool &used : usedJump)
        used = false;
    // The distance runs from the previous character that the pass visits
    // (an excluded one is not there), and a data break anywhere between
    // the two makes them independent.
    std::vector<int> last(static_cast<size_t>(groupCount) + 1, -1);
    // Groups can interleave along the characters, so a break stays pending for each group until
    // that group's next character consumes it.
    std::vector<char> broken(static_cast<size_t>(groupCount) + 1, 0);
    for (int i = 0; i < nchar; i++) {
        for (int h = 1; h <= groupCount; h++) {
            if (!InGroup(i, h))
                continue;
            const size_t g = static_cast<size_t>(h);
            if (last[g] < 0) {
                siteJump[i] = 0;
            } else if (broken[g] == 1) {
                siteJump[i] = INDEPENDENT_JUMP;
            } else {
                // Characters 3 and 7 as neighbours give a jump of 4; neighbours 250 apart are
                // capped at 100 and treated as independent.
                siteJump[i] = i - last[g] < INDEPENDENT_JUMP ? i - last[g] : INDEPENDENT_JUMP;
                if (siteJump[i] <= MARKOV_TI_SLOTS)
                    usedJump[siteJump[i]] = true;
            }
            last[g] = i;
            broken[g] = 0;
        }
        // Tested after character i has been placed, because the break lies behind it. It also
        // counts when i is excluded or belongs to no group.
        if (bigBreakAfter[i] == 1)
            for (char &b : broken)
                b = 1;
    }
    for (int h = 1; h <= groupCount; h++) {
        if (last[static_cast<size_t>(h)] < 0) {
            PrintMessage("%s   ERROR: HMM model %d is empty.\n", messageIndent, h);
            return 1;
        }
    }
    if (allocFlags[ALLOC_MARKOV_TIS] == 1) {
        PrintMessage("%s   markovTis not free in InitTermCondLikes\n", messageIndent);
        return 1;
    }
    // A failed square-matrix allocation ends the program, so these cannot
    // come back empty.
    for (int j = 1; j <= MARKOV_TI_SLOTS; j++)
        if (j == 1 || usedJump[j])
            markovTis[j - 1] = psdmatrix(largestCats);
    // Slot 0 is allocated above even if no neighbours are adjacent, because it holds the base
    // matrix that the powers are built from. This last slot serves distances 11 to 99.
    markovTis[MARKOV_TI_SLOTS] = psdmatrix(largestCats);
    allocFlags[ALLOC_MARKOV_TIS] = 1;
    return 0;
}

// The scalers are left out here; the forward pass adds them per character. The zero in *lnL leaves
// the likelihood to the group value.
int DivisionLnLikeAdgamma(NodeRec *p, int division, int chain, QrlFlt *lnL, int) {
    const ChainModel &m = chainModels[division];
    const int state = curState[chain];
    const int s = m.modelStateCount, K = m.gammaCatCount;
    *lnL = 0.0;
    const QrlFlt *freqs = ParamSubValuesAt(m.statefreqParam, chain, state);
    // Covarion models weigh the on and off copies of each state.
    std::array<QrlFlt, MAX_COVARION_STATES> covarion{};
    if (m.switchratesParam != nullptr && s <= MAX_COVARION_STATES) {
        const QrlFlt *sw = ParamValuesAt(m.switchratesParam, chain, state);
        // Here s counts both copies of a state, so freqs supplies s / 2 values. Switching rates 1
        // and 3 give w = 0.25, and a state of frequency 0.2 is split into 0.05 and 0.15.
        const QrlFlt w = sw[0] / (sw[0] + sw[1]);
        for (int j = 0; j < s / 2; j++) {
            covarion[static_cast<size_t>(j)] = w * freqs[j];
            covarion[static_cast<size_t>(j + s / 2)] = (1.0 - w) * freqs[j];
        }
        freqs = covarion.data();
    }
    const QrlFlt *cl = CondLikesAt(p, division, chain);
    QrlFlt *out = rateProbs[chain] + static_cast<size_t>(state) * rateProbBlockSize + m.rateProbOffset;
    // Categories are adjacent within a pattern, in the layout that AutocorrGammaLnLike reads back
    // with its stride of K.
    for (int i = 0; i < m.patternCount * K; i++, cl += s) {
        QrlFlt sum = 0.0;
        for (int j = 0; j < s; j++)
            sum += freqs[j] * cl[j];
        if (!std::isfinite(sum))
            return 1;
        out[i] = sum;
    }
    return 0;
}

int AutocorrGammaLnLike(int division, const ParamRecord *correlationParam, int chain, QrlFlt *lnL) {
    const int state = curState[chain];
    const int K = chainModels[division].gammaCatCount;
    const int group = groupOf[static_cast<size_t>(division)];
    *lnL = -INFINITY;
    const QrlFlt *t1 = ParamSubValuesAt(correlationParam, chain, state);
    // Slot 0 must be loaded before the powers below, and anew in each call, because another chain
    // or group may have left its own matrix there.
    for (int i = 0; i < K; i++)
        for (int j = 0; j < K; j++)
            markovTis[0][i][j] = t1[i * K + j];
    // Ascending order lets a power reuse the one before it. If distances 4 and 5 occur but 3 does
    // not, 4 is raised from the base matrix and 5 is the matrix for 4 times the base.
    for (int k = 2; k <= MARKOV_TI_SLOTS; k++) {
        if (!usedJump[k])
            continue;
        if (k == 2 || usedJump[k - 1])
            Multiply(K, markovTis[k - 2], markovTis[0], markovTis[k - 1]);
        else
            RaiseMatrixPower(K, markovTis[0], k, markovTis[k - 1]);
    }
    int scratchJump = 0;
    double alpha[maxRateCategories], beta[maxRateCategories];
    bool first = true;
    QrlFlt total = 0.0;
    for (int c = 0; c < nchar; c++) {
        if (!InGroup(c, group))
            continue;
        const int pattern = compCharPos[c];
        // A group can span divisions, so the model, and with it the offset and first pattern, is
        // looked up again for each character.
        const ChainModel &m = chainModels[DivisionOfChar(c)];
        const QrlFlt *site = rateProbs[chain] + static_cast<size_t>(state) * rateProbBlockSize + m.rateProbOffset +
                             static_cast<size_t>(pattern - m.firstPattern) * K;
        const QrlFlt lnScaler = siteLnScalers[chain][static_cast<size_t>(state) * numPatterns + pattern];
        // The uniform starting weight 1 / K is left out here and applied in the closing sum; the
        // recursion is linear, so the result is the same.
        if (first) {
            for (int g = 0; g < K; g++)
                beta[g] = site[g];
            first = false;
        } else {
            double **T = JumpMatrix(K, siteJump[c], &scratchJump);
            for (int g = 0; g < K; g++) {
                double sum = 0.0;
                // Rows of T are the category left and columns the category entered. A null T
                // stands for 1 / K everywhere, which drops the dependence on the previous
                // category.
                for (int j = 0; j < K; j++)
                    sum += alpha[j] * (T != nullptr ? T[j][g] : 1.0 / K);
                beta[g] = site[g] * sum;
            }
        }
        // Dividing by the largest value keeps long products from underflowing, and its logarithm
        // goes into the total. Values 0.02 and 0.01 become 1 and 0.5, with ln 0.02 added.
        double largest = 0.0;
        for (int g = 0; g < K; g++)
            largest = beta[g] > largest ? beta[g] : largest;
        if (!(largest > 0.0) || !std::isfinite(largest))
            return 1;
        for (int g = 0; g < K; g++)
            alpha[g] = beta[g] / largest;
        // Added once per character, not multiplied by a pattern count, because equal patterns at
        // different places have different neighbours.
        total += std::log(largest) + lnScaler;
    }
    double sum = 0.0;
    for (int g = 0; g < K; g++)
        sum += alpha[g] / K;
    total += std::log(sum);
    if (!std::isfinite(total))
        return 1;
    *lnL = total;
    return 0;
}

void UpdateAdgammaGroups(int chain) {
    const int state = curState[chain];
    for (int h = 1; h <= groupCount; h++) {
        // One stale division is enough to rerun the whole group, since the forward pass runs
        // through the characters of its divisions together.
        bool stale = false;
        for (int d = 0; d < numActiveDivisions; d++)
            if (groupOf[static_cast<size_t>(d)] == h && chainModels[d].lnLikeStale == 1)
                stale = true;
        if (!stale)
            continue;
        ChainModel &first = chainModels[groupFirst[static_cast<size_t>(h)]];
        QrlFlt lnL = -INFINITY;
        // A division whose pass failed has minus infinity in its cache
        // already; its group keeps the failure too.
        bool failed = false;
        for (int d = 0; d < numActiveDivisions; d++)
            if (groupOf[static_cast<size_t>(d)] == h && !std::isfinite(chainModels[d].lnLikeCache[chain][state]))
                failed = true;
        // The failure test comes first so that the forward pass is not run on rate probabilities
        // that a failed division pass left partly written.
        if (failed || AutocorrGammaLnLike(groupFirst[static_cast<size_t>(h)], first.correlationParam, chain, &lnL) == 1)
            lnL = -INFINITY;
        first.lnLikeCache[chain][state] = lnL;
    }
}

void CopyRateProbsToOtherState(int chain) {
    if (rateProbs == nullptr || rateProbBlockSize == 0)
        return;
    // The direction follows curState, so calling this after the state has been switched would copy
    // the opposite way.
    const QrlFlt *from = rateProbs[chain] + static_cast<size_t>(curState[chain]) * rateProbBlockSize;
    QrlFlt *to = rateProbs[chain] + static_cast<size_t>(1 - curState[chain]) * rateProbBlockSize;
    for (int i = 0; i < rateProbBlockSize; i++)
        to[i] = from[i];
}

std::span<const HeapArray> AdgammaArrays() { return adgammaArrays; }

void FreeAdgammaArrays() {
    FreeHeapArrays(adgammaArrays);
    if (allocFlags[ALLOC_MARKOV_TIS] == 1) {
        // Taken by reference so that the slot itself is cleared. Slots of distances that did not
        // occur are null and are skipped.
        for (double **&slot : markovTis) {
            if (slot != nullptr)
                FreeSquareMatrix(slot);
            slot = nullptr;
        }
        allocFlags[ALLOC_MARKOV_TIS] = 0;
    }
    // With the group count at 0, UpdateAdgammaGroups does nothing until the sites are set up
    // again.
    groupOf.fill(0);
    groupCount = largestCats = 0;
}
