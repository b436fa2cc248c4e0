// Drives the program's interpreter as a session would: files executed as
// Execute reads them and lines typed as the console passes them on. Every
// test program types its lines and checks its refusals through these.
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

// Lines typed at the prompt, each as the console passes it on (its line end
// already ";"): the mask starts afresh on each. The result is the last line's.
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

inline Outcome Type(const std::string &line) { return Type(std::initializer_list<std::string>{line}); }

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

// Types line and expects it refused with message among the lines printed.
inline void ExpectRefused(const std::string &line, const std::string &message) {
    Outcome run = Type(line);
    EXPECT_EQ(run.result, 1) << line;
    EXPECT_EQ(HasLine(run.out, message), 1) << line << "\n" << run.out;
}

} // namespace session
