/*
 * Translates between the symbols of a character matrix and the int codes of its cells. A state is
 * one bit and an ambiguous cell is the union of its states' bits, while missing and gap have
 * reserved codes outside those sets. CharacterCode tries the table of the data type first and the
 * reserved symbols after it. The letter functions turn codes back into text for display, and the
 * predicates must set the reserved codes apart before they look at bits.
 */
#include "interpreter/state_codes.h"

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"

namespace {

// ORDER MATTERS: a letter's position is its state's bit.
const char proteinLetters[] = "ARNDCQEGHILKMFPSTWYV";
// Letter of each nucleotide code 1 to 15 (index 0 unused).
const char dnaLetters[] = " ACMGRSVTWYHKDBN";

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A, C, G and T are the bits 1, 2, 4 and 8, and an ambiguity letter is their sum: R is A or G, 1 +
// 4 = 5. A result of 0 means that the symbol is not in the table, here and in the other code
// functions.
int NucleotideCode(char symbol) {
    switch (ToUpper(symbol)) {
    case 'A': return 1;
    case 'C': return 2;
    case 'G': return 4;
    case 'T':
    case 'U': return 8;
    case 'M': return 3;
    case 'R': return 5;
    case 'W': return 9;
    case 'S': return 6;
    case 'Y': return 10;
    case 'K': return 12;
    case 'V': return 7;
    case 'H': return 11;
    case 'D': return 13;
    case 'B': return 14;
    case 'N': return 15;
    default: return 0;
    }
}

// The position in proteinLetters gives the bit: N stands at index 2 and gets 1 << 2 = 4.
int ProteinCode(char symbol) {
    char upper = ToUpper(symbol);
    for (int i = 0; proteinLetters[i] != '\0'; i++)
        if (proteinLetters[i] == upper)
            return 1 << i;
    return 0;
}

int RestrictionCode(char symbol) {
    if (symbol == '0' || symbol == 'A' || symbol == 'a')
        return 1;
    if (symbol == '1' || symbol == 'B' || symbol == 'b')
        return 2;
    return 0;
}

// The digit is the bit number, so '3' gives 8.
int StandardCode(char symbol) { return (symbol >= '0' && symbol <= '9') ? 1 << (symbol - '0') : 0; }

// Code of a reserved symbol; standard data tests the missing symbol first.
int ReservedCode(char symbol, int missingFirst) {
    if (missingFirst && symbol == missingChar)
        return MISSING_CODE;
    // When the gap and missing symbols are the same character, standard data reads it as missing
    // and the other types as a gap.
    if (symbol == gapChar)
        return GAP_CODE;
    if (symbol == missingChar)
        return MISSING_CODE;
    return 0;
}

// Subtracting 1 flips the lowest set bit and the zeros below it, so the product is 0 for a single
// bit: 4 & 3 is 0, but 6 & 5 is 4.
int IsSingleState(int code) { return code > 0 && (code & (code - 1)) == 0; }

// Needs a positive code, since with 0 the loop condition would never be met. The callers test
// IsSingleState first.
int BitIndex(int code) {
    int i = 0;
    while ((code >> i) != 1)
        i++;
    return i;
}

} // namespace

int CharacterCode(char symbol, int *code, int dataType) {
    int state = 0;
    const char *typeName = nullptr;
    switch (dataType) {
    case DATA_DNA:
    case DATA_RNA: state = NucleotideCode(symbol); typeName = "DNA/RNA"; break;
    case DATA_PROTEIN: state = ProteinCode(symbol); typeName = "Protein"; break;
    case DATA_RESTRICTION: state = RestrictionCode(symbol); typeName = "Restriction"; break;
    case DATA_STANDARD: state = StandardCode(symbol); typeName = "Standard"; break;
    case DATA_CONTINUOUS:
        PrintMessage("%s   CharacterCode function cannot check continuous charactes\n", messageIndent);
        return 0;
    default:
        PrintMessage("%s   Unrecognized character type (%d)\n", messageIndent, dataType);
        return 1;
    }
    // The state table has precedence: if N is the missing symbol of DNA data, it is still stored
    // as 15.
    if (state == 0)
        state = ReservedCode(symbol, dataType == DATA_STANDARD);
    if (state == 0) {
        PrintMessage("%s   Unrecognized %s character %c\n", messageIndent, typeName, symbol);
        return 1;
    }
    *code = state;
    return 0;
}

int HighestStateIndex(int code, int dataType) {
    if (dataType == DATA_CONTINUOUS || code == 0)
        return 0;
    // Unsigned, so that the shift brings in zeros and the loop ends. Code 5 takes three shifts and
    // gives 3.
    unsigned int bits = static_cast<unsigned int>(code);
    int index = 0;
    while (bits != 0) {
        bits >>= 1;
        index++;
    }
    return index;
}

int CountBits(int x) {
    unsigned int bits = static_cast<unsigned int>(x);
    int n = 0;
    // Each pass clears the lowest set bit: 12 becomes 8, then 0, which counts 2.
    for (; bits != 0; bits &= bits - 1)
        n++;
    return n;
}

int IsAmbig(int code, int dataType) {
    // The range test relies on the types from DNA to standard being numbered without a gap. The
    // reserved codes are excluded first because, as plain numbers, they have several bits set.
    if (dataType >= DATA_DNA && dataType <= DATA_STANDARD)
        return (code != MISSING_CODE && code != GAP_CODE && CountBits(code) > 1) ? 1 : 0;
    if (dataType != DATA_CONTINUOUS)
        PrintMessage("Unknown datatype in \"IsAmbig\"\n");
    return 0;
}

int IsMissing(int code, int dataType) {
    // A gap counts as missing here.
    if (dataType >= DATA_DNA && dataType <= DATA_STANDARD)
        return (code == MISSING_CODE || code == GAP_CODE) ? 1 : 0;
    if (dataType != DATA_CONTINUOUS)
        PrintMessage("Unknown datatype in \"IsMissing\"\n");
    return 0;
}

char DnaCodeLetter(int code) {
    // RNA uses the same letters, so a cell read from U has code 8 and is shown as T.
    if (code >= 1 && code <= 15)
        return dnaLetters[code];
    if (code == MISSING_CODE)
        return '?';
    if (code == GAP_CODE)
        return '-';
    return ' ';
}

char ProteinCodeLetter(int code) {
    if (code == MISSING_CODE)
        return '?';
    if (code == GAP_CODE)
        return '-';
    // Twenty amino acids fill the bits 0 to 19. Code 4 gives N, while 12 combines N and D and is
    // shown as '*'.
    if (code > 0 && code < (1 << 20))
        return IsSingleState(code) ? proteinLetters[BitIndex(code)] : '*';
    return ' ';
}

char RestrictionCodeLetter(int code) {
    switch (code) {
    case 1: return '0';
    case 2: return '1';
    case 3: return '*';
    case MISSING_CODE: return 'N';
    case GAP_CODE: return '-';
    default: return ' ';
    }
}

char StandardCodeLetter(int code) {
    if (code == MISSING_CODE)
        return 'N';
    if (code == GAP_CODE)
        return '-';
    // Ten digits fill the bits 0 to 9, so valid state sets stay below 1024.
    if (code > 0 && code < (1 << 10))
        return IsSingleState(code) ? static_cast<char>('0' + BitIndex(code)) : '*';
    return ' ';
}

// The inverse of CONTINUOUS_SCALE, written as its own literal, so the two must change together:
// code 1234 gives 1.234.
double ContinuousValue(int code) { return code * 0.001; }
