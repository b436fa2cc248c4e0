// The partition tables: first-occurrence ids, growth with zeroed room, the
// tie order of the count sort, compaction and the "." / "*" pattern.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "summary/sumt_support.h"

namespace {

// The tables and both file settings are globals. TearDown also runs after a fatal ASSERT, so the
// next test never inherits tables from a failed one.
class PartitionTables : public testing::Test {
  protected:
    void TearDown() override {
        FreeSummaryTables();
        comparingFiles = 0;
        fileNum = 0;
    }
};

TEST_F(PartitionTables, IdsFollowFirstOccurrenceAndGrowthZeroesTheNewRoom) {
    comparingFiles = 1;
    fileNum = 1;
    ASSERT_EQ(AllocBits(40), 0);
    // Forty taxa at 32 to a word take two words.
    ASSERT_EQ(taxonBitsWords, 2);
    const int room = maxTreeParts;
    ASSERT_EQ(room, 10000);
    int bits[2] = {0, 0};
    // The loop runs up to and including room, one set more than the tables hold, so the last call
    // forces them to grow. The first word differs in every round, which makes each set new and its
    // id equal to k.
    for (int k = 0; k <= room; k++) {
        bits[0] = k;
        bits[1] = k % 7;
        int id = -1;
        ASSERT_EQ(CountPartition(bits, k % 3 == 0 ? -1.0 : 0.5, &id), 0);
        ASSERT_EQ(id, k);
    }
    EXPECT_GT(maxTreeParts, room);
    EXPECT_EQ(numTreePartsFound, room + 1);
    EXPECT_EQ(numFoundOfThisPart[room], 1);
    // With comparingFiles set, a count also goes to the table of the current file; fileNum 1
    // selects the second one, so the first stays at 0.
    EXPECT_EQ(numFoundOfThisPart2[room], 1);
    EXPECT_EQ(numFoundOfThisPart1[room], 0);
    // New rows must start at zero because counting adds to what is there.
    for (int k = room + 1; k < maxTreeParts; k++) {
        ASSERT_EQ(numFoundOfThisPart[k], 0) << k;
        ASSERT_EQ(numFoundOfThisPart1[k], 0) << k;
        ASSERT_EQ(numFoundOfThisPart2[k], 0) << k;
        ASSERT_EQ(aBrlens[k], 0.0) << k;
        ASSERT_EQ(sBrlens[k], 0.0) << k;
    }
    // A set seen before keeps its id and counts again.
    bits[0] = 5;
    // The second word has to be 5 % 7 = 5 as in the loop, or this would be a new set.
    bits[1] = 5;
    int id = -1;
    ASSERT_EQ(CountPartition(bits, 1.5, &id), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(numFoundOfThisPart[5], 2);
    EXPECT_EQ(numBrlensOfThisPart[5], 2);
    // The lengths 0.5 and 1.5 give a mean of 1.0. sBrlens holds the sum of squared deviations from
    // it, 0.25 + 0.25 = 0.5, not yet divided by the number of lengths.
    EXPECT_DOUBLE_EQ(aBrlens[5], 1.0);
    EXPECT_DOUBLE_EQ(sBrlens[5], 0.5);
}

// The quicksort of the parameter summaries, transcribed as it is stated, over
// int keys; the table sort must leave ties in the same order.
void PlainQuickSort(std::vector<int> &keys, std::vector<int> &other, int left, int right, int descending) {
    for (;;) {
        int i = left;
        int j = right;
        // The pivot is copied, since the swaps may move the element it came from.
        int pivot = keys[(left + right) / 2];
        do {
            // Both scans stop at keys equal to the pivot, so equal keys are swapped too. This
            // decides where ties end up, and a stable sort would give another order.
            while ((descending ? keys[i] > pivot : keys[i] < pivot) && i < right)
                i++;
            while ((descending ? pivot > keys[j] : pivot < keys[j]) && j > left)
                j--;
            if (i <= j) {
                std::swap(keys[i], keys[j]);
                std::swap(other[i], other[j]);
                i++;
                j--;
            }
        } while (i <= j);
        // Recursion handles the left part and the loop goes on with the right one.
        if (left < j)
            PlainQuickSort(keys, other, left, j, descending);
        if (i < right)
            left = i;
        else
            break;
    }
}

TEST_F(PartitionTables, TheCountSortLeavesTiesWhereTheQuicksortDoes) {
    // The fixed seed repeats the same trials in every run. At most 12 different keys among up to
    // 300 entries make ties frequent, and order starts as 0, 1, 2 and so on, so it shows where
    // each entry went.
    std::mt19937 random(20240607);
    for (int trial = 0; trial < 200; trial++) {
        int n = 1 + static_cast<int>(random() % 300);
        int spread = 1 + static_cast<int>(random() % 12);
        std::vector<int> keys(static_cast<size_t>(n));
        std::vector<int> order(static_cast<size_t>(n));
        for (int k = 0; k < n; k++) {
            keys[k] = static_cast<int>(random() % spread);
            order[k] = k;
        }
        for (int descending : {0, 1}) {
            std::vector<int> expectKeys = keys, expectOrder = order;
            PlainQuickSort(expectKeys, expectOrder, 0, n - 1, descending);
            std::vector<int> gotKeys = keys, gotOrder = order;
            SortIntPairs(gotKeys.data(), gotOrder.data(), n, descending);
            ASSERT_EQ(gotKeys, expectKeys) << trial;
            ASSERT_EQ(gotOrder, expectOrder) << trial;
        }
    }
}

TEST_F(PartitionTables, SortingMovesEveryTableAndInvertsTheOrder) {
    ASSERT_EQ(AllocBits(10), 0);
    // Taxa 1 and 3 tie at three, so the test looks rows up through partOrigOrder and does not
    // assume which of them comes first. Each set always gets the length k + 1, which is therefore
    // also its mean.
    const int counts[] = {1, 3, 2, 3};
    for (int k = 0; k < 4; k++) {
        int bits[1] = {1 << k};
        int id = 0;
        for (int c = 0; c < counts[k]; c++)
            ASSERT_EQ(CountPartition(bits, k + 1.0, &id), 0);
    }
    ASSERT_EQ(SortPartitionsByCount(numFoundOfThisPart, numTreePartsFound), 0);
    for (int k = 0; k < 4; k++) {
        int row = partOrigOrder[k]; // where the partition of taxon k went
        EXPECT_EQ(numFoundOfThisPart[row], counts[k]);
        EXPECT_EQ(treePartsFound[row], 1 << k);
        EXPECT_DOUBLE_EQ(aBrlens[row], k + 1.0);
    }
    EXPECT_EQ(numFoundOfThisPart[0], 3);
    EXPECT_EQ(numFoundOfThisPart[3], 1);
}

TEST_F(PartitionTables, PatternsAfterCompaction) {
    ntax = 5;
    ASSERT_EQ(AllocBits(5), 0);
    // Taxon 2 is left out, so compaction moves taxa 3 and 4 down to places 2 and 3 and the pattern
    // becomes "..**".
    for (int t : {0, 1, 3, 4})
        taxaFound[t] = 1;
    int bits[1] = {(1 << 3) | (1 << 4)};
    int id = 0;
    ASSERT_EQ(CountPartition(bits, -1.0, &id), 0);
    ASSERT_EQ(CompactTaxonBits(), 0);
    EXPECT_EQ(numTaxaFound, 4);
    char text[8];
    isSumtTreeRooted = 0;
    // Each call writes from the start of text and does not add to what is there, as the results
    // below show.
    AppendPartitionPattern(text, treePartsFound, numTaxaFound);
    EXPECT_STREQ(text, "..**");
    // Unrooted sets that hold the first taxon are written from its other side.
    int allButFirst[1] = {0x1e};
    AppendPartitionPattern(text, allButFirst, 5);
    EXPECT_STREQ(text, ".****");
    // 0x05 holds taxa 0 and 2. Unrooted, it is turned into its other side, taxa 1, 3 and 4, giving
    // ".*.**"; rooted, it is written as it stands.
    int withFirst[1] = {0x05};
    AppendPartitionPattern(text, withFirst, 5);
    EXPECT_STREQ(text, ".*.**");
    isSumtTreeRooted = 1;
    AppendPartitionPattern(text, withFirst, 5);
    EXPECT_STREQ(text, "*.*..");
    // TearDown does not reset ntax, so the test does it.
    ntax = 0;
}

TEST_F(PartitionTables, BitSetOperations) {
    // As taxa, a is {1, 2}, b is {1, 2, 3, 32} and c is {0}. So c and a are disjoint, while b
    // overlaps a without lying inside it.
    const int a[2] = {0x6, 0x0};
    const int b[2] = {0xe, 0x1};
    const int c[2] = {0x1, 0x0};
    EXPECT_EQ(IsBitSubset(a, b, 2), 1);
    EXPECT_EQ(IsBitSubset(b, a, 2), 0);
    EXPECT_EQ(IsDisjointOrSubset(c, a, 2), 1);
    EXPECT_EQ(IsDisjointOrSubset(b, a, 2), 0);
    EXPECT_EQ(FirstTaxonInPartition(a, 2), 1);
    const int none[2] = {0, 0};
    // An empty set gives the number of bits in its words, 2 * 32, which is one past the last valid
    // taxon.
    EXPECT_EQ(FirstTaxonInPartition(none, 2), 64);
    const int high[2] = {0, 1};
    EXPECT_EQ(FirstTaxonInPartition(high, 2), 32);
    int u[2] = {0, 0};
    UnionBits(a, c, u, 2);
    EXPECT_EQ(u[0], 0x7);
    // The mask covers 34 taxa, so the complement sets no bits beyond the last taxon: ~0x1 & 0x3 is
    // 0x2 in the second word.
    const int mask[2] = {-1, 0x3};
    int bits[2] = {0x6, 0x1};
    ComplementBits(bits, 2, mask);
    EXPECT_EQ(bits[0], ~0x6);
    EXPECT_EQ(bits[1], 0x2);
}

// The tables grow with what a file holds, so they answer to the same memory
// limit as a matrix: a growth past it is refused with the table's name and
// leaves the counts read so far.
TEST_F(PartitionTables, GrowthPastTheMemoryLimitIsRefused) {
    comparingFiles = 0;
    ASSERT_EQ(AllocBits(40), 0);
    const int room = maxTreeParts;
    // Two words of 4 bytes for each of the present rows, plus 64 bytes: too little for a table
    // with more rows.
    SetMatrixMemoryLimit(static_cast<long long>(room) * 8 + 64);
    int bits[2] = {0, 0};
    int id = -1;
    testing::internal::CaptureStdout();
    int result = 0;
    for (int k = 0; k <= room && result == 0; k++) {
        // Starting from 1 keeps the empty set out. The loop ends at the first refusal, which must
        // come with the set after the last free row.
        bits[0] = k + 1;
        result = CountPartition(bits, 0.5, &id);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    SetMatrixMemoryLimit(0);
    EXPECT_EQ(result, 1);
    EXPECT_NE(out.find("Problem reallocating"), std::string::npos) << out;
    EXPECT_EQ(maxTreeParts, room);
    EXPECT_EQ(numTreePartsFound, room);
}

} // namespace
