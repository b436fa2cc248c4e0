// The log likelihood of restriction-site data on a fixed tree against
// independent values (tools/make_binary_likelihood_reference.py wrote
// data/lnl_binary_reference.txt): Coding=All and Variable against iqtree2's
// binary models with and without ascertainment correction, Noabsencesites
// against a numpy pruning evaluator, equal and unequal frequencies, with and
// without gamma rates.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "support/session.h"
#include "support/test_support.h"

namespace {

using likesetup::LikeRunTest;

struct BinaryCase {
    std::string name, fixture, tree, commands, program;
    double lnL = 0.0;
};

std::vector<BinaryCase> ReadCases() {
    std::vector<BinaryCase> cases;
    std::ifstream in(testsupport::TestDataPath("likelihood/data/lnl_binary_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 6)
            continue;
        cases.push_back({fields[0], fields[1], fields[2], fields[3], fields[5], std::stod(fields[4])});
    }
    return cases;
}

std::vector<std::string> CommandLines(const std::string &commands, const std::string &treeFile) {
    std::vector<std::string> lines;
    std::stringstream split(commands);
    for (std::string command; std::getline(split, command, ';');) {
        const size_t start = command.find_first_not_of(' ');
        if (start != std::string::npos)
            lines.push_back(command.substr(start) + ";");
    }
    std::ifstream in(testsupport::TestDataPath("likelihood/data/" + treeFile));
    std::string newick, line;
    while (std::getline(in, line))
        newick += line;
    lines.push_back("usertree = " + newick);
    return lines;
}

// Execute takes a path of at most 99 characters: the fixture is read from a
// copy in the temporary folder, one per process.
rundata::StepOutcome Prepare(const std::string &fixture, const std::vector<std::string> &lines) {
    const std::string copy =
        (std::filesystem::temp_directory_path() / ("quorlin_bin_" + std::to_string(getpid()) + ".nex")).string();
    std::filesystem::copy_file(testsupport::TestDataPath("likelihood/data/" + fixture), copy,
                               std::filesystem::copy_options::overwrite_existing);
    session::DeleteQuietly();
    const session::Outcome read = session::ExecutePath(copy);
    std::filesystem::remove(copy);
    if (read.result != 0)
        return {1, read.out};
    for (const std::string &line : lines) {
        const session::Outcome typed = session::Type(line);
        if (typed.result != 0)
            return {1, line + "\n" + typed.out};
    }
    numRunChains = 1;
    runStartingTree = START_USER_TREE;
    runStartPerturbations = 0;
    return rundata::Capture([] { return likesetup::RunThroughStorage(1, 1234); });
}

TEST_F(LikeRunTest, RestrictionCodingsMatchTheReferences) {
    const std::vector<BinaryCase> cases = ReadCases();
    ASSERT_EQ(cases.size(), 12u) << "data/lnl_binary_reference.txt unread";
    for (const BinaryCase &c : cases) {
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

// Branches so short that their matrices round to the identity: the two
// constant columns carry all the probability, p(Observed) is 0 under
// Coding=Variable, and the state is rejected rather than given the large
// positive value a clamped correction would add. (No node rescales, since
// the observed patterns' values are 0.)
TEST_F(LikeRunTest, RestrictionWithNoObservableProbabilityIsRejected) {
    const std::vector<BinaryCase> cases = ReadCases();
    ASSERT_FALSE(cases.empty());
    const BinaryCase &c = cases[0];
    const rundata::StepOutcome prepared =
        Prepare(c.fixture, CommandLines("lset rates=equal coding=variable; prset statefreqpr=fixed(equal);", c.tree));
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
}


// The binary likelihood has no invariable part: a restriction division with
// a Pinvar parameter keeps empty slots, and its likelihood is refused rather
// than computed as if the parameter were not there.
TEST_F(LikeRunTest, RestrictionWithInvariableSitesHasNoLikelihood) {
    const std::vector<BinaryCase> cases = ReadCases();
    ASSERT_FALSE(cases.empty());
    const BinaryCase &c = cases[0];
    const rundata::StepOutcome prepared =
        Prepare(c.fixture, CommandLines("lset rates=propinv; prset pinvarpr=fixed(0.2);", c.tree));
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    EXPECT_EQ(chainModels[0].divisionLnLike, nullptr);
    EXPECT_EQ(likesetup::FullLnLike(0), -INFINITY);
}

} // namespace
