/*
 * Checks how the scanner cuts text into tokens and how sets of expected tokens are put into words.
 * Scan points the global scanPos at a text and calls ReadNextToken until it reports TOK_NOCLUE,
 * copying curToken after each call. The remaining tests cover TokenBit, the masks that
 * DescribeExpected turns into a phrase, and the small character tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/tokenizer.h"

namespace {

struct Token {
    int kind;
    std::string text;
};

// The closing TOK_NOCLUE is kept in the result, so a text of one token gives two entries and even
// an empty text gives one. The limit of 100 reads stops a scanner that makes no progress from
// hanging the test.
std::vector<Token> Scan(const char *text) {
    std::vector<Token> tokens;
    scanPos = text;
    for (int guard = 0; guard < 100; guard++) {
        int kind = 0;
        ReadNextToken(&kind);
        // curToken is shared by all reads, so its text is copied before the next call replaces it.
        tokens.push_back({kind, curToken});
        if (kind == TOK_NOCLUE)
            break;
    }
    return tokens;
}

TEST(Tokenizer, EveryCharacterClassGivesItsKind) {
    struct Row {
        const char *text;
        int kind;
    };
    // A single quote has the same kind as a backslash. One letter turns a word into a name
    // ("3rd"), while digits and points alone make a number even when it has no valid value, as
    // with "." and "1.2.3".
    const Row rows[] = {
        {"=", TOK_EQUALS},    {":", TOK_COLON},      {";", TOK_SEMICOLON}, {",", TOK_COMMA},
        {"#", TOK_HASH},      {"?", TOK_QUESTION},   {"-", TOK_DASH},      {"(", TOK_LPAREN},
        {")", TOK_RPAREN},    {"[", TOK_LBRACKET},   {"]", TOK_RBRACKET},  {"*", TOK_STAR},
        {"/", TOK_SLASH},     {"\\", TOK_BACKSLASH}, {"'", TOK_BACKSLASH}, {"!", TOK_BANG},
        {"%", TOK_PERCENT},   {"\"", TOK_QUOTE},     {"{", TOK_LBRACE},    {"}", TOK_RBRACE},
        {"taxon_1", TOK_NAME}, {"3rd", TOK_NAME},    {"12", TOK_NUMBER},   {"0.25", TOK_NUMBER},
        {".", TOK_NUMBER},    {"1.2.3", TOK_NUMBER},
    };
    for (const Row &row : rows) {
        std::vector<Token> tokens = Scan(row.text);
        ASSERT_EQ(tokens.size(), 2u) << row.text;
        EXPECT_EQ(tokens[0].kind, row.kind) << row.text;
        EXPECT_EQ(tokens[0].text, row.text);
        EXPECT_EQ(tokens[1].kind, TOK_NOCLUE);
    }
    for (const char *w : {"&", "~", "+", "^", "$", "@", "|", "`", ">", "<"})
        EXPECT_EQ(Scan(w)[0].kind, TOK_WHATEVER) << w;
}

TEST(Tokenizer, WordsSplitAtPunctuationAndBlanks) {
    // The dash is punctuation, so a number in exponent form does not survive as one token: 1e-5
    // becomes the name "1e", a dash and the number 5.
    std::vector<Token> t = Scan("1e-5 a;b\tc\rd\n");
    std::vector<std::pair<int, std::string>> want = {
        {TOK_NAME, "1e"}, {TOK_DASH, "-"}, {TOK_NUMBER, "5"}, {TOK_NAME, "a"}, {TOK_SEMICOLON, ";"},
        {TOK_NAME, "b"},  {TOK_NAME, "c"}, {TOK_NAME, "d"},   {TOK_NOCLUE, ""}};
    ASSERT_EQ(t.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(t[i].kind, want[i].first) << i;
        EXPECT_EQ(t[i].text, want[i].second) << i;
    }
}

TEST(Tokenizer, QuotesGroupNothing) {
    // Five tokens: the quote, two separate words, the quote again and the end of the text.
    std::vector<Token> t = Scan("'two words'");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].kind, TOK_BACKSLASH);
    EXPECT_EQ(t[1].text, "two");
    EXPECT_EQ(t[2].text, "words");
    EXPECT_EQ(t[3].kind, TOK_BACKSLASH);
}

TEST(Tokenizer, BlanksAloneAndUnknownBytesEndTheText) {
    std::vector<Token> blank = Scan("  \t\r\n ");
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(blank[0].kind, TOK_NOCLUE);
    EXPECT_EQ(blank[0].text, "");

    // The literal is split because a hex escape takes every hex digit that follows it; "\x01cd" in
    // one piece would swallow the c and d.
    const char text[] = "ab\x01" "cd";
    std::vector<Token> t = Scan(text);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "ab");
    EXPECT_EQ(t[1].kind, TOK_NOCLUE);
    // Since the position stays put, further reads would stop at the same byte, and "cd" is never
    // reached.
    EXPECT_EQ(scanPos, text + 2) << "an unclassified character does not move the scanner";
}

TEST(Tokenizer, TokenBitIsTwoToTheKind) {
    for (int k = TOK_COMMAND; k <= TOK_RBRACE; k++)
        EXPECT_EQ(TokenBit(k), 1 << k);
    EXPECT_EQ(TokenBit(TOK_SEMICOLON), 32);
}

TEST(DescribeExpected, TextsOfMasks) {
    struct Row {
        int mask;
        const char *text;
    };
    // An empty mask reads " nothing", but a mask with only the quote or brace bits gives an empty
    // text, because those three kinds have no wording.
    const Row rows[] = {
        {0, " nothing"},
        {TokenBit(TOK_COMMAND), " command"},
        {TokenBit(TOK_COMMAND) | TokenBit(TOK_PARAMETER), " command or parameter"},
        {TokenBit(TOK_SEMICOLON) | TokenBit(TOK_NAME), " ; or <name>"},
        {TokenBit(TOK_QUOTE) | TokenBit(TOK_LBRACE) | TokenBit(TOK_RBRACE), ""},
        {TokenBit(TOK_BACKSLASH), " \\"},
    };
    char text[DESCRIBE_EXPECTED_SIZE];
    for (const Row &row : rows) {
        DescribeExpected(row.mask, text);
        EXPECT_STREQ(text, row.text) << row.mask;
    }
}

TEST(DescribeExpected, FullMaskNeeds158Characters) {
    int all = 0;
    for (int k = TOK_COMMAND; k <= TOK_RBRACE; k++)
        all |= TokenBit(k);
    // The spare 16 bytes and the fill of 'x' make the length check meaningful: the terminator that
    // strlen finds must have been written by DescribeExpected. The longest text needs 159 bytes
    // with it.
    char text[DESCRIBE_EXPECTED_SIZE + 16];
    std::memset(text, 'x', sizeof(text));
    DescribeExpected(all, text);
    EXPECT_EQ(std::strlen(text), 158u);
    EXPECT_STREQ(text, " command or parameter or = or : or ; or , or # or ? or - or ( or ) or [ or ] or"
                       " <name> or <number> or return or * or / or \\ or ! or % or <whatever> or no clue");
}

// ClassifyBlank separates blanks within a line (1) from line ends (2), so a caller that tests for
// plain truth treats both as blank.
TEST(CharacterTests, ClassifyBlankAndIsCharInSet) {
    EXPECT_EQ(ClassifyBlank(' '), 1);
    EXPECT_EQ(ClassifyBlank('\t'), 1);
    EXPECT_EQ(ClassifyBlank('\n'), 2);
    EXPECT_EQ(ClassifyBlank('\r'), 2);
    EXPECT_EQ(ClassifyBlank('a'), 0);
    EXPECT_EQ(IsCharInSet('b', "abc"), 1);
    EXPECT_EQ(IsCharInSet('d', "abc"), 0);
    EXPECT_EQ(IsCharInSet('\0', "abc"), 0) << "the terminator never matches";
}

} // namespace
