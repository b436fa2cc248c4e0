// The parser state as one record, saved and restored as a unit, and the
// half-read records that every command word clears.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interpreter/interpreter.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/run_conditions.h"
#include "interpreter/tokenizer.h"
#include "support/session.h"

namespace {

struct Probe {
    int count = 7;
    char word[8] = "start";
    double values[3] = {1.0, 2.0, 3.0};
};
HalfRead<Probe> probe;

void Disturb() {
    probe.count = 0;
    std::strcpy(probe.word, "other");
    probe.values[2] = -1.0;
}

int ProbeAtStart() {
    return probe.count == 7 && std::strcmp(probe.word, "start") == 0 && probe.values[0] == 1.0 &&
           probe.values[2] == 3.0;
}

class ParserStateTest : public testing::Test {
  protected:
    void TearDown() override {
        session::ResetParser();
        SetMessageIndent(0);
    }
};

TEST_F(ParserStateTest, TheHandlersNamesAreTheRecordsFields) {
    session::ResetParser();
    EXPECT_EQ(&expectedTokens, &parserState.expectedTokens);
    EXPECT_EQ(&scanPos, &parserState.scanPos);
    EXPECT_EQ(static_cast<char *>(curToken), parserState.curToken);
    EXPECT_EQ(sizeof(curToken), sizeof(parserState.curToken));
    EXPECT_EQ(&curCommand, &parserState.curCommand);
    EXPECT_EQ(&curParam, &parserState.curParam);
    EXPECT_EQ(&commentOpen, &parserState.commentOpen);
    EXPECT_EQ(&foreignBlockOpen, &parserState.foreignBlockOpen);
    EXPECT_EQ(&dataBlockOpen, &parserState.dataBlockOpen);
    EXPECT_EQ(&ownBlockOpen, &parserState.ownBlockOpen);
    EXPECT_EQ(&treesBlockOpen, &parserState.treesBlockOpen);
}

// What Sumt and Comparetree do around the trees block they feed: the
// command that was being read goes on as if nothing had come between.
TEST_F(ParserStateTest, ASavedStateComesBackWhole) {
    autocloseFlag = 0;
    session::Type("set");
    ASSERT_STREQ(curCommand->name, "Set");
    ASSERT_EQ(expectedTokens, TokenBit(TOK_PARAMETER));
    const ParserState saved = parserState;

    session::Type({"begin quorlin;", "help quit", "[ left open"});
    EXPECT_EQ(ownBlockOpen, 1);
    EXPECT_EQ(commentOpen, 1);
    EXPECT_STREQ(curCommand->name, "Help");

    parserState = saved;
    EXPECT_EQ(ownBlockOpen, 0);
    EXPECT_EQ(commentOpen, 0);
    testing::internal::CaptureStdout();
    int result = InterpretLine("autoclose=yes;");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << out;
    EXPECT_NE(out.find("   Setting autoclose to yes\n"), std::string::npos) << out;
    EXPECT_EQ(autocloseFlag, 1);
    autocloseFlag = 0;
}

TEST_F(ParserStateTest, ACommandWordClearsEveryHalfReadRecord) {
    struct Row {
        const char *typed;
        int cleared;
    };
    const Row rows[] = {
        {"help", 1},
        {"help zebra", 1},     // the command began before its value was refused
        {"zebra", 0},          // no command was found, so none began
        {"[ help ]", 0},       // comments hold no command
        {"begin zebra;", 1},   // a skipped block begins with a command word
    };
    for (const Row &row : rows) {
        session::ResetParser();
        Disturb();
        session::Type(row.typed);
        EXPECT_EQ(ProbeAtStart(), row.cleared) << row.typed;
        foreignBlockOpen = 0;
    }
    Disturb();
    BeginCommand();
    EXPECT_EQ(ProbeAtStart(), 1);
}

} // namespace
