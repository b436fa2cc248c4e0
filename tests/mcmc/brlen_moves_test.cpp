// The branch-length and clock-rate proposals on prepared runs: what each
// changes, that its marks let the likelihood recompute exactly what changed,
// that its prior ratio is the change of the log prior density, and the
// proposal ratios that the prior-only runs (prior_only_brlen_test.cpp) prove.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "likelihood/cond_likes.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/state_copy.h"
#include "mcmc/bounded_steps.h"
#include "mcmc/brlen_moves.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/priors.h"
#include "model/division_model.h"
#include "numerics/random_numbers.h"

namespace {

// Mirrors one bound at a time, as long as it takes.
double ReflectByLoop(double x, double lower, double upper) {
    while (x < lower || x > upper)
        x = x < lower ? 2.0 * lower - x : 2.0 * upper - x;
    return x;
}

TEST(BoundedSteps, ReflectionEqualsMirroringOneBoundAtATime) {
    struct Case {
        double x, lower, upper, expected;
    };
    const Case cases[] = {
        {0.5, 0.01, 100.0, 0.5},                                   // inside
        {-0.02, 0.01, 100.0, 0.04},                                // 0.03 below lands 0.03 above
        {100.5, 0.01, 100.0, 99.5},                                // above
        {2.3, 0.0, 1.0, 0.3},                                      // twice
        {-2.3, 0.0, 1.0, 0.3},                                     // twice from below
        {7.25, 0.0, 1.0, 0.75},                                    // many times
        {1.0, 0.0, 1.0, 1.0},                                      // on the bound
        {-3.0, -INFINITY, 0.5, -3.0}, {4.0, -INFINITY, 0.5, -3.0}, // no lower bound
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ReflectIntoBounds(c.x, c.lower, c.upper), c.expected, 1e-12) << c.x;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> step(-50.0, 50.0);
    for (int i = 0; i < 2000; i++) {
        const double x = step(rng);
        const double r = ReflectIntoBounds(x, 0.3, 1.7);
        EXPECT_NEAR(r, ReflectByLoop(x, 0.3, 1.7), 1e-10) << x;
        EXPECT_GE(r, 0.3);
        EXPECT_LE(r, 1.7);
    }
}

TEST(BoundedSteps, TheMultiplierReflectsInLnXAndReportsTheRatioOfTheValues) {
    double lnRatio = 0.0;
    // ln 9 + ln 1.5 lies ln(13.5 / 10) above ln 10: it lands that far below.
    const double t = 2.0 * std::log(1.5);
    const double x = MultiplierStep(9.0, 1.0, t, 1e-6, 10.0, &lnRatio);
    EXPECT_NEAR(x, 10.0 / 1.35, 1e-12);
    EXPECT_NEAR(lnRatio, std::log(x / 9.0), 1e-12);
    // A lower bound of 0 has nothing to mirror at.
    const double small = MultiplierStep(1e-300, 0.0, t, 0.0, 1.0, &lnRatio);
    EXPECT_NEAR(small, 1e-300 / 1.5, 1e-312);
    EXPECT_EQ(MultiplierOf(0.5, t), 1.0);
}

const char VERTEBRATES[] = "run_vertebrates17.nex";

// One proposal as the chain loop makes it: the state copied and switched,
// the divisions of the parameter marked, the proposal called.
struct Proposed {
    int result;
    double lnPriorRatio, lnProposalRatio;
};

Proposed Propose(ProposeFn propose, ParamRecord *param, int c, int *seed, double *tuning) {
    OpenProposal(c);
    MarkParamDivisionsForUpdate(param);
    Proposed p{0, 0.0, 0.0};
    p.result = propose(param, c, seed, &p.lnPriorRatio, &p.lnProposalRatio, tuning);
    return p;
}

void Reject(int c) {
    CloseProposalChecks(c);
    curState[c] = 1 - curState[c];
}

QrlFlt LnPrior(int c) {
    QrlFlt lnPrior = 0.0;
    EXPECT_EQ(CalcLnPrior(c, &lnPrior), 0);
    return lnPrior;
}

std::vector<double> Lengths(const ChainTree *t) {
    std::vector<double> lengths;
    for (int i = 0; i < t->nodeCount; i++)
        lengths.push_back(t->nodeArray[i].brlen);
    return lengths;
}

ParamRecord *BrlensParam() { return chainModels[0].brlensParam; }
ChainTree *CurrentTree(int c = 0) { return GetChainTree(BrlensParam(), c, curState[c]); }

class BrlenMoves : public likesetup::LikeRunTest {
  protected:
    void TearDown() override {
        likesetup::LikeRunTest::TearDown();
        // The waiting-time prior survives the reset of the models.
        for (DivisionModel &m : divisionModels)
            m.calwaitpr[0] = '\0';
    }

    void Prepare(const std::string &fixture, const std::vector<std::string> &commands) {
        rundata::StepOutcome prepared = likesetup::PrepareRun(fixture, commands, 1, false);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        MarkScalerNodes();
    }

    // Many proposals of one kind, each accepted or rejected at random as
    // the loop would: every prior ratio is the change of CalcLnPrior, and
    // the running likelihood, kept from the marked recomputations only,
    // equals a recomputation from scratch after every proposal.
    void CheckRunningValues(int kind, int proposals, double tuning) {
        const ProposeFn propose = KindProposal(kind);
        ASSERT_NE(propose, nullptr);
        int seed = 4242;
        double tunings[2] = {tuning, 0.0};
        QrlFlt lnL = likesetup::FullLnLike(0);
        QrlFlt lnPrior = LnPrior(0);
        ASSERT_TRUE(std::isfinite(lnL));
        std::mt19937_64 rng(9);
        std::uniform_real_distribution<double> coin(0.0, 1.0);
        int accepted = 0, refused = 0;
        for (int i = 0; i < proposals; i++) {
            SCOPED_TRACE(i);
            const Proposed p = Propose(propose, BrlensParam(), 0, &seed, tunings);
            ASSERT_EQ(p.result, 0);
            const QrlFlt proposedLnL = ChainLnLike(0);
            ASSERT_TRUE(std::isfinite(proposedLnL));
            if (p.lnPriorRatio == OUTSIDE_PRIOR) {
                refused++;
                EXPECT_EQ(proposedLnL, lnL);
                Reject(0);
            } else if (coin(rng) < 0.5) {
                CloseProposalChecks(0);
                accepted++;
                lnL = proposedLnL;
                lnPrior += p.lnPriorRatio;
                ASSERT_NEAR(LnPrior(0), lnPrior, 1e-9 * (1.0 + std::fabs(lnPrior)));
            } else {
                Reject(0);
            }
            // A recomputation in a spare copy that is then dropped.
            CopyTreesToOtherState(0);
            CopyParamsToOtherState(0);
            curState[0] = 1 - curState[0];
            const QrlFlt scratch = likesetup::FullLnLike(0);
            Reject(0);
            ASSERT_NEAR(scratch, lnL, 1e-10 * std::fabs(lnL));
        }
        EXPECT_GT(accepted, proposals / 4);
        refusedCount = refused;
    }

    int refusedCount = 0;
};

struct KindCase {
    const char *name;
    int kind;
    double tuning;
    std::vector<std::string> commands;
};
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

class UnconstrainedMoves : public BrlenMoves, public testing::WithParamInterface<KindCase> {};

TEST_P(UnconstrainedMoves, MarksAndPriorRatiosKeepTheRunningValuesExact) {
    const KindCase &c = GetParam();
    Prepare(VERTEBRATES, c.commands);
    CheckRunningValues(c.kind, 400, c.tuning);
}

const KindCase unconstrainedCases[] = {
    {"MultiplierExponential",
     14,
     2.0 * std::log(2.0),
     {"lset nst=6 rates=gamma;", "prset brlenspr=unconstrained:exponential(10);"}},
    {"MultiplierUniform", 14, 2.0 * std::log(2.0), {"prset brlenspr=unconstrained:uniform(0,0.5);"}},
    {"NodeSliderExponential",
     35,
     2.0 * std::log(1.1),
     {"lset nst=2 rates=invgamma;", "prset brlenspr=unconstrained:exponential(10);"}},
    {"NodeSliderUniform", 35, 2.0 * std::log(3.0), {"prset brlenspr=unconstrained:uniform(0,0.3);"}},
};
INSTANTIATE_TEST_SUITE_P(Kinds, UnconstrainedMoves, testing::ValuesIn(unconstrainedCases),
                         [](const testing::TestParamInfo<KindCase> &info) { return info.param.name; });

// The multiplier changes one branch by the reported ratio and stays within
// the prior's support; a step past the bound is mirrored in ln x.
TEST_F(BrlenMoves, TheMultiplierChangesOneBranchByItsRatioWithinTheBounds) {
    Prepare(VERTEBRATES, {"prset brlenspr=unconstrained:uniform(0,10);"});
    int seed = 17;
    const double t = 2.0 * std::log(2.0);
    double tuning[2] = {t, 0.0};
    int mirrored = 0;
    for (int k = 0; k < 300; k++) {
        ChainTree *start = CurrentTree();
        for (int i = 0; i < start->nodeCount; i++)
            start->nodeArray[i].brlen = 9.0;
        // The draws the move will make: branches until one has an ancestor,
        // then the multiplier.
        int copy = seed;
        while (start->postorder[static_cast<int>(DrawUniform(&copy) * start->nodeCount)]->ancestor == nullptr) {
        }
        const double m = std::exp((DrawUniform(&copy) - 0.5) * t);
        const double expected = 9.0 * m <= 10.0 ? 9.0 * m : 100.0 / (9.0 * m);
        mirrored += 9.0 * m > 10.0 ? 1 : 0;

        const Proposed p = Propose(ProposeBrlenMultiplier, BrlensParam(), 0, &seed, tuning);
        ASSERT_EQ(p.result, 0);
        EXPECT_EQ(p.lnPriorRatio, 0.0);
        const std::vector<double> after = Lengths(CurrentTree());
        int changed = 0;
        for (size_t i = 0; i < after.size(); i++) {
            if (after[i] == 9.0)
                continue;
            changed++;
            EXPECT_NEAR(after[i], expected, 1e-12);
            EXPECT_NEAR(p.lnProposalRatio, std::log(after[i] / 9.0), 1e-12);
        }
        EXPECT_LE(changed, 1);
        CloseProposalChecks(0);
    }
    EXPECT_GT(mirrored, 30);
}

// The node slider keeps the two branches' sum at m (x + y), reports 2 ln m
// and refuses a length outside the bounds without touching the tree.
TEST_F(BrlenMoves, TheNodeSliderRescalesTwoBranchesAndRefusesLeavingTheBounds) {
    Prepare(VERTEBRATES, {"prset brlenspr=unconstrained:uniform(0,1);"});
    int seed = 5;
    double tuning[2] = {2.0 * std::log(4.0), 0.0};
    int refused = 0, moved = 0;
    for (int k = 0; k < 400; k++) {
        const std::vector<double> before = Lengths(CurrentTree());
        const Proposed p = Propose(ProposeNodeSlider, BrlensParam(), 0, &seed, tuning);
        ASSERT_EQ(p.result, 0);
        const std::vector<double> after = Lengths(CurrentTree());
        double oldSum = 0.0, newSum = 0.0;
        int changed = 0;
        for (size_t i = 0; i < after.size(); i++) {
            if (after[i] != before[i]) {
                changed++;
                oldSum += before[i];
                newSum += after[i];
                EXPECT_LE(after[i], 1.0);
                EXPECT_GE(after[i], 1e-6);
            }
        }
        if (p.lnPriorRatio == OUTSIDE_PRIOR) {
            refused++;
            EXPECT_EQ(changed, 0);
        } else {
            moved++;
            EXPECT_EQ(changed, 2);
            EXPECT_NEAR(p.lnProposalRatio, 2.0 * std::log(newSum / oldSum), 1e-12);
        }
        // Sums spread towards the upper bound keep both outcomes common.
        if (k % 50 == 49)
            for (int i = 0; i < CurrentTree()->nodeCount; i++)
                CurrentTree()->nodeArray[i].brlen = 0.45;
        CloseProposalChecks(0);
    }
    EXPECT_GT(refused, 20);
    EXPECT_GT(moved, 100);
}

// The age of each node: depth times the waiting time 1 / calRate.
std::vector<double> Ages(const ChainTree *t) {
    std::vector<double> ages;
    for (int i = 0; i < t->nodeCount; i++)
        ages.push_back(t->nodeArray[i].depth / t->calRate);
    return ages;
}

// The tree length from the depths; every branch length is its depth
// difference, held at 1e-6 or above.
double TreeLength(const ChainTree *t) {
    double sum = 0.0;
    for (int i = 0; i < t->nodeCount; i++) {
        const NodeRec *p = t->postorder[i];
        if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
            const double difference = p->ancestor->depth - p->depth;
            EXPECT_EQ(p->brlen, std::max(difference, 1e-6));
            sum += difference;
        }
    }
    return sum;
}

struct ClockCase {
    const char *name;
    std::vector<std::string> commands;
    double lowerWait, upperWait;
};
void PrintTo(const ClockCase &c, std::ostream *os) { *os << c.name; }

class ClockRateMove : public BrlenMoves, public testing::WithParamInterface<ClockCase> {};

TEST_P(ClockRateMove, AgesStayAndTheRatioCountsEveryInteriorDepth) {
    const ClockCase &c = GetParam();
    Prepare("run_dna.nex", c.commands);
    ASSERT_EQ(CurrentTree()->calibrated, 1);
    CheckRunningValues(MOVE_CLOCK_RATE_MULTIPLIER, 200, 2.0 * std::log(3.0));
    int seed = 8;
    double tuning[2] = {2.0 * std::log(3.0), 0.0};
    const int n = numChainTaxa;
    for (int k = 0; k < 200; k++) {
        const ChainTree *t = CurrentTree();
        const std::vector<double> ages = Ages(t);
        const double w0 = 1.0 / t->calRate, length = TreeLength(t);
        const Proposed p = Propose(ProposeClockRateMultiplier, BrlensParam(), 0, &seed, tuning);
        ASSERT_EQ(p.result, 0);
        const ChainTree *now = CurrentTree();
        const double w1 = 1.0 / now->calRate;
        EXPECT_GE(w1, c.lowerWait);
        EXPECT_LE(w1, c.upperWait);
        const std::vector<double> newAges = Ages(now);
        for (size_t i = 0; i < ages.size(); i++)
            EXPECT_NEAR(newAges[i], ages[i], 1e-12 * (1.0 + ages[i]));
        EXPECT_NEAR(TreeLength(now), length * w0 / w1, 1e-9 * length);
        EXPECT_NEAR(p.lnProposalRatio, std::log(w1 / w0) + (n - 1) * std::log(w0 / w1), 1e-9);
        CloseProposalChecks(0);
    }
}

const ClockCase clockCases[] = {
    {"UniformWaitUniformTree",
     {"calibrate alpha=2 gamma=0.5;", "prset brlenspr=clock:uniform calwaitpr=uniform(0.5,3);"},
     0.5,
     3.0},
    {"ExponentialWaitBirthDeath",
     {"calibrate alpha=2;", "prset brlenspr=clock:birthdeath calwaitpr=exponential(2) sampleprob=0.5;"},
     1e-11,
     1e16},
    {"UniformWaitCoalescent",
     {"calibrate alpha=2 beta=1;", "prset brlenspr=clock:coalescence thetapr=exponential(5) calwaitpr=uniform(1,4);"},
     1.0,
     4.0},
};
INSTANTIATE_TEST_SUITE_P(Priors, ClockRateMove, testing::ValuesIn(clockCases),
                         [](const testing::TestParamInfo<ClockCase> &info) { return info.param.name; });

// The waiting time's own prior is part of the calibrated tree's term.
TEST_F(BrlenMoves, TheCalibratedTreeTermHoldsTheWaitingTimePrior) {
    Prepare("run_dna.nex", {"calibrate alpha=2;", "prset brlenspr=clock:uniform calwaitpr=uniform(0.5,3);"});
    const double w = 1.0 / CurrentTree()->calRate;
    QrlFlt term = 0.0;
    ASSERT_EQ(ParamLnPrior(BrlensParam(), 0, &term), 0);
    EXPECT_NEAR(term, -std::log(2.5), 1e-15);
    std::strcpy(divisionModels[0].calwaitpr, "Exponential");
    divisionModels[0].calwaitprExponential = 3.0;
    ASSERT_EQ(ParamLnPrior(BrlensParam(), 0, &term), 0);
    EXPECT_NEAR(term, std::log(3.0) - 3.0 * w, 1e-15);
    std::strcpy(divisionModels[0].calwaitpr, "Fixed");
    ASSERT_EQ(ParamLnPrior(BrlensParam(), 0, &term), 0);
    EXPECT_EQ(term, 0.0);
}

TEST(BrlenProposals, EachKindHasItsProposal) {
    EXPECT_EQ(KindProposal(14), &ProposeBrlenMultiplier);
    EXPECT_EQ(KindProposal(35), &ProposeNodeSlider);
    EXPECT_EQ(KindProposal(MOVE_CLOCK_RATE_MULTIPLIER), &ProposeClockRateMultiplier);
}

} // namespace
