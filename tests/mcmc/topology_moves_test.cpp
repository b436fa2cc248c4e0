/*
 * Runs tree-changing proposals one at a time on prepared data and checks the trees, prior ratios
 * and likelihoods they leave behind. A test records the tree as an image, a set of splits or a map
 * of lengths, calls the proposal, then compares the record with the tree it finds. The
 * parameterised test works on the two state copies that curState selects between: a proposal is
 * opened, divisions are marked, the move runs, the likelihood is computed, and the proposal is
 * then kept or rejected. The TreeRun tests open no proposal, so their moves change the current
 * trees in place and each round starts from the last result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "likelihood/chain_ln_like.h"
#include "likelihood/cond_likes.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/param_setup.h"
#include "likelihood/state_copy.h"
#include "likelihood/tree_checks.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/move_kinds.h"
#include "mcmc/priors.h"
#include "mcmc/topology_moves.h"
#include "model/link_table.h"

namespace {

using likesetup::LikeRunTest;

// The links (by memory position) and the branch lengths of a tree, which a
// rejected or empty proposal must leave exactly as they were.
struct TreeImage {
    // Entry i of each vector belongs to node i of nodeArray. Links are held as positions, not
    // pointers, because images from the two state copies are compared and their nodes lie at
    // different addresses.
    std::vector<int> left, right, ancestor;
    std::vector<double> lengths;
    bool operator==(const TreeImage &) const = default;
};

// A missing link becomes -1, which can't be mistaken for an array index.
int PositionOf(const NodeRec *p) { return p == nullptr ? -1 : p->memoryPos; }

// Reads nodes in array order rather than by walking the links, so the image doesn't depend on the
// tree being well formed.
TreeImage ImageOf(const ChainTree *tree) {
    TreeImage image;
    for (int i = 0; i < tree->nodeCount; i++) {
        const NodeRec &p = tree->nodeArray[i];
        image.left.push_back(PositionOf(p.left));
        image.right.push_back(PositionOf(p.right));
        image.ancestor.push_back(PositionOf(p.ancestor));
        image.lengths.push_back(p.brlen);
    }
    return image;
}

const ParamRecord *Topology() { return paramsetup::FindParam(PARAM_TOPOLOGY); }

// The copy is chosen by curState at the time of the call. Pointers taken before a proposal is
// opened or rejected therefore refer to the other copy afterwards, and the list has to be fetched
// again.
std::vector<ChainTree *> TreesOf(const ParamRecord *topology, int chain) {
    std::vector<ChainTree *> trees;
    for (int i = 0; i < topology->subParamCount; i++)
        trees.push_back(GetChainTree(topology->subParamList[i], chain, curState[chain]));
    return trees;
}

std::vector<TreeImage> ImagesOf(const ParamRecord *topology, int chain) {
    std::vector<TreeImage> images;
    for (ChainTree *tree : TreesOf(topology, chain))
        images.push_back(ImageOf(tree));
    return images;
}

// EXPECT_EQ is used because ASSERT_EQ returns without a value and can't stand in a function that
// returns a double.
double LnPriorNow(int chain) {
    QrlFlt lnPrior = 0.0;
    EXPECT_EQ(CalcLnPrior(chain, &lnPrior), 0);
    return lnPrior;
}

// The prior of the other state copy, which holds the state before the
// proposal.
double LnPriorBefore(int chain) {
    // 1 - s swaps 0 and 1. The second swap must follow on every path, or the caller would go on
    // working with the old state as if it were the proposed one.
    curState[chain] = 1 - curState[chain];
    const double lnPrior = LnPriorNow(chain);
    curState[chain] = 1 - curState[chain];
    return lnPrior;
}

// The checks are closed while curState still selects the proposed copy; the swap then makes the
// earlier copy current again. Keeping a proposal needs only the first of these two steps.
void RejectProposal(int c) {
    CloseProposalChecks(c);
    curState[c] = 1 - curState[c];
}

// One row of the parameterised test. A move with a single tuning value leaves the second at 0, and
// proposals also sets the threshold for topology changes, a tenth of it.
struct MoveCase {
    const char *name;
    const char *fixture;
    std::vector<std::string> commands;
    ProposeFn propose;
    double tuning[2];
    int proposals;
};

// GoogleTest finds this by argument-dependent lookup, so it has to share a namespace with
// MoveCase; otherwise a failing case would be printed as raw bytes.
void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.name; }

// The second command refers to the partition the first defines, so they must run in this order.
// Together with unlinked branch lengths they give one topology two trees.
const char *twoHalves[] = {"partition halves = 2: 1-999, 1000-1998;", "set partition=halves;"};

// The uniform prior's upper limit of 0.5 lets LOCAL step outside the prior's range. For the
// extending TBR the first tuning value is the extension probability, tried at 0.5, 0.9 and the
// limit 1.0.
const MoveCase moveCases[] = {
    {"Local", "run_vertebrates17.nex", {"lset nst=2 rates=gamma;"}, ProposeLocal, {2 * std::log(2.0), 0}, 400},
    {"LocalUniformPrior",
     "run_vertebrates17.nex",
     {"prset brlenspr=unconstrained:uniform(0,0.5);"},
     ProposeLocal,
     {2 * std::log(2.0), 0},
     300},
    {"ExtendingTbr",
     "run_vertebrates17.nex",
     {"lset nst=2 rates=gamma;"},
     ProposeExtendingTBR,
     {0.5, 2 * std::log(1.6)},
     400},
    {"ExtendingTbrLongWalks", "run_vertebrates17.nex", {}, ProposeExtendingTBR, {0.9, 2 * std::log(1.6)}, 300},
    {"ExtendingTbrToTheTips", "run_vertebrates17.nex", {}, ProposeExtendingTBR, {1.0, 2 * std::log(1.6)}, 300},
    {"NniOnTwoTrees",
     "run_vertebrates17.nex",
     {twoHalves[0], twoHalves[1], "unlink brlens=(all);"},
     ProposeNNIBrlens,
     {2 * std::log(1.05), 0},
     300},
};

class TopologyMove : public LikeRunTest, public testing::WithParamInterface<MoveCase> {};

// Proposals accepted or rejected at random: every tree keeps a well-formed
// shape and all trees of the topology one topology, the prior ratio is the
// change of the prior density, a rejection gives back the old trees, and
// the running log likelihood, computed from what the move marked, equals
// one computed from scratch.
TEST_P(TopologyMove, KeepsTheTreesTheMarksAndThePriorRatio) {
    const MoveCase &mc = GetParam();
    rundata::StepOutcome prepared = likesetup::PrepareRun(mc.fixture, mc.commands, 1, false, 777);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    const int c = 0;
    ParamRecord *topology = const_cast<ParamRecord *>(Topology());
    ASSERT_NE(topology, nullptr);
    // With one tree, the comparison of splits between trees would pass trivially, so the case must
    // really have produced two.
    if (mc.propose == ProposeNNIBrlens) {
        ASSERT_EQ(topology->subParamCount, 2);
    }
    MarkScalerNodes();
    QrlFlt current = likesetup::FullLnLike(c);
    ASSERT_TRUE(std::isfinite(current));
    // Accept decisions draw from their own generator, so they don't consume numbers from the seed
    // that drives the moves.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int seed = 2024, changed = 0, rejectedByBounds = 0;
    // The move takes a writable array, while the case table is const and shared.
    double tuning[2] = {mc.tuning[0], mc.tuning[1]};
    for (int k = 1; k <= mc.proposals; k++) {
        SCOPED_TRACE(k);
        // Nodes are marked again at k = 20, 40 and so on, between proposals, so the incremental
        // likelihood is also tested after the marks are renewed.
        if (k % 20 == 0)
            MarkScalerNodes();
        // Must be taken before the proposal is opened, while curState still selects the copy that
        // a rejection returns to.
        const std::vector<TreeImage> before = ImagesOf(topology, c);
        const std::set<std::string> splitsBefore = treechecks::Splits(*TreesOf(topology, c)[0], numChainTaxa);
        OpenProposal(c);
        MarkAllDivisionsForUpdate();
        double lnPrior = 0.0, lnProposal = 0.0;
        ASSERT_EQ(mc.propose(topology, c, &seed, &lnPrior, &lnProposal, tuning), 0);
        // Infinite ratios are allowed here, as they are how a move refuses a step; only NaN is an
        // error.
        ASSERT_FALSE(std::isnan(lnPrior) || std::isnan(lnProposal));
        const std::vector<ChainTree *> trees = TreesOf(topology, c);
        const std::set<std::string> splits = treechecks::Splits(*trees[0], numChainTaxa);
        for (ChainTree *tree : trees) {
            ASSERT_TRUE(treechecks::CheckShape(*tree, numChainTaxa));
            EXPECT_EQ(treechecks::Splits(*tree, numChainTaxa), splits);
        }
        // A step outside the prior's range is reported by the prior ratio alone. The proposal is
        // still open here, so this compares the proposed copy with the old one and shows that the
        // move backed out before altering a tree.
        if (lnPrior == -std::numeric_limits<double>::infinity()) {
            rejectedByBounds++;
            ASSERT_EQ(lnProposal, 0.0);
            ASSERT_TRUE(ImagesOf(topology, c) == before);
        } else {
            ASSERT_NEAR(lnPrior, LnPriorNow(c) - LnPriorBefore(c), 1e-9);
        }
        // Counts proposals whether or not they are kept later, since it measures how often the
        // move alters the topology.
        changed += splits != splitsBefore ? 1 : 0;
        const QrlFlt proposed = ChainLnLike(c);
        ASSERT_TRUE(std::isfinite(proposed));
        // Not a Metropolis test: the likelihood has no say, so unlikely trees are kept too and
        // errors in the marks can build up over many steps. A refused step is never kept.
        if (u(rng) < 0.6 && std::isfinite(lnPrior) && std::isfinite(lnProposal)) {
            CloseProposalChecks(c);
            current = proposed;
            // A second proposal is opened only to give the full computation a copy to write in;
            // rejecting it brings back the kept state with its incrementally updated values. The
            // tolerance is relative: for a log likelihood of -10000 it is 1e-6.
            OpenProposal(c);
            const QrlFlt scratch = likesetup::FullLnLike(c);
            RejectProposal(c);
            ASSERT_NEAR(scratch, current, 1e-10 * std::fabs(current));
        } else {
            RejectProposal(c);
            ASSERT_TRUE(ImagesOf(topology, c) == before);
        }
    }
    // The moves must have changed the topology often enough to be tried.
    EXPECT_GT(changed, mc.proposals / 10);
    // Two cases use LOCAL with one command, so the command's text tells them apart. The size test
    // comes first because commands[0] doesn't exist for an empty list.
    if (mc.propose == ProposeLocal && mc.commands.size() == 1 && mc.commands[0].find("uniform") != std::string::npos) {
        EXPECT_GT(rejectedByBounds, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, TopologyMove, testing::ValuesIn(moveCases),
                         [](const testing::TestParamInfo<MoveCase> &info) { return info.param.name; });

// The settings are reset before the table is filled, so the rows are checked as the defaults build
// them.
TEST(TopologyKinds, EachProposalServesItsRowOfTheKindTable) {
    ResetProposalSettings();
    FillMoveKinds();
    struct Row {
        int kind;
        ProposeFn propose;
        const char *name;
        int id;
    };
    // Both NNI moves carry the same name and differ only in function and id. The 49 is also the
    // priorComboId that the parsimony test below expects of its topology.
    const Row rows[] = {
        {MOVE_LOCAL, ProposeLocal, "(topology and branch lengths) with LOCAL", 37},
        {MOVE_EXTENDING_TBR, ProposeExtendingTBR, "(topology and branch lengths) with extending TBR", 37},
        {MOVE_PARSIMONY_NNI, ProposeParsimonyNNI, "(topology and branch lengths) with NNI", 49},
        {MOVE_NNI_BRLENS, ProposeNNIBrlens, "(topology and branch lengths) with NNI", 38},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(KindProposal(r.kind), r.propose);
        EXPECT_EQ(moveKinds[r.kind].propose, r.propose);
        EXPECT_STREQ(moveKinds[r.kind].name, r.name);
        EXPECT_EQ(moveKinds[r.kind].paramIds[0], r.id);
    }
}

// A run prepared as far as its trees, for the moves that need no
// likelihood.
class TreeRun : public paramsetup::RunStateTest {
  protected:
    // The steps run in order and stop at the first that returns 1, which becomes the captured
    // result; 0 means all three went through. The fixed seed makes the starting trees repeatable.
    rundata::StepOutcome Prepare(const std::string &fixture, const std::vector<std::string> &commands) {
        paramsetup::PrepareData(fixture, commands);
        return rundata::Capture([] {
            int seed = 99;
            return SetChainParams() == 1 || FillNormalParams(&seed) == 1 || FillTreeParams(&seed) == 1 ? 1 : 0;
        });
    }
};

// Three taxa leave no interior branch: every move returns at once with both
// ratios 0 and the tree as it was.
TEST_F(TreeRun, ThreeTaxaGiveEveryMoveNothingToChange) {
    ASSERT_EQ(Prepare("like_three.nex", {}).result, 0);
    ParamRecord *topology = const_cast<ParamRecord *>(Topology());
    ASSERT_NE(topology, nullptr);
    ASSERT_EQ(numChainTaxa, 3);
    // The moves run one after another on the same tree, so each also depends on the one before
    // having left it alone.
    for (ProposeFn propose : {ProposeLocal, ProposeExtendingTBR, ProposeNNIBrlens, ProposeParsimonyNNI}) {
        const std::vector<TreeImage> before = ImagesOf(topology, 0);
        int seed = 5;
        double lnPrior = 0.0, lnProposal = 0.0, tuning[2] = {0.5, 1.0};
        EXPECT_EQ(propose(topology, 0, &seed, &lnPrior, &lnProposal, tuning), 0);
        EXPECT_EQ(lnPrior, 0.0);
        EXPECT_EQ(lnProposal, 0.0);
        EXPECT_TRUE(ImagesOf(topology, 0) == before);
    }
}

// Lengths of the branches by the split below them, the bottom tip's branch
// under its own name.
std::map<std::string, double> LengthsBySplit(const ChainTree *tree) {
    std::map<std::string, double> lengths;
    for (int i = 0; i < tree->nodeCount; i++) {
        const NodeRec *p = tree->postorder[i];
        // The node without an ancestor has no branch above it, so its length is not recorded.
        if (p->ancestor == nullptr)
            continue;
        // The ordered set makes the key independent of which child is left or right. Tips 5 and 2
        // give "2,5,", and the comma keeps tips 1 and 2 ("1,2,") apart from tip 12 ("12,").
        std::set<int> below;
        treechecks::TipsBelow(p, below);
        std::string key;
        for (int t : below)
            key += std::to_string(t) + ",";
        lengths[key] = p->brlen;
    }
    return lengths;
}

// With an extension probability of 0 the move never walks: the topology
// stays and only the two branches at the moved subtree's root change, by
// the factors whose logarithms make the proposal ratio.
TEST_F(TreeRun, ExtendingTbrWithoutExtensionOnlyMultipliesTwoBranches) {
    ASSERT_EQ(Prepare("run_vertebrates17.nex", {}).result, 0);
    ParamRecord *topology = const_cast<ParamRecord *>(Topology());
    // Fetched once from state copy 0. No proposal is opened, so the moves keep writing to this
    // same tree as long as curState[0] is 0.
    ChainTree *tree = GetChainTree(topology, 0, 0);
    int seed = 31;
    double tuning[2] = {0.0, 2 * std::log(1.6)};
    for (int k = 0; k < 300; k++) {
        SCOPED_TRACE(k);
        const std::set<std::string> splits = treechecks::Splits(*tree, numChainTaxa);
        const std::map<std::string, double> before = LengthsBySplit(tree);
        double lnPrior = 0.0, lnProposal = 0.0;
        ASSERT_EQ(ProposeExtendingTBR(topology, 0, &seed, &lnPrior, &lnProposal, tuning), 0);
        ASSERT_TRUE(treechecks::CheckShape(*tree, numChainTaxa));
        EXPECT_EQ(treechecks::Splits(*tree, numChainTaxa), splits);
        const std::map<std::string, double> after = LengthsBySplit(tree);
        ASSERT_EQ(after.size(), before.size());
        int count = 0;
        double lnRatios = 0.0, oldSum = 0.0, newSum = 0.0;
        for (const auto &[split, length] : after) {
            const double old = before.at(split);
            // Exact comparison is intended: an untouched branch keeps its value bit for bit, so
            // any difference marks a branch the move rewrote.
            if (length != old) {
                count++;
                lnRatios += std::log(length / old);
                oldSum += old;
                newSum += length;
            }
        }
        EXPECT_EQ(count, 2);
        EXPECT_NEAR(lnProposal, lnRatios, 1e-12);
        // The factor 10 is the rate of an exponential prior, whose log density falls by 10 per
        // unit of length. If 0.10 and 0.20 become 0.12 and 0.15, the sums are 0.30 and 0.27 and
        // the prior ratio is 0.3, while the proposal ratio is ln 1.2 + ln 0.75 = ln 0.9, about
        // -0.105.
        EXPECT_NEAR(lnPrior, 10.0 * (oldSum - newSum), 1e-12);
    }
}

// An extension probability of 1 walks every end to a tip: a move whose old
// branches were interior cannot be reversed and is refused by a ratio of
// minus infinity, never NaN; the others keep a finite ratio.
TEST_F(TreeRun, ExtendingTbrWithCertainExtensionGivesNoNaN) {
    ASSERT_EQ(Prepare("run_vertebrates17.nex", {}).result, 0);
    ParamRecord *topology = const_cast<ParamRecord *>(Topology());
    ChainTree *tree = GetChainTree(topology, 0, 0);
    int seed = 8;
    // At probability 1 the chance of stopping is 0 and its logarithm minus infinity; the
    // difference of two such terms would be NaN.
    double tuning[2] = {1.0, 2 * std::log(1.6)};
    int finite = 0, refused = 0;
    for (int k = 0; k < 300; k++) {
        double lnPrior = 0.0, lnProposal = 0.0;
        ASSERT_EQ(ProposeExtendingTBR(topology, 0, &seed, &lnPrior, &lnProposal, tuning), 0);
        ASSERT_TRUE(treechecks::CheckShape(*tree, numChainTaxa));
        ASSERT_FALSE(std::isnan(lnProposal));
        if (std::isfinite(lnProposal))
            finite++;
        else
            refused += lnProposal < 0 ? 1 : 0;
    }
    EXPECT_GT(finite, 0);
    EXPECT_GT(refused, 0);
    // Plus infinity is counted in neither group, so the total would fall short of 300 if it ever
    // appeared. Refused moves are not undone here, and the next round starts from the tree they
    // left.
    EXPECT_EQ(finite + refused, 300);
}

// The NNI of the parsimony model swaps one split for another on every tree
// of its topology, with both ratios 0.
TEST_F(TreeRun, ParsimonyNniChangesOneSplitOnEveryTree) {
    ASSERT_EQ(
        Prepare("run_vertebrates17.nex", {twoHalves[0], twoHalves[1], "lset parsmodel=yes;", "unlink brlens=(all);"})
            .result,
        0);
    ParamRecord *topology = const_cast<ParamRecord *>(Topology());
    ASSERT_EQ(topology->priorComboId, 49);
    ASSERT_EQ(topology->subParamCount, 2);
    int seed = 17;
    double tuning[2] = {0.0, 0.0};
    for (int k = 0; k < 200; k++) {
        SCOPED_TRACE(k);
        const std::vector<ChainTree *> trees = TreesOf(topology, 0);
        const std::set<std::string> before = treechecks::Splits(*trees[0], numChainTaxa);
        double lnPrior = 0.0, lnProposal = 0.0;
        ASSERT_EQ(ProposeParsimonyNNI(topology, 0, &seed, &lnPrior, &lnProposal, tuning), 0);
        EXPECT_EQ(lnPrior, 0.0);
        EXPECT_EQ(lnProposal, 0.0);
        const std::set<std::string> after = treechecks::Splits(*trees[0], numChainTaxa);
        for (ChainTree *tree : trees) {
            ASSERT_TRUE(treechecks::CheckShape(*tree, numChainTaxa));
            EXPECT_EQ(treechecks::Splits(*tree, numChainTaxa), after);
        }
        // One lost split together with an unchanged set size means that exactly one new split came
        // in: going from {a, b, c} to {a, b, d} loses c and keeps the size at 3.
        std::vector<std::string> lost;
        for (const std::string &s : before)
            if (after.count(s) == 0)
                lost.push_back(s);
        EXPECT_EQ(lost.size(), 1u);
        EXPECT_EQ(after.size(), before.size());
    }
}

} // namespace
