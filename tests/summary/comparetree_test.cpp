// Comparetree: distances against dendropy's on 20 pairs of random resolved
// trees (tests/summary/data/comparetree_reference.txt, written by
// tools/make_consensus_reference.py), a file against itself, files of
// unequal kept counts, its refusals and the cells of its bivariate plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "summary/comparetree.h"
#include "summary/sumt_support.h"

namespace {

class Comparetree : public sumttest::SumtTest {
  protected:
    void SetUp() override {
        SumtTest::SetUp();
        nowarningsFlag = 1;
        ResetComparetreeSettings();
        UseMatrix("sumt_con.nex");
        for (const char *name : {"comp_rf_a.t", "comp_rf_b.t", "sumt_con_single.t"})
            UseFixture(name);
    }
    void TearDown() override {
        EXPECT_EQ(allocFlags[ALLOC_TREE_DISTANCES], 0);
        EXPECT_EQ(allocFlags[ALLOC_FULL_COMP_TREE_PARTS], 0);
        EXPECT_EQ(comparingFiles, 0);
        sumttest::ExpectNoTablesLeft();
        SumtTest::TearDown();
    }
    // The rows of the ".dists" file: pair number and its distances.
    std::vector<std::vector<double>> Distances(const std::string &name) {
        std::vector<std::vector<double>> rows;
        for (const std::string &line : summarytest::Lines(testsupport::ReadWholeFile(name))) {
            if (line.empty() || line[0] == '[')
                continue;
            std::istringstream fields(line);
            std::vector<double> row;
            double value = 0.0;
            while (fields >> value)
                row.push_back(value);
            rows.push_back(row);
        }
        return rows;
    }
    // The longest line of a file of the folder, counted here.
    int LongestLine(const std::string &name) {
        int longest = 0;
        for (const std::string &line : summarytest::Lines(testsupport::ReadWholeFile(name)))
            longest = std::max(longest, static_cast<int>(line.size()));
        return longest;
    }
    // The 40 lines of the bivariate plot, top line first.
    std::vector<std::string> Plot(const std::string &out) {
        std::vector<std::string> lines = summarytest::Lines(out);
        for (size_t k = 0; k < lines.size(); k++)
            if (lines[k].find("against the probabilities of the same clades found in file 2") != std::string::npos)
                return std::vector<std::string>(lines.begin() + k + 2, lines.begin() + k + 42);
        ADD_FAILURE() << out;
        return {};
    }
};

TEST_F(Comparetree, DistancesEqualThoseOfDendropy) {
    UseFixture("comp_rooted_a.t");
    UseFixture("comp_rooted_b.t");
    std::ifstream in(testsupport::TestDataPath("summary/data/comparetree_reference.txt"));
    std::string line;
    std::vector<std::vector<double>> got;
    size_t k = 0;
    int blocks = 0;
    while (std::getline(in, line)) {
        if (line.rfind("files ", 0) == 0) {
            EXPECT_EQ(k, got.size());
            char first[100], second[100];
            ASSERT_EQ(std::sscanf(line.c_str(), "files %99s %99s", first, second), 2);
            session::Outcome run = session::Type(std::string("comparetree filename1=") + first +
                                                 " filename2=" + second + " outputname=cmp;");
            ASSERT_EQ(run.result, 0) << run.out;
            EXPECT_EQ(session::HasLine(run.out, "   Read 40 trees from last tree block (sampling 40 of them)"), 1);
            got = Distances("cmp.dists");
            k = 0;
            blocks++;
            continue;
        }
        std::istringstream fields(line);
        double pair = 0, rf = 0, weighted = 0, scaled = 0;
        fields >> pair >> rf >> weighted >> scaled;
        SCOPED_TRACE(line);
        ASSERT_LT(k, got.size());
        ASSERT_EQ(got[k].size(), 4u);
        EXPECT_EQ(got[k][0], pair);
        EXPECT_EQ(got[k][1], rf);
        EXPECT_NEAR(got[k][2], weighted, 2e-6);
        EXPECT_NEAR(got[k][3], scaled, 2e-6);
        k++;
    }
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(k, 20u);
    EXPECT_EQ(got.size(), 20u);
}

// The openings of both files are reported before either is read, each
// with its own line end and longest line.
TEST_F(Comparetree, BothFilesAreMeasuredFirst) {
    UseFixture("comp_rooted_a.t");
    UseFixture("comp_rooted_b.t");
    session::Outcome run = session::Type("comparetree filename1=comp_rooted_a.t filename2=comp_rooted_b.t;");
    EXPECT_EQ(run.result, 0) << run.out;
    std::vector<std::string> lines = summarytest::Lines(run.out);
    const std::vector<std::string> head = {"   UNIX line termination for file 1",
                                           "   Longest line length = " + std::to_string(LongestLine("comp_rooted_a.t")) +
                                               " for file 1",
                                           "   UNIX line termination for file 2",
                                           "   Longest line length = " + std::to_string(LongestLine("comp_rooted_b.t")) +
                                               " for file 2",
                                           "   Summarizing trees in file comp_rooted_a.t"};
    auto at = std::find(lines.begin(), lines.end(), head[0]);
    ASSERT_NE(at, lines.end()) << run.out;
    for (size_t k = 0; k < head.size(); k++, at++) {
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(*at, head[k]);
    }
}

// Every pair of a file with itself is at distance 0, every partition has
// one frequency in both, and every star lies on the diagonal.
TEST_F(Comparetree, AFileAgainstItself) {
    session::Outcome run = session::Type(
        "comparetree filename1=comp_rf_a.t filename2=comp_rf_a.t outputname=self burnin=5;");
    ASSERT_EQ(run.result, 0) << run.out;
    std::vector<std::vector<double>> dists = Distances("self.dists");
    ASSERT_EQ(dists.size(), 15u);
    for (const std::vector<double> &row : dists)
        for (size_t c = 1; c < row.size(); c++)
            EXPECT_EQ(row[c], 0.0);
    std::vector<std::vector<double>> parts = Distances("self.parts");
    ASSERT_FALSE(parts.empty());
    for (const std::vector<double> &row : parts) {
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[1], row[2]);
        EXPECT_EQ(row[3], row[4]);
    }
    std::vector<std::string> plot = Plot(run.out);
    ASSERT_EQ(plot.size(), 40u);
    int stars = 0;
    for (int r = 0; r < 40; r++) {
        ASSERT_EQ(plot[r].size(), 83u) << plot[r];
        for (int i = 0; i < 80; i++) {
            if (plot[r][3 + i] != '*')
                continue;
            stars++;
            // Line j from the bottom covers (j/40, (j+1)/40], column i (i/80, (i+1)/80].
            int j = 39 - r;
            EXPECT_TRUE(i == 2 * j || i == 2 * j + 1) << "line " << r << " column " << i;
        }
    }
    // The tip partitions are in every tree: the top right corner holds them.
    EXPECT_EQ(plot[0][3 + 79], '*');
    EXPECT_EQ(plot[39].substr(3), "\\" + std::string(78, '-') + "/");
    EXPECT_GT(stars, 1);
    // The first point of each distance plot stands at the burn-in.
    EXPECT_NE(run.out.find("\n   5                                                            19\n"),
              std::string::npos)
        << run.out;
}

// Files with 20 and 30 kept trees: 20 pairs, and each file's frequency
// over its own kept trees.
TEST_F(Comparetree, UnequalKeptCounts) {
    session::Outcome run = session::Type(
        "comparetree filename1=sumt_con_single.t filename2=comp_rf_a.t outputname=mixed;");
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(Distances("mixed.dists").size(), 20u);
    for (const std::vector<double> &row : Distances("mixed.parts")) {
        ASSERT_EQ(row.size(), 5u);
        char f1[16], f2[16], written1[16], written2[16];
        std::snprintf(f1, sizeof(f1), "%1.3lf", row[1] / 30.0);
        std::snprintf(f2, sizeof(f2), "%1.3lf", row[2] / 20.0);
        std::snprintf(written1, sizeof(written1), "%1.3lf", row[3]);
        std::snprintf(written2, sizeof(written2), "%1.3lf", row[4]);
        EXPECT_STREQ(f1, written1);
        EXPECT_STREQ(f2, written2);
    }
    // A partition of every tree of file 1 and of none of file 2 is listed
    // but not drawn; the single topology's splits are all at 1.000 in file 1.
    EXPECT_NE(testsupport::ReadWholeFile("mixed.parts").find("\t30\t0\t1.000\t0.000\n"), std::string::npos);
}

TEST_F(Comparetree, Refusals) {
    // A second file left with no kept tree: here a burn-in of all its trees.
    session::ExpectRefused("comparetree filename1=sumt_con_single.t filename2=comp_rf_a.t burnin=20;",
                           "   No trees read in");
    WriteFile("rooted.t", "#NEXUS\nbegin trees;\n"
                          "   tree one = (((((((((Ant,Bee),Cat),Dog),Elk),Fox),Gnu),Hen),Ibex),Jay);\n"
                          "   tree two = ((((((((Ant,Bee),Cat),Dog),Elk),Fox),Gnu),Hen),(Ibex,Jay));\n"
                          "end;\n");
    session::ExpectRefused("comparetree filename1=comp_rf_a.t filename2=rooted.t burnin=0;",
                           "   Tree \"one\" is rooted, but the first tree summarized is unrooted");
    session::ExpectRefused("comparetree filename1=absent.t;", "   Could not open file \"absent.t\"");
    session::ExpectRefused("comparetree outputname=12345678901234567890123456789012345678901234567890"
                           "12345678901234567890123456789012345678901234567890x;",
                           "   The comparetree output name is too long: at most 99 characters are allowed");
    EXPECT_STREQ(comparetreeSettings.outputname, "temp.comp");
    session::DeleteQuietly();
    session::ExpectRefused("comparetree;", "   A matrix must be specified before comparetree can be used");
}

TEST(ComparetreeCells, EachFrequencyFallsInItsHalfOpenCell) {
    struct Case {
        long long count, total;
        int cells, cell;
    } cases[] = {{0, 10, 80, -1}, {10, 10, 80, 79}, {10, 10, 40, 39}, {1, 80, 80, 0},  {2, 80, 80, 1},
                 {1, 81, 80, 0},  {81, 81, 80, 79}, {1, 3, 40, 13},   {2, 3, 40, 26}, {1, 40, 40, 0},
                 {3, 4, 40, 29},  {1, 1000, 80, 0}, {999, 1000, 80, 79}};
    for (const Case &c : cases)
        EXPECT_EQ(FrequencyCell(c.count, c.total, c.cells), c.cell) << c.count << "/" << c.total;
}

TEST(ComparetreeDistances, CountsAndLengths) {
    const int a[] = {9, 7, 5, 3, 2, 1, 0};
    const int b[] = {9, 8, 5, 4, 2, 1, 0};
    const double la[] = {1, 2, 3, 4, 5, 6, 7};
    const double lb[] = {2, 2, 3, 4, 5, 6, 8};
    double rf = 0, lengths = 0, scaled = 0;
    ASSERT_EQ(CalcTreeDistances(a, b, la, lb, 7, 1, &rf, &lengths, &scaled), 0);
    EXPECT_EQ(rf, 4.0);
    // Shared: 9 (1), 5, 2, 1 (0), 0 (1); unmatched 7, 3 of a and 8, 4 of b.
    EXPECT_DOUBLE_EQ(lengths, 1 + 1 + 2 + 4 + 2 + 4);
    double expected = 0.0;
    const double ta = 28, tb = 30;
    expected += std::fabs(1 / ta - 2 / tb) + std::fabs(3 / ta - 3 / tb) + std::fabs(5 / ta - 5 / tb) +
                std::fabs(6 / ta - 6 / tb) + std::fabs(7 / ta - 8 / tb);
    expected += 2 / ta + 4 / ta + 2 / tb + 4 / tb;
    EXPECT_NEAR(scaled, expected, 1e-12);
    // A tree of length 0 has no scaled distance, and nothing is divided by it.
    const double zero[] = {0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(CalcTreeDistances(a, b, zero, lb, 7, 1, &rf, &lengths, &scaled), 0);
    EXPECT_EQ(scaled, 0.0);
    EXPECT_DOUBLE_EQ(lengths, 30.0);
    ASSERT_EQ(CalcTreeDistances(a, a, la, la, 7, 0, &rf, &lengths, &scaled), 0);
    EXPECT_EQ(rf, 0.0);
    EXPECT_EQ(lengths, 0.0);
    // Marks that cannot be had (asked for a count no vector holds) fail
    // with a message.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CalcTreeDistances(a, b, la, lb, -1, 1, &rf, &lengths, &scaled), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Could not allocate identifiedParts\n");
}

} // namespace
