/*
 * Lets a command without an implementation be read to its end and then refused by name, through
 * the shared curCommand and expectedTokens.
 */
#include "interpreter/pending_support.h"

#include "interpreter/interpreter.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"

int ReportNotAvailable() {
    PrintMessage("%s   %s is not available yet\n", messageIndent,
                 curCommand != nullptr ? curCommand->name : "This command");
    return 1;
}

int AcceptPendingToken() {
    int anyScanned = 0;
    for (int k = TOK_EQUALS; k <= TOK_RBRACE; k++)
        anyScanned |= TokenBit(k);
    // TOK_NOCLUE lies within the looped range, so it is taken out again and stays unaccepted.
    expectedTokens = anyScanned & ~TokenBit(TOK_NOCLUE);
    return 0;
}
