#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lset_support.h"
#include "model/link_table.h"

using modeltest::Contains;
using modeltest::Type;

namespace {

std::vector<int> Row(int kind, int divisions) { return std::vector<int>(linkTable[kind], linkTable[kind] + divisions); }

class Link : public testing::Test {
  protected:
    void SetUp() override { modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA}); }
    void TearDown() override { modeltest::ClearDivisions(); }
};

// Each name of both commands moves its own row of the link table and no
// other; the rows are those of the parameter kinds.
TEST_F(Link, EveryNameReachesItsRow) {
    struct Case {
        const char *name;
        int row;
    } cases[] = {
        {"Tratio", 0},          {"Revmat", 1},   {"Omega", 2},       {"Statefreq", 3},
        {"Shape", 4},           {"Pinvar", 5},   {"Correlation", 6}, {"Switchrates", 7},
        {"Ratemultiplier", 8},  {"Topology", 9}, {"Brlens", 10},     {"Speciationrate", 11},
        {"Extinctionrate", 12}, {"Theta", 13},   {"Aamodel", 14},    {"Growthrate", 17},
    };
    for (const char *command : {"link", "unlink"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.name);
            ResetLinkTable();
            auto run = Type(std::string(command) + " " + c.name + "=(2);");
            ASSERT_EQ(run.result, 0) << run.out;
            for (int k = 0; k < NUM_PARAM_KINDS; k++)
                EXPECT_EQ(Row(k, 3), k == c.row ? (std::vector<int>{0, 1, 0}) : (std::vector<int>{0, 0, 0}))
                    << "row " << k;
        }
    }
}

TEST_F(Link, LinkGivesTheListOneNewNumber) {
    auto run = Type("link shape=(1,2);");
    EXPECT_EQ(run.out, "   Linking\n");
    EXPECT_EQ(Row(PARAM_SHAPE, 3), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(linkCounter, 1);

    // A second group of the same command takes its own number, row by row.
    Type("link tratio=(all) shape=(2-3);");
    EXPECT_EQ(Row(PARAM_TRATIO, 3), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(Row(PARAM_SHAPE, 3), (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(linkCounter, 3);
}

TEST_F(Link, UnlinkGivesEachListedDivisionItsOwnNumber) {
    auto run = Type("unlink shape=(all);");
    EXPECT_EQ(run.out, "   Unlinking\n");
    EXPECT_EQ(Row(PARAM_SHAPE, 3), (std::vector<int>{1, 2, 3}));

    // Numbers are taken in row order, whatever the order typed.
    ResetLinkTable();
    Type("unlink brlens=(2) topology=(2);");
    EXPECT_EQ(linkTable[PARAM_TOPOLOGY][1], 1);
    EXPECT_EQ(linkTable[PARAM_BRLENS][1], 2);

    // Unlink then link again shares once more; no number is handed out twice.
    ResetLinkTable();
    Type("unlink shape=(1-3);");
    Type("link shape=(all);");
    EXPECT_EQ(Row(PARAM_SHAPE, 3), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(linkCounter, 4);
}

TEST_F(Link, LaterListOfAKindReplacesTheEarlier) {
    Type("unlink shape=(1,2) shape=(3);");
    EXPECT_EQ(Row(PARAM_SHAPE, 3), (std::vector<int>{0, 0, 1}));
}

// A refused line never reaches the command handler, so the table stays as
// it was, and its marks do not leak into the next command.
TEST_F(Link, RefusedLineChangesNothing) {
    struct Case {
        const char *line;
        const char *message;
    } cases[] = {
        {"unlink shape=(1,4);", "   Partition delimiter is too large\n"},
        {"unlink shape=(0);", "   Partition delimiter must be at least 1\n"},
        {"unlink shape=(1) tratio=(2.);", "   Do not understand delimiter \"2.\"\n"},
        {"link shape=(some);", "   Do not understand delimiter \"some\"\n"},
        {"link shape=1;", "   Expecting  (\n"},
        {"link;", "   Expecting  parameter\n"},
        {"unlink;", "   Expecting  parameter\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ResetLinkTable();
        auto run = Type(c.line);
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(Contains(run.out, c.message)) << run.out;
        EXPECT_FALSE(Contains(run.out, "Linking")) << run.out;
        EXPECT_FALSE(Contains(run.out, "Unlinking")) << run.out;
        EXPECT_EQ(linkCounter, 0);
        for (int k = 0; k < NUM_PARAM_KINDS; k++)
            EXPECT_EQ(Row(k, 3), (std::vector<int>{0, 0, 0})) << "row " << k;
    }
    Type("unlink tratio=(3);");
    EXPECT_EQ(Row(PARAM_SHAPE, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Row(PARAM_TRATIO, 3), (std::vector<int>{0, 0, 1}));
}

TEST_F(Link, NeedsAMatrix) {
    matrixDefined = 0;
    auto run = Type("link shape=(all);");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(Contains(run.out, "   A matrix must be specified before the model can be defined\n"));
    EXPECT_EQ(linkCounter, 0);
}

} // namespace
