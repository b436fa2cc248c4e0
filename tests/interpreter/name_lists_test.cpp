// Name lists and the marking of set members.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"

namespace {

// A blank-filled list of n bytes, the last one NUL.
std::vector<char> EmptyList(int n) {
    // n must be at least 1. The closing NUL takes one byte, so a list of 8 has 7 usable bytes.
    std::vector<char> list(n, ' ');
    list[n - 1] = '\0';
    return list;
}

// Returns whatever work prints, so a caller can compare the text or drop it. Captures of standard
// output cannot be nested, so work must not start one of its own. An ASSERT inside a lambda leaves
// only that lambda, which is why the callers check with EXPECT there.
std::string Quiet(const std::function<void()> &work) {
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

// Positions are 1-based, and a result of 0 means success while 1 means refused or not found.
TEST(NameLists, AddFindCopyAndRemove) {
    std::vector<char> list = EmptyList(40);
    int count = 0;
    ASSERT_EQ(AddNameToList("abc", list.data(), &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(AddNameToList("de", list.data(), &count), 0);
    EXPECT_EQ(count, 2);
    // The two names with their closing bars take 7 bytes. The other 32 of the 39 usable bytes must
    // still be blank.
    EXPECT_EQ(std::string(list.data()), "abc|de|" + std::string(32, ' '));

    int index = 0;
    // Case is ignored, and index receives the name's position.
    EXPECT_EQ(FindNameInList("DE", list.data(), &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(FindNameInList("Abc", list.data(), &index), 0);
    EXPECT_EQ(index, 1);
    // Whole names only, in both directions.
    EXPECT_EQ(FindNameInList("ab", list.data(), &index), 1);
    EXPECT_EQ(FindNameInList("abcd", list.data(), &index), 1);
    // The text "de|" does stand in the list, but the bar is a separator and must not match as part
    // of a name.
    EXPECT_EQ(FindNameInList("de|", list.data(), &index), 1);

    char name[NAME_COPY_SIZE];
    ASSERT_EQ(CopyNthName(list.data(), name, 2), 0);
    EXPECT_STREQ(name, "de");
    std::string out = Quiet([&] { EXPECT_EQ(CopyNthName(list.data(), name, 3), 1); });
    EXPECT_EQ(out, "   Could not find name in string\n");
    // Position 0 is refused like one past the end, because counting starts at 1.
    Quiet([&] { EXPECT_EQ(CopyNthName(list.data(), name, 0), 1); });

    // The removed name is overwritten by the next one.
    ASSERT_EQ(RemoveLastName(list.data()), 0);
    EXPECT_EQ(FindNameInList("de", list.data(), &index), 1);
    ASSERT_EQ(AddNameToList("x", list.data(), &count), 0);
    // RemoveLastName gets no counter, so count still held 2 before this addition. It stays 2
    // because the new name's position is what gets stored; adding one to the old value would give
    // 3.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(FindNameInList("x", list.data(), &index), 0);
    EXPECT_EQ(index, 2);
    Quiet([&] { EXPECT_EQ(CopyNthName(list.data(), name, 3), 1); });
}

// "b|" covers only the first two bytes of "longname|". If the removal did not blank the rest,
// "ngname|" would remain as a closed third name, and "c" would land fourth instead of third.
TEST(NameLists, RemovingALongNameThenAddingAShortOneLeavesNoGhost) {
    std::vector<char> list = EmptyList(40);
    int count = 0;
    AddNameToList("a", list.data(), &count);
    AddNameToList("longname", list.data(), &count);
    RemoveLastName(list.data());
    AddNameToList("b", list.data(), &count);
    int index = 0;
    EXPECT_EQ(FindNameInList("name", list.data(), &index), 1);
    EXPECT_EQ(FindNameInList("gname", list.data(), &index), 1);
    ASSERT_EQ(AddNameToList("c", list.data(), &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(FindNameInList("c", list.data(), &index), 0);
    EXPECT_EQ(index, 3);
}

TEST(NameLists, RemoveOnListsWithoutNames) {
    std::vector<char> list = EmptyList(10);
    list[0] = 'q'; // an unclosed name
    // With no closing bar anywhere, the removal still succeeds and blanks the text from the start
    // of the list.
    EXPECT_EQ(RemoveLastName(list.data()), 0);
    EXPECT_EQ(list[0], ' ');
    // A list that is only a NUL has nothing to blank, so here the removal fails with a message.
    char empty[1] = {'\0'};
    std::string out = Quiet([&] { EXPECT_EQ(RemoveLastName(empty), 1); });
    EXPECT_EQ(out, "   Could not find name to remove\n");
    int index = 0;
    EXPECT_EQ(FindNameInList("q", empty, &index), 1);
}

TEST(NameLists, AFullListRefusesAndKeepsWhatWasWritten) {
    std::vector<char> list = EmptyList(8);
    int count = 0;
    ASSERT_EQ(AddNameToList("abcd", list.data(), &count), 0); // 5 of the 7 usable bytes
    // "xyz" and its bar need 4 bytes, but only 2 are left. The letters that fit are written
    // without a closing bar, and count keeps its old value. The second number in the message is
    // the usable length, 7 here and 5 below.
    std::string out = Quiet([&] { EXPECT_EQ(AddNameToList("xyz", list.data(), &count), 1); });
    EXPECT_EQ(out, "   String is too full (2 7)\n");
    EXPECT_EQ(std::string(list.data()), "abcd|xy");
    EXPECT_EQ(count, 1);

    std::vector<char> full = EmptyList(6);
    // "abcd|" fills all 5 usable bytes, so even a one-letter name is refused.
    ASSERT_EQ(AddNameToList("abcd", full.data(), &count), 0);
    out = Quiet([&] { EXPECT_EQ(AddNameToList("x", full.data(), &count), 1); });
    EXPECT_EQ(out, "   String is too full (1 5)\n");
    // The unclosed text is never taken for a name.
    char name[NAME_COPY_SIZE];
    out = Quiet([&] { EXPECT_EQ(CopyNthName(list.data(), name, 2), 1); });
    EXPECT_EQ(out, "   String is too full\n");
}

TEST(NameLists, LongNamesAreRefusedSoNoneIsHidden) {
    // 400 bytes hold all three names with room to spare, so the refusal below can only come from
    // the length limit.
    std::vector<char> list = EmptyList(400);
    int count = 0;
    std::string longest(MAX_LIST_NAME_LENGTH, 'a');
    std::string tooLong(MAX_LIST_NAME_LENGTH + 1, 'b');
    ASSERT_EQ(AddNameToList(longest.c_str(), list.data(), &count), 0);
    std::string out = Quiet([&] { EXPECT_EQ(AddNameToList(tooLong.c_str(), list.data(), &count), 1); });
    EXPECT_EQ(out, "   The name \"" + tooLong + "\" is too long: at most 97 characters are allowed\n");
    ASSERT_EQ(AddNameToList("after", list.data(), &count), 0);
    // The refused name must leave no text behind, or "after" would not be second.
    EXPECT_EQ(count, 2);
    int index = 0;
    EXPECT_EQ(FindNameInList(longest.c_str(), list.data(), &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindNameInList("AFTER", list.data(), &index), 0);
    EXPECT_EQ(index, 2);
    char name[NAME_COPY_SIZE];
    // A name of the greatest permitted length must fit in NAME_COPY_SIZE together with its NUL.
    ASSERT_EQ(CopyNthName(list.data(), name, 1), 0);
    EXPECT_EQ(std::string(name), longest);
}

// tempSet over a 12-character, 3-taxon matrix.
class MarkRanges : public testing::Test {
  protected:
    void SetUp() override {
        Quiet([] { CreateMatrix(3, 12); });
    }
    void TearDown() override {
        Quiet([] { DeleteMatrix(); });
    }
    // Turns the 0-based marks into the 1-based character numbers a user types, in ascending order.
    static std::vector<int> Marked() {
        std::vector<int> members;
        for (int c = 0; c < 12; c++)
            if (tempSet[c] != 0)
                members.push_back(c + 1);
        return members;
    }
    static void Clear() {
        for (int c = 0; c < 12; c++)
            tempSet[c] = 0;
    }
};

TEST_F(MarkRanges, SinglesRangesAndSteps) {
    struct Row {
        int from, to, step;
        std::vector<int> members; // 1-based
    };
    // The bounds are 0-based and -1 stands for an absent end or step. 0 to 9 by 3 marks indices 0,
    // 3, 6 and 9, which are characters 1, 4, 7 and 10. A range that runs backwards marks nothing
    // but is still accepted, and a step that misses the end, as in 0 to 9 by 2, stops before it.
    const Row rows[] = {
        {0, 9, 3, {1, 4, 7, 10}}, {4, 2, -1, {}}, {4, -1, -1, {5}}, {1, 4, -1, {2, 3, 4, 5}},
        {0, 11, 2, {1, 3, 5, 7, 9, 11}}, {0, 9, 2, {1, 3, 5, 7, 9}},
    };
    for (const Row &row : rows) {
        Clear();
        EXPECT_EQ(MarkTempSetRange(row.from, row.to, row.step, 0), 0);
        EXPECT_EQ(Marked(), row.members) << row.from << "-" << row.to << "\\" << row.step;
    }
    Clear();
    MarkTempSetRange(2, -1, -1, 3);
    // The last argument selects a bit: 3 is stored as 1 << 3, which is 8. So id 0 stores a nonzero
    // mark too, and Marked can test against 0.
    EXPECT_EQ(tempSet[2], 8);
}

TEST_F(MarkRanges, RefusalsLeaveAMessageOrNone) {
    Clear();
    EXPECT_EQ(MarkTempSetRange(-1, 4, -1, 0), 1);
    // A step without a range end is refused, and like the missing start above it marks nothing.
    EXPECT_EQ(MarkTempSetRange(2, -1, 2, 0), 1);
    EXPECT_EQ(Marked(), std::vector<int>{});
    ASSERT_EQ(MarkTempSetRange(0, 4, -1, 0), 0);
    std::string out = Quiet([] { EXPECT_EQ(MarkTempSetRange(2, -1, -1, 0), 1); });
    EXPECT_EQ(out, "   Character 3 defined more than once\n");
    // Index 12 is character 13, one past the last, so the message names the number as the user
    // would count it.
    out = Quiet([] { EXPECT_EQ(MarkTempSetRange(10, 12, -1, 0), 1); });
    EXPECT_EQ(out, "   Character number 13 is out of range (should be between 1 and 12)\n");
}

} // namespace
