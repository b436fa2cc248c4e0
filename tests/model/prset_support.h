// Division records read from a fixture through the real data block, and
// Prset lines typed as the console passes them on.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "model/division_model.h"
#include "support/session.h"
#include "support/test_support.h"

namespace prsettest {

using Run = session::Outcome;
using session::DeleteQuietly;
using session::ResetParser;

// Reads the fixture as Execute does; the matrix must come out read.
inline void LoadFixture(const std::string &name) {
    Run loaded = session::ExecuteFixture(name);
    ASSERT_EQ(matrixDefined, 1) << loaded.out;
    messageIndent[0] = '\0';
}

// The lines of these tests are written as typed, without the ";" that the
// console puts in place of the line end.
inline Run Type(const std::string &line) { return session::Type(line + ";"); }

inline bool Has(const std::string &out, const std::string &line) { return session::HasLine(out, line) == 1; }

inline void ExpectRefused(const std::string &line, const std::string &message) {
    session::ExpectRefused(line + ";", message);
}

inline std::vector<double> Values(const double *v, int n) { return std::vector<double>(v, v + n); }

// Fixture with a matrix loaded before each test and deleted after it.
class PrsetOn : public testing::Test {
  protected:
    void TearDown() override { DeleteQuietly(); }
};

} // namespace prsettest
