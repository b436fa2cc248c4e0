// Split counts, frequencies and branch-length means and deviations of the
// tree-file reader against Debian's sumtrees on the same files
// (tests/summary/data/sumt_reference.txt, written by
// tools/make_sumt_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "summary/sumt_support.h"

namespace {

// Checks the splits found by the tree-file reader against stored reference numbers, once from its
// tables in memory and once from the ".parts" file of a whole Sumt run. LoadReference turns the
// reference into blocks, each with a fixture, a burn-in and two maps keyed by the same
// comma-joined taxon names. The first test walks the blocks: the matrix is executed before its
// trees are read, and the tables are freed before the next block. The second turns each
// dot-and-star pattern into such names and looks them up in the same maps.
struct ReferenceBlock {
    std::string fixture;
    int burnin = 0;
    int trees = 0;
    std::map<std::string, sumttest::Split> splits;
    std::map<std::string, double> frequencies;
};

// A "fixture" line opens a block and the rows after it go into the last block, so a header has to
// come before the first row. A row holds the names up to a tab, then count, frequency, mean and
// deviation. Split::lengths is not in the file and stays 0. A file that cannot be opened gives an
// empty list.
std::vector<ReferenceBlock> LoadReference() {
    std::ifstream in(testsupport::TestDataPath("summary/data/sumt_reference.txt"));
    std::vector<ReferenceBlock> blocks;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("fixture ", 0) == 0) {
            ReferenceBlock block;
            char name[200];
            EXPECT_EQ(std::sscanf(line.c_str(), "fixture %199s burnin %d trees %d", name, &block.burnin,
                                  &block.trees),
                      3);
            block.fixture = name;
            blocks.push_back(block);
            continue;
        }
        std::istringstream fields(line);
        std::string names;
        sumttest::Split split;
        double frequency = 0.0;
        std::getline(fields, names, '\t');
        fields >> split.count >> frequency >> split.mean >> split.sd;
        blocks.back().splits[names] = split;
        blocks.back().frequencies[names] = frequency;
    }
    return blocks;
}

std::string MatrixOf(const std::string &fixture) {
    return fixture == "sumt_real17.t" ? "sumt_real17.nex" : "sumt_hand.nex";
}

class SumtReference : public sumttest::SumtTest {};

TEST_F(SumtReference, SplitsEqualThoseOfSumtrees) {
    std::vector<ReferenceBlock> blocks = LoadReference();
    ASSERT_EQ(blocks.size(), 5u);
    for (const ReferenceBlock &block : blocks) {
        SCOPED_TRACE(block.fixture + " burnin " + std::to_string(block.burnin));
        UseMatrix(MatrixOf(block.fixture));
        UseFixture(block.fixture);
        std::string out;
        ASSERT_EQ(ReadOnly(block.fixture, block.burnin, &out), 0) << out;
        EXPECT_EQ(numSumtSamples, block.trees);
        std::map<std::string, sumttest::Split> splits = SplitsOfTables();
        // Equal sizes, together with the lookup of each expected name below, show that the reader
        // found no split beyond those of the reference.
        ASSERT_EQ(splits.size(), block.splits.size());
        for (const auto &[names, expected] : block.splits) {
            SCOPED_TRACE(names);
            ASSERT_EQ(splits.count(names), 1u);
            const sumttest::Split &got = splits[names];
            EXPECT_EQ(got.count, expected.count);
            EXPECT_NEAR(static_cast<double>(got.count) / numSumtSamples, block.frequencies.at(names), 1e-9);
            EXPECT_NEAR(got.mean, expected.mean, 1e-9);
            // The square root enlarges rounding near zero: a variance of 1e-16 where the exact one
            // is 0 gives a deviation of 1e-8, which passes here but would fail the 1e-9 used for
            // the mean.
            EXPECT_NEAR(got.sd, expected.sd, 1e-7);
        }
        LeaveTreeFile();
        FreeSummaryTables();
        session::DeleteQuietly();
    }
}

// The ".parts" file of a Sumt over the real sample carries the same
// splits, each pattern read back into taxon names.
TEST_F(SumtReference, PartsFileOfTheRealSampleAgrees) {
    std::vector<ReferenceBlock> blocks = LoadReference();
    const ReferenceBlock &block = blocks[4];
    ASSERT_EQ(block.fixture, "sumt_real17.t");
    UseMatrix("sumt_real17.nex");
    UseFixture("sumt_real17.t");
    session::Outcome run = session::Type("sumt filename=sumt_real17.t burnin=100;");
    ASSERT_EQ(run.result, 0) << run.out;
    sumttest::ExpectNoTablesLeft();
    std::vector<std::string> lines = summarytest::Lines(testsupport::ReadWholeFile("sumt_real17.nex.parts"));
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[0], "[ID: None Available]");
    EXPECT_EQ(lines[7], "ID\tPART\tNUM\tPROB\tBLEN\tVAR");
    const char *names[] = {"LngfishAu", "LngfishSA", "LngfishAf", "Frog",  "Turtle", "Crocodile",
                           "Bird",      "Sphenodon", "Lizard",    "Human", "Seal",   "Cow",
                           "Whale",     "Mouse",     "Rat",       "Platypus", "Opossum"};
    size_t rows = 0;
    for (size_t k = 8; k < lines.size(); k++) {
        int id = 0;
        char pattern[40];
        int count = 0;
        double frequency = 0.0, mean = 0.0, variance = 0.0;
        ASSERT_EQ(std::sscanf(lines[k].c_str(), "%d\t%39s %d %lf %lf (%lf)", &id, pattern, &count, &frequency,
                              &mean, &variance),
                  6)
            << lines[k];
        EXPECT_EQ(id, static_cast<int>(k) - 7);
        ASSERT_EQ(std::string(pattern).size(), 17u);
        // The first taxon is on the dotted side, so the stars mark the side without it, which is
        // also how SplitsOfTables names a split. Stars at positions 1 and 2 alone give
        // "LngfishSA,LngfishAf".
        EXPECT_EQ(pattern[0], '.');
        std::string side;
        for (int t = 0; t < 17; t++)
            if (pattern[t] == '*')
                side += (side.empty() ? "" : ",") + std::string(names[t]);
        SCOPED_TRACE(side);
        ASSERT_EQ(block.splits.count(side), 1u);
        const sumttest::Split &expected = block.splits.at(side);
        EXPECT_EQ(count, expected.count);
        // Room for a number rounded to three decimals: 0.0625 written as 0.063 is off by 0.0005,
        // and 1e-12 absorbs the binary error at that limit.
        EXPECT_NEAR(frequency, block.frequencies.at(side), 0.0005 + 1e-12);
        EXPECT_NEAR(mean, expected.mean, 0.0005 + 1e-12);
        EXPECT_NEAR(variance, expected.sd * expected.sd, 0.0005 + 1e-12);
        rows++;
    }
    EXPECT_EQ(rows, block.splits.size());
}

} // namespace
