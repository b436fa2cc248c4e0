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

#include "interpreter/alloc_flags.h"
#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/tokenizer.h"
#include "support/session.h"
#include "support/test_support.h"

namespace datatest {

using session::ExecuteFixture;
using session::ExecutePath;
using session::HasLine;
using session::Outcome;
using session::ResetParser;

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

using session::Type;

inline int Cell(int taxon, int character) { return matrix[taxon * nchar + character]; }

// The allocFlags entries of every array that CreateMatrix allocates.
inline constexpr int matrixArrayFlags[] = {
    ALLOC_MATRIX,          ALLOC_CHAR_COUNT,      ALLOC_CHAR_SET,         ALLOC_PARTITION_ID,
    ALLOC_NUM_STATES,      ALLOC_CHAR_TYPE,       ALLOC_CHAR_SET_NAMES,   ALLOC_TAXA_NAMES,
    ALLOC_TEMP_SET,        ALLOC_PARTITION_NAMES, ALLOC_EXCLUDED_CHARS,   ALLOC_EXCLUDED_TAXA,
    ALLOC_MISSAMBIG_CHARS, ALLOC_TAXA_SET,        ALLOC_TAXA_SET_NAMES,   ALLOC_CTYPE,
    ALLOC_CONSTRAINTS,     ALLOC_CONSTRAINT_NAMES, ALLOC_USER_NODES,      ALLOC_TRANS_FROM,
    ALLOC_TRANS_TO,        ALLOC_CHAR_ID,         ALLOC_BIG_BREAK_AFTER,  ALLOC_PAIRS_ID,
    ALLOC_TAXA_AGES};

// Frees whatever a test left, without output.
inline void DeleteQuietly() {
    session::DeleteQuietly();
    interleaved = 0; // only begin data clears it; a test may leave it set
}

class DataBlockTest : public testing::Test {
  protected:
    void SetUp() override { DeleteQuietly(); }
    void TearDown() override { DeleteQuietly(); }
};

} // namespace datatest
