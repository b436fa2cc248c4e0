/*
 * Takes the values of options that the summary commands share, one token per call. The call that
 * brings the "=" only sets expectedTokens to the kind of value wanted; the next call stores the
 * value, reports it and sets AFTER_VALUE. In any other state the token is refused with 1.
 */
#include "summary/summary_options.h"

#include <climits>
#include <cstdio>

#include "interpreter/grammar.h"
#include "interpreter/number_tokens.h"
#include "interpreter/output.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"
#include "summary/summary_settings.h"

int TakeFilenameOption(char *field, const char *word, const char *token) {
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens != TokenBit(TOK_NAME))
        return 1;
    char what[40];
    std::snprintf(what, sizeof(what), "%s file name", word);
    if (CopyToField(field, SUMMARY_NAME_SIZE, token, what) == 1)
        return 1;
    PrintMessage("%s   Setting %s filename to %s\n", messageIndent, word, field);
    expectedTokens = AFTER_VALUE;
    return 0;
}

int TakeBurninOption(int *field, const char *word, const char *token) {
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens != TokenBit(TOK_NUMBER))
        return 1;
    // Parsed into a local first, so a refused token leaves the caller's burn-in as it was.
    int value = 0;
    if (ParseWholeNumber(token, &value) != 0) {
        PrintMessage("%s   Invalid number \"%s\": expecting a whole number from 0 to %d\n", messageIndent, token,
                     INT_MAX);
        return 1;
    }
    *field = value;
    PrintMessage("%s   Setting %s burnin to %d\n", messageIndent, word, value);
    expectedTokens = AFTER_VALUE;
    return 0;
}
