// Division lists "(all)" and "(1,3-4)" of Lset and Prset Applyto and of
// every Link and Unlink parameter, and the closing report of Lset and Prset.
#pragma once

#include "model/division_model.h"

// 1 where the Applyto list of the current Lset or Prset names the division
// (entry d for division d + 1); all 0 means every division. Lives until the
// first parameter of the next Lset or Prset.
extern int applytoParts[MAX_DIVISIONS];

// State of the list being read, shared by every list of the model commands;
// half-read state, which every command word clears (parser_state.h).
extern int &listFrom;     // pending 1-based number, -1 for none
extern int &listSawDash;  // 1 while a range a-b is open
extern int &listSawComma; // 1 after a "," until the next number is taken

// What the model commands print without a matrix.
constexpr const char NO_MATRIX_FOR_MODEL_TEXT[] = "%s   A matrix must be specified before the model can be defined\n";

// numActiveDivisions held to 0 to MAX_DIVISIONS, as a bound for indexing
// the division arrays whatever the partition code left.
int ActiveDivisionBound();

// Number of divisions 1 to numActiveDivisions marked in applytoParts.
int CountApplytoParts();

// The start of every Lset and Prset parameter call: without a matrix the
// command is refused, its first parameter empties applytoParts, and a
// parameter-name token is taken with "=" expected next. Returns 0 or 1
// when the call ends there, MODEL_PARM_GOES_ON when the handler goes on
// to read the token.
constexpr int MODEL_PARM_GOES_ON = -1;
int BeginModelParm();

// A list of numbers such as "(1,3-5)" marks flags, a row of MAX_DIVISIONS
// ints, entry n - 1 for number n. The division lists and the constraint
// list of Topologypr read it alike and differ in these.
struct NumberListKind {
    int (*largest)();          // the highest number the list takes
    const char *noneDefined;   // nullptr, or the refusal while largest() is 0
    const char *unreadable;    // a token that is no whole number (its "%s")
    const char *tooSmall;      // a number below 1
    const char *tooLarge;      // a number above largest()
    // Takes a name token, marking flags or refusing it with a message;
    // sets the kinds accepted next. Returns 0 or 1.
    int (*readName)(const char *token, int *flags);
    int afterComma;            // the kinds accepted after ","
};

// Feeds one token of a list of kind, from its "(" to its ")", into flags.
// expectedTokens must already be narrowed to the token's kind. Sets the
// kinds accepted next, except after ")", where the caller decides. A
// refused token marks nothing. Returns 0 or 1.
int ReadNumberListToken(const char *token, int *flags, const NumberListKind &kind);

// A list of divisions: a name other than "All", a number that is not a
// whole number, below 1 or above numActiveDivisions is refused.
int ReadDivisionListToken(const char *token, int *flags);

// Converts a number token that must be a whole number written in digits
// alone; a value past the int range becomes INT_MAX so that every range
// test refuses it. Returns 0, or 1 without a message when the token is no
// whole number.
int ReadWholeNumberToken(const char *token, int *value);

// The closing lines of Lset ("likelihood") and Prset ("prior") naming the
// divisions that the command applied to.
void PrintApplytoReport(const char *modelKind);
