// A chain over the clock tree of a prepared run that calls the proposals
// directly, as the chain loop does but without a likelihood: each step
// copies the state, lets one move change the copy, and keeps it by the
// Metropolis-Hastings rule on the prior and proposal ratios alone, which is
// what a run on data missing everywhere does. Also the shape of a clock
// tree as text, and the checks that every clock tree must pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"
#include "likelihood/cond_likes.h"
#include "likelihood/param_setup.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_values.h"
#include "likelihood/state_copy.h"
#include "mcmc/move_kinds.h"
#include "model/link_table.h"
#include "numerics/random_numbers.h"

namespace clockchain {

// The fixture read, the commands typed and the run prepared up to its
// trees; 0 or 1 with what the steps printed.
inline rundata::StepOutcome PrepareTrees(const std::string &fixture, const std::vector<std::string> &commands,
                                         int seed = 1234) {
    paramsetup::PrepareData(fixture, commands);
    return rundata::Capture([seed] {
        int s = seed;
        if (SetChainParams() == 1 || FillNormalParams(&s) == 1 || FillTreeParams(&s) == 1)
            return 1;
        FillMoveKinds();
        return 0;
    });
}

inline ParamRecord *FindParamOfKind(int kind) {
    for (int i = 0; i < paramCount; i++)
        if (params[i].kind == kind)
            return &params[i];
    return nullptr;
}

inline ChainTree *CurrentTree(int chain = 0) {
    return GetChainTree(FindParamOfKind(PARAM_BRLENS), chain, curState[chain]);
}

// One move of the mixture: its kind (for the function and tunings) and the
// parameter it changes.
struct MixMove {
    int kind;
    ParamRecord *param;
};

// The sum of the depths of the interior nodes below the root.
inline double DepthSum(const ChainTree *tree) {
    double sum = 0.0;
    for (int i = 0; i < tree->interiorCount; i++)
        sum += tree->interiorPostorder[i]->depth;
    return sum;
}

struct StepResult {
    int failed;   // the proposal returned 1
    int accepted;
    double lnPriorRatio, lnProposalRatio;
    double depthSumBefore, depthSumProposed;
};

// One step of chain 0 with move: copy, change, accept or go back.
inline StepResult Step(const MixMove &move, int *seed) {
    const int c = 0;
    OpenProposal(c);
    StepResult r{0, 0, 0.0, 0.0, DepthSum(CurrentTree()), 0.0};
    double tuning[2] = {moveKinds[move.kind].tuning[0], moveKinds[move.kind].tuning[1]};
    r.failed = moveKinds[move.kind].propose(move.param, c, seed, &r.lnPriorRatio, &r.lnProposalRatio, tuning);
    r.depthSumProposed = DepthSum(CurrentTree());
    const double lnR = r.lnPriorRatio + r.lnProposalRatio;
    const double u = DrawUniform(seed);
    CloseProposalChecks(c);
    if (r.failed == 0 && std::log(u) < lnR)
        r.accepted = 1;
    else
        curState[c] = 1 - curState[c];
    return r;
}

// Tips of a rooted tree are the nodes with an ancestor and no children.
inline bool IsTip(const NodeRec *p) { return p->left == nullptr && p->right == nullptr && p->ancestor != nullptr; }

// The interior nodes with an ancestor, lowest first.
inline std::vector<const NodeRec *> InteriorByDepth(const ChainTree *tree) {
    std::vector<const NodeRec *> nodes(tree->interiorPostorder, tree->interiorPostorder + tree->interiorCount);
    std::sort(nodes.begin(), nodes.end(), [](const NodeRec *a, const NodeRec *b) { return a->depth < b->depth; });
    return nodes;
}

// A subtree as text: a tip by its taxon number (or "x" for shapes), an
// interior node as its rank by depth (1 the lowest; none for topologies)
// and its two children in sorted order.
inline std::string SubtreeText(const NodeRec *p, const std::vector<const NodeRec *> &ranked, bool labels,
                               bool ranks) {
    if (p->left == nullptr)
        return labels ? std::to_string(p->number) : "x";
    std::string l = SubtreeText(p->left, ranked, labels, ranks);
    std::string r = SubtreeText(p->right, ranked, labels, ranks);
    if (r < l)
        std::swap(l, r);
    std::string rank;
    if (ranks)
        rank = std::to_string(std::find(ranked.begin(), ranked.end(), p) - ranked.begin() + 1);
    return rank + "(" + l + "," + r + ")";
}

// The ranked shape (tips unlabelled, interior nodes ranked) and the
// labelled rooted topology of a clock tree.
inline std::string RankedShape(const ChainTree *tree) {
    return SubtreeText(tree->rootNode->left, InteriorByDepth(tree), false, true);
}
inline std::string RootedTopology(const ChainTree *tree) {
    return SubtreeText(tree->rootNode->left, {}, true, false);
}

// Every link agrees both ways, the post-order lists hold the tree, every
// tip keeps its depth, every branch is its depth difference (the top split
// none) and every parent lies at least gap above its children.
inline testing::AssertionResult IsSoundClockTree(const ChainTree *tree, const std::vector<double> &tipDepths,
                                                 double gap) {
    const NodeRec *root = tree->rootNode;
    if (root->ancestor != nullptr || root->right != nullptr || root->left == nullptr ||
        root->left->ancestor != root || root->left->brlen != 0.0)
        return testing::AssertionFailure() << "the root and the top split are not linked as a clock tree";
    int tips = 0, interior = 0;
    std::vector<int> listed(static_cast<size_t>(tree->nodeCount), -1);
    for (int i = 0; i < tree->nodeCount; i++)
        listed[static_cast<size_t>(tree->postorder[i]->memoryPos)] = i;
    for (int i = 0; i < tree->nodeCount; i++) {
        const NodeRec *p = tree->postorder[i];
        if (p == root)
            continue;
        for (const NodeRec *child : {p->left, p->right}) {
            if (child != nullptr && child->ancestor != p)
                return testing::AssertionFailure() << "node " << p->number << " is not its child's ancestor";
            if (child != nullptr && !(listed[static_cast<size_t>(child->memoryPos)] >= 0 &&
                                      listed[static_cast<size_t>(child->memoryPos)] < i))
                return testing::AssertionFailure() << "node " << p->number << " comes before its child in post-order";
        }
        if ((p->left == nullptr) != (p->right == nullptr))
            return testing::AssertionFailure() << "node " << p->number << " has one child";
        if (IsTip(p)) {
            tips++;
            if (p->depth != tipDepths[static_cast<size_t>(p->number)])
                return testing::AssertionFailure() << "tip " << p->number << " moved to depth " << p->depth;
        } else {
            if (tree->interiorPostorder[interior++] != p)
                return testing::AssertionFailure() << "the interior post-order list is out of date";
        }
        for (const NodeRec *child : {p->left, p->right})
            if (child != nullptr && !(p->depth - child->depth >= gap))
                return testing::AssertionFailure()
                       << "node " << p->number << " at " << p->depth << " is not above its child at " << child->depth;
        const double branch = p->ancestor == root ? 0.0 : p->ancestor->depth - p->depth;
        if (std::fabs(p->brlen - branch) > 1e-12 * std::max(1.0, p->ancestor->depth))
            return testing::AssertionFailure() << "node " << p->number << " has branch " << p->brlen << " for depths "
                                               << p->ancestor->depth << " - " << p->depth;
    }
    if (tree->postorder[tree->nodeCount - 1] != root)
        return testing::AssertionFailure() << "the root is not last in the post-order list";
    if (tips != numChainTaxa || interior != tree->interiorCount)
        return testing::AssertionFailure() << tips << " tips and " << interior << " interior nodes in the lists";
    return testing::AssertionSuccess();
}

// The tip depths of a tree by taxon number.
inline std::vector<double> TipDepths(const ChainTree *tree) {
    std::vector<double> depths(static_cast<size_t>(numChainTaxa), 0.0);
    for (int i = 0; i < tree->nodeCount; i++)
        if (IsTip(tree->postorder[i]))
            depths[static_cast<size_t>(tree->postorder[i]->number)] = tree->postorder[i]->depth;
    return depths;
}

} // namespace clockchain
