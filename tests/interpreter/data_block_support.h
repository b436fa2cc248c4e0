// Runs NEXUS text through Execute, as a user's file would be read, and
// leaves the matrix globals for the test to inspect.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <initializer_list>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/tokenizer.h"
#include "support/test_support.h"

namespace datatest {

struct Outcome {
    int result;      // DoExecute's: 0, 1 or 2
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

// A scratch folder of this test process: ctest runs tests in parallel.
inline std::string ScratchDir() {
    std::string dir = testing::TempDir() + "quorlin-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes text to a scratch file and executes it.
inline Outcome ExecuteText(const std::string &text, const std::string &fileName = "data_case.nex") {
    std::string path = ScratchDir() + fileName;
    std::ofstream(path, std::ios::binary) << text;
    Outcome run = ExecutePath(path);
    std::remove(path.c_str());
    return run;
}

// A data block of the given dimensions, format and matrix rows.
inline std::string Block(const std::string &dimensions, const std::string &format, const std::string &rows) {
    return "#NEXUS\nbegin data;\ndimensions " + dimensions + ";\nformat " + format + ";\nmatrix\n" + rows +
           "\n;\nend;\n";
}

// Lines typed at the prompt: the mask starts afresh on each.
inline Outcome TypeLines(std::initializer_list<const char *> lines) {
    InitParmTable();
    testing::internal::CaptureStdout();
    int result = 0;
    for (const char *line : lines) {
        expectedTokens = TokenBit(TOK_COMMAND);
        result = InterpretLine(line);
    }
    return {result, testing::internal::GetCapturedStdout()};
}

inline int Cell(int taxon, int character) { return matrix[taxon * nchar + character]; }

inline int HasLine(const std::string &out, const std::string &line) {
    return out.find(line + "\n") != std::string::npos ? 1 : 0;
}

// Frees whatever a test left, without output.
inline void DeleteQuietly() {
    testing::internal::CaptureStdout();
    DeleteMatrix();
    testing::internal::GetCapturedStdout();
    ResetParser();
    interleaved = 0; // no reset clears it: it carries from block to block

}

class DataBlockTest : public testing::Test {
  protected:
    void SetUp() override { DeleteQuietly(); }
    void TearDown() override { DeleteQuietly(); }
};

} // namespace datatest
