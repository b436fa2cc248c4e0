/*
 * Reads parenthesized number lists one token per call, marks the numbers in a row of flags, and
 * reports which divisions a model command applied to. On entry expectedTokens tells
 * ReadNumberListToken the kind of the current token, and on return it holds the kinds accepted
 * next. Between calls the pending number and the dash and comma flags live in one shared state, so
 * only one list can be read at a time. A NumberListKind supplies the limit, the messages and the
 * handling of names.
 */
#include "model/division_list.h"

#include <climits>

#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "interpreter/number_tokens.h"

int applytoParts[MAX_DIVISIONS];

namespace {

// The list being read and whether this Lset or Prset has had a parameter.
struct ModelListReading {
    // Stays 0 until BeginModelParm sees the command's first parameter.
    int parmSeen = 0;
    int listFrom = -1;
    int listSawDash = 0;
    int listSawComma = 0;
};
HalfRead<ModelListReading> reading;

} // namespace

// With constinit the references are bound at compile time, before any dynamic initializer in
// another file could use them.
constinit int &listFrom = reading.listFrom;
constinit int &listSawDash = reading.listSawDash;
constinit int &listSawComma = reading.listSawComma;

namespace {

// Numbers are 1-based and both ends are included. Nothing is checked here, so from must be at
// least 1 and to must fit the row.
void MarkRange(int *flags, int from, int to) {
    for (int number = from; number <= to; number++)
        flags[number - 1] = 1;
}

// A number stays pending until the next token shows whether it opens a range. In "(1,3-5)" 1
// waits, 3 marks 1 and waits in turn, and 5 marks 3 to 5 and leaves nothing pending.
void TakeListNumber(int n, int *flags) {
    if (listFrom == -1) {
        listFrom = n;
        // In "(1-2,4-6)" the comma before 4 must be forgotten here, or 6 would find both flags set
        // and match no branch.
        listSawComma = 0;
    } else if (listSawDash == 1 && listSawComma == 0) {
        MarkRange(flags, listFrom, n); // nothing when n < listFrom
        listFrom = -1;
        listSawDash = 0;
    } else if (listSawDash == 0 && listSawComma == 1) {
        MarkRange(flags, listFrom, listFrom);
        listFrom = n;
        listSawComma = 0;
    }
    expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_DASH) | TokenBit(TOK_RPAREN);
}

int ReadListNumber(const char *token, int *flags, const NumberListKind &kind) {
    int n = 0;
    const char *refusal = nullptr;
    // Parsing comes first because the later tests need n. An empty set is tested before the range
    // so that it gets its own message where the kind has one.
    if (ReadWholeNumberToken(token, &n) != 0)
        refusal = kind.unreadable;
    else if (kind.noneDefined != nullptr && kind.largest() == 0)
        refusal = kind.noneDefined;
    else if (n < 1)
        refusal = kind.tooSmall;
    else if (n > kind.largest())
        refusal = kind.tooLarge;
    if (refusal != nullptr) {
        PrintMessage("%s   ", messageIndent);
        // The refusal serves as the format; texts without "%s" ignore the token.
        PrintMessage(refusal, token);
        PrintMessage("\n");
        return 1;
    }
    TakeListNumber(n, flags);
    return 0;
}

int ReadAllDivisions(const char *token, int *flags) {
    // A result of 0 means that the names do not match.
    if (CompareNames(token, "All") == 0) {
        PrintMessage("%s   Do not understand delimiter \"%s\"\n", messageIndent, token);
        return 1;
    }
    MarkRange(flags, 1, ActiveDivisionBound());
    // Only ")" may follow, so "All" cannot be combined with numbers.
    expectedTokens = TokenBit(TOK_RPAREN);
    return 0;
}

// Only a number is accepted after a comma, so "All" can stand only directly after "(".
const NumberListKind divisionList = {ActiveDivisionBound,
                                     nullptr,
                                     "Do not understand delimiter \"%s\"",
                                     "Partition delimiter must be at least 1",
                                     "Partition delimiter is too large",
                                     ReadAllDivisions,
                                     TokenBit(TOK_NUMBER)};

} // namespace

int ActiveDivisionBound() {
    if (numActiveDivisions < 0)
        return 0;
    return numActiveDivisions > MAX_DIVISIONS ? MAX_DIVISIONS : numActiveDivisions;
}

int CountApplytoParts() {
    int count = 0;
    for (int d = 0; d < ActiveDivisionBound(); d++)
        if (applytoParts[d] == 1)
            count++;
    return count;
}

int BeginModelParm() {
    if (RefuseWithoutMatrix(NO_MATRIX_FOR_MODEL_TEXT) == 1)
        return 1;
    // Only the first parameter clears the marks, so an Applyto list survives the parameters that
    // follow it in the same command.
    if (reading.parmSeen == 0) {
        reading.parmSeen = 1;
        for (int &flag : applytoParts)
            flag = 0;
    }
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    return MODEL_PARM_GOES_ON;
}

int ReadWholeNumberToken(const char *token, int *value) {
    int result = ParseWholeNumber(token, value);
    if (result == 2)
        *value = INT_MAX; // too large for any bound the callers test
    // An overflow also returns 0, so the list reader reports it as too large rather than
    // unreadable.
    return result == 1 ? 1 : 0;
}

int ReadNumberListToken(const char *token, int *flags, const NumberListKind &kind) {
    // Each "(" starts afresh: a new list replaces the earlier marks, which are lost even if a
    // later token is refused.
    if (expectedTokens == TokenBit(TOK_LPAREN)) {
        for (int d = 0; d < MAX_DIVISIONS; d++)
            flags[d] = 0;
        listFrom = -1;
        listSawDash = 0;
        listSawComma = 0;
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NAME))
        return kind.readName(token, flags);
    if (expectedTokens == TokenBit(TOK_NUMBER))
        return ReadListNumber(token, flags, kind);
    if (expectedTokens == TokenBit(TOK_DASH)) {
        listSawDash = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_COMMA)) {
        listSawComma = 1;
        expectedTokens = kind.afterComma;
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_RPAREN)) {
        // A last number without a range is marked only here, such as the 3 in "(1,3)".
        if (listFrom != -1)
            MarkRange(flags, listFrom, listFrom);
        listFrom = -1;
        return 0;
    }
    return 1;
}

int ReadDivisionListToken(const char *token, int *flags) { return ReadNumberListToken(token, flags, divisionList); }

void PrintApplytoReport(const char *modelKind) {
    int count = CountApplytoParts();
    if (numActiveDivisions == 1) {
        PrintMessage("%s   Successfully set %s model parameters\n", messageIndent, modelKind);
        return;
    }
    // No marks at all means every division, so 0 is reported like a full count.
    if (count == 0 || count == numActiveDivisions) {
        PrintMessage("%s   Successfully set %s model parameters to all\n", messageIndent, modelKind);
        PrintMessage("%s   applicable data partitions \n", messageIndent);
        return;
    }
    // The last marked division must be known in advance to place the "and". Divisions 1, 3 and 4
    // print as "1, 3, and 4", while 1 and 3 print as "1 and 3" without a comma.
    int last = 0;
    for (int d = 0; d < ActiveDivisionBound(); d++)
        if (applytoParts[d] == 1)
            last = d + 1;
    PrintMessage("%s   Successfully set %s model parameters to\n", messageIndent, modelKind);
    PrintMessage(count == 1 ? "%s   partition" : "%s   partitions", messageIndent);
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (applytoParts[d] != 1)
            continue;
        int j = d + 1;
        PrintMessage(j == last && count > 1 ? " and %d" : " %d", j);
        if (count > 2 && j != last)
            PrintMessage(",");
    }
    PrintMessage(" (if applicable)\n");
}
