/*
 * Copies a chain's current state over its other one and marks what has to be recalculated.
 * OpenProposal copies trees and parameters and then flips curState, so a move works on the copy
 * while the previous state stays as it was. The marking functions only set flags, and since
 * copying clears the divisions' flags, divisions are marked after a proposal is opened.
 */
#include "likelihood/state_copy.h"

#include <algorithm>

#include "interpreter/matrix_storage.h"
#include "likelihood/adgamma_likes.h"
#include "likelihood/chain_model.h"
#include "likelihood/cond_likes.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"

void CopyTreesToOtherState(int chain) {
    const int from = curState[chain], to = 1 - from;
    for (int k = 0; k < treeCount; k++)
        CopyChainTree(GetChainTreeByIndex(k, chain, to), GetChainTreeByIndex(k, chain, from));
    if (siteLnScalers != nullptr) {
        // Each chain keeps two runs of numPatterns scalers, one per state: with 100 patterns,
        // state 1 begins at 100.
        const QrlFlt *source = siteLnScalers[chain] + static_cast<size_t>(from) * numPatterns;
        std::copy(source, source + numPatterns, siteLnScalers[chain] + static_cast<size_t>(to) * numPatterns);
    }
    OpenProposalChecks(chain);
}

void CopyParamsToOtherState(int chain) {
    const int from = curState[chain], to = 1 - from;
    for (int k = 0; k < paramCount; k++) {
        const ParamRecord *p = &params[k];
        std::copy_n(ParamValuesAt(p, chain, from), p->valueCount, ParamValuesAt(p, chain, to));
        std::copy_n(ParamSubValuesAt(p, chain, from), p->subValueCount, ParamSubValuesAt(p, chain, to));
    }
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        m.lnLikeCache[chain][to] = m.lnLikeCache[chain][from];
        if (m.usesParsimony == 1)
            m.parsLength[chain][to] = m.parsLength[chain][from];
        m.cijkSpaceBits[chain][to] = m.cijkSpaceBits[chain][from];
        m.cijkStale[chain][0] = m.cijkStale[chain][1] = 0;
        // This flag belongs to the division and not to a chain, so opening a proposal for one
        // chain clears it for all.
        m.lnLikeStale = 0;
    }
    CopyRateProbsToOtherState(chain);
}

void OpenProposal(int chain) {
    CopyTreesToOtherState(chain);
    CopyParamsToOtherState(chain);
    // The flip comes last because both copies take curState as their source.
    curState[chain] ^= 1;
}

void MarkParamDivisionsForUpdate(const ParamRecord *param) {
    for (int k = 0; k < param->relevantDivCount; k++)
        chainModels[param->relevantDivs[k]].lnLikeStale = 1;
}

void MarkScalerNodes() {
    for (int c = 0; c < numRunChains; c++)
        for (int k = 0; k < treeCount; k++) {
            ChainTree *tree = GetChainTreeByIndex(k, c, curState[c]);
            // The count of nodes since the last scaling point lives in the
            // drawing field x, which the chain trees do not draw with.
            for (int i = 0; i < tree->nodeCount; i++)
                if (tree->postorder[i]->left == nullptr || tree->postorder[i]->right == nullptr)
                    tree->postorder[i]->x = 0;
            // Children come before their parents in this order, so both counts below are ready
            // when a node is reached.
            for (int i = 0; i < tree->interiorCount; i++) {
                NodeRec *p = tree->interiorPostorder[i];
                p->x = p->left->x + p->right->x + 1;
                // A node above two tips counts 1 and is not scaled. Its parent, joined to another
                // tip, counts 1 + 0 + 1 = 2, so it is scaled and the count restarts at 0.
                if (p->x > 1) {
                    p->rescaleHere = 1;
                    p->x = 0;
                } else {
                    p->rescaleHere = 0;
                }
            }
        }
}

void MarkAllDivisionsForUpdate() {
    for (int d = 0; d < numActiveDivisions; d++)
        chainModels[d].lnLikeStale = 1;
}

void MarkTreeNodesForUpdate(ChainTree *tree) {
    for (int i = 0; i < tree->nodeCount; i++)
        tree->postorder[i]->condLikeStale = tree->postorder[i]->transProbStale = 1;
}

// Touches only the trees of the current state; those of the other state keep their flags.
void MarkChainTreesForUpdate(int chain) {
    for (int k = 0; k < treeCount; k++)
        MarkTreeNodesForUpdate(GetChainTreeByIndex(k, chain, curState[chain]));
}
