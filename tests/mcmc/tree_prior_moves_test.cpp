// The proposals of the tree-prior parameters: on prepared runs their bounds
// and prior ratios (each the change of CalcLnPrior), and in prior-only runs
// on a frozen clock tree their targets, the prior times the tree prior,
// against the quadrature of tools/make_tree_prior_targets.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "likelihood/cond_likes.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/prior_combos.h"
#include "likelihood/state_copy.h"
#include "mcmc/bounded_steps.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/prior_only_runs.h"
#include "mcmc/priors.h"
#include "mcmc/tree_prior_moves.h"
#include "support/test_support.h"

namespace {

// Recomputes the log prior of chain c from its current state, so it can be set against a sum of
// ratios that the proposals reported.
QrlFlt LnPrior(int c) {
    QrlFlt lnPrior = 0.0;
    EXPECT_EQ(CalcLnPrior(c, &lnPrior), 0);
    return lnPrior;
}

// Reads the state that curState selects. After Propose that is the proposed state, so an old value
// has to be read before the call.
QrlFlt Value(const ParamRecord *p, int c = 0) { return ParamValuesAt(p, c, curState[c])[0]; }

// result is the proposal's return code and says whether it failed. A move out of bounds still has
// result 0 and shows as OUTSIDE_PRIOR in lnPriorRatio.
struct Proposed {
    int result;
    double lnPriorRatio, lnProposalRatio;
};

// As the chain loop proposes: copy, switch, mark, propose.
Proposed Propose(int kind, ParamRecord *param, int c, int *seed, double *tuning) {
    // From here curState[c] points to the copy, and the state before the move stays in the other
    // slot for Keep to return to.
    OpenProposal(c);
    MarkParamDivisionsForUpdate(param);
    // Both ratios start at 0, so a proposal that leaves one alone reports a log ratio of 0.
    Proposed p{0, 0.0, 0.0};
    p.result = KindProposal(kind)(param, c, seed, &p.lnPriorRatio, &p.lnProposalRatio, tuning);
    return p;
}

// Ends what Propose opened, so the two are called in pairs. Accepting leaves curState on the
// proposed state; rejecting flips the index between the two slots, 0 to 1 or 1 to 0, which brings
// the old values back without a copy.
void Keep(int c, bool accept) {
    CloseProposalChecks(c);
    if (!accept)
        curState[c] = 1 - curState[c];
}

class TreePriorMoves : public likesetup::LikeRunTest {
  protected:
    void Prepare(const std::vector<std::string> &commands) {
        rundata::StepOutcome prepared = likesetup::PrepareRun("run_dna.nex", commands, 1, false);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        MarkScalerNodes();
    }
};

// kinds holds the numbers that KindProposal takes, not props items.
struct MoveCase {
    const char *name;
    std::vector<std::string> commands;
    std::vector<int> kinds; // used in turn
};
void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.name; }

class TreePriorKinds : public TreePriorMoves, public testing::WithParamInterface<MoveCase> {};

// Proposals accepted or rejected at random: the running prior equals
// CalcLnPrior, the likelihood never changes, and with both rates estimated
// extinction never exceeds speciation.
TEST_P(TreePriorKinds, PriorRatiosAreTheChangeOfTheLogPriorWithinTheBounds) {
    const MoveCase &c = GetParam();
    Prepare(c.commands);
    ParamRecord *speciation = chainModels[0].speciationParam;
    ParamRecord *extinction = chainModels[0].extinctionParam;
    ParamRecord *theta = chainModels[0].thetaParam;
    // Computed in full once, before the first proposal, as the value that the likelihood must keep
    // through the whole loop.
    const QrlFlt lnL = likesetup::FullLnLike(0);
    QrlFlt lnPrior = LnPrior(0);
    // Two separate fixed streams: seed drives the proposals and rng the acceptance, so the
    // sequence repeats from run to run.
    int seed = 77;
    double tuning[2] = {1.0, 0.0};
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    int accepted = 0;
    for (int i = 0; i < 600; i++) {
        SCOPED_TRACE(i);
        // With kinds {10, 11, 31, 32}, step 6 takes index 6 % 4 = 2, the speciation multiplier 31.
        const int kind = c.kinds[static_cast<size_t>(i) % c.kinds.size()];
        ParamRecord *param = kind == 11 || kind == 32 ? extinction : kind == 12 ? theta : speciation;
        ASSERT_NE(param, nullptr);
        // The multiplier kinds (31 and 32) get 2 ln 1.5, about 0.811; the windows get a width
        // setting of 1.
        tuning[0] = kind >= 30 ? 2.0 * std::log(1.5) : 1.0;
        const QrlFlt old = Value(param);
        const Proposed p = Propose(kind, param, 0, &seed, tuning);
        ASSERT_EQ(p.result, 0);
        // A move out of bounds must leave the value as it was. It is rejected at once, so it
        // counts neither as accepted nor in the running prior, and the ratio checks below are
        // skipped.
        if (p.lnPriorRatio == OUTSIDE_PRIOR) {
            EXPECT_EQ(Value(param), old);
            Keep(0, false);
            continue;
        }
        // A multiplier's proposal ratio is the log of the factor it applied: a value going from 2
        // to 3 must report ln 1.5, about 0.405. A window steps up and down with equal density, so
        // its log ratio is exactly 0.
        if (kind >= 30) {
            EXPECT_NEAR(p.lnProposalRatio, std::log(Value(param) / old), 1e-12);
        } else {
            EXPECT_EQ(p.lnProposalRatio, 0.0);
        }
        // Compared exactly, without a tolerance: these parameters shape the prior of the tree and
        // do not enter the likelihood.
        EXPECT_EQ(ChainLnLike(0), lnL);
        // A coin decides, not the Metropolis rule, so the ratios are only checked and both
        // outcomes of Keep come up often whatever the prior says.
        const bool accept = coin(rng) < 0.6;
        Keep(0, accept);
        if (accept) {
            accepted++;
            // Only accepted ratios are added. A ratio that is off by a constant or leaves out a
            // term makes the sum drift from the recomputed prior. The tolerance grows with the
            // size of the prior: at -50 it is 1e-9 * 51 = 5.1e-8.
            lnPrior += p.lnPriorRatio;
            ASSERT_NEAR(LnPrior(0), lnPrior, 1e-9 * (1.0 + std::fabs(lnPrior)));
        }
        // A fixed rate is not bound by the order, and the Theta case may have neither parameter,
        // hence the null tests first. The check also runs after a rejection, on the restored
        // state.
        if (speciation != nullptr && extinction != nullptr && IsEstimatedCombo(speciation->priorComboId) &&
            IsEstimatedCombo(extinction->priorComboId)) {
            ASSERT_LE(Value(extinction), Value(speciation));
        }
    }
    // If no move fell out of bounds, about 0.6 * 600 = 360 would be accepted. Fewer than 201 means
    // that too many proposals were turned away for the loop to prove much.
    EXPECT_GT(accepted, 200);
}

// With extinction at least 0.5 and never above speciation, the third case also bounds speciation
// from below at 0.5, although its own prior starts at 0.
const MoveCase moveCases[] = {
    {"BothRatesUniform",
     {"prset brlenspr=clock:birthdeath speciationpr=uniform(0,10) extinctionpr=uniform(0,10) sampleprob=0.5;"},
     {10, 11, 31, 32}},
    {"BothRatesExponential",
     {"prset brlenspr=clock:birthdeath speciationpr=exponential(2) extinctionpr=exponential(3);"},
     {10, 11, 31, 32}},
    {"ExtinctionAboveTheUniformMinimum",
     {"prset brlenspr=clock:birthdeath speciationpr=uniform(0,10) extinctionpr=uniform(0.5,10) sampleprob=0.3;"},
     {10, 11, 31, 32}},
    {"CalibratedBirthDeath",
     {"calibrate alpha=2;", "prset brlenspr=clock:birthdeath speciationpr=exponential(1) calwaitpr=uniform(1,3);"},
     {10, 11, 31, 32}},
    {"Theta", {"prset brlenspr=clock:coalescence thetapr=exponential(5) growthpr=fixed(0);"}, {12}},
};
// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Kinds, TreePriorKinds, testing::ValuesIn(moveCases),
                         [](const testing::TestParamInfo<MoveCase> &info) { return info.param.name; });

// The coalescent has no growth term: an estimated growth rate stops the
// growth move with the message and the value unchanged, and so does theta's
// once the growth rate in force is not 0.
TEST_F(TreePriorMoves, AGrowthRateOtherThanZeroFailsWithTheCoalescenceMessage) {
    Prepare({"prset brlenspr=clock:coalescence thetapr=exponential(5) growthpr=exponential(1);"});
    ParamRecord *growth = chainModels[0].growthParam;
    ParamRecord *theta = chainModels[0].thetaParam;
    ASSERT_NE(growth, nullptr);
    ASSERT_NE(theta, nullptr);
    // Written into the current state before any proposal, so the copy that a proposal works on
    // carries the growth rate 0.5 too.
    ParamValuesAt(growth, 0, curState[0])[0] = 0.5;
    for (ParamRecord *param : {growth, theta}) {
        const QrlFlt old = Value(param);
        int seed = 3;
        double tuning[2] = {1.0, 0.0};
        testing::internal::CaptureStdout();
        const Proposed p = Propose(param == growth ? 36 : 12, param, 0, &seed, tuning);
        const std::string out = testing::internal::GetCapturedStdout();
        // A failure returns 1, which sets it apart from a move that is merely out of bounds and
        // returns 0.
        EXPECT_EQ(p.result, 1);
        EXPECT_NE(out.find("   Problem calculating prior for coalescence process\n"), std::string::npos) << out;
        // Read before Keep, so this looks at the proposed state: the failed move must not leave a
        // new value even there.
        EXPECT_EQ(Value(param), old);
        // Goes back to the prepared state, so theta's turn starts with the growth rate still at
        // 0.5.
        Keep(0, false);
    }
}

// Ties the bare kind numbers used in the tests above to their functions; a renumbering shows here
// first.
TEST(TreePriorProposals, EachKindHasItsProposal) {
    EXPECT_EQ(KindProposal(10), &ProposeSpeciationWindow);
    EXPECT_EQ(KindProposal(11), &ProposeExtinctionWindow);
    EXPECT_EQ(KindProposal(12), &ProposeThetaWindow);
    EXPECT_EQ(KindProposal(31), &ProposeSpeciationMultiplier);
    EXPECT_EQ(KindProposal(32), &ProposeExtinctionMultiplier);
    EXPECT_EQ(KindProposal(36), &ProposeGrowthWindow);
}

// The cases of tests/mcmc/data/tree_prior_targets.txt.
struct TargetCase {
    std::string name;
    std::vector<std::string> commands;
    std::vector<int> items;
    struct Target {
        // The heading of the parameter's column in the sampled table, such as lambda or mu.
        std::string column;
        double mean, variance;
    };
    std::vector<Target> targets;
};
void PrintTo(const TargetCase &c, std::ostream *os) { *os << c.name; }

// The last entry of depths has to be that of the node below the root, since the frozen-tree test
// reads it with back().
struct TargetFile {
    std::vector<double> depths;
    std::string userTree;
    std::vector<TargetCase> cases;
};

// Read once, at the first call, and shared afterwards. The suite's instantiation below calls it
// while the tests are being registered, before a test body runs.
const TargetFile &Targets() {
    static const TargetFile file = [] {
        TargetFile f;
        std::ifstream in(testsupport::TestDataPath("mcmc/data/tree_prior_targets.txt"));
        std::string line;
        // A case line must come before its command, moves and target lines, because these write to
        // the last case in the list. Lines with other keys are passed over.
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "depths") {
                for (double d = 0.0; words >> d;)
                    f.depths.push_back(d);
            } else if (key == "usertree") {
                // Skips the eight letters of the key and one space, and keeps the rest of the line
                // with its spaces.
                f.userTree = line.substr(9);
            } else if (key == "case") {
                f.cases.emplace_back();
                words >> f.cases.back().name;
            } else if (key == "command") {
                f.cases.back().commands.push_back(line.substr(8));
            } else if (key == "moves") {
                for (int i = 0; words >> i;)
                    f.cases.back().items.push_back(i);
            } else if (key == "target") {
                TargetCase::Target t;
                // A line "target lambda 2 0.5" would ask for mean 2 and variance 0.5 in column
                // lambda.
                words >> t.column >> t.mean >> t.variance;
                f.cases.back().targets.push_back(t);
            }
        }
        return f;
    }();
    return file;
}

// The quadrature is of the tree that these runs start from and keep: the
// user tree with its interior nodes at their levels.
TEST_F(TreePriorMoves, TheFrozenTreeHasTheDepthsOfTheQuadrature) {
    rundata::StepOutcome prepared = likesetup::PrepareRun(
        "prior_only6.nex", {"lset nst=1;", "prset brlenspr=clock:birthdeath;", Targets().userTree}, 1, true);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    const ChainTree *tree = GetChainTree(chainModels[0].brlensParam, 0, 0);
    std::vector<double> depths;
    for (int i = 0; i < tree->interiorCount; i++)
        depths.push_back(tree->interiorPostorder[i]->depth);
    // A copy, because it gets sorted: the tree gives its nodes in postorder and the file has its
    // own order. The shared list must keep its order for the last check.
    std::vector<double> expected = Targets().depths;
    std::sort(depths.begin(), depths.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(depths.size(), expected.size());
    for (size_t i = 0; i < depths.size(); i++)
        EXPECT_NEAR(depths[i], expected[i], 1e-15);
    EXPECT_EQ(tree->rootNode->left->depth, Targets().depths.back());
}

// The fast subset of the suite; the sampler script runs them all.
bool InFastSubset(const std::string &name) {
    return name == "SpeciationUniformWindow" || name == "ExtinctionExponentialMultiplier" ||
           name == "SpeciationAndExtinctionWindows" || name == "ThetaExponentialWindow";
}

class FrozenTreeTargets : public prioronly::PriorOnlyRun, public testing::WithParamInterface<TargetCase> {};

TEST_P(FrozenTreeTargets, TheTreePriorParametersFollowTheirTargets) {
    const TargetCase &c = GetParam();
    if (samplestats::SamplerScale() == 1 && !InFastSubset(c.name))
        GTEST_SKIP() << "run by tools/run_sampler_checks.sh brlen";
    // The case's own commands come after the shared ones, so a setting they repeat is the later
    // one.
    std::vector<std::string> commands = {"lset nst=1;", "prset statefreqpr=fixed(equal);", Targets().userTree};
    commands.insert(commands.end(), c.commands.begin(), c.commands.end());
    Load("prior_only6.nex", commands, c.items);
    ASSERT_FALSE(HasFatalFailure());
    // At scale 1 this gives 100000 / 10 = 10000 sampled generations.
    const int ngen = 100000 * samplestats::SamplerScale();
    Run("ngen=" + std::to_string(ngen) + " samplefreq=10 printfreq=" + std::to_string(ngen) +
        " nchains=1 startingtree=user seed=2024");
    ASSERT_FALSE(HasFatalFailure());
    const samplestats::ParamTable p = Params();
    ASSERT_GT(p.rows.size(), 100u) << output;
    for (const TargetCase::Target &target : c.targets)
        prioronly::ExpectMoments(p.Column(target.column, 50), target.mean, target.variance, target.column);
    // Both rates estimated: no sample leaves the region extinction <= speciation.
    const std::vector<double> lambda = p.Column("lambda"), mu = p.Column("mu");
    // Two targets mark a case in which both rates are estimated. With a single target the other
    // rate may be fixed, and the order need not hold.
    if (c.targets.size() == 2) {
        for (size_t i = 0; i < lambda.size() && i < mu.size(); i++) {
            ASSERT_LE(mu[i], lambda[i]) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Quadrature, FrozenTreeTargets, testing::ValuesIn(Targets().cases),
                         [](const testing::TestParamInfo<TargetCase> &info) { return info.param.name; });

} // namespace
