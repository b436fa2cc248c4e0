// Cell codes against the published symbol tables: the IUPAC nucleotide
// codes, the one-letter amino-acid codes, and the digits of standard data.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "interpreter/matrix_storage.h"
#include "interpreter/state_codes.h"

namespace {

// IUPAC nucleotide codes and the bases each stands for.
struct Iupac {
    char letter;
    const char *bases;
};
// U stands for the same base as T, so DNA and RNA cells share one set of codes.
const Iupac iupac[] = {
    {'A', "A"},   {'C', "C"},   {'G', "G"},   {'T', "T"},   {'U', "T"},   {'R', "AG"},  {'Y', "CT"},  {'S', "CG"},
    {'W', "AT"},  {'K', "GT"},  {'M', "AC"},  {'B', "CGT"}, {'D', "AGT"}, {'H', "ACT"}, {'V', "ACG"}, {'N', "ACGT"},
};

// The position in "ACGT" is the bit number: A is 1, C is 2, G is 4 and T is 8, so "AG" gives 5 and
// "ACGT" gives 15. The bases must come from those four letters, since find has no usable position
// for anything else.
int BasesCode(const char *bases) {
    const std::string order = "ACGT";
    int code = 0;
    for (const char *b = bases; *b != '\0'; b++)
        code |= 1 << order.find(*b);
    return code;
}

// One-letter amino-acid codes in the order of their state bits.
const char aminoAcids[] = "ARNDCQEGHILKMFPSTWYV";

// The gap, missing and match symbols are globals, so each test starts and ends with all three at
// 'z'. That keeps '?', '-' and '.' free of special meaning until a test assigns them. The
// comparison respects case: capital 'Z' is still refused as an amino acid.
class StateCodes : public testing::Test {
  protected:
    void SetUp() override { SetSymbols('z', 'z', 'z'); }
    void TearDown() override { SetSymbols('z', 'z', 'z'); }
    static void SetSymbols(char gap, char missing, char match) {
        gapChar = gap;
        missingChar = missing;
        matchChar = match;
    }
    // The code, or -1 when refused; the message goes to *out.
    static int Code(char symbol, int type, std::string *out = nullptr) {
        // Capturing stdout keeps refusals out of the test log and lets a caller compare the exact
        // message.
        int code = -1;
        testing::internal::CaptureStdout();
        int result = CharacterCode(symbol, &code, type);
        std::string text = testing::internal::GetCapturedStdout();
        if (out != nullptr)
            *out = text;
        // Success is judged by the return value, not by whether the code was written.
        return result == 0 ? code : -1;
    }
};

TEST_F(StateCodes, NucleotidesFollowIupacInBothCasesForDnaAndRna) {
    for (int type : {DATA_DNA, DATA_RNA}) {
        for (const Iupac &entry : iupac) {
            int expected = BasesCode(entry.bases);
            EXPECT_EQ(Code(entry.letter, type), expected) << entry.letter;
            EXPECT_EQ(Code(static_cast<char>(entry.letter - 'A' + 'a'), type), expected) << entry.letter;
        }
    }
    std::string out;
    EXPECT_EQ(Code('X', DATA_DNA, &out), -1);
    EXPECT_EQ(out, "   Unrecognized DNA/RNA character X\n");
    // '?' is no state letter, and the missing symbol is 'z' here, so it is refused like any other
    // unknown character.
    EXPECT_EQ(Code('?', DATA_RNA), -1);
}

TEST_F(StateCodes, NucleotideLettersShowTheIupacLetterOfTheirSet) {
    // The codes 1 to 15 are all the non-empty sets of four bases. The table entry with the shown
    // letter must give the same code back; U is passed over because code 8 is shown as T.
    for (int code = 1; code <= 15; code++) {
        char letter = DnaCodeLetter(code);
        int found = 0;
        for (const Iupac &entry : iupac)
            if (entry.letter == letter && entry.letter != 'U')
                found = BasesCode(entry.bases) == code;
        EXPECT_TRUE(found) << code << " shows " << letter;
    }
    EXPECT_EQ(DnaCodeLetter(MISSING_CODE), '?');
    EXPECT_EQ(DnaCodeLetter(GAP_CODE), '-');
    // 16 is the first bit past T and 0 holds no base; both are shown as a blank.
    EXPECT_EQ(DnaCodeLetter(16), ' ');
    EXPECT_EQ(DnaCodeLetter(0), ' ');
}

// The position in aminoAcids is the bit number, so A is 1, R is 2, N is 4 and V is 1 << 19.
// Changing the order of that string would change every expected code.
TEST_F(StateCodes, AminoAcidsTakeOneBitEachAndHaveNoAmbiguityLetters) {
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(Code(aminoAcids[i], DATA_PROTEIN), 1 << i) << aminoAcids[i];
        EXPECT_EQ(Code(static_cast<char>(aminoAcids[i] - 'A' + 'a'), DATA_PROTEIN), 1 << i);
        EXPECT_EQ(ProteinCodeLetter(1 << i), aminoAcids[i]);
    }
    std::string out;
    for (char refused : {'X', 'B', 'Z', 'J', 'O', 'U', '*'}) {
        EXPECT_EQ(Code(refused, DATA_PROTEIN, &out), -1) << refused;
        EXPECT_EQ(out, std::string("   Unrecognized Protein character ") + refused + "\n");
    }
    // Two or more amino acids in a cell are shown as '*', a one-way mark: '*' is refused above
    // when read as input.
    EXPECT_EQ(ProteinCodeLetter((1 << 0) | (1 << 19)), '*');
    EXPECT_EQ(ProteinCodeLetter(MISSING_CODE), '?');
    EXPECT_EQ(ProteinCodeLetter(GAP_CODE), '-');
    // Twenty states use bits 0 to 19, so bit 20 belongs to none and is shown as a blank.
    EXPECT_EQ(ProteinCodeLetter(1 << 20), ' ');
}

// Restriction data has two states, each with a digit and a letter in either case: 0 or A is 1, and
// 1 or B is 2. Standard data takes digits only, digit d giving 1 << d, so '5' is 32 and '9' is
// 512.
TEST_F(StateCodes, RestrictionAndStandardSymbols) {
    struct Row {
        char symbol;
        int type;
        int code; // -1: refused
    };
    const Row rows[] = {
        {'0', DATA_RESTRICTION, 1}, {'A', DATA_RESTRICTION, 1}, {'a', DATA_RESTRICTION, 1},
        {'1', DATA_RESTRICTION, 2}, {'B', DATA_RESTRICTION, 2}, {'b', DATA_RESTRICTION, 2},
        {'2', DATA_RESTRICTION, -1}, {'C', DATA_RESTRICTION, -1}, {'0', DATA_STANDARD, 1},
        {'5', DATA_STANDARD, 32},   {'9', DATA_STANDARD, 512},  {'a', DATA_STANDARD, -1},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Code(row.symbol, row.type), row.code) << row.symbol << " type " << row.type;

    EXPECT_EQ(RestrictionCodeLetter(1), '0');
    EXPECT_EQ(RestrictionCodeLetter(2), '1');
    // 3 is both restriction states at once, hence '*', while 4 lies past the second state and is
    // shown as a blank.
    EXPECT_EQ(RestrictionCodeLetter(3), '*');
    EXPECT_EQ(RestrictionCodeLetter(MISSING_CODE), 'N');
    EXPECT_EQ(RestrictionCodeLetter(GAP_CODE), '-');
    EXPECT_EQ(RestrictionCodeLetter(4), ' ');
    for (int digit = 0; digit <= 9; digit++)
        EXPECT_EQ(StandardCodeLetter(1 << digit), '0' + digit);
    EXPECT_EQ(StandardCodeLetter(1 | 512), '*');
    EXPECT_EQ(StandardCodeLetter(MISSING_CODE), 'N');
    EXPECT_EQ(StandardCodeLetter(GAP_CODE), '-');
    // 1024 is 1 << 10, one bit past the digit 9.
    EXPECT_EQ(StandardCodeLetter(1024), ' ');
}

TEST_F(StateCodes, ReservedSymbolsComeAfterTheStatesInTheirOrderPerType) {
    // Both still 'z': a gap for the sequence types, missing for standard data.
    for (int type : {DATA_DNA, DATA_RNA, DATA_PROTEIN, DATA_RESTRICTION})
        EXPECT_EQ(Code('z', type), GAP_CODE) << type;
    // With gap and missing set to the same symbol, the one tested first wins, and standard data
    // tests missing first. Reordering those tests in CharacterCode would change the code that such
    // a cell gets.
    EXPECT_EQ(Code('z', DATA_STANDARD), MISSING_CODE);

    SetSymbols('-', '?', '.');
    for (int type : {DATA_DNA, DATA_PROTEIN, DATA_RESTRICTION, DATA_STANDARD}) {
        EXPECT_EQ(Code('-', type), GAP_CODE);
        EXPECT_EQ(Code('?', type), MISSING_CODE);
        // The match symbol has no code of its own, as CharacterCode sees a single symbol and not
        // the cell that it refers to.
        EXPECT_EQ(Code('.', type), -1);
    }
    // A state letter chosen as the missing symbol still reads as the state.
    SetSymbols('-', 'N', '.');
    // States are looked up before the reserved symbols. N is all four bases (15) for DNA and the
    // third amino acid (4) for protein; standard data has no such state, so only there does it
    // read as missing.
    EXPECT_EQ(Code('N', DATA_DNA), BasesCode("ACGT"));
    EXPECT_EQ(Code('N', DATA_PROTEIN), 1 << 2);
    EXPECT_EQ(Code('N', DATA_STANDARD), MISSING_CODE);
}

TEST_F(StateCodes, ContinuousAndUnknownTypes) {
    std::string out;
    // 77 is a marker: for continuous data the call returns 0 but must leave the caller's code as
    // it was.
    int code = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CharacterCode('1', &code, DATA_CONTINUOUS), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 77);
    EXPECT_EQ(out, "   CharacterCode function cannot check continuous charactes\n");
    EXPECT_EQ(Code('A', DATA_MIXED, &out), -1);
    EXPECT_EQ(out, "   Unrecognized character type (6)\n");
    // Continuous cells are stored as whole thousandths, so -2500 reads as -2.5.
    EXPECT_DOUBLE_EQ(ContinuousValue(-2500), -2.5);
}

// The highest state is the 1-based position of the top set bit: 8 gives 4, 6 (binary 110) gives 3,
// and an empty code gives 0. Continuous values are not bit sets, so 3000 gives 0 as well.
TEST_F(StateCodes, HighestStateAndBitCounts) {
    struct Row {
        int code, type, highest;
    };
    const Row rows[] = {
        {1, DATA_DNA, 1},       {8, DATA_DNA, 4},           {15, DATA_DNA, 4},         {512, DATA_STANDARD, 10},
        {0, DATA_DNA, 0},       {3000, DATA_CONTINUOUS, 0}, {1 << 19, DATA_PROTEIN, 20}, {6, DATA_RESTRICTION, 3},
    };
    for (const Row &row : rows)
        EXPECT_EQ(HighestStateIndex(row.code, row.type), row.highest) << row.code;
    // The values are unsigned because std::popcount requires it. The cast makes 0x80000000 and
    // 0xffffffff negative, so the count must also cope with the sign bit: 1 and 32 bits.
    for (unsigned int x : {0u, 1u, 5u, 1023u, 0x80000000u, 0xffffffffu, 10000000u})
        EXPECT_EQ(CountBits(static_cast<int>(x)), std::popcount(x)) << x;
}

// A gap counts as missing, and neither a gap nor a missing cell counts as ambiguous, however many
// bits its code has. Code 5 is A or G and so is ambiguous; 4 is G alone and is not. Continuous
// cells are neither, even when they hold MISSING_CODE.
TEST_F(StateCodes, MissingAndAmbiguousCells) {
    struct Row {
        int code, type, missing, ambig;
    };
    const Row rows[] = {
        {MISSING_CODE, DATA_DNA, 1, 0}, {GAP_CODE, DATA_STANDARD, 1, 0}, {5, DATA_DNA, 0, 1},
        {4, DATA_DNA, 0, 0},            {1 | 512, DATA_STANDARD, 0, 1}, {MISSING_CODE, DATA_CONTINUOUS, 0, 0},
        {3000, DATA_CONTINUOUS, 0, 0},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(IsMissing(row.code, row.type), row.missing) << row.code;
        EXPECT_EQ(IsAmbig(row.code, row.type), row.ambig) << row.code;
    }
    testing::internal::CaptureStdout();
    // An unknown type answers 0 and prints a notice, so the expected text lists the two calls in
    // the order they are made.
    EXPECT_EQ(IsAmbig(5, 0), 0);
    EXPECT_EQ(IsMissing(MISSING_CODE, 9), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown datatype in \"IsAmbig\"\nUnknown datatype in \"IsMissing\"\n");
}

} // namespace
