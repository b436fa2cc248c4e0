/*
 * Turns the Calwaitpr word in force for a division into a code, and fits starting trees to a fixed
 * waiting time. Only calibrated trees whose first division has the Fixed prior are rescaled.
 */
#include "mcmc/calibration_wait.h"

#include <string_view>

#include "likelihood/chain_trees.h"
#include "likelihood/run_state.h"
#include "model/prior_description.h"

static_assert(std::string_view(DescribePrior(PRIOR_CALWAIT).words[CALWAIT_FIXED - 1].word) == "Fixed");

namespace {

constexpr QrlFlt MIN_CLOCK_BRLEN = 1e-6;

void FitFixedWait(ChainTree *tree, QrlFlt wait) {
    // With calRate 0.5 and wait 4, scale is 2 / 4 = 0.5 and calRate becomes 0.25. A depth of 8
    // becomes 4, and its age stays at 8 / 0.5 = 4 / 0.25 = 16.
    const QrlFlt scale = (1.0 / tree->calRate) / wait;
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *p = tree->postorder[i];
        p->depth = p->ancestor != nullptr ? p->depth * scale : 0.0;
    }
    tree->calRate = 1.0 / wait;
    // Needs a pass of its own: a length is read from the ancestor's depth, which must be scaled
    // already.
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *p = tree->postorder[i];
        if (p->ancestor == nullptr || p->ancestor->ancestor == nullptr) {
            p->brlen = 0.0;
            continue;
        }
        const QrlFlt length = p->ancestor->depth - p->depth;
        p->brlen = length < MIN_CLOCK_BRLEN ? MIN_CLOCK_BRLEN : length;
    }
}

} // namespace

int CalwaitCodeOf(int division) {
    const PriorDescription &prior = DescribePrior(PRIOR_CALWAIT);
    const PriorWordDescription *w = PriorWordInForce(prior, divisionModels[division]);
    if (w == nullptr)
        return CALWAIT_NOT_SET;
    return static_cast<int>(w - prior.words) + 1;
}

void FitFixedCalibrationWaits() {
    for (int c = 0; c < numRunChains; c++) {
        for (int slot = 0; slot < treeCount; slot++) {
            ChainTree *tree = GetChainTreeByIndex(slot, c, 0);
            if (tree->calibrated != 1 || tree->relevantDivCount == 0)
                continue;
            const int d = tree->relevantDivs[0];
            if (CalwaitCodeOf(d) == CALWAIT_FIXED)
                FitFixedWait(tree, PriorNumbers(divisionModels[d], PRIOR_CALWAIT, "Fixed")[0]);
        }
    }
}
