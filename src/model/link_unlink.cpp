/*
 * Carries out Link and Unlink in two stages. While the command is read, each closed division list
 * is copied into the scratch row of its parameter kind; when the command ends, the marked cells
 * get new numbers from the shared counter. Both commands then clear the scratch table, so that no
 * mark reaches the next one.
 */
#include "model/link_unlink.h"

#include <cstring>

#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "model/division_list.h"
#include "model/link_table.h"

namespace {

// The Link or Unlink command being read.
struct LinkReading {
    int tempLinkParts[MAX_DIVISIONS] = {};                 // divisions listed inside the parentheses
    int tempLinkTable[NUM_PARAM_KINDS][MAX_DIVISIONS] = {}; // 1 = division listed for that kind
};
HalfRead<LinkReading> reading;

// Needs the full name in exact case; the null names are skipped because strcmp cannot take them.
int KindOfLinkName(const char *parmName) {
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        if (paramKindLinkNames[k] != nullptr && std::strcmp(paramKindLinkNames[k], parmName) == 0)
            return k;
    return -1;
}

void ClearTempLinkTable() {
    for (auto &row : reading.tempLinkTable)
        for (int &mark : row)
            mark = 0;
}

} // namespace

int DoLinkUnlinkParm(const char *parmName, const char *token) {
    if (RefuseWithoutMatrix(NO_MATRIX_FOR_MODEL_TEXT) == 1)
        return 1;
    // The equality tests work only if expectedTokens holds the single bit of the token in hand.
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_LPAREN);
        return 0;
    }
    // Noted before the list reader is called, so the test below still refers to the token now
    // being read.
    int closing = expectedTokens == TokenBit(TOK_RPAREN);
    if (ReadDivisionListToken(token, reading.tempLinkParts) != 0)
        return 1;
    if (closing) {
        int kind = KindOfLinkName(parmName);
        if (kind < 0)
            return 1;
        // The row is assigned, not merged, so a kind named twice in one command keeps its last
        // list.
        for (int d = 0; d < ActiveDivisionBound(); d++)
            reading.tempLinkTable[kind][d] = reading.tempLinkParts[d];
        expectedTokens = TokenBit(TOK_SEMICOLON) | TokenBit(TOK_PARAMETER);
    }
    return 0;
}

int DoLink() {
    PrintMessage("%s   Linking\n", messageIndent);
    for (int k = 0; k < NUM_PARAM_KINDS; k++) {
        int anyMarked = 0;
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (reading.tempLinkTable[k][d] == 1)
                anyMarked = 1;
        if (anyMarked == 0)
            continue;
        // Raised once per marked kind. With the counter at 5, linking Shape for divisions 1 and 3
        // gives both 6, while an unlisted division 2 keeps its number.
        linkCounter++;
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (reading.tempLinkTable[k][d] == 1)
                linkTable[k][d] = linkCounter;
    }
    ClearTempLinkTable();
    return 0;
}

int DoUnlink() {
    PrintMessage("%s   Unlinking\n", messageIndent);
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (reading.tempLinkTable[k][d] == 1)
                linkTable[k][d] = ++linkCounter;
    ClearTempLinkTable();
    return 0;
}
