// Allocation, initial contents and freeing of the matrix arrays.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/alloc_flags.h"
#include "interpreter/data_block_support.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"

namespace {

using datatest::matrixArrayFlags;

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
    for (int i = 0; i < n - 1; i++)
        ASSERT_EQ(list[i], ' ') << what << " at " << i;
    EXPECT_EQ(list[n - 1], '\0') << what;
}

class MatrixStorage : public datatest::DataBlockTest {};

TEST_F(MatrixStorage, CreateAllocatesEveryArrayWithItsInitialValue) {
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
        EXPECT_EQ(charType[c] | numStates[c] | partitionId[c] | charSet[c] | excludedChars[c] | ctype[c] | pairsId[c] |
                      charId[c] | bigBreakAfter[c] | missambigChars[c],
                  0);
    }
    for (int t = 0; t < 3; t++) {
        EXPECT_EQ(charCount[t] | excludedTaxa[t] | taxaSet[t] | constraints[t], 0);
        EXPECT_EQ(taxaAges[t], -1.0);
    }
    ExpectBlankList(partitionNames, NAME_LIST_SIZE, "partitionNames");
    ExpectBlankList(charSetNames, NAME_LIST_SIZE, "charSetNames");
    ExpectBlankList(taxaSetNames, NAME_LIST_SIZE, "taxaSetNames");
    ExpectBlankList(constraintNames, NAME_LIST_SIZE, "constraintNames");
    ExpectBlankList(taxaNames, 300, "taxaNames");
    ExpectBlankList(transFrom, 300, "transFrom");
    ExpectBlankList(transTo, 300, "transTo");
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
    for (int k = 0; k < MAX_SETS; k++) {
        EXPECT_EQ(constraintAges[k], -1.0);
        EXPECT_EQ(constraintLnPrior[k], 0.0);
    }
    EXPECT_EQ(userTreeRoot, nullptr);
    EXPECT_EQ(hasUserTree, 0);
}

TEST_F(MatrixStorage, DeleteFreesEverythingAndResetsEvenWhenNothingWasHeld) {
    ntaxGiven = 1;
    std::string out = Quiet(DeleteMatrix);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ntaxGiven, 0);

    int result = 1;
    Create(2, 2, &result);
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
    EXPECT_EQ(ntaxGiven, 0);
    for (int flag : matrixArrayFlags)
        EXPECT_EQ(allocFlags[flag], 1) << flag;
    // With more taxa than characters, every taxon can still be marked.
    EXPECT_EQ(MarkTempSetRange(0, 3, -1, 0), 0);
    EXPECT_EQ(tempSet[3], 1);
}

TEST_F(MatrixStorage, SizesThatCannotBeHeldAreRefusedBeforeAnythingChanges) {
    struct Row {
        int taxa, chars;
        const char *message;
    };
    const Row rows[] = {
        {0, 4, "   The matrix needs at least one taxon and one character\n"},
        {4, -1, "   The matrix needs at least one taxon and one character\n"},
        {50000, 50000, "   A matrix of 50000 taxa and 50000 characters is too large (matrix)\n"},
        {30000000, 1, "   A matrix of 30000000 taxa and 1 characters is too large (taxaNames)\n"},
        {1, 600000000, "   A matrix of 1 taxa and 600000000 characters is too large (matrix)\n"},
    };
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

} // namespace
