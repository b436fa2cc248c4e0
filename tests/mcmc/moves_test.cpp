#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_setup.h"
#include "likelihood/starting_values.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/move_kinds.h"
#include "mcmc/moves.h"
#include "numerics/random_numbers.h"

namespace {

struct ExpectedMove {
    int kind;
    double percent;
    int paramNumber;
};

struct MoveTableCase {
    const char *name;
    const char *fixture;
    std::vector<std::string> commands;
    std::vector<ExpectedMove> moves;
};

void PrintTo(const MoveTableCase &c, std::ostream *os) { *os << c.name; }

// The run prepared up to its moves, as the run takes the steps; props
// stands for the Props edits made after the matrix was read.
rundata::StepOutcome PrepareMoves(const MoveTableCase &c, void (*props)() = [] {}) {
    paramsetup::PrepareData(c.fixture, c.commands);
    props();
    return rundata::Capture([] {
        int seed = 1234;
        if (SetChainParams() == 1 || FillNormalParams(&seed) == 1 || FillTreeParams(&seed) == 1)
            return 1;
        FillMoveKinds();
        return SetMoves();
    });
}

class MoveRun : public paramsetup::RunStateTest {
  protected:
    void TearDown() override {
        FreeMoves();
        ResetProposalSettings();
        RunStateTest::TearDown();
    }
};

class MoveTable : public MoveRun, public testing::WithParamInterface<MoveTableCase> {};

// Expected rows from the kind table: kinds whose default rate is 0 are left
// out, and each probability is the kind's rate over the sum of the rates.
const MoveTableCase moveTableCases[] = {
    {"DnaDefaults",
     "run_dna.nex",
     {},
     // Statefreq 1 (14), Topology 2 (37), Brlens 3 (58): rates 1, 15, 3, 3, 3.
     {{3, 4.0, 1}, {13, 60.0, 2}, {15, 12.0, 2}, {14, 12.0, 3}, {35, 12.0, 3}}},
    {"GtrInvGamma",
     "run_dna.nex",
     {"lset nst=6 rates=invgamma;"},
     // Revmat 1 (3), Statefreq 2 (14), Shape 3 (19), Pinvar 4 (22), Topology
     // 5, Brlens 6: rates 1, 1, 1, 1, 15, 3, 3, 3 (sum 28).
     {{25, 100.0 / 28, 1},
      {3, 100.0 / 28, 2},
      {28, 100.0 / 28, 3},
      {6, 100.0 / 28, 4},
      {13, 1500.0 / 28, 5},
      {15, 300.0 / 28, 5},
      {14, 300.0 / 28, 6},
      {35, 300.0 / 28, 6}}},
    {"MixedFourDivisions",
     "model_mixed4.nex",
     {},
     // Statefreq 1 and 4 have Dirichlet priors (14); the protein's equal
     // frequencies (17) and the standard data's infinite symmetric Dirichlet
     // (13) have no move; rates 1, 1, 15, 3, 3, 3 (sum 26).
     {{3, 100.0 / 26, 1},
      {3, 100.0 / 26, 4},
      {13, 1500.0 / 26, 5},
      {15, 300.0 / 26, 5},
      {14, 300.0 / 26, 6},
      {35, 300.0 / 26, 6}}},
};

TEST_P(MoveTable, KindsProbabilitiesAndParameterNumbers) {
    const MoveTableCase &c = GetParam();
    rundata::StepOutcome prepared = PrepareMoves(c);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ASSERT_EQ(numMoves, static_cast<int>(c.moves.size())) << prepared.out;
    double cumulative = 0.0;
    std::string table = "   The chain will use the following moves:\n      With prob.  Chain will change\n";
    for (int i = 0; i < numMoves; i++) {
        const ExpectedMove &e = c.moves[i];
        SCOPED_TRACE(i);
        EXPECT_STREQ(moves[i].name, moveKinds[e.kind].name);
        EXPECT_NEAR(100.0 * moves[i].prob, e.percent, 1e-12);
        EXPECT_EQ(moves[i].param->paramIndex + 1, e.paramNumber);
        cumulative += e.percent / 100.0;
        EXPECT_NEAR(moves[i].cumProb, cumulative, 1e-12);
        EXPECT_EQ(moves[i].tuning[0], moveKinds[e.kind].tuning[0]);
        char line[200];
        std::snprintf(line, sizeof(line), "       %6.2f %%   param. %d %s\n", e.percent, e.paramNumber,
                      moveKinds[e.kind].name);
        table += line;
    }
    EXPECT_EQ(moves[numMoves - 1].cumProb, 1.0);
    EXPECT_NE(prepared.out.find(table), std::string::npos) << prepared.out;
}

INSTANTIATE_TEST_SUITE_P(Runs, MoveTable, testing::ValuesIn(moveTableCases),
                         [](const testing::TestParamInfo<MoveTableCase> &info) { return info.param.name; });

TEST(MoveKinds, DefaultsComeFromTheirCells) {
    ResetProposalSettings();
    FillMoveKinds();
    ASSERT_EQ(numMoveKinds, 43);
    // Kind, name, rate, tunings: the multiplier tunings are 2 ln b.
    struct Row {
        int kind;
        const char *name;
        double rate, tuning0, tuning1;
        int firstId, idCount;
    };
    const Row rows[] = {
        {0, "(tratio) with sliding window", 1, 1.0, 0, 1, 1},
        {3, "(state frequencies) with Dirichlet proposal", 1, 300, 0, 14, 1},
        {13, "(topology and branch lengths) with LOCAL", 15, 2 * std::log(1.1), 0, 37, 1},
        {14, "(branch lengths) with multiplier", 3, 2 * std::log(2.0), 0, 57, 2},
        {15, "(topology and branch lengths) with extending TBR", 3, 0.5, 2 * std::log(1.6), 37, 1},
        {16, "(omega 1) with sliding window", 1, 0.1, 0, 74, 8},
        {17, "(omega 2) with sliding window", 1, 0.5, 0, 86, 2},
        {18, "(omega +) with sliding window", 1, 1.0, 0, 74, 10},
        {19, "(omega cat. freqs.) with Dirichlet proposal", 1, 50, 0, 74, 17},
        {21, "(topology and branch lengths) with clock-constrained SPR", 15, 10, 10, 41, 2},
        {22, "(amino acid model) randomly", 1, 0, 0, 70, 1},
        {23, "(topology and branch lengths) with NNI", 1, 0, 0, 49, 2},
        {33, "(clock rate) with multiplier", 1, 2 * std::log(1.1), 0, 54, 3},
        {34, "(topology and branch lengths) with NNI", 15, 2 * std::log(1.05), 0, 38, 1},
        {37, "(tratio) with Dirichlet proposal", 0, 50, 0, 1, 1},
        {40, "(omega beta params.) with multiplier", 1, 1.0, 0, 90, 12},
        {41, "(omega gamma params.) with multiplier", 1, 1.0, 0, 90, 12},
    };
    for (const Row &r : rows) {
        const MoveKind &k = moveKinds[r.kind];
        SCOPED_TRACE(r.kind);
        EXPECT_STREQ(k.name, r.name);
        EXPECT_EQ(k.rate, r.rate);
        EXPECT_NEAR(k.tuning[0], r.tuning0, 1e-15);
        EXPECT_NEAR(k.tuning[1], r.tuning1, 1e-15);
        EXPECT_EQ(k.paramIds[0], r.firstId);
        EXPECT_EQ(k.numParamIds, r.idCount);
    }
    // The even ids 74 to 106, and the M10 gamma ids without the beta-only ones.
    EXPECT_EQ(moveKinds[19].paramIds[16], 106);
    EXPECT_EQ(KindAppliesTo(moveKinds[41], 94), 0);
    EXPECT_EQ(KindAppliesTo(moveKinds[41], 102), 1);
    // Cells no kind uses keep 1.0.
    EXPECT_EQ(proposalRate[43], 1.0);
    EXPECT_EQ(proposalTuning[43][0], 1.0);
    EXPECT_EQ(proposalTuning[99][1], 1.0);
}

// A cell changed after the reset reaches its kinds at the next fill.
TEST_F(MoveRun, ARateAtTheLimitDropsItsKindsAndAnyLargerRateKeepsThem) {
    MoveTableCase c = moveTableCases[0];
    rundata::StepOutcome dropped = PrepareMoves(c, [] { proposalRate[13] = 0.00001; });
    ASSERT_EQ(dropped.result, 0) << dropped.out;
    EXPECT_EQ(numMoves, 4);
    for (int i = 0; i < numMoves; i++)
        EXPECT_STRNE(moves[i].name, moveKinds[13].name);
    FreeMoves();
    FreeRunState();
    FreeRunDataArrays();
    rundata::StepOutcome kept = PrepareMoves(c, [] { proposalRate[13] = 0.000011; });
    ASSERT_EQ(kept.result, 0) << kept.out;
    EXPECT_EQ(numMoves, 5);
}

TEST_F(MoveRun, EveryRateAtZeroRefusesTheRun) {
    rundata::StepOutcome refused = PrepareMoves(moveTableCases[0], [] {
        for (double &rate : proposalRate)
            rate = 0.0;
    });
    EXPECT_EQ(refused.result, 1);
    EXPECT_NE(refused.out.find("No parameter can be changed"), std::string::npos) << refused.out;
    EXPECT_EQ(allocFlags[ALLOC_MOVES], 0);
}

TEST_F(MoveRun, APickFollowsTheCumulativeProbabilities) {
    rundata::StepOutcome prepared = PrepareMoves(moveTableCases[0]);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    // The draws of a copy of the seed tell which move each pick must give.
    int seed = 77, copy = 77;
    for (int k = 0; k < 200; k++) {
        double u = DrawUniform(&copy);
        int expected = 0;
        while (!(moves[expected].cumProb > u))
            expected++;
        EXPECT_EQ(PickMove(&seed), expected);
    }
}

// A kind without its proposal refuses every run whose model has its
// parameter, so every filled kind must have one, each its own.
TEST(MoveKinds, EveryKindHasItsProposal) {
    for (int k = 0; k < NUM_FILLED_MOVE_KINDS; k++)
        EXPECT_NE(KindProposal(k), nullptr) << "kind " << k;
    EXPECT_EQ(KindProposal(NUM_FILLED_MOVE_KINDS), nullptr);
}

} // namespace
