// The int code of every matrix cell and the small predicates on codes.
#pragma once

// Reserved codes, the same for every data type; neither is a state set.
constexpr int MISSING_CODE = 10000000;
constexpr int GAP_CODE = 10000001;
// A continuous cell holds its value times this factor, truncated to an int.
constexpr double CONTINUOUS_SCALE = 1000.0;

// Stores in *code the code of symbol for dataType (1 to 5). Returns 0, or 1
// with a message for a symbol outside the type's table or an unknown type.
// Continuous data (7) prints a note and returns 0 without storing a code.
int CharacterCode(char symbol, int *code, int dataType);
// 1-based position of the highest set bit; 0 for code 0 or continuous data.
int HighestStateIndex(int code, int dataType);
int CountBits(int x);
int IsAmbig(int code, int dataType);
int IsMissing(int code, int dataType);

char DnaCodeLetter(int code);
char ProteinCodeLetter(int code);
char RestrictionCodeLetter(int code);
char StandardCodeLetter(int code);
double ContinuousValue(int code);
