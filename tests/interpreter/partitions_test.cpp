// Partition, Set Partition, Databreaks and Pairs on the mixed fixture
// (DNA 1-8, standard 9-12): the rows and marks they store and what every
// refusal leaves behind.
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/partitions.h"
#include "interpreter/sets_support.h"
#include "model/division_model.h"
#include "model/link_table.h"

namespace {

using setstest::ExpectRefused;
using setstest::EqualTo;
using setstest::HasLine;
using setstest::SetsTest;
using setstest::Type;
using Members = std::vector<int>;

// Each test starts with the fixture's default partition as number 1 and in force.
class PartitionTest : public SetsTest {};

// Copies the division numbers of a 1-based partition. The rows lie end to end with nchar entries
// each, so with 12 characters partition 2 starts at entry 12. The cast keeps the offset from being
// computed in int. The partition must be one that has a row, since nothing is checked here.
std::vector<int> Row(int partition) {
    const int *row = partitionId + static_cast<long long>(partition - 1) * nchar;
    return std::vector<int>(row, row + nchar);
}

// Gives the name at a 1-based position, or an empty string if the copy is refused, so a missing
// name shows up as a failed comparison rather than as stale buffer contents.
std::string NthName(const char *list, int n) {
    char name[NAME_COPY_SIZE];
    if (CopyNthName(list, name, n) == 1)
        return "";
    return name;
}

// Each definition adds one row of division numbers. For "codons", 1-8\3 takes characters 1, 4 and
// 7, 2-8\3 takes 2, 5 and 8, 3-8\3 takes 3 and 6, and the last list takes 9 to 12. A dot as range
// end means the last character, and divisions are numbered in the order typed, not by position, as
// "reversed" shows.
TEST_F(PartitionTest, GoodPartitionsAddRowsAndNames) {
    struct Case {
        const char *command;
        std::vector<int> row;
        int divisions;
    } cases[] = {
        {"partition bytype = 2: 1-8, 9-.;", {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}, 2},
        {"partition codons = 4: 1-8\\3, 2-8\\3, 3-8\\3, 9-12;", {1, 2, 3, 1, 2, 3, 1, 2, 4, 4, 4, 4}, 4},
        // A character set name, and a step that leaves odd characters to a later list.
        {"partition named = 3: dna, 9 11, 10 12;", {1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 3}, 3},
        {"partition reversed = 2: 12 9-11, 1-8;", {2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1}, 2},
    };
    // The set has to exist before the loop, because "named" refers to it.
    ASSERT_EQ(Type({"charset dna = 1-8;"}).result, 0);
    // Counts from the default partition, so the first command creates number 2.
    int p = 1;
    for (const Case &c : cases) {
        auto run = Type({c.command});
        ASSERT_EQ(run.result, 0) << c.command << "\n" << run.out;
        ++p;
        ASSERT_EQ(numPartitions, p);
        EXPECT_EQ(Row(p), c.row) << c.command;
        EXPECT_EQ(CountDivisions(p), c.divisions) << c.command;
    }
    EXPECT_EQ(NthName(partitionNames, 3), "codons");
    // The default row is untouched and stays in force.
    EXPECT_EQ(Row(1), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}));
    // Defining a partition does not activate it; that takes Set Partition.
    EXPECT_EQ(curPartition, 1);
    EXPECT_EQ(numActiveDivisions, 2);
}

// Each refusal must leave the count, the stored row and the name list as they were. Most rows
// reuse the name "p", so a name left behind by one refusal would make the next fail with the
// message about a used name instead of its own.
TEST_F(PartitionTest, RefusalsKeepTheOldPartitions) {
    ASSERT_EQ(Type({"partition kept = 2: 1-8, 9-12;"}).result, 0);
    std::vector<int> keptRow = Row(2);
    struct Case {
        const char *command;
        const char *message;
    } cases[] = {
        {"partition p = 2: 1-6;", "   Did not find correct number of partitions (expecting 2, found 1)"},
        {"partition p = 1: 1-6, 7-12;", "   Too many partitions of the data (expecting 1)"},
        {"partition p = 2: 1-6, 8-12;", "   Character 7 not included in partition"},
        {"partition p = 2: 1-7, 7-12;", "   Character 7 defined more than once"},
        {"partition p = 2: 1-7, 8-12;", "   There are two different data types for partition 2"},
        {"partition p = 2: 1-4 9-12, 5-8;", "   There are two different data types for partition 1"},
        {"partition p = 3: 1-8, 9-12, 5-3;", "   Could not find a division for character division 3"},
        {"partition p = 31: 1-12;", "   Invalid number of divisions \"31\" (should be between 1 and 30)"},
        {"partition p = 0: 1-12;", "   Invalid number of divisions \"0\" (should be between 1 and 30)"},
        {"partition p = 2.5: 1-12;", "   Invalid number of divisions \"2.5\" (should be between 1 and 30)"},
        {"partition default = 1: 1-12;", "   Partition name has been used previously"},
        {"partition KEPT = 1: 1-12;", "   Partition name has been used previously"},
        {"partition p = 2: 1-8, 9-13;", "   Character number 13 is out of range (should be between 1 and 12)"},
    };
    for (const Case &c : cases) {
        ExpectRefused(c.command, c.message);
        EXPECT_EQ(numPartitions, 2) << c.command;
        EXPECT_EQ(Row(2), keptRow) << c.command;
    }
    // The refused names left nothing in the list: the next one lands third.
    auto good = Type({"partition p = 2: 1-8, 9-12;"});
    ASSERT_EQ(good.result, 0) << good.out;
    EXPECT_EQ(numPartitions, 3);
    // The default is first and "kept" second, so "p" is third only if none of the refused commands
    // left a name.
    EXPECT_EQ(NthName(partitionNames, 3), "p");
    EXPECT_EQ(NthName(partitionNames, 2), "kept");
}

// The default partition takes the first of the 30 places, so 29 more fit, p2 to p30.
TEST_F(PartitionTest, ThirtyPartitionsAtMostWithTheDefault) {
    for (int p = 2; p <= MAX_SETS; p++)
        ASSERT_EQ(Type({"partition p" + std::to_string(p) + " = 2: 1-8, 9-12;"}).result, 0) << p;
    EXPECT_EQ(numPartitions, MAX_SETS);
    auto run = Type({"partition extra = 2: 1-8, 9-12;"});
    EXPECT_TRUE(HasLine(run.out, "   You cannot define more than 30 partitions")) << run.out;
    EXPECT_EQ(numPartitions, MAX_SETS);
    // The last row must be filled like the first one added, and the refused extra command must not
    // have written over it.
    EXPECT_EQ(Row(MAX_SETS), Row(2));
}

TEST_F(PartitionTest, ANameOutOfStepWithTheCountIsTakenBack) {
    // A list that holds one name more than the count says: the new name
    // would not land at the next position.
    int position = 0;
    // The list now holds two names while numPartitions is 1. The next name would land at position
    // 3 although partition 2 is expected, and names are matched to rows by position.
    ASSERT_EQ(AddNameToList("stray", partitionNames, &position), 0);
    auto run = Type({"partition p = 2: 1-8, 9-12;"});
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(HasLine(run.out, "   Problem adding charset p to list")) << run.out;
    EXPECT_EQ(numPartitions, 1);
    int index = 0;
    // The name has to be removed again after the mismatch is found, or it would stay in the list
    // without a row.
    EXPECT_EQ(FindNameInList("p", partitionNames, &index), 1);
}

// A partition can be chosen by number or by name in any case. The message repeats a typed name as
// typed, hence "DEFAULT", but looks up the stored name for a number, hence "bytype" for 2.
TEST_F(PartitionTest, SetPartitionPutsARowInForceAndResetsTheModels) {
    ASSERT_EQ(Type({"partition bytype = 2: 1-8, 9-12;", "partition four = 4: 1-4, 5-8, 9-10, 11-12;"}).result, 0);
    struct Case {
        const char *command;
        int partition;
        int divisions;
        const char *line;
    } cases[] = {
        {"set partition = four;", 3, 4, "   Setting four as the partition, dividing characters into 4 parts."},
        {"set partition = 2;", 2, 2, "   Setting bytype as the partition, dividing characters into 2 parts."},
        {"set partition = DEFAULT;", 1, 2, "   Setting DEFAULT as the partition, dividing characters into 2 parts."},
    };
    for (const Case &c : cases) {
        // Marks that the reset must clear.
        linkTable[PARAM_SHAPE][1] = 7;
        std::strcpy(divisionModels[0].nucmodel, "Codon");
        auto run = Type({c.command});
        ASSERT_EQ(run.result, 0) << c.command << "\n" << run.out;
        EXPECT_TRUE(HasLine(run.out, c.line)) << run.out;
        EXPECT_TRUE(HasLine(run.out, "   Resetting model values to defaults")) << run.out;
        EXPECT_TRUE(HasLine(run.out, "   Reinitializing link table (linking all parameters)")) << run.out;
        EXPECT_EQ(curPartition, c.partition);
        EXPECT_EQ(numActiveDivisions, c.divisions);
        // A new partition changes what the division numbers refer to, so links and models set for
        // the old divisions must not carry over.
        EXPECT_EQ(linkTable[PARAM_SHAPE][1], 0);
        EXPECT_STREQ(divisionModels[0].nucmodel, "4by4");
    }
    // Types follow the row in force: four's divisions are DNA, DNA, standard, standard.
    ASSERT_EQ(Type({"set partition = 3;"}).result, 0);
    // Divisions 1-4 and 5-8 lie in the DNA part, 9-10 and 11-12 in the standard part.
    const int types[] = {DATA_DNA, DATA_DNA, DATA_STANDARD, DATA_STANDARD};
    for (int d = 0; d < 4; d++)
        EXPECT_EQ(divisionModels[d].dataType, types[d]) << d;
}

// The kinds of refusal have separate messages: a number above the count, a number below 1, a token
// that is not a whole number, and an unknown name. 99999999999 does not fit in an int and is
// reported like 1.5. The partition in force must stay the same throughout.
TEST_F(PartitionTest, SetPartitionRefusesWhatIsNotAPartition) {
    struct Case {
        const char *command;
        std::vector<const char *> lines;
    } cases[] = {
        {"set partition = 2;",
         {"   Partition number 2 is not a valid parition. Only 1 partitions", "   have been defined."}},
        {"set partition = 0;", {"   Partition number 0 is not a valid parition. Must be between 1 and 1."}},
        {"set partition = 1.5;", {"   Invalid partition number \"1.5\""}},
        {"set partition = 99999999999;", {"   Invalid partition number \"99999999999\""}},
        {"set partition = nosuch;", {"   Could not find \"nosuch\" as a defined partition"}},
    };
    for (const Case &c : cases) {
        auto run = Type({c.command});
        EXPECT_EQ(run.result, 1) << c.command;
        for (const char *line : c.lines)
            EXPECT_TRUE(HasLine(run.out, line)) << c.command << "\n" << run.out;
        EXPECT_EQ(curPartition, 1);
    }
    // Only the default exists here, so 1 is the one valid number, and the message shows its stored
    // name.
    auto one = Type({"set partition = 1;"});
    EXPECT_TRUE(HasLine(one.out, "   Setting Default as the partition, dividing characters into 2 parts.")) << one.out;
}

// Swaps in a matrix whose default partition has a single division, which the mixed fixture cannot
// offer.
class DnaPartitionTest : public SetsTest {
    const char *Fixture() const override { return "sets_wide_taxa.nex"; }
};

TEST_F(DnaPartitionTest, OneDivisionDoesNotDivideTheCharacters) {
    auto run = Type({"set partition = 1;"});
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_TRUE(HasLine(run.out, "   Setting Default as the partition (does not divide up characters).")) << run.out;
    EXPECT_EQ(numActiveDivisions, 1);
}

// Breaks from separate commands accumulate, so 3 and 7 followed by 9 gives three. A refused
// command clears the earlier breaks as well as its own.
TEST_F(PartitionTest, DatabreaksAddUpAndAnyBadNumberClearsThemAll) {
    auto first = Type({"databreaks 3 7;"});
    ASSERT_EQ(first.result, 0) << first.out;
    EXPECT_TRUE(HasLine(first.out, "   2 data breaks found after characters: 3 7 ")) << first.out;
    EXPECT_TRUE(HasLine(first.out, "   Successfully defined 2 breaks in data")) << first.out;
    auto second = Type({"databreaks 9;"});
    EXPECT_TRUE(HasLine(second.out, "   3 data breaks found after characters: 3 7 9 ")) << second.out;
    EXPECT_EQ(EqualTo(bigBreakAfter, nchar, 1), (Members{3, 7, 9}));

    // In "5 13" the first number is valid, so this row also shows that a break accepted before the
    // refusal is dropped.
    const char *bad[] = {"databreaks 0;", "databreaks 5 13;", "databreaks 2.5;"};
    for (const char *command : bad) {
        // Breaks are laid down again for each row, otherwise the clearing would have nothing to
        // clear after the first refusal.
        ASSERT_EQ(Type({"databreaks 3 7;"}).result, 0);
        EXPECT_EQ(Type({command}).result, 1) << command;
        EXPECT_EQ(EqualTo(bigBreakAfter, nchar, 1), Members{}) << command;
    }
    // The refusals above left no breaks, so this is the only one. A break after the last character
    // is accepted, with a note.
    auto last = Type({"databreaks 12;"});
    EXPECT_TRUE(HasLine(last.out, "   Character number 12 is the last character. Quorlin will define the")) << last.out;
    EXPECT_TRUE(HasLine(last.out, "   One data break found after character 12 ")) << last.out;
    EXPECT_TRUE(HasLine(last.out, "   Successfully defined one break in data")) << last.out;
}

// Both members of a pair get the pair's number in pairsId, and 0 means unpaired. In "1:8, 2:7"
// characters 1 and 8 get 1, while 2 and 7 get 2.
TEST_F(PartitionTest, PairsJoinNucleotidesOnly) {
    auto run = Type({"pairs 1:8, 2:7;"});
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(EqualTo(pairsId, nchar, 1), (Members{1, 8}));
    EXPECT_EQ(EqualTo(pairsId, nchar, 2), (Members{2, 7}));
    EXPECT_EQ(pairsDefined, 1);
    EXPECT_TRUE(HasLine(run.out, "         1 --      1      8")) << run.out;

    struct Case {
        const char *command;
        // In "1:1" the first member is already taken when the second is read, so a character
        // cannot pair with itself. "3:4, 5:3" fails in its second pair, after the first was
        // accepted.
        std::vector<const char *> lines;
    } cases[] = {
        {"pairs 1:1;", {"   Character number 1 has already been included in a pairing"}},
        {"pairs 3:4, 5:3;", {"   Character number 3 has already been included in a pairing"}},
        {"pairs 1:9;", {"  Pairings may only include nucleotide data", "  Character 9 is a \"standard\" character"}},
        {"pairs 1:13;", {"   Character number 13 is out of range (should be between 1 and 12)"}},
        {"pairs 0:1;", {"   Character number 0 is out of range (should be between 1 and 12)"}},
    };
    for (const Case &c : cases) {
        // Every row starts with pairs in place. A new command discards them first, so after a
        // refusal neither the old pairs nor the new ones remain.
        ASSERT_EQ(Type({"pairs 1:8, 2:7;"}).result, 0);
        auto refused = Type({c.command});
        EXPECT_EQ(refused.result, 1) << c.command;
        EXPECT_TRUE(HasLine(refused.out, "   Character pairs have been previously defined ")) << refused.out;
        for (const char *line : c.lines)
            EXPECT_TRUE(HasLine(refused.out, line)) << c.command << "\n" << refused.out;
        // All 12 characters must be back at 0.
        EXPECT_EQ(EqualTo(pairsId, nchar, 0).size(), static_cast<size_t>(nchar)) << c.command;
        EXPECT_EQ(pairsDefined, 0) << c.command;
    }
}

// Here the parser itself stops the command after 3:6 has been read, so the cleanup cannot depend
// on the handler seeing the bad token.
TEST_F(PartitionTest, APairsCommandCutShortLeavesNoPairs) {
    ASSERT_EQ(Type({"pairs 1:8;"}).result, 0);
    // The parser stops at "2", where "," or ";" was expected.
    auto cut = Type({"pairs 3:6 2;"});
    EXPECT_EQ(cut.result, 1);
    EXPECT_EQ(EqualTo(pairsId, nchar, 0).size(), static_cast<size_t>(nchar));
    auto next = Type({"pairs 4:5;"});
    ASSERT_EQ(next.result, 0) << next.out;
    // Numbering starts again at 1, and exactly two characters are paired, so nothing of 3:6 has
    // come back.
    EXPECT_EQ(EqualTo(pairsId, nchar, 1), (Members{4, 5}));
    EXPECT_EQ(EqualTo(pairsId, nchar, 0).size(), static_cast<size_t>(nchar - 2));
}

// Compares the whole output, because the position of line breaks is what matters. When the parser
// refuses the token after a first member, the unfinished pair is not shown and the message stands
// on a line of its own. In "3:4, 5 6" the finished pair 1 is printed, but no line for pair 2.
TEST_F(PartitionTest, AParserMessageAfterAFirstMemberStartsItsOwnLine) {
    const std::string head = "   Defining character pairings:\n\n      Pair --  First Second \n";
    struct Case {
        const char *command;
        std::string out;
    } cases[] = {
        {"pairs 1 2;", head + "   Expecting  :\n"},
        {"pairs 1;", head + "   Expecting  :\n"},
        {"pairs 1:;", head + "   Expecting  <number>\n"},
        {"pairs 1:x;", head + "   Expecting  <number>\n"},
        {"pairs 3:4, 5 6;", head + "         1 --      3      4\n   Expecting  :\n"},
        // The handler's own refusal of a second member keeps the pair's line.
        {"pairs 3:4, 5:3;", head + "         1 --      3      4\n         2 --      5  \n"
                                   "   Character number 3 has already been included in a pairing\n"},
    };
    for (const Case &c : cases) {
        auto run = Type({c.command});
        EXPECT_EQ(run.result, 1) << c.command;
        EXPECT_EQ(run.out, c.out) << c.command;
        EXPECT_EQ(EqualTo(pairsId, nchar, 0).size(), static_cast<size_t>(nchar)) << c.command;
    }
}

// A plain TEST loads no fixture, and any matrix left by an earlier test is deleted first. The
// output holds all four messages, so a refused line does not keep the following ones from running.
TEST(PartitionsWithoutMatrix, EachCommandNeedsAMatrix) {
    setstest::DeleteQuietly();
    auto run = Type({"partition p = 1: 1;", "databreaks 1;", "pairs 1:2;", "set partition = 1;"});
    EXPECT_TRUE(HasLine(run.out, "   A matrix must be specified before partitions can be defined")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "   A matrix must be specified before you can define breaks in the data")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "   A matrix must be specified before you can define pairs of characters")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "   A character matrix must be defined first")) << run.out;
}

} // namespace
