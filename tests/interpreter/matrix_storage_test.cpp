// Allocation, initial contents and freeing of the matrix arrays.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "interpreter/alloc_flags.h"
#include "interpreter/data_block_support.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"

namespace {

using datatest::matrixArrayFlags;

// Runs work with its output captured and returns that output; the return value of work is passed
// on only if the caller gives a place for it.
std::string Quiet(int (*work)(), int *result = nullptr) {
    testing::internal::CaptureStdout();
    int r = work();
    if (result != nullptr)
        *result = r;
    return testing::internal::GetCapturedStdout();
}

std::string Create(int taxa, int chars, int *result) {
    testing::internal::CaptureStdout();
    *result = CreateMatrix(taxa, chars);
    return testing::internal::GetCapturedStdout();
}

// A name list of n bytes: blanks, then one NUL.
void ExpectBlankList(const char *list, int n, const char *what) {
    // A failed ASSERT leaves only this helper, so one wrong byte gives one message per list and
    // the calling test goes on.
    for (int i = 0; i < n - 1; i++)
        ASSERT_EQ(list[i], ' ') << what << " at " << i;
    EXPECT_EQ(list[n - 1], '\0') << what;
}

class MatrixStorage : public datatest::DataBlockTest {
  protected:
    void TearDown() override {
        // The limit is global and would outlast the test. Resetting it here also covers a test
        // that an ASSERT ended early; 0 brings back the default limit.
        SetMatrixMemoryLimit(0);
        datatest::DataBlockTest::TearDown();
    }
};

// The bytes of every array of the table, added up by hand.
long long MatrixBytes(long long taxa, long long chars) {
    // The sum is in long long because the sizes tested go far beyond an int. For 3 taxa and 5
    // characters it is 60 for the matrix, 200 per character, 72 per taxon, 12900 for the lists and
    // 20 for the larger side, so 13252 bytes plus six nodes.
    long long perChar = 10 * 4 * chars;  // charSet ... bigBreakAfter, ints
    long long perTaxon = 4 * 4 * taxa + 8 * taxa; // charCount, excludedTaxa, taxaSet, constraints; taxaAges
    long long lists = 4 * 3000 + 3 * 100 * taxa;  // four set lists; taxaNames, transFrom, transTo
    // One int array, tempSet, is indexed by taxa as well as by characters, so it takes the larger
    // of the two counts.
    long long larger = 4 * (taxa > chars ? taxa : chars);
    return 4 * taxa * chars + perChar + perTaxon + lists + larger + 2 * taxa * static_cast<long long>(sizeof(NodeRec));
}

TEST_F(MatrixStorage, CreateAllocatesEveryArrayWithItsInitialValue) {
    // Starts at the failure value, so that a success has to be written by the call.
    int result = 1;
    std::string out = Create(3, 5, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out, "   Allocated matrix\n");
    for (int flag : matrixArrayFlags)
        EXPECT_EQ(allocFlags[flag], 1) << flag;
    EXPECT_EQ(ntax, 3);
    EXPECT_EQ(nchar, 5);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(matrix[i], 0);
    for (int c = 0; c < 5; c++) {
        // The OR of the ten values is 0 only if each of them is 0.
        EXPECT_EQ(charType[c] | numStates[c] | partitionId[c] | charSet[c] | excludedChars[c] | ctype[c] | pairsId[c] |
                      charId[c] | bigBreakAfter[c] | missambigChars[c],
                  0);
    }
    for (int t = 0; t < 3; t++) {
        EXPECT_EQ(charCount[t] | excludedTaxa[t] | taxaSet[t] | constraints[t], 0);
        // Ages start at -1, not 0, unlike the integer arrays around them.
        EXPECT_EQ(taxaAges[t], -1.0);
    }
    ExpectBlankList(partitionNames, NAME_LIST_SIZE, "partitionNames");
    ExpectBlankList(charSetNames, NAME_LIST_SIZE, "charSetNames");
    ExpectBlankList(taxaSetNames, NAME_LIST_SIZE, "taxaSetNames");
    ExpectBlankList(constraintNames, NAME_LIST_SIZE, "constraintNames");
    // Name lists kept per taxon take 100 bytes for each, so three taxa give 300. The set name
    // lists above have a fixed size whatever the matrix.
    ExpectBlankList(taxaNames, 300, "taxaNames");
    ExpectBlankList(transFrom, 300, "transFrom");
    ExpectBlankList(transTo, 300, "transTo");
    // There are two nodes per taxon, six here, and each one records its own index in memoryPos.
    for (int i = 0; i < 6; i++) {
        const NodeRec &node = userNodes[i];
        EXPECT_EQ(node.memoryPos, i);
        EXPECT_EQ(node.left, nullptr);
        EXPECT_EQ(node.right, nullptr);
        EXPECT_EQ(node.ancestor, nullptr);
        EXPECT_EQ(node.number, 0);
        EXPECT_EQ(node.mark, 0);
        EXPECT_EQ(node.brlen, 0.0);
    }
    // These arrays have MAX_SETS entries regardless of the size of the matrix.
    for (int k = 0; k < MAX_SETS; k++) {
        EXPECT_EQ(constraintAges[k], -1.0);
        EXPECT_EQ(constraintLnPrior[k], 0.0);
    }
    EXPECT_EQ(userTreeRoot, nullptr);
    EXPECT_EQ(hasUserTree, 0);
}

TEST_F(MatrixStorage, DeleteFreesEverythingAndResetsEvenWhenNothingWasHeld) {
    // With no matrix held, deleting prints nothing but must still clear ntaxGiven.
    ntaxGiven = 1;
    std::string out = Quiet(DeleteMatrix);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ntaxGiven, 0);

    int result = 1;
    Create(2, 2, &result);
    // Nonzero counts show which of them a deletion resets: the character-set count goes back to 0,
    // the taxon-set count stays until the next matrix is created.
    taxsetCount = 4;
    charsetCount = 4;
    out = Quiet(DeleteMatrix, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "   Deleting old matrix\n");
    for (int flag : matrixArrayFlags)
        EXPECT_EQ(allocFlags[flag], 0) << flag;
    EXPECT_EQ(matrix, nullptr);
    EXPECT_EQ(userNodes, nullptr);
    // Only a new matrix clears the taxon-set count.
    EXPECT_EQ(charsetCount, 0);
    EXPECT_EQ(taxsetCount, 4);
    Create(2, 2, &result);
    EXPECT_EQ(taxsetCount, 0);
}

TEST_F(MatrixStorage, ANewMatrixReplacesTheOldOneWhole) {
    int result = 1;
    Create(2, 3, &result);
    ntaxGiven = 1;
    std::string out = Create(4, 1, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out, "   Deleting old matrix\n   Allocated matrix\n");
    // Creating over an existing matrix goes through the deletion first, which is what clears this
    // flag.
    EXPECT_EQ(ntaxGiven, 0);
    for (int flag : matrixArrayFlags)
        EXPECT_EQ(allocFlags[flag], 1) << flag;
    // With more taxa than characters, every taxon can still be marked.
    EXPECT_EQ(MarkTempSetRange(0, 3, -1, 0), 0);
    // Index 3 lies past the single character of this matrix; it exists because tempSet is sized by
    // the four taxa.
    EXPECT_EQ(tempSet[3], 1);
}

TEST_F(MatrixStorage, SizesThatCannotBeHeldAreRefusedBeforeAnythingChanges) {
    struct Row {
        int taxa, chars;
        const char *message;
    };
    // Each array must fit an int in bytes, not just in elements: 600000000 characters take
    // 2400000000 bytes in the matrix alone. For 30000000 taxa the matrix still fits, but taxaNames
    // needs 3000000000 bytes. The message names the first array found too large, although others
    // may be as well.
    const Row rows[] = {
        {0, 4, "   The matrix needs at least one taxon and one character\n"},
        {4, -1, "   The matrix needs at least one taxon and one character\n"},
        {50000, 50000, "   A matrix of 50000 taxa and 50000 characters is too large (matrix)\n"},
        {30000000, 1, "   A matrix of 30000000 taxa and 1 characters is too large (taxaNames)\n"},
        {1, 600000000, "   A matrix of 1 taxa and 600000000 characters is too large (matrix)\n"},
    };
    // A small matrix is held throughout, so that each refusal can be seen to leave its flag and
    // its dimensions alone.
    int result = 1;
    Create(2, 3, &result);
    for (const Row &row : rows) {
        std::string out = Create(row.taxa, row.chars, &result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, row.message);
        EXPECT_EQ(allocFlags[ALLOC_MATRIX], 1);
        EXPECT_EQ(ntax, 2);
        EXPECT_EQ(nchar, 3);
    }
}

TEST_F(MatrixStorage, PhysicalMemoryIsReadFromTheMemTotalLine) {
    struct Row {
        const char *text;
        long long bytes;
    };
    // The label must match up to its colon and the unit must be kB, but the line may stand
    // anywhere in the text. Zero, negative and unreadable amounts give -1, as does a number too
    // large to parse. 9007199254740993 kB can be parsed, but times 1024 it passes the long long
    // range, so the result is capped at LLONG_MAX.
    const Row rows[] = {
        {"MemTotal:       24678064 kB\nMemFree:         1000 kB\n", 24678064LL * 1024},
        {"MemFree:         1000 kB\nMemTotal: 4 kB\n", 4096},
        {"MemTotalX:      1000 kB\n", -1},
        {"MemTotal:       abc kB\n", -1},
        {"MemTotal:       1000 MB\n", -1},
        {"MemTotal:       0 kB\n", -1},
        {"MemTotal:       -5 kB\n", -1},
        {"MemTotal:       99999999999999999999 kB\n", -1},
        {"MemTotal:       9007199254740993 kB\n", LLONG_MAX},
        {"", -1},
    };
    for (const Row &row : rows) {
        std::istringstream text(row.text);
        EXPECT_EQ(ReadMemTotal(text), row.bytes) << row.text;
    }
}

TEST_F(MatrixStorage, TheLimitIsThePhysicalMemoryUpToSixteenGibibytes) {
    EXPECT_EQ(MATRIX_MEMORY_CEILING, 17179869184LL);
    std::ifstream meminfo("/proc/meminfo");
    long long physical = ReadMemTotal(meminfo);
    // When the physical size cannot be read, the result is not positive and the ceiling of 16 GiB
    // applies alone.
    long long expected = physical > 0 && physical < MATRIX_MEMORY_CEILING ? physical : MATRIX_MEMORY_CEILING;
    EXPECT_EQ(MatrixMemoryLimit(), expected);
    SetMatrixMemoryLimit(1000);
    EXPECT_EQ(MatrixMemoryLimit(), 1000);
    // Setting 0 does not mean a limit of zero bytes; it returns to the value worked out from the
    // machine.
    SetMatrixMemoryLimit(0);
    EXPECT_EQ(MatrixMemoryLimit(), expected);
}

TEST_F(MatrixStorage, ArraysTogetherBeyondTheLimitAreRefusedBeforeAnythingIsAllocated) {
    // Every array fits an int on its own; together they need 24 GiB.
    int result = 0;
    // 536870911 ints take 2147483644 bytes, just within an int, so no single array is refused. The
    // matrix, ten arrays per character and tempSet make twelve of that size, which is over the 16
    // GiB ceiling on any machine.
    std::string out = Create(1, 536870911, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "   A matrix of 1 taxa and 536870911 characters needs " +
                       std::to_string(MatrixBytes(1, 536870911)) + " bytes of memory,\n   more than the " +
                       std::to_string(MatrixMemoryLimit()) + " bytes available\n");
    for (int flag : matrixArrayFlags)
        EXPECT_EQ(allocFlags[flag], 0) << flag;

    // The limit holds to the byte, and a refusal keeps the old matrix.
    struct Row {
        int taxa, chars;
    };
    // The rows have more characters than taxa, more taxa than characters, and a single taxon, so
    // both outcomes of the larger-side term in MatrixBytes are used.
    const Row rows[] = {{3, 5}, {40, 7}, {1, 1000}};
    for (const Row &row : rows) {
        long long needed = MatrixBytes(row.taxa, row.chars);
        Create(2, 2, &result);
        ASSERT_EQ(result, 0);
        // One byte short must be refused, with the 2 x 2 matrix left in place.
        SetMatrixMemoryLimit(needed - 1);
        out = Create(row.taxa, row.chars, &result);
        EXPECT_EQ(result, 1) << row.taxa << " x " << row.chars;
        EXPECT_EQ(out, "   A matrix of " + std::to_string(row.taxa) + " taxa and " + std::to_string(row.chars) +
                           " characters needs " + std::to_string(needed) + " bytes of memory,\n   more than the " +
                           std::to_string(needed - 1) + " bytes available\n");
        EXPECT_EQ(allocFlags[ALLOC_MATRIX], 1);
        EXPECT_EQ(ntax, 2);
        EXPECT_EQ(nchar, 2);
        // Exactly enough must be accepted even though the old matrix is still held at the time of
        // the call: the limit is compared with the new matrix alone.
        SetMatrixMemoryLimit(needed);
        Create(row.taxa, row.chars, &result);
        EXPECT_EQ(result, 0) << row.taxa << " x " << row.chars;
        EXPECT_EQ(ntax, row.taxa);
        // The next row creates its 2 x 2 matrix under the default limit again, not under the one
        // set for this row.
        SetMatrixMemoryLimit(0);
    }
}

} // namespace
