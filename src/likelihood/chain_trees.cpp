/*
 * Allocates the trees of a run, ties them to the branch-length and topology parameters, and fills
 * them with starting trees. FillTreeParams drives this: headers are set first because linking
 * compares their rootedness, and linking comes before the starting trees because a topology's tree
 * is made once per chain and then copied to its other branch-length parameters. Trees, nodes and
 * traversal arrays lie in shared blocks, and each tree points at its own slice. The remaining
 * functions copy a tree, rebuild its traversal order and test it for a clock.
 */
#include "likelihood/chain_trees.h"

#include "interpreter/output.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_trees.h"
#include "model/division_model.h"
#include "model/link_table.h"

namespace {

int IsClockBrlens(int id) { return id >= PRIOR_COMBO_CLOCK_BRLENS_FIRST && id <= PRIOR_COMBO_CLOCK_BRLENS_LAST; }
// Both ranges end at the same code, so the calibrated codes have to stay at the tail of the clock
// codes.
int IsCalibratedBrlens(int id) {
    return id >= PRIOR_COMBO_CALIBRATED_BRLENS_FIRST && id <= PRIOR_COMBO_CLOCK_BRLENS_LAST;
}

// The appended step of the post-order walk, with the running counts.
void AddPostorderNodes(ChainTree *tree, NodeRec *node, int *all, int *interior) {
    if (node == nullptr)
        return;
    // Both subtrees are appended before the node itself. DivisionValue relies on this: walking
    // interiorPostorder, it has the conditional likelihoods of the children ready before it
    // combines them at the parent.
    AddPostorderNodes(tree, node->left, all, interior);
    AddPostorderNodes(tree, node->right, all, interior);
    if (node->left != nullptr && node->right != nullptr && node->ancestor != nullptr) {
        tree->interiorPostorder[(*interior)++] = node;
        tree->postorder[(*all)++] = node;
    } else if ((node->left == nullptr && node->right == nullptr && node->ancestor != nullptr) ||
               (node->left != nullptr && node->right == nullptr && node->ancestor == nullptr)) {
        // Tips and the root go into the full list only. The root is recognised by having a left
        // child, no right child and no ancestor.
        tree->postorder[(*all)++] = node;
    }
}

void SetTreeHeader(ChainTree *tree, const ParamRecord *brlens) {
    const int n = numChainTaxa;
    tree->rooted = IsClockBrlens(brlens->priorComboId);
    tree->calibrated = IsCalibratedBrlens(brlens->priorComboId);
    // With 4 taxa a rooted tree has 4 tips, 3 interior nodes and a root above the top split, 8
    // nodes in all. An unrooted one has 4 tips, one of them acting as the root, and 2 interior
    // nodes, 6 in all.
    tree->nodeCount = tree->rooted == 1 ? 2 * n : 2 * n - 2;
    tree->interiorCount = tree->rooted == 1 ? n - 1 : n - 2;
    tree->relevantDivCount = brlens->relevantDivCount;
    // The tree shares the parameter's division list and does not own it.
    tree->relevantDivs = brlens->relevantDivs;
}

// A constrained topology prior keeps its trees to the constraints of the
// division that leads to them.
int IsConstrainedTopology(int id) {
    return id == PRIOR_COMBO_TOPOLOGY_CONSTRAINTS || id == PRIOR_COMBO_TOPOLOGY_CLOCK_CONSTRAINTS ||
           id == PRIOR_COMBO_TOPOLOGY_PARSIMONY_OTHER;
}

void SetTreeConstraints(const ParamRecord *brlens, int topologyId, int division) {
    for (int c = 0; c < numRunChains; c++) {
        for (int s = 0; s < NUM_STATE_COPIES; s++) {
            ChainTree *tree = GetChainTree(brlens, c, s);
            tree->enforceConstraints = IsConstrainedTopology(topologyId);
            // The trees refer to the division's own constraint list, so it must outlive them.
            tree->activeConstraints = tree->enforceConstraints ? divisionModels[division].topologyprConstraints : nullptr;
            tree->activeConstraintCount =
                tree->enforceConstraints ? divisionModels[division].numTopologyprConstraints : 0;
        }
    }
}

// Links every topology to its distinct branch-length parameters in
// linkedBrlensSpace. 0, or 1 when its branch lengths do not fit it.
int LinkTopologies() {
    // The counts are added up below, so they have to start from 0 on each call.
    for (int i = 0; i < paramCount; i++)
        if (params[i].kind == PARAM_TOPOLOGY)
            params[i].subParamCount = 0;
    for (int i = 0; i < paramCount; i++) {
        const ParamRecord *b = &params[i];
        if (b->kind != PARAM_BRLENS)
            continue;
        // A branch-length parameter finds its topology through its first division, and so counts
        // towards one topology at most. That keeps the sum of all counts within the treeCount
        // entries of linkedBrlensSpace.
        ParamRecord *topology = chainModels[b->relevantDivs[0]].topologyParam;
        if (topology != nullptr)
            topology->subParamCount++;
    }
    int free = 0;
    for (int i = 0; i < paramCount; i++) {
        ParamRecord *topology = &params[i];
        if (topology->kind != PARAM_TOPOLOGY)
            continue;
        const int counted = topology->subParamCount;
        // Each topology gets the slice after its predecessor's: counts of 2 and 1 give slices
        // starting at 0 and 2.
        topology->subParamList = linkedBrlensSpace + free;
        int listed = 0;
        for (int k = 0; k < topology->relevantDivCount; k++) {
            const int d = topology->relevantDivs[k];
            ParamRecord *b = chainModels[d].brlensParam;
            int known = 0;
            for (int m = 0; m < listed; m++)
                known |= topology->subParamList[m] == b;
            // Divisions that share a branch-length parameter list it once: parameters A, A, B over
            // three divisions give the list A, B. The constraints then come from the first
            // division that leads to each parameter.
            if (b == nullptr || known == 1)
                continue;
            // More branch-length parameters than lead to this topology would
            // reach into the next topology's list.
            if (listed == counted) {
                PrintMessage("%s   The branch lengths of a topology do not match its divisions\n", messageIndent);
                return 1;
            }
            topology->subParamList[listed++] = b;
            SetTreeConstraints(b, topology->priorComboId, d);
        }
        // All trees of one topology start as copies of one tree.
        for (int m = 1; m < listed; m++) {
            // CopyChainTree copies as many nodes as the source has and leaves the header alone, so
            // a clock tree of 2n nodes cannot stand in for an unrooted one of 2n - 2.
            if (topology->subParamList[m]->firstTree->rooted != topology->subParamList[0]->firstTree->rooted) {
                PrintMessage("%s   The branch lengths of one topology must be all clock or all unconstrained\n",
                             messageIndent);
                return 1;
            }
        }
        topology->subParamCount = listed;
        if (listed > 0) {
            topology->firstTree = topology->subParamList[0]->firstTree;
            topology->treeSlot = topology->subParamList[0]->treeSlot;
        }
        // Advances by the counted size, not the listed one, so the slices match the first pass
        // even if fewer parameters were listed.
        free += counted;
        topology->priorComboId = RenumberTopologyCombo(topology->priorComboId, listed);
    }
    return 0;
}

} // namespace

int FillTreeParams(int *seed) {
    treeCount = calibratedTreeCount = 0;
    int fewestTaxa = 0;
    for (int i = 0; i < paramCount; i++) {
        if (params[i].kind != PARAM_BRLENS)
            continue;
        treeCount++;
        calibratedTreeCount += IsCalibratedBrlens(params[i].priorComboId);
        // A clock tree needs two tips under its top split, an unrooted tree
        // three around its one interior node.
        const int least = IsClockBrlens(params[i].priorComboId) ? 2 : 3;
        fewestTaxa = least > fewestTaxa ? least : fewestTaxa;
    }
    if (numChainTaxa < fewestTaxa) {
        PrintMessage("%s   The trees of this run need at least %d taxa that are not deleted\n", messageIndent,
                     fewestTaxa);
        return 1;
    }

    const size_t n = static_cast<size_t>(numChainTaxa);
    // One tree per chain, state copy and branch-length parameter: 2 chains with 3 parameters make
    // 2 * 2 * 3 = 12 trees.
    const size_t entries = 2 * static_cast<size_t>(numRunChains) * static_cast<size_t>(treeCount);
    const RunArray group[] = {
        {HEAP_ARRAY(chainTrees, ALLOC_CHAIN_TREES), entries},
        {HEAP_ARRAY(linkedBrlensSpace, ALLOC_CHAIN_TREES), static_cast<size_t>(treeCount)},
        {HEAP_ARRAY(chainTreeNodes, ALLOC_CHAIN_TREES), 2 * n * entries},
        {HEAP_ARRAY(postorderSpace, ALLOC_CHAIN_TREES), 3 * n * entries},
    };
    if (AllocRunArrays(group, "%s   Space for MCMC trees not free in FillTreeParams\n",
                       "%s   Problem allocating MCMC trees\n") == 1)
        return 1;
    // Each tree gets 2n nodes, the need of a rooted tree, so an unrooted one leaves two unused.
    // Its 3n traversal pointers are split into 2n for all nodes and n for the interior ones, of
    // which there are at most n - 1.
    for (size_t i = 0; i < entries; i++) {
        chainTrees[i].nodeArray = chainTreeNodes + i * 2 * n;
        chainTrees[i].postorder = postorderSpace + i * 3 * n;
        chainTrees[i].interiorPostorder = chainTrees[i].postorder + 2 * n;
    }

    int slot = 0;
    for (int i = 0; i < paramCount; i++) {
        ParamRecord *b = &params[i];
        if (b->kind != PARAM_BRLENS)
            continue;
        b->treeSlot = slot;
        b->firstTree = &chainTrees[slot];
        // The trees of one parameter lie treeCount apart: with 3 parameters and 2 chains, slot 1
        // owns trees 1, 4, 7 and 10.
        for (int j = 0; j < 2 * numRunChains; j++)
            SetTreeHeader(&chainTrees[j * treeCount + slot], b);
        slot++;
    }
    if (LinkTopologies() == 1)
        return 1;

    for (int c = 0; c < numRunChains; c++) {
        for (int i = 0; i < paramCount; i++) {
            const ParamRecord *topology = &params[i];
            if (topology->kind != PARAM_TOPOLOGY || topology->subParamCount == 0)
                continue;
            // Only state copy 0 gets a tree here; the nodes of copy 1 are not filled by this
            // function.
            ChainTree *start = GetChainTree(topology->subParamList[0], c, 0);
            if (MakeStartingTree(start, seed) == 1)
                return 1;
            for (int m = 1; m < topology->subParamCount; m++)
                CopyChainTree(GetChainTree(topology->subParamList[m], c, 0), start);
        }
    }
    return 0;
}

// Links are carried over by position: a child at index 5 of the source array becomes the node at
// index 5 of the target array. This needs each node's memoryPos to equal its index. Rootedness,
// node counts and constraints are not copied, so both trees must already agree in them.
int CopyChainTree(ChainTree *to, ChainTree *from) {
    auto relink = [to](const NodeRec *node) { return node == nullptr ? nullptr : &to->nodeArray[node->memoryPos]; };
    for (int i = 0; i < from->nodeCount; i++) {
        NodeRec *a = &to->nodeArray[i];
        NodeRec *b = &from->nodeArray[i];
        a->left = relink(b->left);
        a->right = relink(b->right);
        a->ancestor = relink(b->ancestor);
        a->memoryPos = b->memoryPos;
        a->number = b->number;
        a->mark = b->mark;
        a->x = b->x;
        a->y = b->y;
        a->rescaleHere = b->rescaleHere;
        a->scalerSetBits = b->scalerSetBits;
        a->condLikeSpaceBits = b->condLikeSpaceBits;
        a->transProbSpaceBits = b->transProbSpaceBits;
        for (int k = 0; k < NODE_NAME_SIZE; k++)
            a->name[k] = b->name[k];
        a->brlen = b->brlen;
        a->depth = b->depth;
        a->calibrationAge = b->calibrationAge;
        // The flags are cleared in the source as well as in the copy. Branches and nodes that need
        // recomputing must therefore be marked after the copy, or the marks are lost.
        a->condLikeStale = a->transProbStale = 0;
        b->condLikeStale = b->transProbStale = 0;
    }
    for (int i = 0; i < from->interiorCount; i++)
        to->interiorPostorder[i] = relink(from->interiorPostorder[i]);
    for (int i = 0; i < from->nodeCount; i++)
        to->postorder[i] = relink(from->postorder[i]);
    to->rootNode = relink(from->rootNode);
    to->calRate = from->calRate;
    return 0;
}

// Call this after a change to the tree's links, since the likelihood walk and IsClockTree follow
// these arrays rather than the links from the root. It does not adjust the node counts.
void FillPostorderArrays(ChainTree *tree) {
    int all = 0, interior = 0;
    AddPostorderNodes(tree, tree->rootNode, &all, &interior);
}

// Adds up the branch lengths above each tip and compares every sum with that of the first tip, so
// the traversal order must be current. An unrooted tree is never a clock tree.
int IsClockTree(const ChainTree *tree, QrlFlt tolerance) {
    if (tree->rooted == 0)
        return 0;
    QrlFlt reference = 0.0;
    int first = 1, clock = 1;
    for (int i = 0; i < tree->nodeCount; i++) {
        const NodeRec *tip = tree->postorder[i];
        if (tip->left != nullptr || tip->right != nullptr || tip->ancestor == nullptr)
            continue;
        QrlFlt sum = 0.0;
        // The walk stops below the root, leaving out the branch above the top split, which all
        // tips share. A tip with branches 0.1 and 0.2 on its way up matches one with a single
        // branch of 0.3.
        for (const NodeRec *p = tip; p->ancestor != nullptr && p->ancestor->ancestor != nullptr; p = p->ancestor)
            sum += p->brlen;
        if (first == 1) {
            reference = sum;
            first = 0;
        } else if (IsNearlyEqual(reference, sum, tolerance) == 0) {
            clock = 0;
        }
    }
    // A tree whose first tip has a height below 1e-6 is turned down even when all tips agree, as
    // when every branch is zero.
    return reference < 1e-6 ? 0 : clock;
}
