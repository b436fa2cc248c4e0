/*
 * Types mcmc command lines into a session and judges each run by its result code, its printed
 * report and the globals it leaves behind. Run loads a matrix, puts in proposals that keep the
 * state and compares allocation flags around the run; tests that need a missing or failing
 * proposal call Load and set kindProposalSource themselves. That pointer, proposalRate and the
 * seeds are globals shared with the code under test, so a test looping over setups calls TearDown
 * and SetUp between rounds. The last test skips the command and runs the preparation steps itself:
 * values, trees, fixed waits, moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/run_conditions.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_setup.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_values.h"
#include "mcmc/calibration_wait.h"
#include "mcmc/chain_settings.h"
#include "mcmc/mcmc_command.h"
#include "mcmc/move_kinds.h"
#include "mcmc/moves.h"
#include "mcmc/run_stamp.h"
#include "model/division_model.h"
#include "mcmc/loop_run.h"
#include "support/session.h"

namespace {

// The last line of a completed run's report.
const char DONE_LINE[] = "      With prob.  Chain accepted changes to";

// Copies the flags by value, so a vector taken before a run can be compared with the live array
// after it.
std::vector<int> Flags() { return std::vector<int>(allocFlags, allocFlags + NUM_ALLOC_FLAGS); }

// Stops the run at its first proposal.
int FailingMove(ParamRecord *, int, int *, double *, double *, double *) { return 1; }
// Has the shape kindProposalSource expects, a function from kind number to proposal; the number is
// ignored, so whichever move is picked first fails.
ProposeFn FailingMoveForEveryKind(int) { return FailingMove; }

class McmcCommand : public looprun::LoopTest {
  protected:
    // Reads the fixture, types the commands, then runs Mcmc on the line
    // given, every move keeping the state; the matrix's own flags stay as
    // they were before the run.
    session::Outcome Run(const std::string &fixture, const std::vector<std::string> &commands,
                         const std::string &mcmc = "mcmc ngen=1;") {
        Load(fixture, commands);
        kindProposalSource = looprun::KeepStateForEveryKind;
        autocloseFlag = 1;
        // Taken after Load: an earlier snapshot would count the matrix's own arrays as left over
        // from the run.
        const std::vector<int> before = Flags();
        session::Outcome run = session::Type(mcmc);
        // EXPECT rather than ASSERT, because gtest's fatal checks cannot be used in a function
        // that returns a value; the caller still gets the outcome to examine.
        EXPECT_EQ(Flags(), before) << "a run left an array allocated\n" << run.out;
        return run;
    }
};

TEST_F(McmcCommand, WithoutAMatrixNothingIsAllocated) {
    session::DeleteQuietly();
    const std::vector<int> before = Flags();
    session::Outcome run = session::Type("mcmc;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(session::HasLine(run.out, "   A character matrix must be defined first"), 1) << run.out;
    EXPECT_EQ(Flags(), before);
}

// Every data type is prepared, run and freed again.
TEST_F(McmcCommand, EveryDataTypeIsPreparedRunAndFreed) {
    for (const char *fixture : {"run_dna.nex", "run_rna.nex", "run_protein.nex", "run_restriction.nex",
                                "run_standard.nex", "run_std_multistate.nex", "run_codon.nex", "run_mixed.nex",
                                "model_mixed4.nex"}) {
        // Two chains, because the lines expected below include the state exchange report, which
        // concerns swaps between chains.
        session::Outcome run = Run(fixture, {}, "mcmc ngen=3 nchains=2;");
        SCOPED_TRACE(fixture);
        EXPECT_EQ(run.result, 0) << run.out;
        for (const char *line : {"   Running Markov chain", "   Model settings:", "   The chain will use the following moves:",
                                 "   Initializing conditional likelihoods for terminals",
                                 "   Initializing conditional likelihoods for chains", "   Initial log likelihoods:",
                                 DONE_LINE, "   State exchange information:"})
            EXPECT_EQ(session::HasLine(run.out, line), 1) << line << "\n" << run.out;
        // The fixture hooks are called by hand so that the next data type starts from a fresh
        // session. The SetUp of the last round pairs with the TearDown that gtest itself calls
        // after the test.
        TearDown();
        SetUp();
    }
}

// A kind whose proposal is not built yet is named with the way to leave it
// out, after the move table and before any likelihood is prepared.
TEST_F(McmcCommand, AKindWithoutItsProposalIsRefused) {
    // Load and not Run, since Run would replace the proposal source below with one that covers
    // every kind.
    Load("run_dna.nex");
    kindProposalSource = [](int kind) -> ProposeFn { return kind == 14 ? looprun::KeepState : nullptr; };
    session::Outcome run = session::Type("mcmc ngen=1;");
    EXPECT_EQ(run.result, 1);
    // Item numbers are one more than the proposalRate cells set to 0 further down: item 4 is cell
    // 3, item 35 is cell 34.
    for (const char *line :
         {"   The move \"(state frequencies) with Dirichlet proposal\" cannot be run yet: set its rate to 0 with Props, "
          "item 4",
          "   The move \"(topology and branch lengths) with LOCAL\" cannot be run yet: set its rate to 0 with Props, "
          "item 14",
          "   The move \"(topology and branch lengths) with extending TBR\" cannot be run yet: set its rate to 0 with "
          "Props, item 16",
          "   The move \"(branch lengths) with nodeslider\" cannot be run yet: set its rate to 0 with Props, item 35"})
        EXPECT_EQ(session::HasLine(run.out, line), 1) << line << "\n" << run.out;
    // Kind 14 is the one kind given a proposal here, so it must not be named among the refused.
    EXPECT_EQ(run.out.find("\"(branch lengths) with multiplier\" cannot"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Initializing conditional likelihoods"), std::string::npos) << run.out;
    EXPECT_EQ(allocFlags[ALLOC_MOVES], 0);

    // With those rates at 0 the run goes ahead.
    for (int cell : {3, 13, 15, 34})
        proposalRate[cell] = 0.0;
    autocloseFlag = 1;
    run = session::Type("mcmc ngen=1;");
    EXPECT_EQ(run.result, 0) << run.out;
    // Kind 14 is the only move left, so its probability is its rate 3 over a sum of 3. Branch
    // lengths are still parameter 3, because a zero rate removes moves and not parameters.
    EXPECT_EQ(session::HasLine(run.out, "       100.00 %   param. 3 (branch lengths) with multiplier"), 1) << run.out;
}

// Kinds past the Props items cannot be left out by a rate.
TEST_F(McmcCommand, AKindWithoutAPropsItemNamesNoItem) {
    Load("run_codon.nex", {"lset nucmodel=codon omegavar=m10;"});
    // Only kind 40 lacks its proposal. It changes the beta parameters of the omega distribution,
    // which the m10 model has, so this run cannot avoid it.
    kindProposalSource = [](int kind) -> ProposeFn { return kind == 40 ? nullptr : looprun::KeepState; };
    session::Outcome run = session::Type("mcmc ngen=1;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(session::HasLine(run.out, "   The move \"(omega beta params.) with multiplier\" cannot be run yet, and no "
                                        "Props item sets its rate: choose a model without the parameters it changes"),
              1)
        << run.out;
}

// Report's Tratio form reaches the run, whose ".p" columns it names.
TEST_F(McmcCommand, TheReportedTratioFormReachesTheRun) {
    // Both settings are tried, so a default that happened to equal one of them could not pass the
    // test.
    Run("run_dna.nex", {"lset nst=2;", "report tratio=dir;"});
    EXPECT_EQ(runTratioReport, TRATIO_REPORT_DIR);
    Run("run_dna.nex", {"lset nst=2;", "report tratio=ratio;"});
    EXPECT_EQ(runTratioReport, TRATIO_REPORT_RATIO);
}

TEST_F(McmcCommand, AFirstHeatOtherThanOneStopsBeforeTheStamp) {
    // A known text shows whether the run got as far as writing a new stamp. It takes eleven bytes
    // with its terminator, so mcmcStamp must hold at least that many.
    std::strcpy(mcmcStamp, "0123456789");
    // The first chain is the cold one, whose samples stand for the posterior itself; a heat of 0.9
    // would flatten it, so the list is refused.
    session::Outcome run = Run("run_dna.nex", {}, "mcmc temp=(0.9,0.5);");
    EXPECT_EQ(session::HasLine(run.out, "   The first user-defined temperature must be 1.0."), 1) << run.out;
    EXPECT_EQ(run.out.find("MCMC stamp"), std::string::npos);
    EXPECT_STREQ(mcmcStamp, "0123456789");
}

TEST_F(McmcCommand, RefusalsComeWithTheirMessages) {
    struct Row {
        const char *name;
        std::vector<std::string> commands;
        const char *message;
    };
    // Deleting taxa 1-6 leaves 0 and deleting 1-4 leaves 2, so the fixture has six taxa. The three
    // growth rows must give one message, whatever the form of the prior. The exponential row also
    // calibrates a taxon, so it sets calwaitpr; otherwise the refusal for a missing waiting-time
    // prior could come first.
    const Row rows[] = {
        {"no taxa left", {"delete 1-6;"}, "   A run needs at least 3 taxa that are not deleted; there are 0"},
        {"two taxa left", {"delete 1-4;"}, "   A run needs at least 3 taxa that are not deleted; there are 2"},
        {"calibrated without a waiting-time prior",
         {"calibrate alpha=2;", "prset brlenspr=clock:uniform;"},
         "   A calibrated clock tree needs a prior on its waiting time: set one with Prset Calwaitpr"},
        {"estimated growth",
         {"prset brlenspr=clock:coalescence growthpr=uniform(0,2);"},
         "   The coalescent prior has no growth term: fix the growth rate to 0 with Prset Growthpr=Fixed(0)"},
        {"exponential growth",
         {"calibrate alpha=2;", "prset calwaitpr=uniform(1,3) brlenspr=clock:coalescence growthpr=exponential(1);"},
         "   The coalescent prior has no growth term: fix the growth rate to 0 with Prset Growthpr=Fixed(0)"},
        {"fixed growth other than 0",
         {"prset brlenspr=clock:coalescence growthpr=fixed(0.5);"},
         "   The coalescent prior has no growth term: fix the growth rate to 0 with Prset Growthpr=Fixed(0)"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Read before the matrix is loaded, so the comparison below covers both the loading and
        // the refused command: neither may advance mainSeed.
        const int32_t mainBefore = mainSeed;
        session::Outcome run = Run("run_dna.nex", r.commands);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(session::HasLine(run.out, r.message), 1) << run.out;
        EXPECT_EQ(run.out.find("The chain will use the following moves"), std::string::npos) << run.out;
        // Reading the matrix started the chain seed from mainSeed.
        EXPECT_EQ(mcmcSettings.seed, mainSeed);
        EXPECT_EQ(mainSeed, mainBefore);
        TearDown();
        SetUp();
    }
}

// The accepted counterpart of the refused rows above: fixed(3) supplies the waiting-time prior and
// fixed(0) leaves the coalescent without growth.
TEST_F(McmcCommand, ACoalescentWithoutGrowthAndAFixedWaitArePrepared) {
    session::Outcome run = Run("run_dna.nex", {"calibrate alpha=2;",
                                               "prset calwaitpr=fixed(3) brlenspr=clock:coalescence growthpr=fixed(0);"});
    EXPECT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(session::HasLine(run.out, DONE_LINE), 1) << run.out;
}

TEST_F(McmcCommand, AnEmptyMoveListIsRefused) {
    Load("run_dna.nex");
    for (double &rate : proposalRate)
        rate = 0.0;
    session::Outcome run = session::Type("mcmc;");
    EXPECT_EQ(run.result, 1);
    // Uses find instead of HasLine because only the start of the message is given.
    EXPECT_NE(run.out.find("   No parameter can be changed"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Initializing conditional likelihoods"), std::string::npos) << run.out;
    EXPECT_EQ(allocFlags[ALLOC_MOVES], 0);
    // The move list is built from the parameters, so a refusal at this point has to release their
    // array as well.
    EXPECT_EQ(allocFlags[ALLOC_PARAMS], 0);
}

// A failed run keeps its seed, so a repeat starts from the same draws; a
// move that fails stops the run with its name.
TEST_F(McmcCommand, TwoFailingRunsStartFromOneSeed) {
    Load("run_dna.nex");
    kindProposalSource = FailingMoveForEveryKind;
    // Typed after Load, because reading the matrix sets the chain seed anew from mainSeed.
    session::Type("mcmcp seed=4242;");
    session::Outcome first = session::Type("mcmc ngen=1;");
    EXPECT_EQ(first.result, 1);
    EXPECT_NE(first.out.find("   Error in move ("), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find(DONE_LINE), std::string::npos) << first.out;
    EXPECT_EQ(mcmcSettings.seed, 4242);
    session::Outcome second = session::Type("mcmc ngen=1;");
    EXPECT_EQ(mcmcSettings.seed, 4242);
    // The stamps differ: they draw from auxSeed.
    auto stamp = [](const std::string &out) { return out.substr(out.find("MCMC stamp = "), 23); };
    // Each side is the 13 characters of the label and the 10 after it. Without the label, find
    // would give npos and substr would throw, which also fails the test.
    EXPECT_NE(stamp(first.out), stamp(second.out));
}

// Two completed runs in a row: the second starts where the first ended.
TEST_F(McmcCommand, ACompletedRunAdvancesTheSeed) {
    session::Outcome run = Run("run_dna.nex", {"mcmcp seed=4242;"}, "mcmc ngen=5;");
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_NE(mcmcSettings.seed, 4242);
    // The end seed must reach mainSeed too, since that is where the next matrix read takes its
    // chain seed from.
    EXPECT_EQ(mcmcSettings.seed, mainSeed);
}

// Calwaitpr=Fixed(x): the clock rate is 1/x, every age holds, and no move
// changes the clock rate; a uniform wait keeps its move.
TEST_F(McmcCommand, AFixedWaitSetsTheClockRateAndHasNoClockRateMove) {
    // The uniform prior is the control: it shows that the clock rate move is present when the wait
    // is free, so its absence under fixed(3) means something.
    for (const char *calwait : {"fixed(3)", "uniform(1,5)"}) {
        SCOPED_TRACE(calwait);
        paramsetup::PrepareData("run_dna.nex", {"calibrate alpha=2 gamma=0.5;",
                                                std::string("prset brlenspr=clock:uniform calwaitpr=") + calwait + ";"});
        int seed = 11;
        // The || chain stops at the first step that fails. Trees come last because they build on
        // the parameters set up before them, and one seed runs through both fills.
        rundata::StepOutcome trees = rundata::Capture([&] {
            return SetChainParams() == 1 || FillNormalParams(&seed) == 1 || FillTreeParams(&seed) == 1 ? 1 : 0;
        });
        ASSERT_EQ(trees.result, 0) << trees.out;
        ChainTree *tree = GetChainTreeByIndex(0, 0, 0);
        ASSERT_EQ(tree->calibrated, 1);
        // An age is a depth divided by the clock rate. The ages are recorded before the fit, which
        // must change rate and depths together: at rate 1/3 an age of 2 needs a depth of 2/3.
        std::vector<double> ages;
        for (int i = 0; i < tree->nodeCount; i++)
            ages.push_back(tree->postorder[i]->depth / tree->calRate);
        FitFixedCalibrationWaits();
        const bool fixed = std::string(calwait) == "fixed(3)";
        if (fixed) {
            EXPECT_DOUBLE_EQ(tree->calRate, 1.0 / 3.0);
        }
        for (int i = 0; i < tree->nodeCount; i++) {
            NodeRec *p = tree->postorder[i];
            EXPECT_NEAR(p->depth / tree->calRate, ages[i], 1e-12);
            // Skips the node without an ancestor and those directly below it; the order of the two
            // tests also keeps the second from reading through a null pointer.
            if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
                // A branch length is the difference of two depths with a floor of 1e-6, so two
                // nodes at equal depth get 1e-6 and not 0.
                EXPECT_NEAR(p->brlen, std::max(p->ancestor->depth - p->depth, 1e-6), 1e-15);
            }
        }
        // The kind table has to be filled before SetMoves, which builds its list from it.
        FillMoveKinds();
        ASSERT_EQ(rundata::Capture(SetMoves).result, 0);
        int clockRateMoves = 0;
        for (int i = 0; i < numMoves; i++)
            clockRateMoves += std::strcmp(moves[i].name, moveKinds[MOVE_CLOCK_RATE_MULTIPLIER].name) == 0;
        EXPECT_EQ(clockRateMoves, fixed ? 0 : 1);
        TearDown();
        SetUp();
    }
}

} // namespace
