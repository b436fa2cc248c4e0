/*
 * Exercises the bookkeeping of global heap arrays against real allocations. A row built by
 * HEAP_ARRAY ties a global pointer to its name, element size and flag; AllocHeapArray fills the
 * pointer and raises the flag, and FreeHeapArrays undoes both and returns how many arrays it
 * freed. The pointers, allocFlags and the message indent outlive a single test, so the fixture
 * resets the indent first and frees the arrays afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "interpreter/alloc_flags.h"
#include "interpreter/output.h"

namespace {

int *compColPos = nullptr;
double *numSitesOfPat = nullptr;
int *relevantParts = nullptr;
struct ParamStub {
    double value[3];
} *params = nullptr;

// The rows refer to the pointers themselves, not to their present null values: later calls through
// a row change the global.
const HeapArray compColPosRow = HEAP_ARRAY(compColPos, ALLOC_COMP_COL_POS);
const HeapArray numSitesRow = HEAP_ARRAY(numSitesOfPat, ALLOC_NUM_SITES_OF_PAT);

// Returns the printed text, so that a test can compare a message whole; the status of the call
// goes to result. The owner passed here, CompressData, is the name the "not free" message ends
// with.
std::string Alloc(const HeapArray &array, size_t count, int *result) {
    testing::internal::CaptureStdout();
    *result = AllocHeapArray(array, count, "CompressData");
    return testing::internal::GetCapturedStdout();
}

class HeapArrays : public testing::Test {
  protected:
    void SetUp() override { SetMessageIndent(0); }
    void TearDown() override {
        const HeapArray all[] = {compColPosRow, numSitesRow, HEAP_ARRAY(params, ALLOC_PARAMS),
                                 HEAP_ARRAY(relevantParts, ALLOC_PARAMS)};
        FreeHeapArrays(all);
    }
};

// Quit reports a flag by its index: a flag moved in the enum would name
// another array. One or more flags of every owner.
TEST(AllocFlags, IndicesOfTheArraysTheyGuard) {
    const struct {
        AllocFlag flag;
        int index;
    } rows[] = {
        {ALLOC_MATRIX, 0},           {ALLOC_EXECUTE_BUFFER, 2},  {ALLOC_USER_NODES, 19},
        {ALLOC_SUMT_NODES, 20},      {ALLOC_TREE_LINE_BUFFER, 21}, {ALLOC_TREE_BITS, 23},
        {ALLOC_S_BRLENS, 29},        {ALLOC_TRANS_TO, 33},       {ALLOC_CUR_LN_L, 37},
        {ALLOC_PARAMS, 40},          {ALLOC_LOCAL_TAXON_NAMES, 44}, {ALLOC_ORIG_CHAR, 53},
        {ALLOC_CHAIN_COND_LIKES, 54}, {ALLOC_PARAM_VALUES, 56},  {ALLOC_MOVES, 58},
        {ALLOC_CIJKS, 63},           {ALLOC_CHAR_ID, 64},        {ALLOC_STD_TYPE, 70},
        {ALLOC_LINE_BUFFER, 75},     {ALLOC_PARS_STATE_SETS, 80}, {ALLOC_TAXA_AGES, 82},
        {ALLOC_LOCAL_TAXON_AGES, 83}, {ALLOC_TREE_DISTANCES, 85},
    };
    for (const auto &row : rows)
        EXPECT_EQ(static_cast<int>(row.flag), row.index);
}

TEST_F(HeapArrays, AllocationChecksTheFlagAndFreeingClearsIt) {
    // AllocHeapArray reports 0 or 1, so -1 shows up a result that was never written.
    int result = -1;
    EXPECT_EQ(Alloc(compColPosRow, 5, &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(allocFlags[ALLOC_COMP_COL_POS], 1);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(compColPos[i], 0) << i;
    compColPos[4] = 7;

    // A second allocation while the first is held is refused and keeps it.
    int *held = compColPos;
    EXPECT_EQ(Alloc(compColPosRow, 9, &result), "   compColPos not free in CompressData\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(compColPos, held);
    EXPECT_EQ(compColPos[4], 7);

    const HeapArray group[] = {compColPosRow, numSitesRow};
    EXPECT_EQ(FreeHeapArrays(group), 1);
    EXPECT_EQ(compColPos, nullptr);
    EXPECT_EQ(allocFlags[ALLOC_COMP_COL_POS], 0);
    // The first call counted one array because numSitesOfPat was never allocated; now neither flag
    // is up and nothing is counted.
    EXPECT_EQ(FreeHeapArrays(group), 0);

    // A count of zero still gives a pointer that is not null, so a null pointer keeps meaning "not
    // allocated".
    EXPECT_EQ(Alloc(compColPosRow, 0, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_NE(compColPos, nullptr);
}

TEST_F(HeapArrays, FailedAllocationNamesTheArrayAndItsBytes) {
    int result = -1;
    // With a 64-bit size_t this is 2^61 elements. Times 8 bytes that is 2^64, which would wrap to
    // 0 in size_t; the message has to show the full product.
    size_t tooMany = SIZE_MAX / sizeof(double) + 1;
    EXPECT_EQ(Alloc(numSitesRow, tooMany, &result), "   Problem allocating numSitesOfPat (18446744073709551616)\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(numSitesOfPat, nullptr);
    EXPECT_EQ(allocFlags[ALLOC_NUM_SITES_OF_PAT], 0);

    SetMessageIndent(1);
    EXPECT_EQ(Alloc(numSitesRow, tooMany, &result), "      Problem allocating numSitesOfPat (18446744073709551616)\n");
}

TEST_F(HeapArrays, ArraysSharingAFlagAreFreedTogether) {
    const HeapArray group[] = {HEAP_ARRAY(params, ALLOC_PARAMS), HEAP_ARRAY(relevantParts, ALLOC_PARAMS)};
    EXPECT_EQ(group[0].elementSize, sizeof(ParamStub));
    int result = -1;
    Alloc(group[0], 2, &result);
    ASSERT_EQ(result, 0);
    // The owner of a shared flag allocates the rest under the flag it holds.
    relevantParts = static_cast<int *>(std::calloc(4, sizeof(int)));
    ASSERT_NE(relevantParts, nullptr);

    // The count is of arrays, not flags: two pointers are freed under the one flag.
    EXPECT_EQ(FreeHeapArrays(group), 2);
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(relevantParts, nullptr);
    EXPECT_EQ(allocFlags[ALLOC_PARAMS], 0);
}

} // namespace
