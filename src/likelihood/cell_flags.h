// The states a matrix cell allows, one flag per state: a missing or gap
// cell, and one that allows nothing, allow every state.
#pragma once

constexpr int NUM_NUCLEOTIDES = 4;
constexpr int NUM_AMINO_ACID_STATES = 20;

// flags[i] for A, C, G, T.
void NucCodeToFlags(int cell, int flags[NUM_NUCLEOTIDES]);
// flags[i] for A R N D C Q E G H I L K M F P S T W Y V.
void AaCodeToFlags(int cell, int flags[NUM_AMINO_ACID_STATES]);
