// The log likelihood of restriction-site and standard data on fixed trees
// against independent values, with and without gamma rates:
//   - data/lnl_binary_reference.txt (tools/make_binary_likelihood_reference.py):
//     Coding=All and Variable against iqtree2's binary models with and
//     without ascertainment correction, Noabsencesites against a numpy
//     pruning evaluator, equal and unequal frequencies;
//   - data/lnl_standard_reference.txt (tools/make_standard_likelihood_reference.py):
//     Mk data of 2 to 5 states, Coding=All against iqtree2's MK and
//     Variable against MK+ASC, the 2- and 3-state characters in one
//     division, whose value is the sum of the two, and ordered characters
//     against the numpy evaluator;
//   - data/lnl_standard_free_reference.txt: free frequencies with beta
//     categories against the numpy evaluator;
//   - data/lnl_binary_coded_reference.txt and
//     data/lnl_standard_invariable_reference.txt: invariable sites against
//     iqtree2's +I, and the Nopresencesites and Informative codings of
//     restriction sites against the numpy evaluator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/lnl_reference_cases.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "support/session.h"
#include "support/test_support.h"

namespace {

using likesetup::LikeRunTest;

using CodedCase = lnlcases::ReferenceCase;
using lnlcases::CommandLines;

std::vector<CodedCase> ReadCases(const std::string &file = "lnl_binary_reference.txt") {
    return lnlcases::ReadReferenceCases(file);
}

rundata::StepOutcome Prepare(const std::string &fixture, const std::vector<std::string> &lines) {
    return lnlcases::PrepareReferenceRun(fixture, lines);
}

void ExpectReferenceValues(const std::vector<CodedCase> &cases) {
    for (const CodedCase &c : cases) {
        SCOPED_TRACE(c.name + " (" + c.program + ") " + c.commands);
        const rundata::StepOutcome prepared = Prepare(c.fixture, CommandLines(c.commands, c.tree));
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        MarkScalerNodes();
        EXPECT_NEAR(likesetup::FullLnLike(0), c.lnL, 1e-6);
        // Without scaler nodes the same value, so the scaled dummy patterns
        // are brought back to their own scale.
        ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
        for (int i = 0; i < tree->nodeCount; i++)
            tree->postorder[i]->rescaleHere = 0;
        EXPECT_NEAR(likesetup::FullLnLike(0), c.lnL, 1e-6);
        likesetup::EndRun();
    }
}

TEST_F(LikeRunTest, RestrictionCodingsMatchTheReferences) {
    const std::vector<CodedCase> cases = ReadCases();
    ASSERT_EQ(cases.size(), 12u) << "data/lnl_binary_reference.txt unread";
    ExpectReferenceValues(cases);
}

TEST_F(LikeRunTest, StandardCodingsMatchTheReferences) {
    const std::vector<CodedCase> cases = ReadCases("lnl_standard_reference.txt");
    ASSERT_EQ(cases.size(), 24u) << "data/lnl_standard_reference.txt unread";
    ExpectReferenceValues(cases);
}

// Branches so short that their matrices round to the identity: the
// constant columns carry all the probability, p(Observed) is 0 under
// Coding=Variable, and the state is rejected rather than given the large
// positive value a clamped correction would add: restriction sites, binary
// standard characters (the dummy patterns) and 3-state ones (their own
// constant columns). No node rescales, since the observed patterns' values
// are 0.
TEST_F(LikeRunTest, NoObservableProbabilityIsRejected) {
    const struct {
        const char *fixture, *commands;
    } cases[] = {
        {"lnl/bin12.nex", "lset rates=equal coding=variable; prset statefreqpr=fixed(equal);"},
        {"lnl/std2.nex", "lset rates=equal coding=variable;"},
        {"lnl/std3.nex", "lset rates=equal coding=variable;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const rundata::StepOutcome prepared = Prepare(c.fixture, CommandLines(c.commands, "lnl/std12.tre"));
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
        for (int i = 0; i < tree->nodeCount; i++) {
            tree->postorder[i]->brlen = 1.0e-18;
            tree->postorder[i]->rescaleHere = 0;
        }
        testing::internal::CaptureStdout();
        const QrlFlt lnL = likesetup::FullLnLike(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lnL, -INFINITY);
        EXPECT_NE(out.find("WARNING: p(Observed) < LIKE_EPSILON - for division 0"), std::string::npos) << out;
        likesetup::EndRun();
    }
}

// The informative dummy patterns are binary: characters of 3 or more
// states under Coding=Informative are refused when the run is prepared,
// while binary characters under it run.
TEST_F(LikeRunTest, InformativeCodingServesBinaryCharactersOnly) {
    rundata::StepOutcome prepared = Prepare("lnl/std3.nex", CommandLines("lset coding=informative;", "lnl/std12.tre"));
    EXPECT_EQ(prepared.result, 1);
    EXPECT_EQ(session::HasLine(prepared.out, "   Coding=Informative serves binary characters only, and division 1 "
                                             "has characters of 3 states; choose Coding=Variable or All"),
              1)
        << prepared.out;
    likesetup::EndRun();
    prepared = Prepare("lnl/std2.nex", CommandLines("lset coding=informative;", "lnl/std12.tre"));
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    EXPECT_TRUE(std::isfinite(likesetup::FullLnLike(0)));
}

// Restriction sites with invariable sites, and the Nopresencesites and
// Informative codings (data/lnl_binary_coded_reference.txt): Coding=All
// with +I against iqtree2, the others against the numpy evaluator; under
// Informative the singleton columns are dropped as contradicting it.
TEST_F(LikeRunTest, RestrictionInvariableSitesAndOtherCodingsMatchTheReferences) {
    const std::vector<CodedCase> cases = ReadCases("lnl_binary_coded_reference.txt");
    ASSERT_EQ(cases.size(), 10u) << "data/lnl_binary_coded_reference.txt unread";
    ExpectReferenceValues(cases);
}

// Standard characters of 2 and 3 states with constant columns under
// Coding=All and invariable sites, with and without gamma, against
// iqtree2's MK+I (data/lnl_standard_invariable_reference.txt).
TEST_F(LikeRunTest, StandardInvariableSitesMatchTheReferences) {
    const std::vector<CodedCase> cases = ReadCases("lnl_standard_invariable_reference.txt");
    ASSERT_EQ(cases.size(), 4u) << "data/lnl_standard_invariable_reference.txt unread";
    ExpectReferenceValues(cases);
}

// Under Coding=Variable no observed pattern is constant, so the invariable
// part leaves every pattern and the correction alike: the proportion
// cancels, for restriction sites and standard characters of 2 and 3 states.
TEST_F(LikeRunTest, VariableCodingCancelsTheInvariableProportion) {
    const struct {
        const char *fixture, *prset;
    } cases[] = {
        {"lnl/bin12inv.nex", "statefreqpr=fixed(0.35,0.65)"},
        {"lnl/std23.nex", "symdirihyperpr=fixed(infinity)"},
    };
    for (const auto &c : cases) {
        double values[3] = {};
        const double pinvars[3] = {0.0, 0.1, 0.6};
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(std::string(c.fixture) + " pinvar " + std::to_string(pinvars[k]));
            const std::string commands =
                pinvars[k] == 0.0
                    ? std::string("lset rates=gamma coding=variable; prset shapepr=fixed(0.7) ") + c.prset + ";"
                    : std::string("lset rates=invgamma coding=variable; prset shapepr=fixed(0.7) ") + c.prset +
                          " pinvarpr=fixed(" + std::to_string(pinvars[k]) + ");";
            const char *tree = c.fixture[4] == 'b' ? "lnl/bin12.tre" : "lnl/std12.tre";
            const rundata::StepOutcome prepared = Prepare(c.fixture, CommandLines(commands, tree));
            ASSERT_EQ(prepared.result, 0) << prepared.out;
            MarkScalerNodes();
            values[k] = likesetup::FullLnLike(0);
            likesetup::EndRun();
        }
        EXPECT_TRUE(std::isfinite(values[0]));
        EXPECT_NEAR(values[1], values[0], 1e-8);
        EXPECT_NEAR(values[2], values[0], 1e-8);
    }
}

} // namespace

namespace {
// Free frequencies over binary and 3-state characters in one division:
// the test writes the two beta categories' pairs and every 3-state
// character's frequencies into the chain, and the eigen sets and matrices
// follow them (values of the numpy evaluator,
// data/lnl_standard_free_reference.txt).
TEST_F(LikeRunTest, StandardFreeFrequenciesWithBetaCategories) {
    std::ifstream in(testsupport::TestDataPath("likelihood/data/lnl_standard_free_reference.txt"));
    std::vector<std::pair<std::string, double>> cases;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            cases.emplace_back(line.substr(0, line.find('\t')), std::stod(line.substr(line.find('\t') + 1)));
    ASSERT_EQ(cases.size(), 2u) << "data/lnl_standard_free_reference.txt unread";
    // The same characters in three divisions (binary, and the 3-state ones
    // split in two) give the same value: each division's eigen sets and
    // matrices stay within its own area.
    const char *layouts[] = {"", "partition p = 3: 1-120, 121-180, 181-240; set partition = p; "};
    for (const auto &[coding, value] : cases) {
        for (const char *layout : layouts) {
            SCOPED_TRACE(coding + " " + layout);
            const rundata::StepOutcome prepared =
                Prepare("lnl/std23.nex", CommandLines(std::string(layout) + "lset coding=" + coding +
                                                          " nbetacat=2; prset symdirihyperpr=fixed(1.0);",
                                                      "lnl/std12.tre"));
            ASSERT_EQ(prepared.result, 0) << prepared.out;
            ASSERT_EQ(numActiveDivisions, layout[0] == '\0' ? 1 : 3);
            int multistate = 0;
            for (int d = 0; d < numActiveDivisions; d++) {
                ChainModel &m = chainModels[d];
                ASSERT_EQ(m.betaCatCount, 2);
                QrlFlt *f = ParamSubValuesAt(m.statefreqParam, 0, curState[0]);
                if (m.hasUnordered[0] == 1) {
                    const double pairs[] = {0.3, 0.7, 0.8, 0.2};
                    std::copy(pairs, pairs + 4, f);
                }
                for (int i = 0; i < m.patternCount; i++) {
                    if (m.patternStates[i] != 3)
                        continue;
                    multistate++;
                    const double three[] = {0.2, 0.3, 0.5};
                    std::copy(three, three + 3, f + m.patternFreqPos[i]);
                }
                m.cijkStale[0][curState[0]] = 1;
            }
            EXPECT_GT(multistate, 50);
            MarkScalerNodes();
            EXPECT_NEAR(likesetup::FullLnLike(0), value, 1e-6);
            likesetup::EndRun();
        }
    }
}

} // namespace
