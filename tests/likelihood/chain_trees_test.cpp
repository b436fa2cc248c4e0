/*
 * Checks the trees that the chains hold: copying one, rebuilding its traversal lists, testing it
 * for a clock, and building the full set with FillTreeParams. The first three work on single trees
 * in a TreeStore, filled by MakeStartingTree from a seed. The FillTreeParams tests go through
 * TreeRun, which points the global parameter table and chain models at its own records and
 * detaches them again when it ends. CheckShape is the common test that a tree's links and lists
 * agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_trees.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "likelihood/run_setup.h"
#include "likelihood/tree_checks.h"

namespace {

using runsetup::RandomTaxa;
using runsetup::TreeStore;
using treechecks::CheckShape;

TEST(CopyChainTree, MakesAnIndependentCopyInsideItsOwnNodes) {
    RandomTaxa taxa(12, 0);
    for (int rooted = 0; rooted <= 1; rooted++) {
        TreeStore a(12, rooted), b(12, rooted);
        // The seed is reset on each pass, so the unrooted and the rooted tree both start from
        // 4242.
        int seed = 4242;
        ASSERT_EQ(MakeStartingTree(&a.tree, &seed), 0);
        a.tree.calRate = 0.75;
        // Marks one node of the source as stale. The sum checked in the loop below must be 0 for
        // every node, so the copy has to clear these flags in the source as well as in the target.
        a.tree.nodeArray[3].condLikeStale = a.tree.nodeArray[3].transProbStale = 1;
        b.tree.enforceConstraints = 1; // headers are not copied
        ASSERT_EQ(CopyChainTree(&b.tree, &a.tree), 0);
        ASSERT_TRUE(CheckShape(b.tree, 12));
        EXPECT_EQ(b.tree.calRate, 0.75);
        EXPECT_EQ(b.tree.enforceConstraints, 1);
        // memoryPos is a node's index in its own nodeArray. A pointer of one tree is carried over
        // by that index, since copying the address itself would leave the new tree linked into the
        // old one's nodes.
        EXPECT_EQ(b.tree.rootNode, &b.tree.nodeArray[a.tree.rootNode->memoryPos]);
        for (int i = 0; i < a.tree.nodeCount; i++) {
            const NodeRec &x = a.tree.nodeArray[i], &y = b.tree.nodeArray[i];
            EXPECT_EQ(y.number, x.number);
            EXPECT_EQ(y.brlen, x.brlen);
            EXPECT_EQ(y.depth, x.depth);
            EXPECT_STREQ(y.name, x.name);
            // Links are compared as offsets into each tree's own array, with -1 for a null link,
            // because the addresses must differ between the two trees.
            EXPECT_EQ(y.left ? y.left - b.tree.nodeArray : -1, x.left ? x.left - a.tree.nodeArray : -1);
            EXPECT_EQ(y.ancestor ? y.ancestor - b.tree.nodeArray : -1,
                      x.ancestor ? x.ancestor - a.tree.nodeArray : -1);
            EXPECT_EQ(x.condLikeStale + x.transProbStale + y.condLikeStale + y.transProbStale, 0);
            EXPECT_EQ(b.tree.postorder[i], &b.tree.nodeArray[a.tree.postorder[i]->memoryPos]);
        }
        // Changing the copy leaves the original alone.
        NodeRec *tip = b.tree.postorder[0];
        tip->brlen = 99.0;
        // Swapping children changes links as well as a length, so a node shared by both trees
        // would also upset the shape check on the original.
        std::swap(tip->ancestor->left, tip->ancestor->right);
        EXPECT_NE(a.tree.nodeArray[tip->memoryPos].brlen, 99.0);
        ASSERT_TRUE(CheckShape(a.tree, 12));
    }
}

TEST(FillPostorderArrays, FollowsATopologyChange) {
    RandomTaxa taxa(9, 2);
    TreeStore store(9, 0);
    int seed = 17;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    // The loop walks interiorPostorder while it swaps. That works because the list holds node
    // pointers and stays as it was until FillPostorderArrays rebuilds it from the new child order.
    ChainTree &t = store.tree;
    // Swap the children of every interior node: the lists must follow.
    for (int i = 0; i < t.interiorCount; i++)
        std::swap(t.interiorPostorder[i]->left, t.interiorPostorder[i]->right);
    FillPostorderArrays(&t);
    EXPECT_TRUE(CheckShape(t, 9));
}

TEST(IsClockTree, EqualTipHeightsWithinTheTolerance) {
    RandomTaxa taxa(10, 0);
    TreeStore rooted(10, 1), unrooted(10, 0);
    int seed = 8;
    ASSERT_EQ(MakeStartingTree(&rooted.tree, &seed), 0);
    ASSERT_EQ(MakeStartingTree(&unrooted.tree, &seed), 0);
    EXPECT_EQ(IsClockTree(&rooted.tree, 1e-5), 1);
    EXPECT_EQ(IsClockTree(&unrooted.tree, 1e-5), 0);
    NodeRec *tip = rooted.tree.postorder[0];
    // The two additions build up: after the first the tip is off by 1e-6, inside the tolerance of
    // 1e-5, and after the second by about 1.01e-4, which is outside it.
    tip->brlen += 1e-6;
    EXPECT_EQ(IsClockTree(&rooted.tree, 1e-5), 1);
    tip->brlen += 1e-4;
    EXPECT_EQ(IsClockTree(&rooted.tree, 1e-5), 0);
    // A tree of no height is no clock tree.
    for (int i = 0; i < rooted.tree.nodeCount; i++)
        rooted.tree.postorder[i]->brlen = 0.0;
    EXPECT_EQ(IsClockTree(&rooted.tree, 1e-5), 0);
}

// A run of two divisions whose parameter records the test lays out itself:
// one topology, and one or two branch-length parameters.
struct TreeRun {
    RandomTaxa taxa;
    std::vector<ParamRecord> records;
    // The records point into this array, and the global tables point into the records, so a
    // TreeRun has to stay in place and must not be copied while it is in use.
    int divisions[2] = {0, 1};

    TreeRun(int n, int chains, int sharedBrlens, int topologyId, int brlensId) : taxa(n, 0) {
        numRunChains = chains;
        // All records are created at once, because params, chainModels and the tests keep
        // addresses into the vector. Adding a record later could move them and leave those
        // pointers dangling.
        records.assign(sharedBrlens ? 2 : 3, ParamRecord{});
        ParamRecord &topology = records[0];
        topology.kind = PARAM_TOPOLOGY;
        topology.priorComboId = topologyId;
        topology.relevantDivs = divisions;
        topology.relevantDivCount = 2;
        for (size_t i = 1; i < records.size(); i++) {
            ParamRecord &b = records[i];
            b.paramIndex = static_cast<int>(i);
            b.kind = PARAM_BRLENS;
            b.priorComboId = brlensId;
            // With separate lengths, record 1 covers division 0 and record 2 covers division 1,
            // each as a list of one entry inside divisions. A shared record covers both.
            b.relevantDivs = sharedBrlens ? divisions : &divisions[i - 1];
            b.relevantDivCount = sharedBrlens ? 2 : 1;
        }
        params = records.data();
        paramCount = static_cast<int>(records.size());
        for (int d = 0; d < 2; d++) {
            chainModels[d].topologyParam = &records[0];
            chainModels[d].brlensParam = &records[sharedBrlens ? 1 : 1 + d];
        }
        // Gives division 1 a constraint count of its own, so that a tree which takes its
        // constraints from division 1 can be told from one that takes them from division 0.
        divisionModels[1].numTopologyprConstraints = 2;
    }
    // The global pointers are cleared here because the vector they point into is destroyed right
    // after this body.
    ~TreeRun() {
        FreeRunState();
        params = nullptr;
        for (int d = 0; d < 2; d++)
            chainModels[d].topologyParam = chainModels[d].brlensParam = nullptr;
        numRunChains = 1;
    }
};

TEST(FillTreeParams, OneTopologyOverTwoBranchLengthParameters) {
    TreeRun run(6, 3, 0, PRIOR_COMBO_TOPOLOGY_UNIFORM, PRIOR_COMBO_UNCONSTRAINED_BRLENS + 1);
    int seed = 1234;
    ASSERT_EQ(FillTreeParams(&seed), 0);
    EXPECT_EQ(allocFlags[ALLOC_CHAIN_TREES], 1);
    EXPECT_EQ(treeCount, 2);
    ParamRecord &topology = run.records[0];
    EXPECT_EQ(topology.subParamCount, 2);
    EXPECT_EQ(topology.subParamList[0], &run.records[1]);
    EXPECT_EQ(topology.subParamList[1], &run.records[2]);
    EXPECT_EQ(topology.priorComboId, 38);
    // The topology has no tree of its own. It borrows the first tree of its first branch-length
    // parameter, which is why treeCount is 2 for three records.
    EXPECT_EQ(topology.firstTree, run.records[1].firstTree);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(GetChainTree(&topology, c, 1), GetChainTree(&run.records[1], c, 1));
        const ChainTree *t0 = GetChainTree(&run.records[1], c, 0), *t1 = GetChainTree(&run.records[2], c, 0);
        EXPECT_EQ(t0, GetChainTreeByIndex(0, c, 0));
        EXPECT_EQ(t1, GetChainTreeByIndex(1, c, 0));
        ASSERT_TRUE(CheckShape(*t0, 6));
        ASSERT_TRUE(CheckShape(*t1, 6));
        // An unrooted tree of n taxa has 2n-2 nodes, n-2 of them interior: 10 and 4 for 6 taxa.
        EXPECT_EQ(t0->nodeCount, 10);
        EXPECT_EQ(t0->interiorCount, 4);
        EXPECT_EQ(t0->enforceConstraints, 0);
        // The two trees of a chain must begin with the same topology and the same lengths,
        // although their lengths belong to different parameters.
        for (int i = 0; i < t0->nodeCount; i++) {
            EXPECT_EQ(t0->postorder[i]->number, t1->postorder[i]->number);
            EXPECT_EQ(t0->postorder[i]->brlen, t1->postorder[i]->brlen);
        }
        EXPECT_EQ(t1->relevantDivs, run.records[2].relevantDivs);
    }
    // Each chain draws its own tree from the one seed.
    EXPECT_NE(treechecks::Splits(*GetChainTree(&topology, 0, 0), 6),
              treechecks::Splits(*GetChainTree(&topology, 1, 0), 6));
    // A second build before the trees are freed is refused.
    runsetup::QuietOutput quiet;
    EXPECT_EQ(FillTreeParams(&seed), 1);
    // The destructor of TreeRun calls FreeRunState once more, so it has to accept a run whose
    // trees are already gone.
    FreeRunState();
    EXPECT_EQ(allocFlags[ALLOC_CHAIN_TREES], 0);
    EXPECT_EQ(chainTrees, nullptr);
}

TEST(FillTreeParams, SharedBranchLengthsAreListedOnceAndConstraintsFollowTheDivision) {
    TreeRun run(4, 1, 1, PRIOR_COMBO_TOPOLOGY_CONSTRAINTS, PRIOR_COMBO_UNCONSTRAINED_BRLENS);
    int seed = 99;
    ASSERT_EQ(FillTreeParams(&seed), 0);
    ParamRecord &topology = run.records[0];
    // Both divisions name the same branch-length record, and it must be listed once, not once per
    // division.
    EXPECT_EQ(topology.subParamCount, 1);
    EXPECT_EQ(topology.priorComboId, 39);
    // Both states of the chain are checked because CopyChainTree leaves enforceConstraints alone,
    // so copying the first state's tree would not set it in the second.
    for (int s = 0; s < 2; s++) {
        const ChainTree *t = GetChainTree(&topology, 0, s);
        EXPECT_EQ(t->nodeCount, 6);
        EXPECT_EQ(t->interiorCount, 2);
        EXPECT_EQ(t->enforceConstraints, 1);
        EXPECT_EQ(t->activeConstraints, divisionModels[0].topologyprConstraints);
        EXPECT_EQ(t->activeConstraintCount, divisionModels[0].numTopologyprConstraints);
    }
}

TEST(FillTreeParams, ClockTreesOfFourTaxaHaveEightNodes) {
    TreeRun run(4, 2, 1, PRIOR_COMBO_TOPOLOGY_UNIFORM + 2, PRIOR_COMBO_CLOCK_BRLENS_FIRST);
    int seed = 5;
    ASSERT_EQ(FillTreeParams(&seed), 0);
    // The topology ids passed in here and in the two-parameter test differ by 2, but the results
    // 41 and 38 differ by 3, so FillTreeParams does not simply keep the id it is given.
    EXPECT_EQ(run.records[0].priorComboId, 41);
    EXPECT_EQ(calibratedTreeCount, 0);
    for (int c = 0; c < 2; c++) {
        const ChainTree *t = GetChainTree(&run.records[0], c, 0);
        EXPECT_EQ(t->rooted, 1);
        EXPECT_EQ(t->calibrated, 0);
        // A clock tree of n taxa has 2n nodes: for 4 taxa these are 4 tips, 3 interior nodes and
        // one more that interiorCount leaves out.
        EXPECT_EQ(t->nodeCount, 8);
        EXPECT_EQ(t->interiorCount, 3);
        ASSERT_TRUE(CheckShape(*t, 4));
    }
}

TEST(FillTreeParams, TooFewTaxaForAnUnrootedTreeAreRefused) {
    // By the 2n-2 rule two taxa would give 2 nodes and no interior node. The refusal must come
    // with the allocation flag still 0.
    TreeRun run(2, 1, 1, PRIOR_COMBO_TOPOLOGY_UNIFORM, PRIOR_COMBO_UNCONSTRAINED_BRLENS);
    int seed = 5;
    EXPECT_EQ(FillTreeParams(&seed), 1);
    EXPECT_EQ(allocFlags[ALLOC_CHAIN_TREES], 0);
}

TEST(FillTreeParams, ClockAndUnconstrainedBranchLengthsCannotShareATopology) {
    TreeRun run(5, 1, 0, PRIOR_COMBO_TOPOLOGY_PARSIMONY_UNIFORM, PRIOR_COMBO_PARSIMONY_BRLENS);
    // Changed after construction but before the build. The change reaches FillTreeParams because
    // params points at these same records.
    run.records[2].priorComboId = PRIOR_COMBO_CLOCK_BRLENS_FIRST;
    int seed = 5;
    EXPECT_EQ(FillTreeParams(&seed), 1);
}

} // namespace
