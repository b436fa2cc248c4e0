// Standard (morphological) characters: each pattern's state count and
// ordering class, and where its transition matrices lie in the division's
// part of a node's transition-probability block.
#pragma once

// One allocation of four blocks of T ints each, T the patterns of all
// standard divisions; the divisions' chain models point into them.
extern int *stdType;          // ordering per pattern: 0 unordered, 1 ordered
extern int *stdStates;        // state count per pattern
extern int *stdTransProbPos;  // offset of the pattern's transition matrices
extern int *stdFreqPos;       // position of the pattern's state frequencies

// Classifies the patterns of every standard division and fills its class
// flags, betaCatCount and gammaCatCount. Returns 0, or 1 after a character
// that no model serves (message printed).
int ClassifyStdChars();
