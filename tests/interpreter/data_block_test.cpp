// The data block read end to end through Execute: the cells of every data
// type, the default partition and division records, the output names, and
// every refusal with what it leaves behind.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/data_block.h"
#include "interpreter/data_block_support.h"
#include "interpreter/name_lists.h"
#include "interpreter/state_codes.h"
#include "mcmc/chain_settings.h"
#include "model/division_model.h"
#include "summary/summary_settings.h"

namespace {

using datatest::Block;
using datatest::Cell;
using datatest::DataBlockTest;
using datatest::ExecuteFixture;
using datatest::ExecuteText;
using datatest::HasLine;
using datatest::Outcome;

// Nucleotide sets as IUPAC writes them: bit 0 A, 1 C, 2 G, 3 T.
int Nuc(const char *bases) {
    // The bits are combined with or, so the order of the letters does not matter: AG is 1 | 4 = 5
    // and ACGT is 15.
    int code = 0;
    for (const char *b = bases; *b != '\0'; b++) {
        switch (*b) {
        case 'A': code |= 1; break;
        case 'C': code |= 2; break;
        case 'G': code |= 4; break;
        case 'T': code |= 8; break;
        // A wrong letter in an expected value fails the test but does not stop the loop; the other
        // letters still count.
        default: ADD_FAILURE() << "bad base " << *b;
        }
    }
    return code;
}

// Amino acids in the order of their state bits.
int Aa(const char *letters) {
    static const std::string order = "ARNDCQEGHILKMFPSTWYV";
    // The place of a letter in order is its shift count, so each letter passed must occur there. A
    // is bit 0 and V is bit 19, which makes AV 1 | 524288 = 524289.
    int code = 0;
    for (const char *p = letters; *p != '\0'; p++)
        code |= 1 << order.find(*p);
    return code;
}

// Short names keep the expected rows readable. G alone is the gap code; the base G is written
// Nuc("G").
constexpr int M = MISSING_CODE;
constexpr int G = GAP_CODE;

// Compares one whole row. The taxon counts from 0, but the failure text counts from 1 as the
// program's messages do. The size check comes first because the loop indexes codes up to nchar.
void ExpectRow(int taxon, const std::vector<int> &codes) {
    ASSERT_EQ(static_cast<int>(codes.size()), nchar);
    for (int c = 0; c < nchar; c++)
        EXPECT_EQ(Cell(taxon, c), codes[c]) << "taxon " << taxon + 1 << ", character " << c + 1;
}

// A result of 0 alone does not prove that a matrix was read, since a file may hold only Dimensions
// and Format, so matrixDefined is checked too. A failed ASSERT leaves this helper only, not the
// test that called it.
void ExpectMatrixRead(const Outcome &run) {
    ASSERT_EQ(run.result, 0) << run.out;
    ASSERT_EQ(matrixDefined, 1) << run.out;
}

// Looks at the flags of all the arrays CreateMatrix allocates, so a reader error that frees the
// matrix but forgets one of its companions is noticed.
int AnyMatrixArrayHeld() {
    for (int flag : datatest::matrixArrayFlags)
        if (allocFlags[flag] != 0)
            return 1;
    return 0;
}

// ---- every data type ----

TEST_F(DataBlockTest, DnaWithSymbolsAmbiguitiesAndSetsOverSeveralLines) {
    Outcome run = ExecuteFixture("data_dna.nex");
    ExpectMatrixRead(run);
    ASSERT_EQ(ntax, 4);
    ASSERT_EQ(nchar, 12);
    ExpectRow(0, {Nuc("A"), Nuc("C"), G, M, Nuc("ACGT"), Nuc("AG"), Nuc("T"), Nuc("AC"), Nuc("AT"), Nuc("CG"),
                  Nuc("CT"), Nuc("GT")});
    ExpectRow(1, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), Nuc("AG"), Nuc("AG"), Nuc("ACG"), Nuc("ACT"), Nuc("AGT"),
                  Nuc("CGT"), Nuc("ACGT"), Nuc("T")});
    // The third taxon runs through A, C, G, T three times: the mask leaves 1, 2, 4, 8 and then
    // starts again.
    for (int c = 0; c < 12; c++)
        EXPECT_EQ(Cell(2, c), Nuc("ACGT") & (1 << (c % 4)));
    ExpectRow(3, {Nuc("A"), Nuc("C"), Nuc("C"), M, G, M, G, M, Nuc("T"), Nuc("T"), Nuc("T"), Nuc("T")});
    // Highest state: A is state 1, C 2, G 3, T 4.
    EXPECT_EQ(numStates[0], 1);
    EXPECT_EQ(numStates[1], 2);
    EXPECT_EQ(numStates[2], 3);
    EXPECT_EQ(numStates[3], 4);
    // A character is marked when some taxon has a gap, a missing cell or more than one state
    // there. Only the first two have one plain state in every row. Character 3 is marked for the
    // gap of the first taxon alone, as the other rows hold G, G and C.
    const int missambig[12] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int c = 0; c < 12; c++)
        EXPECT_EQ(missambigChars[c], missambig[c]) << "character " << c + 1;
    EXPECT_TRUE(HasLine(run.out, "      Matrix  contains polymorphisms, interpreted as ambiguity"));
    // The position is counted from 1, while the rows passed to ExpectRow count from 0.
    int position = 0;
    ASSERT_EQ(FindNameInList("T3", taxaNames, &position), 0);
    EXPECT_EQ(position, 3);
}

TEST_F(DataBlockTest, RnaReadsUAsT) {
    ExpectMatrixRead(ExecuteFixture("data_rna.nex"));
    ExpectRow(0, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), Nuc("T")});
    ExpectRow(1, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), Nuc("T")});
    ExpectRow(2, {Nuc("A"), M, G, Nuc("T"), Nuc("ACGT")});
    // The cells are the same as for DNA, so charType is what still tells the two apart.
    EXPECT_EQ(charType[0], DATA_RNA);
}

TEST_F(DataBlockTest, ProteinLettersTakeTheirOwnBits) {
    Outcome run = ExecuteFixture("data_protein.nex");
    ExpectMatrixRead(run);
    // The first taxon lists the amino acids in the order of their bits, so character c must be
    // exactly 1 << c.
    const char *letters = "ARNDCQEGHILKMFPSTWYV";
    for (int c = 0; c < 20; c++)
        EXPECT_EQ(Cell(0, c), Aa(std::string(1, letters[c]).c_str()));
    for (int c = 0; c < 14; c++)
        EXPECT_EQ(Cell(1, c), Cell(0, c));
    EXPECT_EQ(Cell(1, 14), G);
    EXPECT_EQ(Cell(1, 15), M);
    EXPECT_EQ(Cell(1, 16), Aa("AV"));
    EXPECT_EQ(Cell(1, 17), Aa("ST"));
    EXPECT_EQ(Cell(1, 18), Aa("W"));
    EXPECT_EQ(Cell(1, 19), Aa("Y"));
    // numStates is the number of the highest state, not a count of the states seen: V in the last
    // column is bit 19 and therefore state 20.
    EXPECT_EQ(numStates[19], 20);
    EXPECT_EQ(divisionModels[0].dataType, DATA_PROTEIN);
}

TEST_F(DataBlockTest, RestrictionAndStandardSetTheirCoding) {
    Outcome run = ExecuteFixture("data_restriction.nex");
    ExpectMatrixRead(run);
    // The two restriction states are bits 0 and 1, so 3 in the third row means either of them.
    ExpectRow(0, {1, 2, 1, 2});
    ExpectRow(1, {1, 2, 2, 1});
    ExpectRow(2, {M, G, 3, 2});
    EXPECT_STREQ(divisionModels[0].coding, "Noabsencesites");
    // Parentheses alone are an ambiguity, not a polymorphism.
    EXPECT_FALSE(HasLine(run.out, "      Matrix  contains polymorphisms, interpreted as ambiguity"));

    // A second file in the same test: the new matrix replaces the old one, and the coding of the
    // first division has to change with it.
    ExpectMatrixRead(ExecuteFixture("data_standard.nex"));
    for (int c = 0; c < 10; c++) {
        EXPECT_EQ(Cell(0, c), 1 << c);
        EXPECT_EQ(Cell(1, c), 1 << (9 - c));
    }
    // The first row climbs and the second falls, so character c has at least max(c, 9 - c) + 1 as
    // its highest state: 7 for c = 3. By that rule c = 2 would give 8, but the third row holds 1 |
    // 512 there, and bit 9 is state 10.
    const int highest[10] = {10, 9, 10, 7, 6, 6, 7, 8, 9, 10};
    for (int c = 0; c < 10; c++)
        EXPECT_EQ(numStates[c], highest[c]) << c;
    ExpectRow(2, {M, G, 1 | 512, 2 | 4, 1, 1, 1, 1, 1, 1});
    EXPECT_STREQ(divisionModels[0].coding, "Variable");
}

TEST_F(DataBlockTest, ContinuousValuesWithSignsAndTheMatchSymbol) {
    ExpectMatrixRead(ExecuteFixture("data_continuous.nex"));
    // Value times 1000, truncated towards zero.
    ExpectRow(0, {1500, -2000, 0, 3000});
    ExpectRow(1, {1500, -250, 12750, 3000});
    ExpectRow(2, {-7000, 100000, 0, -1999});
    // Continuous characters have no states to count and no missing or ambiguous cells in this
    // file, so both records stay at 0.
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(numStates[c], 0);
        EXPECT_EQ(missambigChars[c], 0);
    }
    // Reading a cell back divides by 1000 again: 12750 is 12.75.
    EXPECT_DOUBLE_EQ(ContinuousValue(Cell(1, 2)), 12.75);
}

TEST_F(DataBlockTest, ANumberBeginningWithTheMatchSymbolIsAValue) {
    struct Row {
        const char *matchchar;
        const char *secondRow;
        std::vector<int> cells; // of the second taxon; empty: refused
    };
    // The symbol copies the first taxon only when it stands alone. With "." as the symbol, ".5" is
    // the value 500 while "." takes over the 3 above it as 3000. With "1", "1.5" is 1500 and a
    // lone 1 copies. A minus may stand apart from its number, and ".." is neither a symbol nor a
    // number.
    const Row rows[] = {
        {".", "b .5 .", {500, 3000}},
        {".", "b - .25 .", {-250, 3000}},
        {".", "b . .125", {2000, 125}},
        {"1", "b 1.5 1", {1500, 3000}},
        {".", "b .. 2", {}},
    };
    for (const Row &row : rows) {
        // Every row needs a fresh start, or the matrix of the row before could satisfy the checks
        // of this one.
        datatest::DeleteQuietly();
        Outcome run = ExecuteText(
            Block("ntax=2 nchar=2", std::string("datatype=continuous matchchar=") + row.matchchar,
                  std::string("a 2 3\n") + row.secondRow));
        if (row.cells.empty()) {
            EXPECT_EQ(run.result, 1) << row.secondRow;
            EXPECT_TRUE(HasLine(run.out, "      Expecting a number for the continuous character")) << run.out;
            EXPECT_EQ(allocFlags[ALLOC_MATRIX], 0) << row.secondRow;
            continue;
        }
        // Without this the loop would go on after a failed read, and Cell would index a matrix
        // that is not there.
        ASSERT_NO_FATAL_FAILURE(ExpectMatrixRead(run)) << row.secondRow;
        EXPECT_EQ(Cell(1, 0), row.cells[0]) << row.secondRow;
        EXPECT_EQ(Cell(1, 1), row.cells[1]) << row.secondRow;
    }
}

TEST_F(DataBlockTest, MixedTypesMakeOneDivisionPerBlock) {
    Outcome run = ExecuteFixture("data_mixed.nex");
    ExpectMatrixRead(run);
    // The numbers in types are the codes of the four data types in divisionTypes: 1, 5, 3 and 7 in
    // that order. A division need not be one run of characters: the third holds characters 7 and
    // 9, on both sides of the continuous one. partitionId counts divisions from 1, divisionModels
    // from 0.
    const int types[9] = {1, 1, 1, 1, 5, 5, 3, 7, 3};
    const int divisions[9] = {1, 1, 1, 1, 2, 2, 3, 4, 3};
    for (int c = 0; c < 9; c++) {
        EXPECT_EQ(charType[c], types[c]) << c;
        EXPECT_EQ(partitionId[c], divisions[c]) << c;
    }
    EXPECT_EQ(numActiveDivisions, 4);
    EXPECT_EQ(formatDataType, DATA_MIXED);
    const int divisionTypes[4] = {DATA_DNA, DATA_STANDARD, DATA_PROTEIN, DATA_CONTINUOUS};
    for (int d = 0; d < 4; d++)
        EXPECT_EQ(divisionModels[d].dataType, divisionTypes[d]);
    // Each cell is coded by the type of its own character, so equal numbers can differ in meaning:
    // 1 is a state bit in character 5, while 2500 in character 8 is the value 2.5.
    ExpectRow(0, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), 1, 2, Aa("A"), 2500, Aa("C")});
    ExpectRow(1, {Nuc("A"), Nuc("C"), M, G, 2, 3, Aa("R"), -1000, Aa("D")});
    ExpectRow(2, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), 1, 1, Aa("V"), 0, M});
    EXPECT_TRUE(HasLine(run.out, "      There are a total of 4 default data divisions"));
    EXPECT_TRUE(HasLine(run.out, "      Setting default partition, dividing characters into 4 parts."));
}

TEST_F(DataBlockTest, InterleavedBlocks) {
    // The expected rows are the joined ones: each block adds its piece to the taxon it names,
    // behind the cells already read.
    ExpectMatrixRead(ExecuteFixture("data_interleaved.nex"));
    ExpectRow(0, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), Nuc("G"), Nuc("G"), Nuc("G"), Nuc("G")});
    ExpectRow(1, {Nuc("A"), Nuc("A"), Nuc("A"), Nuc("A"), Nuc("T"), Nuc("T"), M, Nuc("T")});
    ExpectRow(2, {Nuc("C"), Nuc("C"), Nuc("C"), Nuc("C"), Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T")});
}

TEST_F(DataBlockTest, CrlfLinesWithARowOverTwoLines) {
    // The carriage returns must turn up neither as cells nor in names, and the row that spans two
    // lines must end after six characters, not at its first line end.
    ExpectMatrixRead(ExecuteFixture("data_crlf.nex"));
    ExpectRow(0, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), Nuc("A"), Nuc("C")});
    ExpectRow(1, {Nuc("G"), Nuc("T"), M, Nuc("A"), Nuc("C"), Nuc("G")});
}

TEST_F(DataBlockTest, MatrixPointsTheOutputNamesAtTheDataFile) {
    Outcome run = ExecuteText(Block("ntax=1 nchar=2", "datatype=dna", "a AC"), "data_names.nex");
    ExpectMatrixRead(run);
    // The names keep the folder, so the output lands beside the data file. The chain gets the bare
    // path; the readers of parameter files add ".p" and the readers of tree files ".t", with both
    // names of comparetree pointing at the same file.
    std::string stem = datatest::ScratchDir() + "data_names.nex";
    EXPECT_EQ(std::string(mcmcSettings.filename), stem);
    EXPECT_EQ(std::string(sumpSettings.filename), stem + ".p");
    EXPECT_EQ(std::string(plotSettings.filename), stem + ".p");
    EXPECT_EQ(std::string(sumtSettings.filename), stem + ".t");
    EXPECT_EQ(std::string(comparetreeSettings.filename1), stem + ".t");
    EXPECT_EQ(std::string(comparetreeSettings.filename2), stem + ".t");
    EXPECT_TRUE(HasLine(run.out, "      Setting output file names to \"" + stem + ".<p/t>\""));
}

TEST_F(DataBlockTest, AFileNameTooLongForTheOutputNamesKeepsTheDefaults) {
    std::string dir = datatest::ScratchDir();
    // The 4 is the length of ".nex", so the whole path comes to exactly 99 characters and would
    // need 101 with ".p" added. The folder itself may have at most 95, or the subtraction would
    // wrap.
    std::string name = std::string(99 - dir.size() - 4, 'n') + ".nex";
    ASSERT_EQ(dir.size() + name.size(), 99u);
    Outcome run = ExecuteText(Block("ntax=1 nchar=2", "datatype=dna", "a AC"), name);
    ExpectMatrixRead(run);
    // The length stops only the naming: the matrix has been read, and all that remains of the
    // problem is the message.
    EXPECT_STREQ(sumpSettings.filename, "temp.p");
    EXPECT_STREQ(mcmcSettings.filename, "temp.out");
    EXPECT_TRUE(HasLine(run.out, "      The file name \"" + dir + name + "\" is too long to name the output files after it"));
}

// ---- the block's own rules ----

TEST_F(DataBlockTest, TaxonNumbersAreAsWideAsTheLargestOne) {
    struct Row {
        int taxa;
        const char *firstLine;
    };
    // The width follows the number of digits of ntax and not of the taxon printed: with 10 taxa
    // the 1 gets one blank in front, with 1000 it gets three.
    const Row rows[] = {
        {9, "      Taxon 1 -> n1"},
        {10, "      Taxon  1 -> n1"},
        {100, "      Taxon   1 -> n1"},
        {1000, "      Taxon    1 -> n1"},
    };
    for (const Row &row : rows) {
        std::string lines;
        for (int t = 1; t <= row.taxa; t++)
            lines += "n" + std::to_string(t) + " A\n";
        Outcome run = ExecuteText(Block("ntax=" + std::to_string(row.taxa) + " nchar=1", "datatype=dna", lines));
        ExpectMatrixRead(run);
        EXPECT_TRUE(HasLine(run.out, row.firstLine)) << row.taxa;
    }
}

TEST_F(DataBlockTest, DimensionsGivenOverTwoCommands) {
    // Typed lines: the first Dimensions fails, the second completes it.
    Outcome run = datatest::Type({"begin data;", "dimensions ntax=2;"});
    EXPECT_TRUE(HasLine(run.out, "      Expecting both Ntax and Nchar to be defined"));
    // Nothing is allocated until both sizes are known, but the 2 is remembered for the next
    // command.
    EXPECT_EQ(allocFlags[ALLOC_MATRIX], 0);
    run = datatest::Type({"dimensions nchar=4;"});
    EXPECT_TRUE(HasLine(run.out, "      Matrix has 2 taxa and 4 characters")) << run.out;

    // A second Dimensions in a block replaces the matrix, and the block goes on.
    run = ExecuteText("#NEXUS\nbegin data;\ndimensions ntax=2 nchar=3;\ndimensions nchar=4;\n"
                      "format datatype=dna;\nmatrix\na ACGT\nb TTTT\n;\nend;\n");
    ExpectMatrixRead(run);
    // The second Dimensions names only nchar, so the number of taxa carries over from the first.
    EXPECT_EQ(ntax, 2);
    EXPECT_EQ(nchar, 4);
    EXPECT_TRUE(HasLine(run.out, "      Deleting old matrix"));
}

TEST_F(DataBlockTest, ARefusedSizeKeepsTheMatrixAndItsSizes) {
    struct Row {
        const char *dimension;
        const char *message;
    };
    // Zero, a fraction and a number too big for an int are refused one by one. In the last row
    // each number is valid by itself, and only their product of 10^10 cells is too large.
    const Row rows[] = {
        {"ntax=0", "Ntax must be a whole number of at least 1, not \"0\""},
        {"nchar=2.5", "Nchar must be a whole number of at least 1, not \"2.5\""},
        {"ntax=99999999999", "Ntax must be a whole number of at least 1, not \"99999999999\""},
        {"ntax=100000 nchar=100000", "A matrix of 100000 taxa and 100000 characters is too large (matrix)"},
    };
    for (const Row &row : rows) {
        std::string text = Block("ntax=2 nchar=3", "datatype=dna", "a ACG\nb ACG");
        // A second Dimensions inside the block, then one at the prompt.
        text.insert(text.find("format"), std::string("dimensions ") + row.dimension + ";\n");
        Outcome run = ExecuteText(text);
        EXPECT_EQ(run.result, 1) << row.dimension;
        EXPECT_TRUE(HasLine(run.out, std::string("   ") + row.message)) << run.out;
        // The flag is still up because the new sizes are checked before the old matrix is given
        // up. Its cells have not been read at this point, so only the flag and the sizes can be
        // compared.
        EXPECT_EQ(allocFlags[ALLOC_MATRIX], 1);
        EXPECT_EQ(ntax, 2);
        EXPECT_EQ(nchar, 3);

        // Now with a matrix that has been read. The block is closed by then, so Dimensions is
        // refused whatever its numbers are, and the cells have to survive as well as the sizes.
        ASSERT_EQ(ExecuteText(Block("ntax=2 nchar=3", "datatype=dna", "a ACG\nb ACG")).result, 0);
        run = ExecuteText(std::string("dimensions ") + row.dimension + ";\n");
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(matrixDefined, 1) << row.dimension;
        EXPECT_EQ(ntax, 2);
        EXPECT_EQ(nchar, 3);
        EXPECT_EQ(Cell(1, 2), Nuc("G"));
    }
}

TEST_F(DataBlockTest, FormatRebuildsTheDefaultPartitionEachTime) {
    Outcome run = ExecuteText("#NEXUS\nbegin data;\ndimensions ntax=1 nchar=3;\nformat datatype=standard;\n"
                      "format datatype=mixed(dna:1-2,standard:3);\nformat gap=-;\nmatrix\na AC1\n;\nend;\n");
    ExpectMatrixRead(run);
    // The three Format commands must not add up to three partitions. The last one only sets the
    // gap symbol, and the two divisions of the mixed type before it stay in force.
    EXPECT_EQ(numPartitions, 1);
    EXPECT_EQ(numActiveDivisions, 2);
    // Each name in the list ends with "|". Comparing nine characters takes in the blank behind it,
    // so a second name appended there would be noticed.
    EXPECT_EQ(std::string(partitionNames, 9), "Default| ");
}

TEST_F(DataBlockTest, EachDataBlockStartsSequential) {
    // The first file leaves interleaved set, which is the state the next data block has to clear.
    ExpectMatrixRead(ExecuteFixture("data_interleaved.nex"));
    // Sequential rows that span lines: read interleaved, "TAC" would be a taxon.
    Outcome run = ExecuteText(Block("ntax=2 nchar=6", "datatype=dna", "a ACG\nTAC\nb GGG\nCCC"));
    ExpectMatrixRead(run);
    EXPECT_EQ(interleaved, 0);
    ExpectRow(0, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T"), Nuc("A"), Nuc("C")});
    ExpectRow(1, {Nuc("G"), Nuc("G"), Nuc("G"), Nuc("C"), Nuc("C"), Nuc("C")});

    // Inside one block the Format value holds past a second Dimensions.
    run = ExecuteText("#NEXUS\nbegin data;\ndimensions ntax=2 nchar=3;\nformat datatype=dna interleave;\n"
                      "dimensions ntax=2 nchar=4;\nformat datatype=dna;\nmatrix\na AC\nb GG\na GT\nb TT\n;\nend;\n");
    // The second Format does not mention interleave. If it had cleared the setting, the four short
    // lines would not be read as two blocks of two taxa.
    ExpectMatrixRead(run);
    ExpectRow(0, {Nuc("A"), Nuc("C"), Nuc("G"), Nuc("T")});
    ExpectRow(1, {Nuc("G"), Nuc("G"), Nuc("T"), Nuc("T")});

    // And past a matrix refused inside the block.
    datatest::DeleteQuietly();
    // Typed lines keep the block open after the refusal, so the commands that follow still belong
    // to it. A new "begin data" would clear the setting under test.
    run = datatest::Type({"begin data;", "dimensions ntax=2 nchar=4;", "format datatype=dna interleave;",
                               "matrix a AX;"});
    ASSERT_TRUE(HasLine(run.out, "      Unrecognized DNA/RNA character X")) << run.out;
    ASSERT_EQ(allocFlags[ALLOC_MATRIX], 0);
    // A refused matrix takes its arrays with it but not this setting, which belongs to the block.
    EXPECT_EQ(interleaved, 1);
    run = datatest::Type({"dimensions ntax=2 nchar=4;", "format datatype=dna;"});
    EXPECT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(allocFlags[ALLOC_MATRIX], 1);
    EXPECT_EQ(interleaved, 1);
}

TEST_F(DataBlockTest, FormatAfterTheMatrixCannotChangeTheType) {
    Outcome run = ExecuteText("#NEXUS\nbegin data;\ndimensions ntax=1 nchar=2;\nformat datatype=dna;\nmatrix\n"
                          "a AC\n;\nformat datatype=protein;\nend;\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(HasLine(run.out, "      The data type cannot be changed after the matrix has been read"));
    // The refusal must come before anything is rebuilt: the type, the cells and the mark that a
    // matrix has been read all stay.
    EXPECT_EQ(matrixDefined, 1);
    EXPECT_EQ(charType[0], DATA_DNA);
    EXPECT_EQ(Cell(0, 1), Nuc("C"));
}

TEST_F(DataBlockTest, AThirtyFirstMixedBlockIsRefused) {
    // Builds "dna:1,dna:2" and so on up to "dna:31", one block for each character, which is one
    // more than allowed.
    std::string list;
    for (int c = 1; c <= 31; c++)
        list += (c > 1 ? "," : "") + std::string("dna:") + std::to_string(c);
    Outcome run = ExecuteText("#NEXUS\nbegin data;\ndimensions ntax=1 nchar=31;\nformat datatype=mixed(" + list + ");\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(HasLine(run.out, "      A mixed matrix can have at most 30 data divisions"));
    // The first thirty blocks were accepted before the next one was refused, and the count stops
    // there.
    EXPECT_EQ(newPartDivisions, 30);

    // The same 31 characters fit once the last block takes two of them: 29 single blocks and
    // "30-31" make 30.
    list.clear();
    for (int c = 1; c <= 29; c++)
        list += "dna:" + std::to_string(c) + ",";
    list += "dna:30-31";
    run = ExecuteText("#NEXUS\nbegin data;\ndimensions ntax=1 nchar=31;\nformat datatype=mixed(" + list + ");\n");
    EXPECT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(numActiveDivisions, 30);
}

TEST_F(DataBlockTest, MixedListStepsAndRanges) {
    Outcome run = ExecuteText("#NEXUS\nbegin data;\ndimensions ntax=1 nchar=12;\n"
                          "format datatype=mixed(dna:1-10\\2,standard:2-10\\2 11 .);\n");
    // 1-10\2 gives characters 1, 3, 5, 7 and 9, and 2-10\2 the even ones up to 10. The "." stands
    // for the last character, 12. Counted from 0, the first division is therefore the even c below
    // 10.
    ASSERT_EQ(run.result, 0) << run.out;
    for (int c = 0; c < 12; c++)
        EXPECT_EQ(partitionId[c], c < 10 && c % 2 == 0 ? 1 : 2) << c;
}

// ---- refusals ----

struct Refusal {
    // Names the case in a failure text, since all cases run in one loop.
    const char *what;
    std::string text;
    std::string message; // a whole line of the output
    int matrixKept;      // Format errors keep the matrix; reader errors delete it
};

// The symbols are spelled out because none of them is understood by default: a "?" without
// missing=? is refused as an unknown nucleotide, which is a case of its own below. Rows and sizes
// are all that a caller varies.
std::string Dna(const std::string &rows, const std::string &dims = "ntax=2 nchar=4") {
    return Block(dims, "datatype=dna gap=- missing=? matchchar=.", rows);
}

// Each case is meant to fail at one point only. Those that build on start fail in Format, after
// Dimensions has allocated the matrix, and keep it. Those with a full block fail while the rows
// are read or counted and lose it. The few that never get as far as a valid Dimensions have no
// matrix to keep.
std::vector<Refusal> Refusals() {
    // Leaves the block open with a matrix of 2 by 4 allocated but empty; a case only adds its
    // Format command.
    const std::string start = "#NEXUS\nbegin data;\ndimensions ntax=2 nchar=4;\n";
    // At 98 characters the name is one that the list of taxa does not accept.
    const std::string longName(98, 'x');
    // Some limits need working out. gap=z fails because a symbol not yet given holds "z". The
    // ranges 3-1 and 4-2 run downwards and are empty. A value is stored times 1000, so 2147483
    // still fits an int as 2147483000, while 2147484 would be 2147484000, above 2147483647. In the
    // interleaved match case, taxon b points at character 2 of taxon a, which only the next block
    // supplies.
    return {
        {"dimensions outside a block", "dimensions ntax=2 nchar=2;\n",
         "   Dimensions can only be defined in a data block", 0},
        {"format outside a block", "format datatype=dna;\n", "   Formats can only be defined in a data block", 0},
        {"format before dimensions", "begin data;\nformat datatype=dna;\n",
         "      The dimensions of the matrix must be defined before the format", 0},
        {"interleave value", start + "format interleave=maybe;\n", "      Invalid argument for interleaved data", 1},
        {"gap of two symbols", start + "format gap=ab;\n", "      Invalid gap argument ab", 1},
        {"missing of two symbols", start + "format missing=12;\n", "      Invalid missing argument 12", 1},
        {"matchchar of two symbols", start + "format matchchar=xy;\n", "      Invalid matchchar argument xy", 1},
        {"gap like missing", start + "format missing=? gap=?;\n",
         "      Gap character matches matching or missing characters", 1},
        {"missing like gap", start + "format gap=- missing=-;\n",
         "      Missing character matches matching or gap characters", 1},
        {"match like gap", start + "format gap=- matchchar=-;\n",
         "      Matching character matches gap or missing characters", 1},
        {"gap like the default z", start + "format gap=z;\n",
         "      Gap character matches matching or missing characters", 1},
        {"unknown type", start + "format datatype=xyz;\n", "      Invalid data type argument", 1},
        {"mixed in mixed", start + "format datatype=mixed(mixed:1-4);\n",
         "      Cannot have mixed datatype within a mixed datatype", 1},
        {"mixed number out of range", start + "format datatype=mixed(dna:1-5);\n",
         "      Character number 5 is out of range (should be between 1 and 4)", 1},
        {"mixed step without range", start + "format datatype=mixed(dna:3\\2);\n",
         "      Improperly formatted partition", 1},
        {"mixed step of one", start + "format datatype=mixed(dna:1-4\\1);\n", "      Improperly formatted partition",
         1},
        {"mixed overlap", start + "format datatype=mixed(dna:1-3,standard:3-4);\n",
         "      Improperly formatted partition (same character found in multiple partitions)", 1},
        {"mixed list names a character twice", start + "format datatype=mixed(dna:1-4 3);\n",
         "      Character 3 defined more than once", 1},
        {"mixed leaves a character out", start + "format datatype=mixed(dna:1-3);\n",
         "      The partition for site 4 is incorrect", 1},
        {"mixed block without characters", start + "format datatype=mixed(dna:3-1,standard:1-4);\n",
         "      Data for partition 1 holds no characters", 1},
        {"later mixed block without characters", start + "format datatype=mixed(dna:1-4,standard:4-2);\n",
         "      Data for partition 2 holds no characters", 1},
        {"format without a type", start + "format gap=-;\n", "      The partition for site 1 is incorrect", 1},
        {"matrix before dimensions", "begin data;\nmatrix\na ACGT\n;\n",
         "      Number of taxa and characters needs to be defined before matrix is read", 0},
        {"taxon name too long", Dna(longName + " ACGT\nb ACGT"), "      Problem adding taxon " + longName + " to list",
         0},
        {"too many taxa", Dna("a ACGT\nb ACGT\nc ACGT"), "      Too many taxa in matrix", 0},
        {"a name twice", Dna("a ACGT\nb ACGT\nb ACGT", "ntax=3 nchar=4"),
         "      Taxon b of row 3 has the same name as taxon b of row 2", 0},
        {"a name twice in another case", Dna("Alpha ACGT\nb ACGT\nALPHA ACGT", "ntax=3 nchar=4"),
         "      Taxon ALPHA of row 3 has the same name as taxon Alpha of row 1", 0},
        {"a name twice in the first interleaved block",
         Block("ntax=2 nchar=4", "datatype=dna interleave", "a AC\nA AC\na GT\nA GT"),
         "      Taxon A of row 2 has the same name as taxon a of row 1", 0},
        {"unknown taxon in a later block",
         Block("ntax=2 nchar=4", "datatype=dna interleave", "a AC\nb AC\na GT\nc GT"),
         "      Could not find taxon c in list of taxa", 0},
        {"later block in another order",
         Block("ntax=2 nchar=4", "datatype=dna interleave", "a AC\nb AC\nb GT\na GT"),
         "      Could not find taxon b in correct position in list of taxa", 0},
        {"name in a continuous column", Block("ntax=1 nchar=2", "datatype=continuous", "a 1 abc"),
         "      Expecting a number for the continuous character", 0},
        {"match in the first taxon", Dna("a A.GT\nb ACGT"), "      Matching characters cannot be in first taxon", 0},
        {"match in the first continuous taxon", Block("ntax=1 nchar=2", "datatype=continuous matchchar=.", "a 1 ."),
         "      Matching characters cannot be in first taxon", 0},
        {"nested parenthesis", Dna("a ((AC)GT\nb ACGT"), "      Found an inappropriate \"(\"", 0},
        {"unknown nucleotide", Dna("a AXGT\nb ACGT"), "      Unrecognized DNA/RNA character X", 0},
        {"question mark not declared", Block("ntax=1 nchar=2", "datatype=dna", "a A?"),
         "      Unrecognized DNA/RNA character ?", 0},
        {"missing inside a set", Dna("a (A?)CGT\nb ACGT"), "   Error when setting parameter \"MatrixInfo\" (2)", 0},
        {"protein X", Block("ntax=1 nchar=2", "datatype=protein", "a AX"), "      Unrecognized Protein character X",
         0},
        {"protein B", Block("ntax=1 nchar=2", "datatype=protein", "a AB"), "      Unrecognized Protein character B",
         0},
        {"restriction 2", Block("ntax=1 nchar=2", "datatype=restriction", "a 02"),
         "      Unrecognized Restriction character 2", 0},
        {"standard letter", Block("ntax=1 nchar=2", "datatype=standard", "a 0a"),
         "      Unrecognized Standard character a", 0},
        {"too few taxa", Dna("a ACGT"), "      Problem with number of taxa read in (1 taxa read in, while expecting 2)",
         0},
        {"short row", Block("ntax=2 nchar=4", "datatype=dna interleave", "a ACGT\nb ACG"),
         "      Problem with number of characters read in (4 expected for taxon 2, 3 read in)", 0},
        // The behaviour where the rules were open.
        {"row too long", Dna("a ACGTA\nb ACGT"), "      Too many characters for taxon a (4 expected)", 0},
        {"row too long by a set", Dna("a ACGT(AG)\nb ACGT"), "      Too many characters for taxon a (4 expected)",
         0},
        {"empty parentheses", Dna("a ()CGT\nb ACGT"), "      A set of states of taxon a holds no state", 0},
        {"empty braces", Dna("a {}CGT\nb ACGT"), "      A set of states of taxon a holds no state", 0},
        {"bracket open at a name", Block("ntax=2 nchar=4", "datatype=dna interleave", "a AC(G\nb ACGT"),
         "      A set of states of taxon a is not closed", 0},
        {"bracket open at the end", Dna("a ACGT\nb ACG{T"), "      A set of states of taxon b is not closed", 0},
        {"minus without a number", Block("ntax=2 nchar=2", "datatype=continuous interleave", "a 1 -\nb 1 2"),
         "      Expecting a number after \"-\" for the continuous character", 0},
        {"minus at the end", Block("ntax=1 nchar=2", "datatype=continuous", "a 1 -"),
         "      Expecting a number after \"-\" for the continuous character", 0},
        {"two minus signs", Block("ntax=1 nchar=2", "datatype=continuous", "a 1 - - 2"),
         "      Expecting a number after \"-\" for the continuous character", 0},
        {"value too large", Block("ntax=1 nchar=2", "datatype=continuous", "a 1 2147484"),
         "      Continuous value 2147484 is too large (at most 2147483 in absolute value)", 0},
        {"match of a cell not yet read",
         Block("ntax=2 nchar=4", "datatype=dna matchchar=. interleave", "a A\nb ..\na CGT\nb AA"),
         "      Matching character of taxon b refers to a cell of the first taxon not yet read", 0},
        {"a token the rows cannot hold", Dna("a AC=T\nb ACGT"),
         "      Expecting  ; or ? or - or ( or ) or <name> or <number> or * or ! or % or <whatever>", 0},
        {"a refused token before the first row", Dna(", a ACGT\nb ACGT"),
         "      Expecting  ; or ? or - or ( or ) or <name> or <number> or * or ! or % or <whatever>", 0},
    };
}

TEST_F(DataBlockTest, EachRefusalPrintsItsMessageAndLeavesTheMatrixAsItShould) {
    for (const Refusal &refusal : Refusals()) {
        // No case may lean on the one before: a matrix left over would spoil the flag checks
        // below.
        datatest::DeleteQuietly();
        Outcome run = ExecuteText(refusal.text);
        EXPECT_EQ(run.result, 1) << refusal.what;
        EXPECT_TRUE(HasLine(run.out, refusal.message)) << refusal.what << "\n" << run.out;
        // Holds for the cases that keep the matrix too: its arrays are allocated, but no rows have
        // been accepted.
        EXPECT_EQ(matrixDefined, 0) << refusal.what;
        EXPECT_EQ(allocFlags[ALLOC_MATRIX], refusal.matrixKept) << refusal.what;
        // After a reader error all companions of the matrix must be gone, not just the cells.
        if (refusal.matrixKept == 0) {
            EXPECT_EQ(AnyMatrixArrayHeld(), 0) << refusal.what;
        }
    }
}

TEST_F(DataBlockTest, AReaderErrorResetsTheSettingsOfTheBlock) {
    Outcome run = ExecuteText(Dna("a AXGT\nb ACGT"));
    ASSERT_EQ(run.result, 1);
    // The sizes count as not given again, so another Matrix command needs its own Dimensions first
    // instead of reusing the old numbers.
    EXPECT_EQ(ntaxGiven, 0);
    EXPECT_EQ(ncharGiven, 0);
    // This is the value a symbol has when no Format has set it, so the "-" declared in this block
    // must not leak into the next.
    EXPECT_EQ(gapChar, 'z');
    EXPECT_EQ(formatDataType, 0);
    EXPECT_EQ(numActiveDivisions, 0);
    // A division without a type holds -1, in line with the count of active divisions being back at
    // 0.
    EXPECT_EQ(divisionModels[0].dataType, -1);
}

TEST_F(DataBlockTest, MatrixTypedOutsideTheBlockLeavesTheMatrix) {
    ExpectMatrixRead(ExecuteFixture("data_rna.nex"));
    // This row would be valid inside a block, so the refusal can only come from where the command
    // stands. It must come before the reader's usual clean-up, which would delete the matrix.
    Outcome run = ExecuteText("matrix\nr1 ACGUU\n;\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(HasLine(run.out, "   Must be in data block to read in character matrix"));
    EXPECT_EQ(matrixDefined, 1);
    // The missing cell of the third taxon comes from the first file, and the refused text has no
    // third row, so finding it here shows that the old matrix is still in place.
    EXPECT_EQ(Cell(2, 1), M);

    // Nor does a token that the parser itself refuses after the command word.
    for (const char *line : {"matrix = ;", "matrix , r1 ACGUU;"}) {
        // Here the parser stops at "=" or "," before any row is read. The result is an error as
        // well, but it must not be handled like a reader error, which would free the matrix.
        run = datatest::Type({line});
        EXPECT_EQ(run.result, 1) << line;
        EXPECT_EQ(matrixDefined, 1) << line;
        EXPECT_EQ(allocFlags[ALLOC_MATRIX], 1) << line;
        EXPECT_EQ(Cell(2, 1), M) << line;
    }
}

} // namespace
