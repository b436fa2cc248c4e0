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
#include "support/session.h"
#include "support/test_support.h"

namespace setstest {

using session::DeleteQuietly;
using session::ExpectRefused;
using session::HasLine;
using session::Outcome;
using session::ResetParser;
using session::Type;

inline Outcome LoadFixture(const std::string &name) { return session::ExecuteFixture(name); }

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
