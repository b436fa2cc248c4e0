#include "interpreter/tokenizer.h"

#include <cstring>

namespace {

const char whateverChars[] = "&~+^$@|`><";

int IsWordChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.';
}

// Kind of a one-character token, 0 when the character starts none. The order
// of tests matters: braces are claimed before the catch-all class.
int SingleCharKind(int c) {
    switch (c) {
    case '=': return TOK_EQUALS;
    case ';': return TOK_SEMICOLON;
    case ':': return TOK_COLON;
    case ',': return TOK_COMMA;
    case '#': return TOK_HASH;
    case '(': return TOK_LPAREN;
    case ')': return TOK_RPAREN;
    case '{': return TOK_LBRACE;
    case '}': return TOK_RBRACE;
    case '[': return TOK_LBRACKET;
    case ']': return TOK_RBRACKET;
    case '?': return TOK_QUESTION;
    case '-': return TOK_DASH;
    case '*': return TOK_STAR;
    case '/': return TOK_SLASH;
    case '\'':
    case '\\': return TOK_BACKSLASH;
    case '!': return TOK_BANG;
    case '%': return TOK_PERCENT;
    case '"': return TOK_QUOTE;
    default: break;
    }
    return (c != '\0' && IsCharInSet(c, whateverChars)) ? TOK_WHATEVER : 0;
}

// Text of each describable kind; kinds without one are nullptr.
const char *const kindText[] = {
    nullptr,       " command", " parameter", " =",        " :",      " ;",      " ,",
    " #",          " ?",       " -",         " (",        " )",      " [",      " ]",
    " <name>",     " <number>", " return",   " *",        " /",      " \\",     " !",
    " %",          nullptr,    " <whatever>", " no clue", nullptr,   nullptr};

} // namespace

int ClassifyBlank(int c) {
    if (c == ' ' || c == '\t')
        return 1;
    if (c == '\n' || c == '\r')
        return 2;
    return 0;
}

int IsCharInSet(int c, const char *set) {
    for (const char *p = set; *p != '\0'; p++)
        if (*p == c)
            return 1;
    return 0;
}

// A shift, not pow: every token of every tree-file line asks for bits.
int TokenBit(int kind) { return kind >= 0 && kind < 31 ? 1 << kind : 0; }

void ReadNextToken(int *kind) {
    while (ClassifyBlank(static_cast<unsigned char>(*scanPos)) != 0)
        scanPos++;

    int c = static_cast<unsigned char>(*scanPos);
    if (IsWordChar(c)) {
        int onlyNumber = 1;
        size_t n = 0;
        // Every scanned text is shorter than curToken, so the copy cannot overrun;
        // the bound still guards callers that break that rule.
        while (IsWordChar(static_cast<unsigned char>(*scanPos)) && n + 1 < sizeof(curToken)) {
            char ch = *scanPos++;
            if (!((ch >= '0' && ch <= '9') || ch == '.'))
                onlyNumber = 0;
            curToken[n++] = ch;
        }
        curToken[n] = '\0';
        *kind = onlyNumber ? TOK_NUMBER : TOK_NAME;
        return;
    }
    int single = SingleCharKind(c);
    if (single != 0) {
        curToken[0] = static_cast<char>(c);
        curToken[1] = '\0';
        scanPos++;
        *kind = single;
        return;
    }
    curToken[0] = '\0';
    *kind = TOK_NOCLUE;
}

void DescribeExpected(int mask, char *text) {
    text[0] = '\0';
    if (mask == 0) {
        std::strcpy(text, " nothing");
        return;
    }
    int appended = 0;
    for (int k = TOK_COMMAND; k <= TOK_RBRACE; k++) {
        if (kindText[k] == nullptr || (mask & TokenBit(k)) == 0)
            continue;
        if (appended)
            std::strcat(text, " or");
        std::strcat(text, kindText[k]);
        appended = 1;
    }
}
