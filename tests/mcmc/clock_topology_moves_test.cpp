// The clock topology moves one proposal at a time: the kinds they serve,
// the trees they leave (tips in place, parents above children, branches
// from the depths, post-order lists current), the prior ratio they return,
// the likelihood marks they set, refusals that leave the tree alone, and
// the special cases: three equal subtree distances, a subtree moved above
// the top split, a reattachment on the old branch, two taxa and a failing
// tree prior.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "likelihood/chain_ln_like.h"
#include "likelihood/like_run_setup.h"
#include "mcmc/clock_chain.h"
#include "mcmc/clock_topology_moves.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/priors.h"
#include "support/session.h"

namespace {

using clockchain::MixMove;

class ClockMoveTest : public paramsetup::RunStateTest {};

// A whole tree's nodes, for comparing one state with another.
struct TreeImage {
    std::vector<std::vector<double>> rows;
    bool operator==(const TreeImage &o) const { return rows == o.rows; }
};

TreeImage ImageOf(const ChainTree *tree) {
    TreeImage image;
    auto pos = [](const NodeRec *p) { return p == nullptr ? -1.0 : static_cast<double>(p->memoryPos); };
    for (int i = 0; i < tree->nodeCount; i++) {
        const NodeRec *p = &tree->nodeArray[i];
        image.rows.push_back({pos(p->left), pos(p->right), pos(p->ancestor), p->brlen, p->depth,
                              static_cast<double>(p->condLikeStale), static_cast<double>(p->transProbStale),
                              pos(tree->postorder[i])});
    }
    return image;
}

// A refused proposal: ratios that no acceptance test passes.
bool Refused(double lnPriorRatio, double lnProposalRatio) { return lnPriorRatio + lnProposalRatio == -INFINITY; }

TEST(ClockMoveKinds, BothMovesServeTheClockTopologies) {
    EXPECT_EQ(KindProposal(MOVE_CLOCK_LOCAL), &ProposeClockLocal);
    EXPECT_EQ(KindProposal(MOVE_CLOCK_SPR), &SPRClock);
    ResetProposalSettings();
    FillMoveKinds();
    const struct {
        int kind;
        const char *name;
    } kinds[] = {{MOVE_CLOCK_LOCAL, "(topology and branch lengths) with clock-constrained LOCAL"},
                 {MOVE_CLOCK_SPR, "(topology and branch lengths) with clock-constrained SPR"}};
    for (const auto &k : kinds) {
        EXPECT_STREQ(moveKinds[k.kind].name, k.name);
        EXPECT_EQ(moveKinds[k.kind].propose, KindProposal(k.kind));
        EXPECT_EQ(KindAppliesTo(moveKinds[k.kind], 41), 1);
        EXPECT_EQ(KindAppliesTo(moveKinds[k.kind], 45), 1);
        EXPECT_EQ(KindAppliesTo(moveKinds[k.kind], 37), 0);
    }
}

// Many proposals on trees of eight taxa, kept or dropped at random: each
// leaves a sound clock tree whose prior changed by the ratio it returned;
// a refused one leaves the tree exactly as it was.
struct SoundnessCase {
    const char *name;
    std::vector<std::string> commands;
};

void PrintTo(const SoundnessCase &c, std::ostream *os) { *os << c.name; }

class ClockMoveSoundness : public ClockMoveTest, public testing::WithParamInterface<SoundnessCase> {};

const SoundnessCase soundnessCases[] = {
    {"Coalescent", {"prset brlenspr=clock:coalescence thetapr=fixed(0.2);"}},
    {"Uniform", {"prset brlenspr=clock:uniform;"}},
    {"BirthDeath", {"prset brlenspr=clock:birthdeath speciationpr=fixed(2) extinctionpr=fixed(1);"}},
    {"CalibratedTwoDatedTips",
     {"calibrate t2=0.4 t5=1.1;", "prset calwaitpr=uniform(0.5,4) brlenspr=clock:coalescence thetapr=fixed(1.0);"}},
};

TEST_P(ClockMoveSoundness, TreesStaySoundAndPriorRatiosHold) {
    rundata::StepOutcome prepared = clockchain::PrepareTrees("clock_missing8.nex", GetParam().commands);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    const ParamRecord *brlens = clockchain::FindParamOfKind(PARAM_BRLENS);
    const std::vector<double> tips = clockchain::TipDepths(clockchain::CurrentTree());
    ASSERT_TRUE(clockchain::IsSoundClockTree(clockchain::CurrentTree(), tips, CLOCK_MIN_GAP));
    int seed = 17, refused = 0, changedTopology = 0;
    for (int i = 0; i < 6000; i++) {
        const int kind = i % 2 == 0 ? MOVE_CLOCK_LOCAL : MOVE_CLOCK_SPR;
        SCOPED_TRACE(testing::Message() << "proposal " << i << " of kind " << kind);
        const int c = 0;
        CopyTreesToOtherState(c);
        CopyParamsToOtherState(c);
        const TreeImage before = ImageOf(clockchain::CurrentTree());
        const std::string topologyBefore = clockchain::RootedTopology(clockchain::CurrentTree());
        QrlFlt priorBefore = 0.0;
        ASSERT_EQ(ParamLnPrior(brlens, c, &priorBefore), 0);
        curState[c] = 1 - curState[c];
        double lnPriorRatio = 0.0, lnProposalRatio = 0.0;
        double tuning[2] = {moveKinds[kind].tuning[0], moveKinds[kind].tuning[1]};
        ASSERT_EQ(moveKinds[kind].propose(topology, c, &seed, &lnPriorRatio, &lnProposalRatio, tuning), 0);
        ChainTree *tree = clockchain::CurrentTree();
        if (Refused(lnPriorRatio, lnProposalRatio)) {
            refused++;
            ASSERT_TRUE(ImageOf(tree) == before) << "a refused proposal changed the tree";
        } else {
            ASSERT_TRUE(std::isfinite(lnProposalRatio) && std::isfinite(lnPriorRatio));
            ASSERT_TRUE(clockchain::IsSoundClockTree(tree, tips, CLOCK_MIN_GAP));
            QrlFlt priorAfter = 0.0;
            ASSERT_EQ(ParamLnPrior(brlens, c, &priorAfter), 0);
            ASSERT_NEAR(lnPriorRatio, priorAfter - priorBefore, 1e-9 * (1.0 + std::fabs(priorBefore)));
            changedTopology += clockchain::RootedTopology(tree) != topologyBefore ? 1 : 0;
        }
        CloseProposalChecks(c);
        if (DrawUniform(&seed) < 0.5)
            curState[c] = 1 - curState[c];
    }
    EXPECT_GT(changedTopology, 500);
    EXPECT_LT(refused, 3000);
}

INSTANTIATE_TEST_SUITE_P(Priors, ClockMoveSoundness, testing::ValuesIn(soundnessCases),
                         [](const testing::TestParamInfo<SoundnessCase> &info) { return info.param.name; });

// With real data the marks that each move sets are enough: the likelihood
// computed from them equals a computation from scratch after every
// proposal, kept or dropped.
class ClockMoveMarks : public likesetup::LikeRunTest, public testing::WithParamInterface<SoundnessCase> {};

const SoundnessCase markCases[] = {
    {"Clock", {"lset nst=2 rates=gamma;", "prset brlenspr=clock:coalescence thetapr=fixed(0.3);"}},
    {"Calibrated",
     {"lset nst=1;", "calibrate Frog=0.3 Turtle=0.1;",
      "prset calwaitpr=uniform(0.5,2) brlenspr=clock:coalescence thetapr=fixed(0.3);"}},
};

TEST_P(ClockMoveMarks, LazyLikelihoodEqualsAFreshOne) {
    rundata::StepOutcome prepared = likesetup::PrepareRun("run_vertebrates17.nex", GetParam().commands, 1, false);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ResetProposalSettings();
    FillMoveKinds();
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    const int c = 0;
    MarkScalerNodes();
    ASSERT_TRUE(std::isfinite(likesetup::FullLnLike(c)));
    int seed = 99, kept = 0, changedTopology = 0;
    for (int i = 0; i < 600; i++) {
        const int kind = i % 2 == 0 ? MOVE_CLOCK_LOCAL : MOVE_CLOCK_SPR;
        SCOPED_TRACE(testing::Message() << "proposal " << i << " of kind " << kind);
        if (i % 40 == 0)
            MarkScalerNodes();
        CopyTreesToOtherState(c);
        CopyParamsToOtherState(c);
        curState[c] = 1 - curState[c];
        const std::string before = clockchain::RootedTopology(clockchain::CurrentTree());
        double lnPriorRatio = 0.0, lnProposalRatio = 0.0;
        double tuning[2] = {moveKinds[kind].tuning[0], moveKinds[kind].tuning[1]};
        ASSERT_EQ(moveKinds[kind].propose(topology, c, &seed, &lnPriorRatio, &lnProposalRatio, tuning), 0);
        MarkAllDivisionsForUpdate();
        const QrlFlt proposed = ChainLnLike(c);
        ASSERT_TRUE(std::isfinite(proposed));
        CloseProposalChecks(c);
        if (DrawUniform(&seed) < 0.5) {
            curState[c] = 1 - curState[c];
            continue;
        }
        kept++;
        changedTopology += clockchain::RootedTopology(clockchain::CurrentTree()) != before ? 1 : 0;
        // From scratch in a spare copy of the kept state, which keeps its
        // own spaces.
        CopyTreesToOtherState(c);
        CopyParamsToOtherState(c);
        curState[c] = 1 - curState[c];
        const QrlFlt scratch = likesetup::FullLnLike(c);
        CloseProposalChecks(c);
        curState[c] = 1 - curState[c];
        ASSERT_NEAR(proposed, scratch, 1e-9 * std::fabs(scratch));
    }
    EXPECT_GT(kept, 200);
    EXPECT_GT(changedTopology, 50);
}

INSTANTIATE_TEST_SUITE_P(Trees, ClockMoveMarks, testing::ValuesIn(markCases),
                         [](const testing::TestParamInfo<SoundnessCase> &info) { return info.param.name; });

// A caterpillar from the user's tree, with its nodes at levels 1/3, 2/3
// and 1.
rundata::StepOutcome PrepareCaterpillar(const std::vector<std::string> &commands) {
    std::vector<std::string> typed = {"usertree = (((t1,t2),t3),t4);"};
    typed.insert(typed.end(), commands.begin(), commands.end());
    runStartingTree = START_USER_TREE;
    return clockchain::PrepareTrees("clock_missing4.nex", typed);
}

// LOCAL on the cherry v below u, the node under the top split: v's two
// tips and u's other tip all lie at the top split's depth below it, so
// every new pair of points lies inside the highest subtree and the three
// arrangements are equally likely.
TEST_F(ClockMoveTest, LocalWithThreeEqualDistancesPicksEachArrangementEvenly) {
    rundata::StepOutcome prepared = PrepareCaterpillar({"prset brlenspr=clock:uniform;"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ASSERT_EQ(clockchain::RankedShape(clockchain::CurrentTree()), "3(2(1(x,x),x),x)");
    const NodeRec *top = clockchain::CurrentTree()->rootNode->left;
    const int lone = (top->left->left == nullptr ? top->left : top->right)->number;
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    std::map<std::string, int> counts;
    int seed = 5, moves = 0;
    const int c = 0;
    for (int i = 0; i < 6000; i++) {
        CopyTreesToOtherState(c);
        curState[c] = 1 - curState[c];
        const double topDepth = clockchain::CurrentTree()->rootNode->left->depth;
        double lnPriorRatio, lnProposalRatio;
        double tuning[2] = {moveKinds[MOVE_CLOCK_LOCAL].tuning[0], 0.0};
        ASSERT_EQ(ProposeClockLocal(topology, c, &seed, &lnPriorRatio, &lnProposalRatio, tuning), 0);
        const ChainTree *tree = clockchain::CurrentTree();
        // The top split stays where it was only when v was the cherry.
        if (tree->rootNode->left->depth == topDepth) {
            EXPECT_EQ(lnProposalRatio, 0.0);
            counts[clockchain::RootedTopology(tree)]++;
            moves++;
        }
        CloseProposalChecks(c);
        curState[c] = 1 - curState[c];
    }
    ASSERT_EQ(counts.size(), 3u);
    for (const auto &[text, count] : counts) {
        // The lone tip under the top split stays; any two others pair.
        EXPECT_EQ(text.substr(text.size() - 3), "," + std::to_string(lone) + ")") << text;
        const double se = std::sqrt(moves * (1.0 / 3.0) * (2.0 / 3.0));
        EXPECT_NEAR(count, moves / 3.0, 4.0 * se) << text;
    }
}

// A subtree whose path ends at the root and whose ancestor moves past the
// top split makes that ancestor the new top split, with no branch, and the
// old top split hangs below it. A distance rate of 1 (a mean step as long
// as the tree is high) makes such steps common.
TEST_F(ClockMoveTest, SprAboveTheTopSplitMakesANewTopWithoutABranch) {
    rundata::StepOutcome prepared = PrepareCaterpillar({"prset brlenspr=clock:uniform;"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    int seed = 8, above = 0, sameBranch = 0;
    const int c = 0;
    for (int i = 0; i < 4000; i++) {
        CopyTreesToOtherState(c);
        curState[c] = 1 - curState[c];
        const ChainTree *tree = clockchain::CurrentTree();
        const NodeRec *oldTop = tree->rootNode->left;
        const double oldTopDepth = oldTop->depth;
        const std::string oldTopology = clockchain::RootedTopology(tree);
        std::vector<double> depths;
        for (int k = 0; k < tree->nodeCount; k++)
            depths.push_back(tree->nodeArray[k].depth);
        double lnPriorRatio, lnProposalRatio;
        double tuning[2] = {moveKinds[MOVE_CLOCK_SPR].tuning[0], 1.0};
        ASSERT_EQ(SPRClock(topology, c, &seed, &lnPriorRatio, &lnProposalRatio, tuning), 0);
        const NodeRec *top = tree->rootNode->left;
        if (!Refused(lnPriorRatio, lnProposalRatio) && top != oldTop && top->depth > oldTopDepth &&
            (top->left == oldTop || top->right == oldTop)) {
            above++;
            EXPECT_EQ(top->brlen, 0.0);
            EXPECT_EQ(oldTop->brlen, top->depth - oldTopDepth);
        }
        // Back on the old sibling's branch: only the moved subtree's root
        // and its ancestor may change depth.
        if (!Refused(lnPriorRatio, lnProposalRatio) && clockchain::RootedTopology(tree) == oldTopology) {
            int changed = 0;
            for (int k = 0; k < tree->nodeCount; k++)
                changed += tree->nodeArray[k].depth != depths[static_cast<size_t>(k)] ? 1 : 0;
            EXPECT_LE(changed, 2);
            sameBranch += changed > 0 ? 1 : 0;
        }
        CloseProposalChecks(c);
        curState[c] = 1 - curState[c];
    }
    EXPECT_GT(above, 50);
    EXPECT_GT(sameBranch, 50);
}

// Two taxa: LOCAL has no node to move and changes nothing; SPR still moves
// the top split.
TEST_F(ClockMoveTest, TwoTaxaLeaveLocalWithNothingToDo) {
    rundata::StepOutcome prepared = clockchain::PrepareTrees(
        "clock_missing3.nex", {"delete t3;", "prset brlenspr=clock:coalescence thetapr=fixed(1.0);"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ASSERT_EQ(numChainTaxa, 2);
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    const TreeImage before = ImageOf(clockchain::CurrentTree());
    int seed = 3;
    double lnPriorRatio = 1.0, lnProposalRatio = 1.0;
    double tuning[2] = {moveKinds[MOVE_CLOCK_LOCAL].tuning[0], 0.0};
    EXPECT_EQ(ProposeClockLocal(topology, 0, &seed, &lnPriorRatio, &lnProposalRatio, tuning), 0);
    EXPECT_EQ(lnPriorRatio, 0.0);
    EXPECT_EQ(lnProposalRatio, 0.0);
    EXPECT_TRUE(ImageOf(clockchain::CurrentTree()) == before);

    const std::vector<double> tips = clockchain::TipDepths(clockchain::CurrentTree());
    int moved = 0;
    for (int i = 0; i < 200; i++) {
        clockchain::StepResult r = clockchain::Step({MOVE_CLOCK_SPR, topology}, &seed);
        ASSERT_EQ(r.failed, 0);
        moved += r.accepted;
        ASSERT_TRUE(clockchain::IsSoundClockTree(clockchain::CurrentTree(), tips, CLOCK_MIN_GAP));
    }
    EXPECT_GT(moved, 20);
}

// A ceiling draw so concentrated that its parts fall below the floor is
// refused, the tree untouched and nothing marked.
TEST_F(ClockMoveTest, SprRefusesACeilingDrawBelowTheFloor) {
    rundata::StepOutcome prepared =
        clockchain::PrepareTrees("clock_missing8.nex", {"prset brlenspr=clock:coalescence thetapr=fixed(1.0);"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    int seed = 21, refused = 0;
    for (int i = 0; i < 300; i++) {
        const TreeImage before = ImageOf(clockchain::CurrentTree());
        double lnPriorRatio = 1.0, lnProposalRatio = 1.0;
        // A concentration of 0.05 puts nearly all of a beta draw at 0 or 1.
        double tuning[2] = {0.05, 10.0};
        ASSERT_EQ(SPRClock(topology, 0, &seed, &lnPriorRatio, &lnProposalRatio, tuning), 0);
        if (Refused(lnPriorRatio, lnProposalRatio)) {
            refused++;
            ASSERT_TRUE(ImageOf(clockchain::CurrentTree()) == before);
        }
        CopyTreesToOtherState(0);
        CloseProposalChecks(0);
    }
    EXPECT_GT(refused, 50);
}

// A tree prior that cannot be computed (a coalescent with growth) fails
// both moves with the prior's message.
TEST_F(ClockMoveTest, AFailingTreePriorFailsTheMove) {
    rundata::StepOutcome prepared = clockchain::PrepareTrees(
        "clock_missing5.nex", {"prset brlenspr=clock:coalescence thetapr=fixed(1.0) growthpr=exponential(2);"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    ParamValuesAt(clockchain::FindParamOfKind(PARAM_GROWTHRATE), 0, curState[0])[0] = 0.4;
    for (int kind : {MOVE_CLOCK_LOCAL, MOVE_CLOCK_SPR}) {
        int seed = 4;
        double lnPriorRatio, lnProposalRatio;
        double tuning[2] = {moveKinds[kind].tuning[0], moveKinds[kind].tuning[1]};
        rundata::StepOutcome run = rundata::Capture([&] {
            return moveKinds[kind].propose(topology, 0, &seed, &lnPriorRatio, &lnProposalRatio, tuning);
        });
        EXPECT_EQ(run.result, 1) << kind;
        EXPECT_EQ(session::HasLine(run.out, "   Problem calculating prior for coalescence process"), 1) << run.out;
    }
}

} // namespace
