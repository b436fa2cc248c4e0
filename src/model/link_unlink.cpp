#include "model/link_unlink.h"

#include <cstring>

#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "model/division_list.h"
#include "model/link_table.h"

int tempLinkParts[MAX_DIVISIONS];

namespace {

int KindOfLinkName(const char *parmName) {
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        if (paramKindLinkNames[k] != nullptr && std::strcmp(paramKindLinkNames[k], parmName) == 0)
            return k;
    return -1;
}

void ClearTempLinkTable() {
    for (auto &row : tempLinkTable)
        for (int &mark : row)
            mark = 0;
}

} // namespace

int DoLinkUnlinkParm(const char *parmName, const char *token) {
    if (matrixDefined == 0) {
        PrintMessage("%s   A matrix must be specified before the model can be defined\n", messageIndent);
        return 1;
    }
    if (newCommand == 1) {
        newCommand = 0;
        ClearTempLinkTable();
    }
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_LPAREN);
        return 0;
    }
    int closing = expectedTokens == TokenBit(TOK_RPAREN);
    if (ReadDivisionListToken(token, tempLinkParts) != 0)
        return 1;
    if (closing) {
        int kind = KindOfLinkName(parmName);
        if (kind < 0)
            return 1;
        for (int d = 0; d < ActiveDivisionBound(); d++)
            tempLinkTable[kind][d] = tempLinkParts[d];
        expectedTokens = TokenBit(TOK_SEMICOLON) | TokenBit(TOK_PARAMETER);
    }
    return 0;
}

int DoLink() {
    PrintMessage("%s   Linking\n", messageIndent);
    for (int k = 0; k < NUM_PARAM_KINDS; k++) {
        int anyMarked = 0;
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (tempLinkTable[k][d] == 1)
                anyMarked = 1;
        if (anyMarked == 0)
            continue;
        linkCounter++;
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (tempLinkTable[k][d] == 1)
                linkTable[k][d] = linkCounter;
    }
    ClearTempLinkTable();
    return 0;
}

int DoUnlink() {
    PrintMessage("%s   Unlinking\n", messageIndent);
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (tempLinkTable[k][d] == 1)
                linkTable[k][d] = ++linkCounter;
    ClearTempLinkTable();
    return 0;
}
