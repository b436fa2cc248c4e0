// Exclude, Include, Delete, Restore and Ctype on the mixed fixture: DNA
// 1-8, standard 9-12, taxa A t2 t3 t4 t5; the cells of characters 3, 4, 7
// and 10 are missing, a gap or ambiguous.
#include <string>
#include <vector>

#include "interpreter/exclusion.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/sets_support.h"

namespace {

using setstest::ExpectRefused;
using setstest::EqualTo;
using setstest::HasLine;
using setstest::SetsTest;
using setstest::Type;
using Members = std::vector<int>;

// Each test types command lines, then compares global arrays of the interpreter with expected
// lists: excludedChars for Exclude and Include, excludedTaxa for Delete and Restore, ctype for
// Ctype. That state outlives a command, so commands in a row build on each other. Loops whose
// cases need a clean start call DeleteQuietly and then SetUp by hand. The last test uses no
// fixture, because it needs the state without a matrix.
class ExclusionTest : public SetsTest {};

// Lists count from 1 as the commands do, while the arrays count from 0: an entry at index 2 is
// reported as character 3.
Members Excluded() { return EqualTo(excludedChars, nchar, 1); }
Members Deleted() { return EqualTo(excludedTaxa, ntax, 1); }

// In "1-12\4 ." the step picks 1, 5 and 9, and the dot stands for the last character, 12. "al" and
// "miss" are abbreviations of All and Missambig, so that case excludes twelve characters and takes
// 3, 4, 7 and 10 back.
TEST_F(ExclusionTest, CharacterListsSetAndClearExclusion) {
    struct Case {
        std::vector<std::string> commands;
        Members excluded;
    } cases[] = {
        {{"exclude missambig;"}, {3, 4, 7, 10}},
        {{"exclude all;", "include 1-3;"}, {4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"exclude 2;", "exclude 2-3;"}, {2, 3}},
        {{"exclude 1-12\\4 .;"}, {1, 5, 9, 12}},
        {{"charset odd = 1-12\\2;", "exclude odd 2;"}, {1, 2, 3, 5, 7, 9, 11}},
        {{"exclude al;", "include miss;"}, {1, 2, 5, 6, 8, 9, 11, 12}},
        {{"exclude allsites;"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case &c : cases) {
        // Including characters that are already included is a notice and not an error, so this
        // must return 0 on a fresh matrix too.
        ASSERT_EQ(Type({"include all;"}).result, 0);
        for (const std::string &command : c.commands) {
            auto run = Type({command});
            ASSERT_EQ(run.result, 0) << command << "\n" << run.out;
        }
        EXPECT_EQ(Excluded(), c.excluded) << c.commands.back();
        // A charset such as odd would stay defined for the next case, so the matrix is dropped and
        // built anew.
        setstest::DeleteQuietly();
        SetUp();
    }
}

// Overlap with an earlier command is a notice, but a character named twice within one command is
// an error.
TEST_F(ExclusionTest, AlreadySetIsReportedOncePerCommand) {
    auto first = Type({"exclude 2;"});
    EXPECT_TRUE(HasLine(first.out, "   Excluding character(s)")) << first.out;
    EXPECT_FALSE(HasLine(first.out, "   Some characters already excluded")) << first.out;
    auto again = Type({"exclude 2-3 2;"});
    EXPECT_EQ(again.result, 1) << "2 is marked twice";
    auto twice = Type({"exclude 1-3 c;"});
    EXPECT_EQ(twice.result, 1) << "no set called c";
    auto overlap = Type({"exclude 2-3;"});
    ASSERT_EQ(overlap.result, 0) << overlap.out;
    // Comparing the whole output, not one line, proves that the notice is printed once.
    EXPECT_EQ(overlap.out, "   Excluding character(s)\n   Some characters already excluded\n");
    // Characters 1 and 4 to 12 were included already, yet ten of them give one notice.
    auto include = Type({"include all;"});
    EXPECT_EQ(include.out, "   Including character(s)\n   Some characters already included\n");
    EXPECT_EQ(Excluded(), Members{});
}

// The state is checked after each command. In "exclude 1 1;" the first 1 is valid, so the list
// must be read to its end before anything is applied.
TEST_F(ExclusionTest, RefusedListsChangeNothing) {
    const char *commands[] = {"exclude 13;", "exclude 0;", "exclude 2.5;", "exclude 3-1-2;", "exclude nosuch;",
                              "exclude 1 1;"};
    for (const char *command : commands) {
        auto run = Type({command});
        EXPECT_EQ(run.result, 1) << command << "\n" << run.out;
        EXPECT_EQ(Excluded(), Members{}) << command;
    }
    // A step needs a range before it; "2\2" has a single number.
    auto malformed = Type({"include 2\\2;"});
    EXPECT_TRUE(HasLine(malformed.out, "   Improperly formatted include set")) << malformed.out;
}

// An exact taxon name, in either case, wins over an abbreviation: "a" deletes taxon 1, while "al"
// matches no taxon and means All. Names, numbers and sets mix in one list: t3, 2 and ts = 4 5 give
// 2 to 5.
TEST_F(ExclusionTest, TaxonListsDeleteAndRestore) {
    struct Case {
        std::vector<std::string> commands;
        Members deleted;
    } cases[] = {
        // The taxon called A is that taxon, not the keyword All.
        {{"delete A;"}, {1}},
        {{"delete a;"}, {1}},
        {{"delete al;"}, {1, 2, 3, 4, 5}},
        {{"delete t3 2;"}, {2, 3}},
        {{"taxset ts = 4 5;", "delete t3 2 ts;"}, {2, 3, 4, 5}},
        {{"delete all;", "restore 1-3;"}, {4, 5}},
        {{"delete 2-4;", "restore t3;"}, {2, 4}},
    };
    for (const Case &c : cases) {
        for (const std::string &command : c.commands) {
            auto run = Type({command});
            ASSERT_EQ(run.result, 0) << command << "\n" << run.out;
        }
        EXPECT_EQ(Deleted(), c.deleted) << c.commands.back();
        setstest::DeleteQuietly();
        SetUp();
    }
    // The loop has just rebuilt the matrix, so these commands start with no taxon deleted.
    auto again = Type({"delete 2;", "delete 1-2;"});
    EXPECT_TRUE(HasLine(again.out, "   Some taxa already excluded")) << again.out;
    auto restore = Type({"restore 5;"});
    EXPECT_EQ(restore.out, "   Restore taxa\n   Some taxa already included\n");
    // Taxon lists take no steps.
    auto step = Type({"delete 1-4\\2;"});
    EXPECT_EQ(step.result, 1);
    // The heading is printed when a list is applied, so its absence shows that the refusal came
    // first.
    EXPECT_FALSE(HasLine(step.out, "   Excluding taxa")) << step.out;
    auto range = Type({"delete 6;"});
    EXPECT_TRUE(HasLine(range.out, "   Taxon number 6 is out of range (should be between 1 and 5)")) << range.out;
    // The overlapping delete took effect, and the restore and both refused commands left its
    // result alone.
    EXPECT_EQ(Deleted(), (Members{1, 2}));
}

// The orderings are stored as 0 unordered, 1 ordered, 2 dollo and 3 irreversible. In "5 9-12\2"
// character 5 is DNA and is passed over, so 9 and 11 change and the count is 2. Unordered suits
// DNA as well, hence its count of 12.
TEST_F(ExclusionTest, CtypeOrdersStandardCharactersOnly) {
    struct Case {
        const char *command;
        int ordering;
        Members changed;
        std::vector<const char *> lines;
    } cases[] = {
        {"ctype ordered: 1-3;", 0, {}, {"   Ctype not applied to DNA states which must be unordered",
                                        "   No standard characters found to apply ctype to"}},
        {"ctype ord: 5 9-12\\2;", 1, {9, 11}, {"   Ctype not applied to DNA states which must be unordered",
                                               "   Ctype was applied to 2 standard characters"}},
        {"ctype dollo: 10;", 2, {10}, {"   Setting characters to dollo", "   Ctype was applied to 1 standard characters"}},
        {"ctype irrev: 12 .;", 3, {}, {"   Character 12 defined more than once"}},
        {"ctype IRREVERSIBLE: all;", 3, {9, 10, 11, 12}, {"   Ctype was applied to 4 standard characters"}},
        {"ctype unordered: all;", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"   Ctype was applied to 12 standard characters"}},
    };
    // The cases share one matrix with no reset, so orderings pile up until the closing "unordered:
    // all" clears them. A new case belongs before that one.
    for (const Case &c : cases) {
        auto run = Type({c.command});
        for (const char *line : c.lines)
            EXPECT_TRUE(HasLine(run.out, line)) << c.command << "\n" << run.out;
        for (int ch : c.changed)
            EXPECT_EQ(ctype[ch - 1], c.ordering) << c.command << " character " << ch;
    }
    EXPECT_EQ(EqualTo(ctype, nchar, 0).size(), static_cast<size_t>(nchar));
    // Only the DNA message, and once, though three DNA characters are named.
    auto dna = Type({"ctype ordered: 1 2 3;"});
    EXPECT_EQ(dna.out, "   Setting characters to ordered\n"
                       "   Ctype not applied to DNA states which must be unordered\n"
                       "   No standard characters found to apply ctype to\n");
}

// The list after the colon takes no second ordering word, and nothing may follow All.
TEST_F(ExclusionTest, CtypeRefusals) {
    struct Case {
        const char *command;
        const char *message;
    } cases[] = {
        {"ctype ordered: dollo;", "   You cannot specify more than one ordering with a single use of ctype"},
        {"ctype sorted: 9;", "   Do not understand delimiter \"sorted\""},
        {"ctype ordered: 9 13;", "   Character number 13 is out of range (should be between 1 and 12)"},
        {"ctype ordered: 9-12\\1;", "   Improperly formatted ctype"},
        // "All" must be whole in Ctype, so "al" is looked up as a set.
        {"ctype ordered: al;", "   Could not find a character set called al"},
        {"ctype ordered: all 9;", "   Expecting  ;"},
    };
    for (const Case &c : cases) {
        ExpectRefused(c.command, c.message);
    }
    // Each refused command must leave the whole array at 0, even "9 13", whose first number is
    // valid.
    EXPECT_EQ(EqualTo(ctype, nchar, 0).size(), static_cast<size_t>(nchar));
}

TEST(ExclusionWithoutMatrix, EachCommandNeedsAMatrix) {
    // The interpreter's state is global to the process, so a matrix left by another test has to go
    // first.
    setstest::DeleteQuietly();
    struct Case {
        const char *command;
        const char *message;
    } cases[] = {
        {"exclude 1;", "   A matrix must be specified before you can exclude characters"},
        {"include 1;", "   A matrix must be specified before you can include characters"},
        {"delete 1;", "   A matrix must be specified before you can delete taxa"},
        {"restore 1;", "   A matrix must be specified before you can restore taxa"},
        {"ctype ordered: 1;", "   A matrix must be specified before typesets can be defined"},
    };
    for (const Case &c : cases) {
        ExpectRefused(c.command, c.message);
    }
}

} // namespace
