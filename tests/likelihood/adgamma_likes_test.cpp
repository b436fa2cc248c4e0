// The autocorrelated gamma model (Rates=Adgamma):
//   - against baseml's auto-discrete gamma (data/lnl_adgamma_reference.txt,
//     tools/make_adgamma_reference.py) to 2e-5 (they agree within 7e-6,
//     baseml printing 6 decimals and integrating the bivariate normal its
//     own way); correlation 0 is the plain gamma;
//   - the forward pass: an excluded character is the same as one missing in
//     every taxon, and a data break makes the two sides independent;
//   - divisions sharing the correlation and the shape form one group whose
//     value counts once, and a proposal that leaves one of them alone finds
//     its category values in the new state;
//   - what the model cannot serve is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "likelihood/adgamma_likes.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/cond_likes.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/lnl_reference_cases.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "support/session.h"

namespace {

using likesetup::LikeRunTest;
using lnlcases::CommandLines;

const char *const jcAdgamma = "lset nst=1 rates=adgamma ngammacat=4; "
                              "prset statefreqpr=fixed(equal) shapepr=fixed(0.5) ratecorrpr=fixed(0.6); ";

QrlFlt Dna17LnLike(const std::string &commands) {
    const rundata::StepOutcome prepared =
        lnlcases::PrepareReferenceRun("lnl/dna17.nex", CommandLines(commands, "lnl/dna17.tre"));
    EXPECT_EQ(prepared.result, 0) << prepared.out;
    if (prepared.result != 0)
        return NAN;
    MarkScalerNodes();
    const QrlFlt lnL = likesetup::FullLnLike(0);
    likesetup::EndRun();
    return lnL;
}

TEST_F(LikeRunTest, AdgammaMatchesBaseml) {
    const std::vector<lnlcases::ReferenceCase> cases = lnlcases::ReadReferenceCases("lnl_adgamma_reference.txt");
    ASSERT_EQ(cases.size(), 5u) << "data/lnl_adgamma_reference.txt unread";
    for (const lnlcases::ReferenceCase &c : cases) {
        SCOPED_TRACE(c.name + " " + c.commands);
        const rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(c);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        ASSERT_EQ(chainModels[0].divisionLnLike, DivisionLnLikeAdgamma);
        MarkScalerNodes();
        EXPECT_NEAR(likesetup::FullLnLike(0), c.lnL, 2e-5);
        likesetup::EndRun();
    }
}

// With correlation 0 every row of the category matrix is 1/K: the plain
// discrete gamma, whose value lnl_reference.txt holds from iqtree2 and
// phyml. The bivariate normal is integrated to about 1e-9, so each entry of
// the matrix is 1/K within about 1e-8 and 1998 sites add up to about 2e-6.
TEST_F(LikeRunTest, AdgammaWithoutCorrelationIsThePlainGamma) {
    const QrlFlt plain = Dna17LnLike("lset nst=1 rates=gamma ngammacat=4; "
                                     "prset statefreqpr=fixed(equal) shapepr=fixed(0.5);");
    EXPECT_NEAR(plain, -22307.3141093451, 1e-6);
    EXPECT_NEAR(Dna17LnLike("lset nst=1 rates=adgamma ngammacat=4; "
                            "prset statefreqpr=fixed(equal) shapepr=fixed(0.5) ratecorrpr=fixed(0);"),
                plain, 1e-5);
}

// A data break after character 999 splits the pass: the value is the sum of
// the two halves run alone (each other half excluded).
TEST_F(LikeRunTest, AdgammaDataBreakMakesTheSidesIndependent) {
    const QrlFlt joined = Dna17LnLike(jcAdgamma);
    const QrlFlt broken = Dna17LnLike(std::string("databreaks 999; ") + jcAdgamma);
    const QrlFlt first = Dna17LnLike(std::string("exclude 1000-1998; ") + jcAdgamma);
    const QrlFlt second = Dna17LnLike(std::string("exclude 1-999; ") + jcAdgamma);
    EXPECT_NEAR(broken, first + second, 1e-8);
    EXPECT_GT(std::fabs(joined - broken), 1e-3);
}

// The rate chain runs over every site: leaving out character 15 must equal
// keeping it missing in every taxon, whose category values are all 1.
TEST_F(LikeRunTest, AdgammaExcludedCharacterIsAMissingOne) {
    const char *const tree = "usertree = (t1:0.1,(t2:0.2,t3:0.15):0.05,((t4:0.1,t5:0.3):0.1,(t6:0.2,(t7:0.1,"
                             "t8:0.25):0.05):0.1):0.2);";
    QrlFlt values[2] = {0.0, 0.0};
    const char *const extra[2] = {"", "exclude 15;"};
    for (int k = 0; k < 2; k++) {
        std::vector<std::string> commands = {"lset nst=1 rates=adgamma ngammacat=4;",
                                             "prset statefreqpr=fixed(equal) shapepr=fixed(0.4) ratecorrpr=fixed(0.8);",
                                             tree};
        if (extra[k][0] != '\0')
            commands.insert(commands.begin(), extra[k]);
        const rundata::StepOutcome prepared = likesetup::PrepareRun("adgamma_missing.nex", commands);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        values[k] = likesetup::FullLnLike(0);
        likesetup::EndRun();
    }
    EXPECT_TRUE(std::isfinite(values[0]));
    EXPECT_NEAR(values[1], values[0], 1e-9);
}

const std::string halves = "charset one = 1-999; charset two = 1000-1998; partition halves = 2: one, two; "
                           "set partition = halves; ";

// Two divisions sharing the correlation and the shape are one group over
// the characters in matrix order: the value of the undivided data, counted
// once. A proposal that marks only the second division stale finds the
// first one's category values copied into the new state. With shapes of
// their own they are two groups, each its own half.
TEST_F(LikeRunTest, AdgammaGroupCountsOnce) {
    const QrlFlt whole = Dna17LnLike(jcAdgamma);
    const std::string linked = halves + "link shape=(all) correlation=(all); " +
                               "lset applyto=(all) nst=1 rates=adgamma ngammacat=4; "
                               "prset applyto=(all) statefreqpr=fixed(equal) shapepr=fixed(0.5) ratecorrpr=fixed(0.6);";
    const rundata::StepOutcome prepared =
        lnlcases::PrepareReferenceRun("lnl/dna17.nex", CommandLines(linked, "lnl/dna17.tre"));
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ASSERT_EQ(numActiveDivisions, 2);
    ASSERT_EQ(chainModels[0].correlationParam, chainModels[1].correlationParam);
    ASSERT_EQ(chainModels[0].shapeParam, chainModels[1].shapeParam);
    EXPECT_NEAR(likesetup::FullLnLike(0), whole, 1e-8);
    EXPECT_EQ(chainModels[1].lnLikeCache[0][curState[0]], 0.0);

    // A proposal of the second division only.
    CopyTreesToOtherState(0);
    CopyParamsToOtherState(0);
    CloseProposalChecks(0);
    curState[0] = 1 - curState[0];
    chainModels[1].lnLikeStale = 1;
    MarkChainTreesForUpdate(0);
    EXPECT_NEAR(ChainLnLike(0), whole, 1e-8);
    likesetup::EndRun();

    const QrlFlt first = Dna17LnLike(std::string("exclude 1000-1998; ") + jcAdgamma);
    const QrlFlt second = Dna17LnLike(std::string("exclude 1-999; ") + jcAdgamma);
    const std::string separate = halves + "link correlation=(all); unlink shape=(all); " +
                                 "lset applyto=(all) nst=1 rates=adgamma ngammacat=4; "
                                 "prset applyto=(all) statefreqpr=fixed(equal) shapepr=fixed(0.5) "
                                 "ratecorrpr=fixed(0.6);";
    EXPECT_NEAR(Dna17LnLike(separate), first + second, 1e-8);
}

// A doublet division has no autocorrelated form, and one correlation
// matrix cannot serve divisions of different category counts: both are
// refused when the run is prepared.
TEST_F(LikeRunTest, AdgammaModelsItCannotServeAreRefused) {
    rundata::StepOutcome prepared = likesetup::PrepareRun(
        "run_codon.nex", {"pairs 13:18, 14:17, 15:16;", "partition p = 2: 1-12, 13-18;", "set partition=p;",
                          "lset applyto=(2) nucmodel=doublet rates=adgamma;"},
        1, false);
    EXPECT_EQ(prepared.result, 1);
    EXPECT_EQ(session::HasLine(prepared.out, "   Rates=Adgamma is not available for the doublet model of division 2; "
                                             "choose Rates=Gamma"),
              1)
        << prepared.out;
    likesetup::EndRun();

    prepared = lnlcases::PrepareReferenceRun(
        "lnl/dna17.nex",
        CommandLines(halves + "lset applyto=(all) rates=adgamma; lset applyto=(2) ngammacat=5; "
                              "link correlation=(all);",
                     "lnl/dna17.tre"));
    EXPECT_EQ(prepared.result, 1);
    EXPECT_EQ(session::HasLine(prepared.out, "   Divisions 1 and 2 share a rate correlation but have 4 and 5 gamma "
                                             "categories; unlink Correlation or give them one Ngammacat"),
              1)
        << prepared.out;
}

} // namespace
