// Codon tables of the genetic codes that Lset Code offers.
#pragma once

constexpr int NUM_CODONS = 64;
constexpr int STOP_CODON_AA = 21;

// Rebuilds codonAa and the two sense-codon tables of the division's record
// (0-based) from its code word; an unknown word gives the standard code.
// Codon index 16 i + 4 j + k for nucleotides i, j, k (0 A, 1 C, 2 G, 3 T);
// amino acids 1 to 20 in the order A R N D C Q E G H I L K M F P S T W Y V.
void BuildCodonTables(int division);
