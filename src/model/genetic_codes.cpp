/*
 * Turns a division's code word into lookup tables for its codons. It starts from the standard
 * code, overwrites the few codons in which the named code differs, and then lists the codons that
 * are not stops in rising index order. The letters in the constant tables become amino-acid
 * numbers on the way, and the results go into the shared division record.
 */
#include "model/genetic_codes.h"

#include <cstring>

#include "model/division_model.h"

namespace {

// The position in this string plus 1 is the amino-acid number, so reordering it renumbers every
// table: M is at position 12 and becomes 13.
constexpr char kAminoAcidLetters[] = "ARNDCQEGHILKMFPSTWYV";

// The standard code in codon-index order (first position slowest, A C G T);
// '*' is a stop codon.
constexpr char kStandardCode[NUM_CODONS + 1] =
    "KNKNTTTTRSRSIIMI"   // A..
    "QHQHPPPPRRRRLLLL"   // C..
    "EDEDAAAAGGGGVVVV"   // G..
    "*Y*YSSSS*CWCLFLF";  // T..

struct CodonChange {
    const char *codon;
    char aminoAcid;
};

// Unused slots are zero-initialised, so their null codon ends the list. Yeast fills all six and
// ends with the array; a longer list needs a larger array.
struct CodeVariant {
    const char *word;
    CodonChange changes[6];  // ends at the first empty codon
};

// Departures from the standard code; the first matching word wins.
constexpr CodeVariant kCodeVariants[] = {
    {"Universal", {}},
    {"Vertmt", {{"AGA", '*'}, {"AGG", '*'}, {"ATA", 'M'}, {"TGA", 'W'}}},
    {"Mycoplasma", {{"TGA", 'W'}}},
    {"Yeast",
     {{"ATA", 'M'}, {"CTA", 'T'}, {"CTC", 'T'}, {"CTG", 'T'}, {"CTT", 'T'}, {"TGA", 'W'}}},
    {"Ciliates", {{"TAA", 'Q'}, {"TAG", 'Q'}}},
    {"Metmt", {{"AGA", 'S'}, {"AGG", 'S'}, {"ATA", 'M'}, {"TGA", 'W'}}},
};

// Any letter other than A, C or G counts as T.
int NucleotideIndex(char base) {
    switch (base) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    default: return 3;
    }
}

// TGA gives 16 * 3 + 4 * 2 + 0 = 56, where kStandardCode has '*'.
int CodonIndex(const char *codon) {
    return 16 * NucleotideIndex(codon[0]) + 4 * NucleotideIndex(codon[1]) +
           NucleotideIndex(codon[2]);
}

// The letter must be '*' or occur in kAminoAcidLetters, as the strchr result is used without a
// null test.
int AminoAcidNumber(char letter) {
    if (letter == '*')
        return STOP_CODON_AA;
    return static_cast<int>(std::strchr(kAminoAcidLetters, letter) - kAminoAcidLetters) + 1;
}

}  // namespace

void BuildCodonTables(int division) {
    DivisionModel &m = divisionModels[division];
    for (int c = 0; c < NUM_CODONS; c++)
        m.codonAa[c] = AminoAcidNumber(kStandardCode[c]);

    for (const CodeVariant &variant : kCodeVariants) {
        if (std::strcmp(m.code, variant.word) != 0)
            continue;
        for (const CodonChange &change : variant.changes) {
            if (change.codon == nullptr)
                break;
            m.codonAa[CodonIndex(change.codon)] = AminoAcidNumber(change.aminoAcid);
        }
        break;
    }

    // n runs behind c by the number of stops passed so far. Slots after the last sense codon keep
    // their old contents, so a reader needs the sense-codon count as its limit.
    int n = 0;
    for (int c = 0; c < NUM_CODONS; c++) {
        if (m.codonAa[c] == STOP_CODON_AA)
            continue;
        // Undoes CodonIndex: 56 splits into 3, 2, 0, which is TGA.
        m.senseCodonNucs[n][0] = c / 16;
        m.senseCodonNucs[n][1] = (c / 4) % 4;
        m.senseCodonNucs[n][2] = c % 4;
        m.senseCodonAa[n] = m.codonAa[c];
        n++;
    }
}
