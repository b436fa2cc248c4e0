// Cuts command text into tokens; the parser and every parameter handler
// speak in bit masks of the token kinds below.
#pragma once

// ORDER MATTERS: the kind number is the bit position in expectedTokens.
enum TokenKind {
    TOK_COMMAND = 1,
    TOK_PARAMETER,
    TOK_EQUALS,
    TOK_COLON,
    TOK_SEMICOLON,
    TOK_COMMA,
    TOK_HASH,
    TOK_QUESTION,
    TOK_DASH,
    TOK_LPAREN,
    TOK_RPAREN,
    TOK_LBRACKET,
    TOK_RBRACKET,
    TOK_NAME,
    TOK_NUMBER,
    TOK_RETURN,
    TOK_STAR,
    TOK_SLASH,
    TOK_BACKSLASH,
    TOK_BANG,
    TOK_PERCENT,
    TOK_QUOTE,
    TOK_WHATEVER,
    TOK_NOCLUE,
    TOK_LBRACE,
    TOK_RBRACE
};

constexpr int CUR_TOKEN_SIZE = 20000;
constexpr int DESCRIBE_EXPECTED_SIZE = 159; // longest mask text plus terminator

// Fields of parserState (parser_state.h): the read position in the text
// being interpreted, the current token and the kinds accepted next.
extern const char *&scanPos;
extern char (&curToken)[CUR_TOKEN_SIZE];
extern int &expectedTokens;

void ReadNextToken(int *kind);
int TokenBit(int kind);
void DescribeExpected(int mask, char *text);
int ClassifyBlank(int c);
int IsCharInSet(int c, const char *set);
