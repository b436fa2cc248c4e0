// What one compressed column of a restriction or standard division shows:
// the states that every observed cell contains, and whether the column is
// variable and parsimony-informative.
#pragma once

constexpr int NUM_CLASSIFIED_STATES = 10;

// The column to inspect: row r of it is base[r * rowLength + column].
struct PatternColumn {
    const int *base;
    int rowLength;
    int rows;
    int column;
};

struct PatternClass {
    int dataType;   // given: of the division
    int ctype;      // given: 1 ordered
    int numStates;  // given: of the character
    int stateInAll[NUM_CLASSIFIED_STATES]; // 1: every observed cell contains the state
    int variable;
    int informative; // restriction data: equals variable
};

// Fills the last twelve fields of cls. A cell is observed when it is
// neither missing nor a gap and has fewer states than the character.
void ClassifyPattern(const PatternColumn &col, PatternClass *cls);
