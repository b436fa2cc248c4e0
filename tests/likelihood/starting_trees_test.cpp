/*
 * Checks the trees that MakeStartingTree builds, either at random or from the user's tree, and the
 * depths, branch lengths and clock rate it gives them. RandomTaxa or UserTreeRun first fills the
 * globals that the call reads (taxa, ages, kind of start, perturbations, division models), then a
 * TreeStore provides the nodes, and the call links them, advancing the caller's seed as it draws.
 * The tests read the result through the postorder array after CheckShape has accepted it. Because
 * the settings are globals, a test changes them only after its set-up object exists, and that
 * object's destructor clears up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/user_tree.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_trees.h"
#include "model/division_model.h"
#include "numerics/random_numbers.h"
#include "support/test_support.h"
#include "likelihood/run_setup.h"
#include "likelihood/tree_checks.h"

namespace {

using runsetup::TreeStore;
using runsetup::RandomTaxa;
using treechecks::CheckShape;

// The longest way down to a tip, counted in nodes: a tip is 0, a pair of tips 1, and the top of
// ((A,B),C) is 2. A node with a single child also gives 0, so for a rooted tree the callers pass
// rootNode->left, not the root.
int Level(const NodeRec *p) {
    if (p->left == nullptr || p->right == nullptr)
        return 0;
    return 1 + std::max(Level(p->left), Level(p->right));
}

TEST(RandomStartingTree, ValidBinaryTreesFromThreeToTwoHundredTaxa) {
    // The seed is carried from tree to tree, so the sizes do not all start from the same draws.
    int seed = 8417;
    for (int rooted = 0; rooted <= 1; rooted++) {
        for (int n = 3; n <= 200; n++) {
            // n / 3 moves the outgroup along with the size and stays a valid index: 1 for 3 taxa,
            // 66 for 200.
            RandomTaxa taxa(n, n / 3);
            TreeStore store(n, rooted);
            ChainTree &t = store.tree;
            ASSERT_EQ(MakeStartingTree(&t, &seed), 0);
            ASSERT_TRUE(CheckShape(t, n)) << n << " taxa, rooted " << rooted;
            if (rooted == 0) {
                EXPECT_EQ(t.rootNode->number, n / 3) << "the outgroup is the root tip";
                // The root has no ancestor and so no branch to check.
                for (int i = 0; i < t.nodeCount; i++)
                    if (t.postorder[i]->ancestor != nullptr) {
                        ASSERT_EQ(t.postorder[i]->brlen, 0.1);
                    }
                continue;
            }
            // A rooted tree has an extra root node above the top split; the split is its left
            // child.
            const NodeRec *top = t.rootNode->left;
            EXPECT_EQ(t.rootNode->brlen, 0.0);
            EXPECT_EQ(t.rootNode->depth, 0.0);
            EXPECT_EQ(top->brlen, 0.0);
            // Each level adds 0.01, so a top split at level 5 has depth 0.05.
            ASSERT_NEAR(top->depth, 0.01 * Level(top), 1e-12) << n;
            for (int i = 0; i < t.nodeCount; i++) {
                const NodeRec *p = t.postorder[i];
                if (treechecks::IsTip(p)) {
                    ASSERT_EQ(p->depth, 0.0);
                }
                // Leaves out the root and the top split. The split's length is 0 and the root
                // above it has depth 0, so depth differences mean nothing on that branch.
                if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
                    ASSERT_GT(p->ancestor->depth, p->depth);
                    ASSERT_NEAR(p->brlen, p->ancestor->depth - p->depth, 1e-15);
                }
            }
        }
    }
}

TEST(RandomStartingTree, ThreeTaxaUnrootedNeedsNoInsertion) {
    RandomTaxa taxa(3, 1);
    TreeStore store(3, 0);
    int seed = 5, expected = 5;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    // One draw for the first split, two for the tips: no insertion step.
    for (int i = 0; i < 3; i++)
        DrawUniform(&expected);
    EXPECT_EQ(seed, expected);
    const ChainTree &t = store.tree;
    ASSERT_TRUE(CheckShape(t, 3));
    EXPECT_EQ(t.rootNode->number, 1);
    // Taxon numbers start at 0 but the names at T1, so outgroup 1 is T2.
    EXPECT_STREQ(t.rootNode->name, "T2");
    EXPECT_EQ(t.interiorCount, 1);
    EXPECT_EQ(t.rootNode->left->brlen, 0.1);
    EXPECT_EQ(t.rootNode->left->left->brlen, 0.1);
    EXPECT_EQ(t.rootNode->left->right->brlen, 0.1);
}

TEST(RandomStartingTree, SameSeedSameTree) {
    RandomTaxa taxa(25, 0);
    TreeStore a(25, 1), b(25, 1);
    int seedA = 77, seedB = 77;
    ASSERT_EQ(MakeStartingTree(&a.tree, &seedA), 0);
    ASSERT_EQ(MakeStartingTree(&b.tree, &seedB), 0);
    // Equal seeds at the end mean that both calls made the same number of draws.
    EXPECT_EQ(seedA, seedB);
    for (int i = 0; i < a.tree.nodeCount; i++) {
        // The two trees live in separate node arrays, so numbers are compared and not pointers.
        EXPECT_EQ(a.tree.postorder[i]->number, b.tree.postorder[i]->number);
        EXPECT_EQ(a.tree.postorder[i]->depth, b.tree.postorder[i]->depth);
    }
}

// Tip ages: the calibrated tree keeps them as depth / calRate.
TEST(CalibratedStartingTree, AgesHoldThroughTheClockRate) {
    RandomTaxa taxa(6, 0);
    taxa.ages = {2.0, -1.0, -1.0, 0.5, -1.0, 0.0};
    // Assigning the list may replace the vector's storage, so the global pointer set by the
    // RandomTaxa constructor has to be renewed.
    localTaxonAges = taxa.ages.data();
    TreeStore store(6, 1, 1);
    int seed = 991;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    const ChainTree &t = store.tree;
    ASSERT_TRUE(CheckShape(t, 6));
    // The rate is the inverse of the oldest tip age, 2.0 here. That tip gets depth 1, and the one
    // of age 0.5 gets 0.25.
    EXPECT_NEAR(t.calRate, 1.0 / 2.0, 1e-12);
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        if (!treechecks::IsTip(p))
            continue;
        const double age = taxa.ages[p->number];
        // A negative age means that none is given: such a tip sits at depth 0 but keeps -1 as its
        // calibrationAge, which tells it from a tip of age 0.
        EXPECT_NEAR(p->depth / t.calRate, age < 0.0 ? 0.0 : age, 1e-12);
        EXPECT_EQ(p->calibrationAge, age < 0.0 ? -1.0 : age);
    }
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
            // No branch is shorter than 1e-6 and no node lies less than 0.0001 above its child;
            // the 1e-12 only allows for rounding.
            EXPECT_GE(p->brlen, 1e-6);
            EXPECT_GE(p->ancestor->depth - p->depth, 0.0001 - 1e-12);
        }
    }
}

TEST(CalibratedStartingTree, WaitOutsideUniformCalwaitprStartsInItsMiddle) {
    RandomTaxa taxa(5, 0);
    taxa.ages = {4.0, 1.0, -1.0, -1.0, -1.0};
    localTaxonAges = taxa.ages.data();
    // Set after RandomTaxa, whose constructor resets the division models.
    std::strcpy(divisionModels[0].calwaitpr, "Uniform");
    divisionModels[0].calwaitprUniform[0] = 0.5;
    divisionModels[0].calwaitprUniform[1] = 1.5;
    TreeStore store(5, 1, 1);
    int seed = 31;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    const ChainTree &t = store.tree;
    // The wait 1/calRate would be 4, outside (0.5, 1.5): it starts at 1.
    EXPECT_NEAR(1.0 / t.calRate, 1.0, 1e-12);
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        if (treechecks::IsTip(p) && taxa.ages[p->number] >= 0.0) {
            EXPECT_NEAR(p->depth / t.calRate, taxa.ages[p->number], 1e-12);
        }
        if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
            // A length is the difference in depth, but never below 1e-6.
            EXPECT_NEAR(p->brlen, std::max(p->ancestor->depth - p->depth, 1e-6), 1e-12);
        }
    }
    // The top split at age 4, raised a little above the nodes below it.
    EXPECT_GE(t.rootNode->left->depth / t.calRate, 4.0);
    EXPECT_LT(t.rootNode->left->depth / t.calRate, 4.01);

    // A wait inside the bounds stays.
    divisionModels[0].calwaitprUniform[1] = 10.0;
    TreeStore inside(5, 1, 1);
    ASSERT_EQ(MakeStartingTree(&inside.tree, &seed), 0);
    // The wait equals the oldest age, 4, which lies between 0.5 and 10, so calRate is 1/4.
    EXPECT_NEAR(1.0 / inside.tree.calRate, 4.0, 1e-12);
}

// The clock rate comes from the oldest tip age, so ages of 0 and missing ages give nothing to set
// it from.
TEST(CalibratedStartingTree, NoAgeAboveZeroIsRefused) {
    RandomTaxa taxa(4, 0);
    taxa.ages = {0.0, -1.0, 0.0, -1.0};
    localTaxonAges = taxa.ages.data();
    TreeStore store(4, 1, 1);
    int seed = 3;
    EXPECT_EQ(MakeStartingTree(&store.tree, &seed), 1);
}

TEST(ClockTreeBrlens, LevelsGiveTheDepths) {
    RandomTaxa taxa(7, 0);
    TreeStore store(7, 1);
    int seed = 12;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    ChainTree &t = store.tree;
    // Replaces the depths of 0.01 per level by fractions of the top level: with the top at level
    // 4, a pair of tips lies at 0.25.
    ASSERT_EQ(SetClockTreeBrlens(&t), 0);
    const int top = Level(t.rootNode->left);
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        if (p->ancestor != nullptr) {
            EXPECT_DOUBLE_EQ(p->depth, static_cast<double>(Level(p)) / top);
        }
    }
    EXPECT_EQ(t.rootNode->left->depth, 1.0);
    EXPECT_EQ(t.rootNode->left->brlen, 0.0);
    // The storage is only marked as unrooted and no tree is built in it; a clock needs a rooted
    // tree, so the call returns 1.
    TreeStore unrooted(7, 0);
    EXPECT_EQ(SetClockTreeBrlens(&unrooted.tree), 1);
}

// User trees -----------------------------------------------------------------

struct UserCase {
    std::string name, newick, outgroup;
    std::vector<std::string> taxa, deleted;
    // keptLengths is 1 where the starting tree must keep the user's lengths; only then are the
    // distances compared.
    int rooted = 0, keptLengths = 0;
    std::set<std::string> splits;
    std::map<std::pair<std::string, std::string>, double> distances;
};

// Reads one key with its values per line, where "case" opens a new entry and the lines after it
// fill that entry. Unknown keys are passed over, and a file that cannot be opened gives an empty
// list.
std::vector<UserCase> ReadUserCases() {
    std::ifstream in(testsupport::TestDataPath("likelihood/data/user_starting_trees.txt"));
    std::vector<UserCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "case") {
            cases.emplace_back();
            words >> cases.back().name;
        } else if (cases.empty() || key.empty() || key[0] == '#') {
            // Keeps lines ahead of the first case from reaching cases.back() on an empty vector,
            // and tests for an empty key before looking at its first character.
            continue;
        } else if (key == "newick") {
            // Read as a single word, so the tree in the file must be written without blanks.
            words >> cases.back().newick;
        } else if (key == "taxa" || key == "deleted") {
            // A "-" stands for an empty list and is not stored as a name.
            std::string w;
            while (words >> w)
                if (w != "-")
                    (key == "taxa" ? cases.back().taxa : cases.back().deleted).push_back(w);
        } else if (key == "outgroup") {
            words >> cases.back().outgroup;
        } else if (key == "rooted") {
            words >> cases.back().rooted;
        } else if (key == "kept_lengths") {
            words >> cases.back().keptLengths;
        } else if (key == "split") {
            std::string s;
            words >> s;
            cases.back().splits.insert(s);
        } else if (key == "distance") {
            std::string a, b;
            double d;
            words >> a >> b >> d;
            cases.back().distances[{a, b}] = d;
        }
    }
    return cases;
}

// Gives the 0-based place of the name, or -1 if it is absent. UserTreeRun uses the result as an
// index, so a case's deleted taxa must appear among its taxa.
int IndexOf(const std::vector<std::string> &names, const std::string &name) {
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A matrix of the case's taxa with its user tree, outgroup and deletions.
struct UserTreeRun {
    runsetup::QuietOutput quiet;
    // ASSERT cannot be used in a constructor, so a failed step returns early with ok still 0 and
    // the test asserts on it.
    int ok = 0;
    explicit UserTreeRun(const UserCase &c) {
        if (runsetup::StartMatrix(c.taxa) == 1)
            return;
        outgroupTaxon = IndexOf(c.taxa, c.outgroup);
        if (runsetup::ReadUserTree(c.newick) == 1)
            return;
        // Deletions come after the tree is read, so the user's tree holds all taxa and
        // MakeStartingTree has to prune it. They come before the count, which takes only the kept
        // ones.
        for (const std::string &d : c.deleted)
            excludedTaxa[IndexOf(c.taxa, d)] = 1;
        if (runsetup::CountChainTaxa() == 1)
            return;
        ResetDivisionModels();
        runStartingTree = START_USER_TREE;
        runStartPerturbations = 0;
        ok = 1;
    }
    // Runs after a set-up that stopped halfway too. The quiet member is destroyed after this body,
    // so EndRun is still silenced.
    ~UserTreeRun() { runsetup::EndRun(); }
};

TEST(UserStartingTree, KeepsTheUsersTopologyAndLengthsPrunedToTheKeptTaxa) {
    const std::vector<UserCase> cases = ReadUserCases();
    ASSERT_EQ(cases.size(), 10u) << "reference table missing or short";
    for (const UserCase &c : cases) {
        SCOPED_TRACE(c.name);
        UserTreeRun run(c);
        ASSERT_EQ(run.ok, 1);
        // The kept taxa, not the size of c.taxa, decide how much storage the tree gets.
        const int n = numChainTaxa;
        TreeStore store(n, c.rooted);
        int seed = 1, unchanged = 1;
        ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
        EXPECT_EQ(seed, unchanged) << "no perturbation, no draw";
        ASSERT_TRUE(CheckShape(store.tree, n));
        EXPECT_EQ(treechecks::Splits(store.tree, n), c.splits);
        if (c.rooted == 0) {
            EXPECT_EQ(store.tree.rootNode->number, chainOutgroupIndex);
        }
        if (c.keptLengths == 1) {
            for (const auto &[pair, d] : c.distances) {
                const int a = IndexOf(c.taxa, pair.first), b = IndexOf(c.taxa, pair.second);
                // TipDistance wants places among the kept taxa: the number of kept taxa ahead of
                // the name. With B deleted from A, B, C, D, taxon D moves from 3 to 2.
                int ka = 0, kb = 0;
                for (int t = 0; t < a; t++)
                    ka += excludedTaxa[t] == 0;
                for (int t = 0; t < b; t++)
                    kb += excludedTaxa[t] == 0;
                EXPECT_NEAR(treechecks::TipDistance(store.tree, ka, kb), d, 1e-12)
                    << pair.first << "-" << pair.second;
            }
        }
        if (c.rooted == 1) {
            // Clock-like lengths stay with their depths; others are levels.
            const ChainTree &t = store.tree;
            EXPECT_EQ(IsClockTree(&t, 1e-5), 1);
            for (int i = 0; i < t.nodeCount; i++) {
                const NodeRec *p = t.postorder[i];
                if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
                    EXPECT_NEAR(p->brlen, p->ancestor->depth - p->depth, 1e-12);
                }
            }
            // Levels are scaled so that the top split has depth 1; kept lengths may give it
            // another depth.
            if (c.keptLengths == 0) {
                EXPECT_EQ(t.rootNode->left->depth, 1.0);
            }
        }
    }
}

// Returns an empty case for an unknown name, so a test can notice this by its empty taxa list.
UserCase CaseNamed(const std::string &name) {
    for (const UserCase &c : ReadUserCases())
        if (c.name == name)
            return c;
    return {};
}

TEST(UserStartingTree, UnrootedUserTreeForAClockChainIsRootedOnItsBottomTipsBranch) {
    UserCase c = CaseNamed("six_all");
    ASSERT_FALSE(c.taxa.empty());
    UserTreeRun run(c);
    ASSERT_EQ(run.ok, 1);
    // The lengths are not clock-like and give way to levels, so only where
    // the root lies shows: A on one side, the rest on the other.
    TreeStore store(6, 1);
    int seed = 1;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    const NodeRec *top = store.tree.rootNode->left;
    // The lone tip may be either child of the top split, so the right one is taken if it is a tip
    // and the left one otherwise.
    const NodeRec *a = treechecks::IsTip(top->right) ? top->right : top->left;
    EXPECT_EQ(a->number, 0);
    EXPECT_STREQ(a->name, "A");
}

TEST(UserStartingTree, CalibratedClockTreeFromTheUserTreeStartsAtClockRateOne) {
    UserCase c = CaseNamed("eight_rooted_chain");
    UserTreeRun run(c);
    ASSERT_EQ(run.ok, 1);
    TreeStore store(numChainTaxa, 1, 1);
    int seed = 1;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    // This start takes no rate from tip ages, so it begins at 1, unless a Uniform calwaitpr leaves
    // that value out, as tested further down.
    EXPECT_EQ(store.tree.calRate, 1.0);
}

TEST(UserStartingTree, WithoutAUserTreeTheRunIsRefused) {
    runsetup::QuietOutput quiet;
    // UserTreeRun would read a tree, so the matrix is set up by hand here and EndRun has to be
    // called at the end.
    ASSERT_EQ(runsetup::StartMatrix({"A", "B", "C", "D"}), 0);
    ASSERT_EQ(runsetup::CountChainTaxa(), 0);
    runStartingTree = START_USER_TREE;
    TreeStore store(4, 0);
    int seed = 1;
    EXPECT_EQ(MakeStartingTree(&store.tree, &seed), 1);
    runsetup::EndRun();
}

TEST(UserStartingTree, WithoutBranchLengthsUnrootedBranchesStartAtOneTenth) {
    UserCase c = CaseNamed("six_two_deleted");
    // Only the lengths are dropped: after pruning, the topology must still give the splits of the
    // case, which are compared below.
    c.newick = "(A,(B,C),((D,E),F));";
    UserTreeRun run(c);
    ASSERT_EQ(run.ok, 1);
    TreeStore store(numChainTaxa, 0);
    int seed = 1;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    EXPECT_EQ(treechecks::Splits(store.tree, 4), c.splits);
    for (int i = 0; i < store.tree.nodeCount; i++)
        if (store.tree.postorder[i]->ancestor != nullptr) {
            EXPECT_EQ(store.tree.postorder[i]->brlen, 0.1);
        }
}

// Perturbations ---------------------------------------------------------------

struct NodeView {
    // Children are held as memoryPos values, -1 for none, so that snapshots of trees in different
    // stores can be compared.
    int left, right;
    double brlen;
};

std::vector<NodeView> Snapshot(const ChainTree &t) {
    std::vector<NodeView> v(static_cast<size_t>(t.nodeCount));
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec &p = t.nodeArray[i];
        v[i] = {p.left ? p.left->memoryPos : -1, p.right ? p.right->memoryPos : -1, p.brlen};
    }
    return v;
}

TEST(UserStartingTree, EachPerturbationRearrangesAroundOneNodeAndKeepsTheFiveLengthsSum) {
    for (const char *name : {"ten_unrooted", "ten_rooted_chain"}) {
        UserCase c = CaseNamed(name);
        SCOPED_TRACE(name);
        UserTreeRun run(c);
        ASSERT_EQ(run.ok, 1);
        const int n = numChainTaxa;
        // The unperturbed tree is the baseline for all 40 seeds. Each perturbed tree starts from
        // the same user tree, so equal indices mean the same node.
        TreeStore before(n, c.rooted);
        int seed = 1;
        runStartPerturbations = 0;
        ASSERT_EQ(MakeStartingTree(&before.tree, &seed), 0);
        const std::vector<NodeView> old = Snapshot(before.tree);
        const std::set<std::string> oldSplits = treechecks::Splits(before.tree, n);
        for (int s = 1; s <= 40; s++) {
            runStartPerturbations = 1;
            TreeStore after(n, c.rooted);
            int seed2 = 1000 + 37 * s;
            ASSERT_EQ(MakeStartingTree(&after.tree, &seed2), 0);
            ASSERT_TRUE(CheckShape(after.tree, n));
            const std::vector<NodeView> now = Snapshot(after.tree);
            std::vector<int> relinked;
            for (int i = 0; i < after.tree.nodeCount; i++) {
                // Sets ignore which child is left and which is right, so a mere swap of sides does
                // not count as a change.
                std::set<int> a{old[i].left, old[i].right}, b{now[i].left, now[i].right};
                if (a != b)
                    relinked.push_back(i);
            }
            // Exchanging a child of p with p's sibling changes the children of exactly two nodes,
            // p and its ancestor q.
            ASSERT_EQ(relinked.size(), 2u) << "seed " << seed2;
            // p and q: the relinked pair, q the ancestor of p.
            int p = relinked[0], q = relinked[1];
            // The pair comes in index order, so the old links decide which of the two is the
            // ancestor.
            if (old[q].left != p && old[q].right != p)
                std::swap(p, q);
            ASSERT_TRUE(old[q].left == p || old[q].right == p);
            const int sibling = old[q].left == p ? old[q].right : old[q].left;
            // Each node stands for the branch above it: p's branch and the four that meet it at
            // its two ends.
            const std::set<int> five{old[p].left, old[p].right, sibling, p, q};
            double sumOld = 0.0, sumNew = 0.0;
            for (int i = 0; i < after.tree.nodeCount; i++) {
                if (five.count(i) != 0) {
                    sumOld += old[i].brlen;
                    sumNew += now[i].brlen;
                } else if (c.rooted == 0) {
                    // In the unrooted tree, branches away from the rearrangement keep their exact
                    // lengths. Lengths of the rooted tree follow the depths, so they are not
                    // compared.
                    EXPECT_EQ(now[i].brlen, old[i].brlen) << "node " << i;
                }
            }
            if (c.rooted == 0) {
                EXPECT_NEAR(sumNew, sumOld, 1e-12);
            }
            // One rearrangement of an interior branch changes one split.
            const std::set<std::string> newSplits = treechecks::Splits(after.tree, n);
            int lost = 0;
            for (const std::string &split : oldSplits)
                lost += newSplits.count(split) == 0;
            // Only the split of the branch between p and q can go: exchanging B and C in ((A,B),C)
            // replaces A,B by A,C. The equal sizes below show that a lost split is replaced by a
            // new one.
            EXPECT_LE(lost, 1);
            EXPECT_EQ(newSplits.size(), oldSplits.size());
        }
    }
}

} // namespace

namespace {

TEST(UserStartingTree, ClockRateOneOutsideAUniformCalwaitprStartsInItsMiddle) {
    UserCase c = CaseNamed("eight_rooted_chain");
    UserTreeRun run(c);
    ASSERT_EQ(run.ok, 1);
    // Set after UserTreeRun, which resets the division models.
    std::strcpy(divisionModels[0].calwaitpr, "Uniform");
    divisionModels[0].calwaitprUniform[0] = 2.0;
    divisionModels[0].calwaitprUniform[1] = 4.0;
    TreeStore store(numChainTaxa, 1, 1);
    int seed = 1;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    // The reset of the models leaves calwaitpr alone and UserTreeRun does not clear it, so without
    // this line later tests would still see the Uniform bounds.
    divisionModels[0].calwaitpr[0] = '\0';
    const ChainTree &t = store.tree;
    // The start of 1 lies outside (2, 4), so the wait begins at the middle, 3, and the rate at
    // 1/3.
    EXPECT_NEAR(t.calRate, 1.0 / 3.0, 1e-15);
    // The ages (depth / calRate) are the levels of the clock tree still.
    EXPECT_NEAR(t.rootNode->left->depth / t.calRate, 1.0, 1e-12);
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
            EXPECT_NEAR(p->brlen, p->ancestor->depth - p->depth, 1e-12);
        }
    }
}

} // namespace

namespace {

// Three taxa around one interior node leave nothing to rearrange: the
// perturbations are skipped instead of searched for without end.
TEST(UserStartingTree, ATreeWithNothingToRearrangeIsNotPerturbed) {
    UserCase c;
    c.name = "three";
    c.newick = "(A:0.1,B:0.2,C:0.3);";
    c.taxa = {"A", "B", "C"};
    c.outgroup = "A";
    UserTreeRun run(c);
    ASSERT_EQ(run.ok, 1);
    // Set after UserTreeRun, whose constructor puts it to 0.
    runStartPerturbations = 3;
    TreeStore store(3, 0);
    int seed = 8, unchanged = 8;
    ASSERT_EQ(MakeStartingTree(&store.tree, &seed), 0);
    // An unchanged seed shows that the perturbations were skipped before any draw.
    EXPECT_EQ(seed, unchanged);
    ASSERT_TRUE(CheckShape(store.tree, 3));
    // Taxa 1 and 2 are B and C, so the path between them is 0.2 + 0.3.
    EXPECT_NEAR(treechecks::TipDistance(store.tree, 1, 2), 0.5, 1e-15);
    // The setting is a global that outlives the test, so it is put back.
    runStartPerturbations = 0;
}

} // namespace
