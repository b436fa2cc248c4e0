// The parsimony model: the tree length against Fitch counts of dendropy
// (data/pars_reference.txt, tools/make_parsimony_reference.py) for
// nucleotide, amino-acid, restriction and codon data (the codon sets reach
// past the first word of a pattern), the compacted tip sets beside
// likelihood divisions, and the value a heat swap asks for under another
// chain's weights, which leaves the chain's state as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/lnl_reference_cases.h"
#include "likelihood/pars_likes.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "support/test_support.h"

namespace {

using likesetup::LikeRunTest;

struct FitchCase {
    std::string name, fixture, tree, commands;
    int states = 0;
    double length = 0.0, sites = 0.0;
};

std::vector<FitchCase> ReadFitchCases() {
    std::vector<FitchCase> cases;
    std::ifstream in(testsupport::TestDataPath("likelihood/data/pars_reference.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            f.push_back(field);
        if (f.size() == 7)
            cases.push_back({f[0], f[1], f[2], f[3], std::stoi(f[4]), std::stod(f[5]), std::stod(f[6])});
    }
    return cases;
}

rundata::StepOutcome Prepare(const FitchCase &c, const std::string &extra = "", int chains = 1) {
    return lnlcases::PrepareReferenceRun(c.fixture, lnlcases::CommandLines(extra + c.commands, c.tree), chains);
}

FitchCase FindCase(const std::string &name) {
    for (const FitchCase &c : ReadFitchCases())
        if (c.name == name)
            return c;
    ADD_FAILURE() << name << " not in data/pars_reference.txt";
    return {};
}

// The log likelihood is -(length + sites) ln(states); the length is kept
// per chain and state and goes with the state's copy.
TEST_F(LikeRunTest, ParsimonyLengthsMatchFitchCounts) {
    const std::vector<FitchCase> cases = ReadFitchCases();
    ASSERT_EQ(cases.size(), 5u) << "data/pars_reference.txt unread";
    for (const FitchCase &c : cases) {
        SCOPED_TRACE(c.name + " " + c.commands);
        const rundata::StepOutcome prepared = Prepare(c);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        ASSERT_EQ(chainModels[0].divisionLnLike, DivisionLnLikeParsimony);
        EXPECT_EQ(chainModels[0].combineCondLikes, nullptr);
        EXPECT_EQ(chainModels[0].dataStateCount, c.states);
        const QrlFlt lnL = likesetup::FullLnLike(0);
        EXPECT_NEAR(lnL, -(c.length + c.sites) * std::log(static_cast<double>(c.states)), 1e-9);
        const int s = curState[0];
        EXPECT_EQ(chainModels[0].parsLength[0][s], c.length);
        // The node lengths add up to the tree length.
        const ChainTree *tree = GetChainTreeByIndex(0, 0, s);
        double sum = 0.0;
        for (int k = 0; k < tree->interiorCount; k++) {
            const NodeRec *p = tree->interiorPostorder[k];
            sum += chainModels[0].parsNodeLengths[TestBit(0, &p->condLikeSpaceBits) * (2 * numChainTaxa - 1) +
                                                  p->number];
        }
        EXPECT_EQ(sum, c.length);
        CopyParamsToOtherState(0);
        EXPECT_EQ(chainModels[0].parsLength[0][1 - s], c.length);
        // A second evaluation writes the other space and finds the same.
        EXPECT_NEAR(likesetup::FullLnLike(0), lnL, 1e-9);
        likesetup::EndRun();
    }
}

// Fitch lengths add over characters: the two halves of dna17 in two
// parsimony divisions sum to the whole; with the first half under a
// likelihood model the second keeps its length (its tip sets found in the
// compacted rows) and the first its likelihood value of an all-likelihood
// run.
TEST_F(LikeRunTest, ParsimonyDivisionsBesideLikelihoodDivisions) {
    const FitchCase whole = FindCase("dna17");
    const std::string halves = "charset one = 1-999; charset two = 1000-1998; partition halves = 2: one, two; "
                               "set partition = halves; ";
    const std::string jc = "lset applyto=(1) nst=1 rates=equal; prset applyto=(1) statefreqpr=fixed(equal); ";

    ASSERT_EQ(Prepare(whole, halves).result, 0);
    ASSERT_EQ(numActiveDivisions, 2);
    likesetup::FullLnLike(0);
    const double first = chainModels[0].parsLength[0][curState[0]];
    const double second = chainModels[1].parsLength[0][curState[0]];
    EXPECT_EQ(first + second, whole.length);
    EXPECT_GT(first, 0.0);
    likesetup::EndRun();

    ASSERT_EQ(lnlcases::PrepareReferenceRun(whole.fixture,
                                             lnlcases::CommandLines(halves + jc, whole.tree))
                  .result,
              0);
    likesetup::FullLnLike(0);
    const double likelihoodOnly = chainModels[0].lnLikeCache[0][curState[0]];
    likesetup::EndRun();

    ASSERT_EQ(lnlcases::PrepareReferenceRun(
                  whole.fixture,
                  lnlcases::CommandLines(halves + whole.commands + " lset applyto=(1) parsmodel=no; " + jc, whole.tree))
                  .result,
              0);
    ASSERT_EQ(chainModels[0].usesParsimony, 0);
    ASSERT_EQ(parsMatrixWords, chainModels[1].patternCount);
    const QrlFlt total = likesetup::FullLnLike(0);
    EXPECT_EQ(chainModels[1].parsLength[0][curState[0]], second);
    EXPECT_NEAR(chainModels[0].lnLikeCache[0][curState[0]], likelihoodOnly, 1e-9);
    EXPECT_NEAR(total, likelihoodOnly - (second + chainModels[1].siteCount) * std::log(4.0), 1e-9);
}

// Under another chain's weights (a heat swap) the value is the same for
// equal weights, twice the length term for doubled weights, and the
// chain's sets, space bits and kept length stay as they were.
TEST_F(LikeRunTest, ParsimonyUnderAnotherChainsWeightsChangesNothing) {
    const FitchCase c = FindCase("aa37");
    ASSERT_EQ(Prepare(c, "", 2).result, 0);
    const QrlFlt own = likesetup::FullLnLike(0);
    const int s = curState[0];
    ChainTree *tree = GetChainTreeByIndex(0, 0, s);
    std::vector<int> bits;
    for (int k = 0; k < tree->interiorCount; k++)
        bits.push_back(tree->interiorPostorder[k]->condLikeSpaceBits);
    const std::vector<int> sets(parsStateSets, parsStateSets + 2 * (numChainTaxa - 1) * parsMatrixWords);
    chainModels[0].parsLength[0][s] = -1.0;

    QrlFlt other = 0.0;
    EXPECT_EQ(DivisionLnLikeParsimony(tree->rootNode->left, 0, 0, &other, 1), 0);
    EXPECT_NEAR(other, own, 1e-9);
    double *second = numSitesOfPat + numPatterns + chainModels[0].firstPattern;
    for (int i = 0; i < chainModels[0].patternCount; i++)
        second[i] *= 2.0;
    EXPECT_EQ(DivisionLnLikeParsimony(tree->rootNode->left, 0, 0, &other, 1), 0);
    EXPECT_NEAR(other, 2.0 * own, 1e-9);

    EXPECT_EQ(chainModels[0].parsLength[0][s], -1.0);
    for (int k = 0; k < tree->interiorCount; k++)
        EXPECT_EQ(tree->interiorPostorder[k]->condLikeSpaceBits, bits[static_cast<size_t>(k)]);
    EXPECT_EQ(std::vector<int>(parsStateSets, parsStateSets + sets.size()), sets);
}

// Every data type under the parsimony model: DNA, protein and restriction
// count their lengths, a standard division gives 0, a continuous one has no
// function and nothing to add; no likelihood storage is read for them.
TEST_F(LikeRunTest, ParsimonyOverEveryDataType) {
    const rundata::StepOutcome prepared =
        likesetup::PrepareRun("run_mixed.nex", {"lset applyto=(all) parsmodel=yes;"}, 1, false);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ASSERT_EQ(numActiveDivisions, 5);
    const DivisionLnLikeFunction expected[] = {DivisionLnLikeParsimony, DivisionLnLikeParsimony,
                                               DivisionLnLikeZero, DivisionLnLikeParsimony, nullptr};
    for (int d = 0; d < 5; d++) {
        SCOPED_TRACE(d);
        EXPECT_EQ(chainModels[d].divisionLnLike, expected[d]);
        EXPECT_EQ(chainModels[d].fillTransProbs, nullptr);
    }
    const QrlFlt total = likesetup::FullLnLike(0);
    const int s = curState[0];
    QrlFlt sum = 0.0;
    for (int d : {0, 1, 3}) {
        const ChainModel &m = chainModels[d];
        EXPECT_NEAR(m.lnLikeCache[0][s],
                    -(m.parsLength[0][s] + m.siteCount) * std::log(static_cast<double>(m.dataStateCount)), 1e-9);
        sum += m.lnLikeCache[0][s];
    }
    EXPECT_EQ(chainModels[2].lnLikeCache[0][s], 0.0);
    EXPECT_EQ(chainModels[4].lnLikeCache[0][s], 0.0);
    EXPECT_NEAR(total, sum, 1e-9);
}

// Identical tips (a missing cell and a gap among them): length 0 and
// lnL = -sites x ln(states).
TEST_F(LikeRunTest, IdenticalTipsHaveNoLength) {
    const rundata::StepOutcome prepared = likesetup::PrepareRun(
        "pars_identical.nex", {"lset parsmodel=yes;", "usertree = (t1:0.1,(t2:0.2,t3:0.1):0.1,(t4:0.3,t5:0.2):0.1);"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    EXPECT_NEAR(likesetup::FullLnLike(0), -12.0 * std::log(4.0), 1e-12);
    EXPECT_EQ(chainModels[0].parsLength[0][curState[0]], 0.0);
}

} // namespace
