/*
 * Compares the codon tables that BuildCodonTables derives from a division's code word with the
 * published amino acid strings. The strings list codons in T C A G order while the model indexes
 * them in A C G T order, so ExpectedCodonAa translates before anything is compared. UseCode stores
 * a word and rebuilds the tables of one division, and the tests then read codonAa and the sense
 * codon lists. The records are global, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interpreter/matrix_storage.h"
#include "model/division_model.h"
#include "model/genetic_codes.h"

namespace {

// NCBI translation tables 1 to 6 as published: amino acids of the 64
// codons with the bases in the order T C A G, first position slowest.
struct PublishedCode {
    const char *word;
    int ncbiTable;
    const char *aminoAcids;
    // Equals 64 minus the stops in the string, and is also the state count of a codon model under
    // this code.
    int senseCodons;
};

const PublishedCode kPublishedCodes[] = {
    {"Universal", 1, "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG", 61},
    {"Vertmt", 2, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG", 60},
    {"Yeast", 3, "FFLLSSSSYY**CCWWTTTTPPPPHHQQRRRRIIMMTTTTNNKKSSRRVVVVAAAADDEEGGGG", 62},
    {"Mycoplasma", 4, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG", 62},
    {"Metmt", 5, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSSSVVVVAAAADDEEGGGG", 62},
    {"Ciliates", 6, "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG", 63},
};

int AcgtIndex(char base) { return static_cast<int>(std::strchr("ACGT", base) - "ACGT"); }

// Amino acids are numbered from 1 in the order of the string below, so A is 1 and V is 20; a stop
// is 21. The letter must be one of these.
int AminoAcidNumber(char letter) {
    if (letter == '*')
        return 21;
    const char *order = "ARNDCQEGHILKMFPSTWYV";
    return static_cast<int>(std::strchr(order, letter) - order) + 1;
}

// The published table rewritten in our codon-index order (A C G T).
void ExpectedCodonAa(const char *aminoAcids, int *expected) {
    // Position t is split into three base-4 digits, each looked up in T C A G. For t = 10 the
    // digits are 0, 2, 2, which spell TAA; with A C G T counted from 0 that is index 16 * 3 + 0 +
    // 0 = 48.
    const char *tcag = "TCAG";
    for (int t = 0; t < 64; t++) {
        int index = 16 * AcgtIndex(tcag[t / 16]) + 4 * AcgtIndex(tcag[(t / 4) % 4]) +
                    AcgtIndex(tcag[t % 4]);
        expected[index] = AminoAcidNumber(aminoAcids[t]);
    }
}

// Inverse of the index formula, for failure messages: 49 gives the digits 3, 0, 1 and so TAC.
std::string CodonName(int index) {
    const char *acgt = "ACGT";
    return {acgt[index / 16], acgt[(index / 4) % 4], acgt[index % 4]};
}

// Storing the word alone leaves the old tables in place; the rebuild has to follow it.
void UseCode(int division, const char *word) {
    std::strcpy(divisionModels[division].code, word);
    BuildCodonTables(division);
}

class GeneticCodes : public testing::Test {
  protected:
    void SetUp() override { ResetDivisionModels(); }
};

TEST_F(GeneticCodes, TablesMatchThePublishedCodes) {
    for (const PublishedCode &code : kPublishedCodes) {
        SCOPED_TRACE(code.word);
        // Every code goes into the same record, so entries left over from the code before would be
        // caught.
        UseCode(2, code.word);
        const DivisionModel &m = divisionModels[2];

        int expected[64];
        ExpectedCodonAa(code.aminoAcids, expected);
        for (int c = 0; c < 64; c++)
            EXPECT_EQ(m.codonAa[c], expected[c]) << CodonName(c);

        // The sense list walks the non-stop codons in index order.
        int n = 0;
        for (int c = 0; c < 64; c++) {
            if (expected[c] == 21)
                continue;
            ASSERT_LT(n, 64);
            EXPECT_EQ(16 * m.senseCodonNucs[n][0] + 4 * m.senseCodonNucs[n][1] +
                          m.senseCodonNucs[n][2],
                      c)
                << "sense codon " << n;
            EXPECT_EQ(m.senseCodonAa[n], expected[c]) << "sense codon " << n;
            n++;
        }
        // n was counted from the published string, so this checks the expected count in the row,
        // not the model.
        EXPECT_EQ(n, code.senseCodons);

        // A codon model has one state per sense codon.
        divisionModels[2].dataType = DATA_DNA;
        std::strcpy(divisionModels[2].nucmodel, "Codon");
        EXPECT_EQ(GetDataStateCount(2), code.senseCodons);
    }
}

TEST_F(GeneticCodes, UniversalSenseListEnds) {
    // No UseCode here: the reset in SetUp must already have built the Universal tables.
    const DivisionModel &m = divisionModels[0];
    EXPECT_EQ(m.senseCodonNucs[0][0] * 16 + m.senseCodonNucs[0][1] * 4 + m.senseCodonNucs[0][2],
              0);  // AAA
    EXPECT_EQ(m.senseCodonAa[0], 12);  // lysine
    // Universal has 61 sense codons, so 60 is the last entry.
    EXPECT_EQ(m.senseCodonNucs[60][0] * 16 + m.senseCodonNucs[60][1] * 4 +
                  m.senseCodonNucs[60][2],
              63);                      // TTT
    EXPECT_EQ(m.senseCodonAa[60], 14);  // phenylalanine
}

TEST_F(GeneticCodes, UnknownWordGivesTheStandardCode) {
    int standard[64];
    ExpectedCodonAa(kPublishedCodes[0].aminoAcids, standard);
    UseCode(5, "universal");  // the words are compared exactly
    for (int c = 0; c < 64; c++)
        EXPECT_EQ(divisionModels[5].codonAa[c], standard[c]) << CodonName(c);
}

TEST_F(GeneticCodes, SwitchingBackRebuildsEveryTable) {
    UseCode(1, "Ciliates");
    UseCode(1, "Universal");
    const DivisionModel &m = divisionModels[1];
    EXPECT_EQ(m.codonAa[48], 21);  // TAA
    EXPECT_EQ(m.codonAa[50], 21);  // TAG
    // TAC is followed directly by TAT once TAA and TAG are stops again.
    for (int n = 0; n < 60; n++) {
        int codon = 16 * m.senseCodonNucs[n][0] + 4 * m.senseCodonNucs[n][1] +
                    m.senseCodonNucs[n][2];
        // Index 49 is TAC. Under Ciliates the next entry would be 50, TAG; here it must be 51.
        if (codon == 49) {
            EXPECT_EQ(16 * m.senseCodonNucs[n + 1][0] + 4 * m.senseCodonNucs[n + 1][1] +
                          m.senseCodonNucs[n + 1][2],
                      51);
            return;
        }
    }
    ADD_FAILURE() << "TAC is not a sense codon";
}

}  // namespace
