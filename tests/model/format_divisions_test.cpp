/*
 * Feeds small data blocks to the command interpreter and checks the division records that the
 * format command leaves behind. ReadBlock wraps a format line in a block without a matrix,
 * RunLines hands it over line by line, and the tests read the globals numActiveDivisions and
 * divisionModels. The fixture dirties the records first, so that stale values would show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/tokenizer.h"
#include "model/division_model.h"

namespace {

// Feeds text line by line as Execute does with a file.
void RunLines(const std::string &text) {
    // Closes every block flag and expects a command, so that a block cut short by an earlier call
    // cannot affect this text.
    dataBlockOpen = 0;
    ownBlockOpen = 0;
    foreignBlockOpen = 0;
    expectedTokens = TokenBit(TOK_COMMAND);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        atLineStart = 1;
        // The result is not passed on, so a refused line shows only in the division count and the
        // records.
        if (InterpretLine(line.c_str()) != 0)
            break;
    }
}

void ReadBlock(int nchar, const std::string &format) {
    RunLines("begin data;\n"
             "dimensions ntax=2 nchar=" + std::to_string(nchar) + ";\n" +
             format + "\nend;\n");
}

class FormatDivisions : public testing::Test {
  protected:
    void SetUp() override {
        InitParmTable();
        // Leftovers of an earlier data block that begin data must clear.
        for (DivisionModel &m : divisionModels) {
            std::strcpy(m.nst, "6");
            std::strcpy(m.coding, "Informative");
            // With a type in every record, the later checks for -1 prove that the unused records
            // were cleared too.
            m.dataType = DATA_PROTEIN;
        }
    }
    void TearDown() override { DeleteMatrix(); }
};

TEST_F(FormatDivisions, EachDataTypeGetsItsStatesAndCoding) {
    struct Row {
        const char *datatype;
        int dataType, states;
        const char *coding;
    };
    const Row rows[] = {
        {"dna", DATA_DNA, 4, "All"},
        {"rna", DATA_RNA, 4, "All"},
        {"protein", DATA_PROTEIN, 20, "All"},
        {"restriction", DATA_RESTRICTION, 2, "Noabsencesites"},
        {"standard", DATA_STANDARD, 10, "Variable"},
        {"continuous", DATA_CONTINUOUS, -1, "All"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.datatype);
        // The framework runs SetUp once per test, so each row has to dirty the records again by
        // hand.
        SetUp();
        ReadBlock(4, std::string("format datatype=") + row.datatype + ";");
        ASSERT_EQ(numActiveDivisions, 1);
        const DivisionModel &m = divisionModels[0];
        EXPECT_EQ(m.dataType, row.dataType);
        EXPECT_EQ(m.dataStateCount, row.states);
        EXPECT_STREQ(m.coding, row.coding);
        EXPECT_STREQ(m.nst, "1");
        EXPECT_STREQ(m.nucmodel, "4by4");
        EXPECT_STREQ(m.code, "Universal");
        for (int d = 1; d < MAX_DIVISIONS; d++)
            EXPECT_EQ(divisionModels[d].dataType, -1) << "record " << d;
        // After the last row TearDown calls this again, so DeleteMatrix has to accept two calls in
        // a row.
        DeleteMatrix();
    }
}

TEST_F(FormatDivisions, MixedBlocksBecomeDivisionsInOrder) {
    // The four blocks cover characters 1 to 9 without a gap, and the records follow the order of
    // the list.
    ReadBlock(9, "format datatype=mixed(standard:1-2,dna:3-6,restriction:7,protein:8-9);");
    ASSERT_EQ(numActiveDivisions, 4);
    struct Row {
        int dataType, states;
        const char *coding;
    };
    const Row expected[] = {
        {DATA_STANDARD, 10, "Variable"},
        {DATA_DNA, 4, "All"},
        {DATA_RESTRICTION, 2, "Noabsencesites"},
        {DATA_PROTEIN, 20, "All"},
    };
    for (int d = 0; d < 4; d++) {
        EXPECT_EQ(divisionModels[d].dataType, expected[d].dataType) << d;
        EXPECT_EQ(divisionModels[d].dataStateCount, expected[d].states) << d;
        EXPECT_STREQ(divisionModels[d].coding, expected[d].coding) << d;
    }
    EXPECT_EQ(divisionModels[4].dataType, -1);
}

TEST_F(FormatDivisions, ThirtyBlocksFillEveryRecord) {
    std::string list;
    // Each character is a block of its own: dna:1,standard:2,dna:3 and so on. Character c lands in
    // record c - 1, so the dna blocks sit in the even records.
    for (int c = 1; c <= MAX_DIVISIONS; c++)
        list += std::string(c > 1 ? "," : "") + (c % 2 ? "dna:" : "standard:") + std::to_string(c);
    ReadBlock(MAX_DIVISIONS, "format datatype=mixed(" + list + ");");
    ASSERT_EQ(numActiveDivisions, MAX_DIVISIONS);
    for (int d = 0; d < MAX_DIVISIONS; d++) {
        EXPECT_EQ(divisionModels[d].dataType, d % 2 ? DATA_STANDARD : DATA_DNA) << d;
        EXPECT_EQ(divisionModels[d].dataStateCount, d % 2 ? 10 : 4) << d;
    }
}

}  // namespace
