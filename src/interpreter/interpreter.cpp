/*
 * Reads text token by token and drives the commands it spells. InterpretLine skips comments and
 * foreign blocks and passes other tokens to GrammarStep, which looks up a command, then its
 * parameters, calls the parameter handler as tokens arrive and the command handler at the
 * semicolon. Shared state ties this together: curCommand and curParam hold the latest match, and
 * expectedTokens says which kinds may come next. A parameter handler finds in expectedTokens the
 * kind it was called for and must leave there the kinds that it allows next.
 */
#include "interpreter/interpreter.h"

#include <cstring>

#include "interpreter/input_chars.h"
#include "interpreter/output.h"
#include "interpreter/parser_hooks.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"

namespace {

// 1 when token is a case-insensitive prefix of name (or equals it);
// *full is set when it is as long as the name.
int IsNamePrefix(const char *token, const char *name, int *full) {
    size_t tokenLen = std::strlen(token);
    size_t nameLen = std::strlen(name);
    *full = 0;
    if (tokenLen > nameLen)
        return 0;
    for (size_t i = 0; i < tokenLen; i++)
        if (ToLowerChar(static_cast<unsigned char>(token[i])) !=
            ToLowerChar(static_cast<unsigned char>(name[i])))
            return 0;
    *full = tokenLen == nameLen;
    return 1;
}

int IsQuitCommand(const CommandDef *command) {
    return command != nullptr && std::strcmp(command->name, "Quit") == 0;
}

void PrintExpecting(int mask) {
    char text[DESCRIBE_EXPECTED_SIZE];
    DescribeExpected(mask, text);
    PrintMessage("%s   Expecting %s\n", messageIndent, text);
}

// Hands curToken to the current parameter's handler; call tells the parameter
// name (1) from a value (2) in the error line.
int CallParmHandler(int call) {
    ParmDef *parm = curParam;
    if (parm->handler(parm->name, curToken) != 1)
        return 0;
    if (std::strcmp(parm->name, WILDCARD_PARM_NAME) != 0)
        PrintMessage("%s   Error when setting parameter \"%s\" (%d)\n", messageIndent, parm->name, call);
    return 1;
}

// One grammar step for a token outside comments and foreign blocks.
// Returns 0, 1 (error reported) or 2 (Quit has run).
int GrammarStep(int kind) {
    if (kind == TOK_SEMICOLON) {
        if ((expectedTokens & TokenBit(TOK_SEMICOLON)) == 0) {
            PrintExpecting(expectedTokens);
            return 1;
        }
        int result = 0;
        if (curCommand != nullptr && curCommand->handler != nullptr && curCommand->handler() == 1) {
            PrintMessage("%s   Error in command \"%s\"\n", messageIndent, curCommand->name);
            result = 1;
        }
        // Tested after the handler and whatever it returned, so a Quit whose handler fails still
        // yields 2.
        if (IsQuitCommand(curCommand))
            return 2;
        expectedTokens = TokenBit(TOK_COMMAND);
        return result;
    }

    if (expectedTokens == TokenBit(TOK_COMMAND)) {
        int count = 0;
        // A lookup without a match leaves curCommand alone, so the previous command is cleared
        // first.
        curCommand = nullptr;
        if (LookUpCommand(curToken, &count) != 0) {
            if (count == 0)
                PrintMessage("%s   Could not find command \"%s\"\n", messageIndent, curToken);
            else
                PrintMessage("%s   Ambiguous command \"%s\"\n", messageIndent, curToken);
            return 1;
        }
        BeginCommand();
        expectedTokens = curCommand->expect;
        // Such a command takes values with no parameter name before them, so its first parameter
        // is made current and the next token can go straight to the value step below.
        if (curCommand->bareArgs == 1)
            curParam = &registeredParms[curCommand->parmIndex[0]];
        return 0;
    }

    // A token whose kind the mask names outright is a value; another kind counts as a parameter
    // name when one is allowed. With AFTER_VALUE, for example, a word is looked up here, while a
    // semicolon has been handled above.
    if ((expectedTokens & TokenBit(TOK_PARAMETER)) != 0 && (expectedTokens & TokenBit(kind)) == 0) {
        int count = 0;
        expectedTokens = TokenBit(TOK_PARAMETER);
        if (LookUpParameter(curToken, &count) != 0) {
            if (count == 0)
                PrintMessage("%s   Could not find parameter \"%s\"\n", messageIndent, curToken);
            else
                PrintMessage("%s   Ambiguous parameter \"%s\"\n", messageIndent, curToken);
            return 1;
        }
        return CallParmHandler(1);
    }

    if ((expectedTokens & TokenBit(kind)) == 0 || curParam == nullptr) {
        PrintExpecting(expectedTokens);
        if (tokenRefusedHook != nullptr)
            tokenRefusedHook();
        return 1;
    }
    // Narrowed to the kind that came, so a handler can compare the mask with a single bit to learn
    // which token it has.
    expectedTokens = TokenBit(kind);
    return CallParmHandler(2);
}

} // namespace

int InterpretLine(const char *text) {
    // Our own read position: a handler may interpret other text (a file, a
    // tree) and must not lose the rest of this one.
    const char *pos = text;
    int result = 0;
    for (;;) {
        int kind = 0;
        scanPos = pos;
        ReadNextToken(&kind);
        pos = scanPos;
        if (curToken[0] == '\0')
            return result;
        // Judged now: a handler run below may reuse curToken.
        int endsBlock = CompareNames(curToken, "end") == 1 || CompareNames(curToken, "endblock") == 1;

        if (kind == TOK_LBRACKET) {
            commentOpen = 1;
        } else {
            if (commentOpen == 0 && foreignBlockOpen == 0) {
                result = GrammarStep(kind);
                if (result == 2)
                    return 2;
            }
            if (kind == TOK_RBRACKET) {
                if (commentOpen == 0) {
                    PrintMessage("%s   Found \"]\", without having previously found \"[\"\n", messageIndent);
                    result = 1;
                }
                commentOpen = 0;
            }
        }
        if (endsBlock) {
            foreignBlockOpen = 0;
            SetMessageIndent(0);
        }
        if (result != 0)
            return 1;
    }
}

// An exact match stops the scan but earlier prefix matches stay counted, so a name has to stand
// before the longer names that start with it: with "Mcmc" before "Mcmcp", "mcmc" gives 1, while
// "mcm" gives at least 2 and fails. curCommand keeps the last match even then.
int LookUpCommand(const char *token, int *count) {
    *count = 0;
    for (int i = 0; i < numRegisteredCommands; i++) {
        int full = 0;
        if (IsNamePrefix(token, registeredCommands[i].name, &full)) {
            (*count)++;
            curCommand = &registeredCommands[i];
            if (full)
                break;
        }
    }
    return *count == 1 ? 0 : 1;
}

int LookUpParameter(const char *token, int *count) {
    *count = 0;
    if (curCommand == nullptr) {
        PrintMessage("%s   Command pointer is NULL\n", messageIndent);
        return 1;
    }
    // One pass in lookup order: the wildcard counts once for itself and once
    // more when the token also spells a prefix of its name.
    for (int i = 0; i < curCommand->numParms; i++) {
        ParmDef *parm = &registeredParms[curCommand->parmIndex[i]];
        if (std::strcmp(parm->name, WILDCARD_PARM_NAME) == 0) {
            (*count)++;
            curParam = parm;
        }
        int full = 0;
        if (IsNamePrefix(token, parm->name, &full)) {
            (*count)++;
            curParam = parm;
            if (full)
                break;
        }
    }
    return *count == 1 ? 0 : 1;
}

// Writes the full spelling of the value that token begins, so "uni" gives "Uniform" from
// "Uniform|Exponential|". value needs MATCHED_VALUE_SIZE bytes and is written even when an
// ambiguous argument makes the result 1.
int MatchArgument(const char *token, char *value) {
    int count = 0;
    size_t tokenLen = std::strlen(token);
    const char *list = curParam != nullptr ? curParam->values : "";
    for (const char *start = list; *start != '\0';) {
        // Each value has to be closed by a bar, the last one too; text after the last bar is not
        // matched.
        const char *bar = std::strchr(start, '|');
        if (bar == nullptr)
            break;
        size_t valueLen = static_cast<size_t>(bar - start);
        int matches = tokenLen <= valueLen;
        for (size_t i = 0; matches && i < tokenLen; i++)
            matches = ToLowerChar(static_cast<unsigned char>(token[i])) ==
                      ToLowerChar(static_cast<unsigned char>(start[i]));
        if (matches) {
            count++;
            size_t n = valueLen < MATCHED_VALUE_SIZE - 1 ? valueLen : MATCHED_VALUE_SIZE - 1;
            std::memcpy(value, start, n);
            value[n] = '\0';
            if (tokenLen == valueLen)
                break;
        }
        start = bar + 1;
    }
    if (count == 0) {
        PrintMessage("%s   No valid match for argument \"%s\"\n", messageIndent, token);
        return 1;
    }
    if (count > 1) {
        PrintMessage("%s   Argument \"%s\" is ambiguous\n", messageIndent, token);
        return 1;
    }
    return 0;
}

// Returns 1 for names equal but for case, 2 when one is the beginning of the other and 0 when they
// differ: "End" with "endblock" gives 2.
int CompareNames(const char *a, const char *b) {
    size_t lenA = std::strlen(a);
    size_t lenB = std::strlen(b);
    size_t shorter = lenA < lenB ? lenA : lenB;
    for (size_t i = 0; i < shorter; i++)
        if (ToLowerChar(static_cast<unsigned char>(a[i])) != ToLowerChar(static_cast<unsigned char>(b[i])))
            return 0;
    return lenA == lenB ? 1 : 2;
}

int DoBeginParm(const char *parmName, const char *token) {
    if (expectedTokens != TokenBit(TOK_PARAMETER))
        return 1;
    if (std::strcmp(parmName, "Data") == 0 || std::strcmp(parmName, "Quorlin") == 0) {
        if (std::strcmp(parmName, "Data") == 0) {
            // Runs first, so a refusal leaves dataBlockOpen and the indent as they were.
            if (dataBlockBeginHook != nullptr && dataBlockBeginHook() == 1)
                return 1;
            PrintMessage("   Reading data block\n");
            dataBlockOpen = 1;
        } else {
            PrintMessage("   Reading Quorlin block\n");
            ownBlockOpen = 1;
        }
        expectedTokens = TokenBit(TOK_SEMICOLON);
        SetMessageIndent(1);
        return 0;
    }
    PrintMessage("   Skipping \"%s\" block\n", token);
    foreignBlockOpen = 1;
    // The semicolon of the Begin line is already skipped as foreign, so this mask waits for the
    // one after the closing "end". That one reaches GrammarStep, which ends the command still
    // current and asks for a new one.
    expectedTokens = TokenBit(TOK_SEMICOLON);
    SetMessageIndent(0);
    return 0;
}

// The "end" of a foreign block does not come here, as InterpretLine passes over the word itself.
int DoEnd() {
    if (ownBlockOpen == 1) {
        PrintMessage("   Exiting Quorlin block\n");
        ownBlockOpen = 0;
        return 0;
    }
    if (dataBlockOpen == 1) {
        PrintMessage("   Exiting data block\n");
        dataBlockOpen = 0;
        return 0;
    }
    PrintMessage("   Unknown \"end\" statement\n");
    return 1;
}

int DoNexusParm(const char *, const char *) {
    PrintMessage("%s   Expecting NEXUS formatted file\n", messageIndent);
    // The "#NEXUS" line has no semicolon, so the handler itself asks for a command next.
    expectedTokens = TokenBit(TOK_COMMAND);
    return 0;
}
