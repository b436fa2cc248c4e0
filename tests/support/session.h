// Drives the program's interpreter as a session would: files executed as
// Execute reads them and lines typed as the console passes them on.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/tokenizer.h"
#include "support/test_support.h"

namespace session {

struct Outcome {
    int result;      // of DoExecute or of the last line: 0, 1 or 2
    std::string out; // everything printed
};

// The parser as it stands at start-up.
inline void ResetParser() {
    expectedTokens = TokenBit(TOK_COMMAND);
    commentOpen = 0;
    foreignBlockOpen = 0;
    dataBlockOpen = 0;
    ownBlockOpen = 0;
    curCommand = nullptr;
    curParam = nullptr;
}

// Executes the file at path (at most 99 characters).
inline Outcome ExecutePath(const std::string &path) {
    InitParmTable();
    ResetParser();
    std::snprintf(inputFileName, sizeof(inputFileName), "%s", path.c_str());
    testing::internal::CaptureStdout();
    int result = DoExecute();
    return {result, testing::internal::GetCapturedStdout()};
}

inline Outcome ExecuteFixture(const std::string &name) { return ExecutePath(testsupport::FixturePath(name)); }

// Lines typed at the prompt: the mask starts afresh on each.
inline Outcome TypeLines(std::initializer_list<std::string> lines) {
    InitParmTable();
    testing::internal::CaptureStdout();
    int result = 0;
    for (const std::string &line : lines) {
        expectedTokens = TokenBit(TOK_COMMAND);
        result = InterpretLine(line.c_str());
    }
    return {result, testing::internal::GetCapturedStdout()};
}

// Frees whatever a test left, without output.
inline void DeleteQuietly() {
    testing::internal::CaptureStdout();
    DeleteMatrix();
    testing::internal::GetCapturedStdout();
    ResetParser();
}

inline int HasLine(const std::string &out, const std::string &line) {
    return out.find(line + "\n") != std::string::npos ? 1 : 0;
}

} // namespace session
