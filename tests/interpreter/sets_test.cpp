// Charset and Taxset, and through them the list grammar shared by every set
// command: numbers, ".", ranges, steps, names, and what a refusal leaves.
#include <string>
#include <vector>

#include "interpreter/char_sets.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/sets_support.h"

namespace {

using setstest::ExpectRefused;
using setstest::HasLine;
using setstest::SetsTest;
using setstest::Type;
using setstest::WithBit;
using Members = std::vector<int>;

// Adds nothing to SetsTest but a suite name. Each test starts with sets_mixed.nex read, which the
// expected messages below take to hold 12 characters and 5 taxa.
class CharsetTest : public SetsTest {};

// Members of the k-th character set (1-based).
Members Charset(int k) { return WithBit(charSet, nchar, 1 << (k - 1)); }
// Each taxon has one int and each set one bit in it, so sets can overlap freely. Set 3, for
// example, is read with the mask 1 << 2 = 4.
Members Taxset(int k) { return WithBit(taxaSet, ntax, 1 << (k - 1)); }

// A step counts from the start of its range, so 1-10\3 gives 1, 4, 7, 10, and with "." as 12 the
// list 3-.\4 gives 3, 7, 11. A backward range such as 5-3 is accepted as an empty set that still
// takes up a place.
TEST_F(CharsetTest, ListsMarkTheMembersTheyName) {
    // c1 = {1..4} is defined first; every row is then one more set.
    struct Case {
        // The text between "=" and ";". In "2 4-6 c1" the set c1 brings in 2 and 4 again, which is
        // allowed, although a number repeated directly, as in "1-5 3", is refused.
        const char *list;
        Members members;
    } cases[] = {
        {"1-10\\3", {1, 4, 7, 10}},
        {"5-3", {}},
        {"2 4-6 c1", {1, 2, 3, 4, 5, 6}},
        {".", {12}},
        {"3-.\\4", {3, 7, 11}},
        {"c1 9", {1, 2, 3, 4, 9}},
        {"c1", {1, 2, 3, 4}},
        {"12 11 1", {1, 11, 12}},
    };
    ASSERT_EQ(Type({"charset c1 = 1-4;"}).result, 0);
    // c1 already holds bit 0, so the first row becomes s2 in bit 1. The name and the bit stay in
    // step because both come from k.
    int k = 1;
    for (const Case &c : cases) {
        std::string name = "s" + std::to_string(++k);
        auto run = Type({"charset " + name + " = " + c.list + ";"});
        ASSERT_EQ(run.result, 0) << c.list << "\n" << run.out;
        EXPECT_TRUE(HasLine(run.out, "   Defining charset called " + name)) << run.out;
        EXPECT_EQ(Charset(k), c.members) << c.list;
    }
    // One set for c1 and one for each of the eight rows make 9, the empty 5-3 included.
    EXPECT_EQ(charsetCount, k);
    // Lists that name c1 read its members, and must not alter them.
    EXPECT_EQ(Charset(1), (Members{1, 2, 3, 4}));
}

// Some rows fail only after valid members have been read: "1-5 3" has already named 1 to 5 when
// the second 3 is met. The count and the first set's bit must still look untouched afterwards.
TEST_F(CharsetTest, RefusedListsLeaveNoSetBehind) {
    struct Case {
        const char *list;
        const char *message;
    } cases[] = {
        {"1-5 3", "   Character 3 defined more than once"},
        {"3\\2", "   Improperly formatted charset"},
        {"1-3\\1", "   Improperly formatted charset"},
        {"1-3\\2\\2", "   Improperly formatted charset"},
        {"1-3-5", "   Improperly formatted charset"},
        {"0", "   Character number 0 is out of range (should be between 1 and 12)"},
        {"13", "   Character number 13 is out of range (should be between 1 and 12)"},
        {"2-13", "   Character number 13 is out of range (should be between 1 and 12)"},
        {"1.5", "   Invalid character number \"1.5\""},
        {"1..2", "   Invalid character number \"1..2\""},
        {"99999999999", "   Invalid character number \"99999999999\""},
        {"c9", "   Could not find a character set called c9"},
    };
    // Every row reuses the name "bad". If a refusal kept the name, the next row would fail on the
    // used name and print a different message from the one expected.
    for (const Case &c : cases) {
        auto run = Type({std::string("charset bad = ") + c.list + ";"});
        EXPECT_EQ(run.result, 1) << c.list;
        EXPECT_TRUE(HasLine(run.out, c.message)) << c.list << "\n" << run.out;
        EXPECT_EQ(charsetCount, 0) << c.list;
        EXPECT_EQ(Charset(1), Members{}) << c.list;
    }
    // The name was never kept, so it is free for a good list.
    ASSERT_EQ(Type({"charset bad = 2;"}).result, 0);
    EXPECT_EQ(Charset(1), Members{2});
}

// The lists here are valid numbers, so each refusal is due to the name alone. "FIRST" clashes with
// "first" because names are compared without regard to case. The ban on numeric names is checked
// for charsets; a taxset called 12 is accepted further down.
TEST_F(CharsetTest, NamesAreRefusedBeforeTheList) {
    ASSERT_EQ(Type({"charset first = 1;"}).result, 0);
    struct Case {
        std::string command;
        const char *message;
    } cases[] = {
        {"charset 12 = 1;", "   Charset name may not be a number"},
        {"charset 1.5 = 1;", "   Charset name may not be a number"},
        {"charset FIRST = 2;", "   Charset name has been used previously"},
        {"charset " + std::string(98, 'n') + " = 2;", "   Charset name is too long"},
        {"charset | = 2;", "   Charset name may hold only letters, digits, \"_\" and \".\""},
        {"taxset " + std::string(98, 'n') + " = 2;", "   Taxset name is too long"},
    };
    for (const Case &c : cases) {
        ExpectRefused(c.command, c.message);
    }
    // Only "first" was stored, so the next good charset takes position 2.
    EXPECT_EQ(charsetCount, 1);
    EXPECT_EQ(taxsetCount, 0);
    // The longest name that the lists can find again is accepted.
    std::string longest(MAX_LIST_NAME_LENGTH, 'n');
    ASSERT_EQ(Type({"charset " + longest + " = 2;"}).result, 0);
    int index = 0;
    // FindNameInList returns 0 when it finds the name and gives a 1-based position: "first" is 1
    // and the longest name is 2.
    EXPECT_EQ(FindNameInList(longest.c_str(), charSetNames, &index), 0);
    EXPECT_EQ(index, 2);
}

TEST_F(CharsetTest, ThirtySetsOfAKindAtMost) {
    for (int k = 1; k <= MAX_SETS; k++) {
        // Keeps the character number within 1 to nchar for any k. With 12 characters, k = 11 gives
        // 12, k = 12 wraps to 1 and k = 30 gives 7.
        std::string number = std::to_string(k % nchar + 1);
        ASSERT_EQ(Type({"charset c" + std::to_string(k) + " = " + number + ";",
                        "taxset t" + std::to_string(k) + " = 1;"})
                      .result,
                  0)
            << k;
    }
    EXPECT_EQ(charsetCount, MAX_SETS);
    EXPECT_EQ(taxsetCount, MAX_SETS);
    // Charsets and taxsets are counted separately, and each kind is full at this point, so both
    // commands must be refused by their own limit.
    auto chars = Type({"charset c31 = 1;"});
    EXPECT_TRUE(HasLine(chars.out, "   You cannot define more than 30 charsets")) << chars.out;
    auto taxa = Type({"taxset t31 = 1;"});
    EXPECT_TRUE(HasLine(taxa.out, "   You cannot define more than 30 taxsets")) << taxa.out;
    EXPECT_EQ(charsetCount, MAX_SETS);
    // The thirtieth set is bit 29 and the last name of the list.
    EXPECT_EQ(Charset(30), Members{30 % 12 + 1});
    char name[NAME_COPY_SIZE];
    // The position is 1-based as well, so 30 asks for the last stored name, not one past it.
    ASSERT_EQ(CopyNthName(charSetNames, name, 30), 0);
    EXPECT_STREQ(name, "c30");
}

// A taxon name is tried before a set name. The last row proves it: by then a set t5 = {2} exists,
// yet "t5 odd" gives {1, 3, 5}, which is taxon 5 plus the set {1, 3}. Had the set won, the result
// would be {1, 2, 3}.
TEST_F(CharsetTest, TaxonListsTakeNamesThenSets) {
    struct Case {
        const char *command;
        Members members;
    } cases[] = {
        {"taxset ts = t3 1;", {1, 3}},
        {"taxset odd = 1-4\\2;", {1, 3}},
        {"taxset 12 = t5 ts;", {1, 3, 5}},
        {"taxset last = 5;", {5}},
        // A set named like a taxon: the taxon is found first.
        {"taxset t5 = 2;", {2}},
        {"taxset both = t5 odd;", {1, 3, 5}},
    };
    int k = 0;
    for (const Case &c : cases) {
        auto run = Type({c.command});
        ASSERT_EQ(run.result, 0) << c.command << "\n" << run.out;
        // k is raised before the bit is read, so the first row checks set 1 and k ends as the
        // number of sets defined.
        EXPECT_EQ(Taxset(++k), c.members) << c.command;
    }
    auto refused = Type({"taxset bad = 6;"});
    EXPECT_TRUE(HasLine(refused.out, "   Taxon number 6 is out of range (should be between 1 and 5)")) << refused.out;
    // "." is the last character only in character lists; for taxa it reads as 0.
    refused = Type({"taxset bad = .;"});
    EXPECT_TRUE(HasLine(refused.out, "   Taxon number 0 is out of range (should be between 1 and 5)")) << refused.out;
    refused = Type({"taxset bad = 1.5;"});
    EXPECT_TRUE(HasLine(refused.out, "   Invalid taxon number \"1.5\"")) << refused.out;
    refused = Type({"taxset bad = nobody;"});
    EXPECT_TRUE(HasLine(refused.out, "   Could not find a taxset called nobody")) << refused.out;
    // None of the four refused lists may add to the six sets defined by the table.
    EXPECT_EQ(taxsetCount, k);
}

// Taxon marks have to be handled over ntax entries. With more taxa than characters, a loop bounded
// by nchar would miss the last taxa, and the full list 1 to 7 would come back short.
TEST_F(CharsetTest, MoreTaxaThanCharactersStillMarkEveryTaxon) {
    // SetUp has already read sets_mixed.nex, so that matrix is dropped before the wide one is
    // loaded.
    setstest::DeleteQuietly();
    auto loaded = setstest::LoadFixture("sets_wide_taxa.nex");
    ASSERT_EQ(loaded.result, 0) << loaded.out;
    ASSERT_GT(ntax, nchar);
    ASSERT_EQ(Type({"taxset all7 = 1-7;"}).result, 0);
    EXPECT_EQ(Taxset(1), (Members{1, 2, 3, 4, 5, 6, 7}));
}

// A plain TEST is used because SetsTest would read a matrix first. DeleteQuietly removes whatever
// an earlier test may have left.
TEST(CharsetWithoutMatrix, EveryTokenNeedsAMatrix) {
    setstest::DeleteQuietly();
    auto run = Type({"charset c = 1;", "taxset t = 1;"});
    EXPECT_TRUE(HasLine(run.out, "   A matrix must be specified before charsets can be defined")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "   A matrix must be specified before taxsets can be defined")) << run.out;
}

} // namespace
