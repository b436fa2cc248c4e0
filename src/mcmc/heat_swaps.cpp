/*
 * Exchanges heats between chains and reports how often that succeeds. At a swap generation one
 * function draws two chain slots and another accepts or rejects the exchange, which trades the
 * entries of chainId and leaves the sampled states in their slots. With reweighting on, character
 * weights follow the heat index, so likelihoods are evaluated again under the other chain's
 * weights. Attempts and successes gather in swapInfo, which must be allocated before the first
 * attempt. Its row length is nchains, so that setting must not change between allocation and the
 * final tables.
 */
#include "mcmc/heat_swaps.h"

#include <cmath>
#include <cstdio>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "likelihood/chain_model.h"
#include "likelihood/run_state.h"
#include "mcmc/chain_loop.h"
#include "mcmc/chain_settings.h"
#include "numerics/random_numbers.h"

// A square of nchains by nchains counters indexed by heat index, not by slot: attempts below the
// diagonal, successes above it.
int *swapInfo = nullptr;

namespace {

const HeapArray swapInfoArrays[] = {HEAP_ARRAY(swapInfo, ALLOC_SWAP_INFO)};

// The decrease and increase percentages must add up to more than this for reweighting to count as
// on.
constexpr double MIN_REWEIGHT_PERCENT = 0.00001;

int PrintedLength(int value) { return std::snprintf(nullptr, 0, "%d", value); }
int PrintedLength(double value) { return std::snprintf(nullptr, 0, "%1.2lf", value); }

// Slot's current state under the weights of heat index weightSet. The
// parsimony length of another chain's weights leaves the state as it was.
QrlFlt LnLikeUnderWeights(int slot, int weightSet, QrlFlt *perDivision) {
    const int s = curState[slot];
    QrlFlt total = 0.0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        QrlFlt lnL = 0.0;
        if (m.dataType != DATA_CONTINUOUS && m.divisionLnLike != nullptr) {
            ChainTree *tree = GetChainTree(m.brlensParam, slot, s);
            // A failed or non-finite division makes the total minus infinity, so the exchange is
            // refused instead of the run stopping.
            if (m.divisionLnLike(tree->rootNode->left, d, slot, &lnL, weightSet) == 1 || !std::isfinite(lnL))
                lnL = -INFINITY;
        }
        perDivision[d] = lnL;
        total += lnL;
    }
    return total;
}

// After the exchange the slot's caches follow its new weights; a parsimony
// division recomputes under them, so its length follows too.
void TakeNewWeights(int slot, const QrlFlt *perDivision) {
    // Call this only after chainId has been exchanged, since the recomputation reads the slot's
    // new heat index from it.
    const int s = curState[slot];
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        m.lnLikeCache[slot][s] = perDivision[d];
        if (m.usesParsimony == 1 && m.dataType != DATA_CONTINUOUS && m.divisionLnLike != nullptr) {
            QrlFlt lnL = 0.0;
            ChainTree *tree = GetChainTree(m.brlensParam, slot, s);
            // Called for its effect on the stored parsimony state; the likelihood itself was
            // already cached from perDivision.
            m.divisionLnLike(tree->rootNode->left, d, slot, &lnL, chainId[slot]);
        }
    }
}

double AcceptanceProbability(double lnR) {
    // The negated test also catches NaN, which can arise when infinite likelihoods cancel, and
    // turns it into a rejection.
    if (!(lnR >= -100.0))
        return 0.0;
    return lnR > 0.0 ? 1.0 : std::exp(lnR);
}

} // namespace

int &SwapInfoAt(int row, int column) { return swapInfo[row * mcmcSettings.nchains + column]; }

int AllocSwapInfo() {
    if (allocFlags[ALLOC_SWAP_INFO] == 1) {
        PrintMessage("%s   swapInfo is already allocated\n", messageIndent);
        return 1;
    }
    const size_t n = static_cast<size_t>(mcmcSettings.nchains);
    return AllocHeapArray(swapInfoArrays[0], n * n, "RunMcmcLoop");
}

std::span<const HeapArray> SwapInfoArrays() { return swapInfoArrays; }

int ReweightingOn() { return mcmcSettings.reweight[0] + mcmcSettings.reweight[1] > MIN_REWEIGHT_PERCENT; }

// Leaves both slots untouched outside swap generations, when TrySwapStates returns early by the
// same test. Needs at least two chains, because the second slot is redrawn until it differs from
// the first.
void PickSwapPair(int *a, int *b, int gen) {
    if (gen % mcmcSettings.swapfreq != 0)
        return;
    const int n = mcmcSettings.nchains;
    *a = static_cast<int>(DrawUniform(&auxSeed) * n);
    do
        *b = static_cast<int>(DrawUniform(&auxSeed) * n);
    while (*b == *a);
}

void TrySwapStates(int a, int b, int *seed, int gen) {
    if (gen % mcmcSettings.swapfreq != 0)
        return;
    const double hA = GetChainHeat(chainId[a]), hB = GetChainHeat(chainId[b]);
    const double lA = curLnL[a], lB = curLnL[b], pA = curLnPr[a], pB = curLnPr[b];
    const int reweighting = ReweightingOn();
    QrlFlt divisionsA[MAX_DIVISIONS], divisionsB[MAX_DIVISIONS];
    double lnR = 0.0, lAOther = lA, lBOther = lB;
    if (reweighting == 0) {
        // Equals (hB - hA) * ((lA + pA) - (lB + pB)). With heats 1 and 0.5 and log posteriors -100
        // and -98, this gives -0.5 * -2 = 1, so the better state surely moves to the cold chain;
        // with the posteriors reversed the chance is exp(-1), about 0.37.
        lnR = hB * (lA + pA) + hA * (lB + pB) - hA * (lA + pA) - hB * (lB + pB);
    } else {
        // Each state is scored under the weights it would take over; priors do not depend on the
        // weights and are reused.
        lAOther = LnLikeUnderWeights(a, chainId[b], divisionsA);
        lBOther = LnLikeUnderWeights(b, chainId[a], divisionsB);
        lnR = hA * (pB + lBOther) + hB * (pA + lAOther) - hA * (lA + pA) - hB * (lB + pB);
    }
    // Drawn even when the outcome is already certain, so each attempt uses exactly one number from
    // this seed.
    const double u = DrawUniform(seed);
    const int accepted = u < AcceptanceProbability(lnR);
    if (accepted == 1) {
        const int held = chainId[a];
        chainId[a] = chainId[b];
        chainId[b] = held;
        if (reweighting == 1) {
            curLnL[a] = lAOther;
            curLnL[b] = lBOther;
            TakeNewWeights(a, divisionsA);
            TakeNewWeights(b, divisionsB);
        }
    }
    // The exchange leaves the pair of indices the same, so sorting them finds the same cells
    // either way. For indices 2 and 0 the attempt goes to row 2, column 0 and a success to row 0,
    // column 2.
    const int i = chainId[a] < chainId[b] ? chainId[a] : chainId[b];
    const int j = chainId[a] < chainId[b] ? chainId[b] : chainId[a];
    SwapInfoAt(j, i)++;
    if (accepted == 1)
        SwapInfoAt(i, j)++;
}

void PrintSwapStatistics() {
    const int n = mcmcSettings.nchains;
    if (n <= 1)
        return;
    // Four characters hold a ratio such as 0.50 or the N/A entry; larger attempt counts widen all
    // columns. Header and cells both take w + 2 characters per column, so the padding widths must
    // change together.
    int w = 4;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < i; j++)
            if (PrintedLength(SwapInfoAt(i, j)) > w)
                w = PrintedLength(SwapInfoAt(i, j));

    PrintMessage("\n%s   State exchange information:\n\n", messageIndent);
    PrintMessage("%s          ", messageIndent);
    for (int k = 1; k <= n; k++)
        PrintMessage("%*c %d ", w - PrintedLength(k), ' ', k);
    PrintMessage("\n");
    PrintMessage("%s        --", messageIndent);
    for (int k = 0; k < n; k++) {
        PrintMessage("--");
        for (int c = 0; c < w; c++)
            PrintMessage("-");
    }
    PrintMessage("\n");
    for (int i = 0; i < n; i++) {
        PrintMessage("%s   %4d | ", messageIndent, i + 1);
        for (int j = 0; j < n; j++) {
            if (i < j) {
                const int tries = SwapInfoAt(j, i);
                // A pair that was never tried has no ratio, and the test avoids dividing by zero.
                if (tries > 0) {
                    const double ratio = static_cast<double>(SwapInfoAt(i, j)) / tries;
                    PrintMessage("%*c%1.2lf ", w + 1 - PrintedLength(ratio), ' ', ratio);
                } else {
                    PrintMessage("%*c%s ", w - 3, ' ', " N/A");
                }
            } else if (i == j) {
                PrintMessage("%*c ", w + 1, ' ');
            } else {
                PrintMessage("%*c%d ", w + 1 - PrintedLength(SwapInfoAt(i, j)), ' ', SwapInfoAt(i, j));
            }
        }
        PrintMessage("\n");
    }
    PrintMessage("\n%s   Upper diagonal: Proportion of successful exchanges\n", messageIndent);
    PrintMessage("%s   Lower diagonal: Number of attempted exchanges\n", messageIndent);

    const int reweighting = ReweightingOn();
    PrintMessage("\n%s   Chain information:\n\n", messageIndent);
    PrintMessage("%s     ID -- Heat ", messageIndent);
    PrintMessage(reweighting == 1 ? "%% Dn %% Up\n" : "\n");
    PrintMessage("%s    -----------", messageIndent);
    PrintMessage(reweighting == 1 ? "----------\n" : "\n");
    // Percentages are cut to whole numbers for display, so 12.5 shows as 12.
    const int decrease = static_cast<int>(mcmcSettings.reweight[0]);
    const int increase = static_cast<int>(mcmcSettings.reweight[1]);
    for (int k = 0; k < n; k++) {
        PrintMessage("%s   %4d -- %1.2lf ", messageIndent, k + 1, GetChainHeat(k));
        if (reweighting == 0) {
            PrintMessage(k == 0 ? " (cold chain)\n" : "\n");
        } else if (k == 0) {
            PrintMessage("  0%%   0%% (cold chain)\n");
        } else {
            PrintMessage("%*c%d%% ", 3 - PrintedLength(decrease), ' ', decrease);
            PrintMessage("%*c%d%% \n", 3 - PrintedLength(increase), ' ', increase);
        }
    }
    // Heats from a user's list do not follow the formula, so it is printed only without one. With
    // T = 0.2, ID 3 gives 1 / 1.4, about 0.71.
    if (mcmcSettings.useTempList == 0) {
        PrintMessage("\n%s   Heat = 1 / (1 + T * (ID - 1))\n", messageIndent);
        PrintMessage("%s      (where T = %1.2lf is the temperature and ID is the chain number)\n", messageIndent,
                     mcmcSettings.temp);
    }
    if (reweighting == 1)
        PrintMessage("%s   Reweighting increment = %1.2lf\n", messageIndent, mcmcSettings.reweight[2]);
}
