// The chain log likelihood of fixed trees under fixed models against the
// values of independent programs (tools/make_likelihood_reference.py wrote
// data/lnl_reference.txt with iqtree2, phyml, baseml and codeml): DNA models
// with and without gamma and invariable sites on 17 and 54 taxa, every fixed
// amino-acid model and Equalin with user frequencies, codon models with one
// omega, and 2,000 taxa on long branches, where the value exists only
// through rescaling.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "likelihood/chain_trees.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "support/session.h"
#include "support/test_support.h"

namespace {

using likesetup::LikeRunTest;

struct ReferenceCase {
    std::string name, fixture, tree, commands, program;
    double lnL = 0.0;
};

std::vector<ReferenceCase> ReadReferences() {
    std::vector<ReferenceCase> cases;
    std::ifstream in(testsupport::TestDataPath("likelihood/data/lnl_reference.txt"));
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
        ReferenceCase c;
        c.name = fields[0];
        c.fixture = fields[1];
        c.tree = fields[2];
        c.commands = fields[3];
        c.lnL = std::stod(fields[4]);
        c.program = fields[5];
        cases.push_back(c);
    }
    return cases;
}

// The tree file holds the Newick over several lines; Usertree takes one.
std::string UserTreeLine(const std::string &treeFile) {
    std::ifstream in(testsupport::TestDataPath("likelihood/data/" + treeFile));
    std::string newick, line;
    while (std::getline(in, line))
        newick += line;
    return "usertree = " + newick;
}

// "lset ...; prset ...;" typed as two lines, as a user would.
std::vector<std::string> CommandLines(const ReferenceCase &c) {
    std::vector<std::string> lines;
    std::stringstream split(c.commands);
    for (std::string command; std::getline(split, command, ';');) {
        const size_t start = command.find_first_not_of(' ');
        if (start != std::string::npos)
            lines.push_back(command.substr(start) + ";");
    }
    lines.push_back(UserTreeLine(c.tree));
    return lines;
}

// The run prepared from the case's fixture, commands and tree, as
// likesetup::PrepareRun does for files of tests/fixtures. Execute takes a
// path of at most 99 characters, so the fixture is read from a copy in the
// temporary folder wherever the sources lie.
rundata::StepOutcome Prepare(const ReferenceCase &c) {
    // one copy per process, since test programs of several builds run side by side
    const std::string copy =
        (std::filesystem::temp_directory_path() / ("quorlin_lnl_" + std::to_string(getpid()) + ".nex")).string();
    std::filesystem::copy_file(testsupport::TestDataPath("likelihood/data/" + c.fixture), copy,
                               std::filesystem::copy_options::overwrite_existing);
    session::DeleteQuietly();
    const session::Outcome read = session::ExecutePath(copy);
    std::filesystem::remove(copy);
    if (read.result != 0)
        return {1, read.out};
    for (const std::string &line : CommandLines(c)) {
        const session::Outcome typed = session::Type(line);
        if (typed.result != 0)
            return {1, line + "\n" + typed.out};
    }
    numRunChains = 1;
    runStartingTree = START_USER_TREE;
    runStartPerturbations = 0;
    return rundata::Capture([] { return likesetup::RunThroughStorage(1, 1234); });
}

TEST_F(LikeRunTest, FixedModelsMatchTheReferencePrograms) {
    const std::vector<ReferenceCase> cases = ReadReferences();
    ASSERT_EQ(cases.size(), 50u) << "data/lnl_reference.txt unread";
    for (const ReferenceCase &c : cases) {
        SCOPED_TRACE(c.name + " (" + c.program + ") " + c.commands);
        const rundata::StepOutcome prepared = Prepare(c);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        MarkScalerNodes();
        EXPECT_NEAR(likesetup::FullLnLike(0), c.lnL, 1e-6);
        likesetup::EndRun();
    }
}

// Without any scaler node every site likelihood of the 2,000 taxa lies
// below the smallest double: the evaluation fails, so the reference value
// above was reached only through rescaling.
TEST_F(LikeRunTest, LongBranchesOnTwoThousandTaxaNeedRescaling) {
    const std::vector<ReferenceCase> cases = ReadReferences();
    int seen = 0;
    for (const ReferenceCase &c : cases) {
        if (c.name.rfind("sim2000_", 0) != 0)
            continue;
        SCOPED_TRACE(c.name);
        seen++;
        const rundata::StepOutcome prepared = Prepare(c);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
        for (int i = 0; i < tree->nodeCount; i++)
            tree->postorder[i]->rescaleHere = 0;
        testing::internal::CaptureStdout();
        const QrlFlt plain = likesetup::FullLnLike(0);
        const std::string warning = testing::internal::GetCapturedStdout();
        EXPECT_EQ(plain, -INFINITY);
        EXPECT_NE(warning.find("WARNING: In LIKE_EPSILON"), std::string::npos) << warning;
        MarkScalerNodes();
        EXPECT_NEAR(likesetup::FullLnLike(0), c.lnL, 1e-6);
        likesetup::EndRun();
    }
    EXPECT_EQ(seen, 2);
}

} // namespace
