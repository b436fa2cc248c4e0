// Drives the set commands as a user types them, on a matrix read from a
// fixture, and reads back the members that they stored.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/tokenizer.h"
#include "support/test_support.h"

namespace setstest {

struct Outcome {
    int result;      // of the last line: 0, 1 or 2
    std::string out; // everything printed
};

inline void ResetParser() {
    expectedTokens = TokenBit(TOK_COMMAND);
    commentOpen = 0;
    foreignBlockOpen = 0;
    dataBlockOpen = 0;
    ownBlockOpen = 0;
    curCommand = nullptr;
    curParam = nullptr;
}

// Each line is interpreted as the console does it: the mask starts afresh.
inline Outcome Type(std::initializer_list<std::string> lines) {
    InitParmTable();
    testing::internal::CaptureStdout();
    int result = 0;
    for (const std::string &line : lines) {
        expectedTokens = TokenBit(TOK_COMMAND);
        result = InterpretLine(line.c_str());
    }
    return {result, testing::internal::GetCapturedStdout()};
}

inline Outcome LoadFixture(const std::string &name) {
    InitParmTable();
    ResetParser();
    std::snprintf(inputFileName, sizeof(inputFileName), "%s", testsupport::FixturePath(name).c_str());
    testing::internal::CaptureStdout();
    int result = DoExecute();
    return {result, testing::internal::GetCapturedStdout()};
}

inline void DeleteQuietly() {
    testing::internal::CaptureStdout();
    DeleteMatrix();
    testing::internal::GetCapturedStdout();
    ResetParser();
}

inline int HasLine(const std::string &out, const std::string &line) {
    return out.find(line + "\n") != std::string::npos ? 1 : 0;
}

// 1-based numbers of the entries of values (count of them) that hold bit.
inline std::vector<int> WithBit(const int *values, int count, int bit) {
    std::vector<int> members;
    for (int i = 0; i < count; i++)
        if ((values[i] & bit) != 0)
            members.push_back(i + 1);
    return members;
}

// 1-based numbers of the entries equal to value.
inline std::vector<int> EqualTo(const int *values, int count, int value) {
    std::vector<int> members;
    for (int i = 0; i < count; i++)
        if (values[i] == value)
            members.push_back(i + 1);
    return members;
}

// A fresh program state with the fixture's matrix read.
class SetsTest : public testing::Test {
  protected:
    virtual const char *Fixture() const { return "sets_mixed.nex"; }
    void SetUp() override {
        DeleteQuietly();
        Outcome loaded = LoadFixture(Fixture());
        ASSERT_EQ(loaded.result, 0) << loaded.out;
        ASSERT_EQ(matrixDefined, 1) << loaded.out;
    }
    void TearDown() override { DeleteQuietly(); }
};

} // namespace setstest
