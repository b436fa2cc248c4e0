// Shared by the tests of a run's data preparation: a matrix read from a
// fixture with the commands of a case typed after it, the preparation steps
// in the order a run takes them, and the reference files that
// tools/make_site_pattern_reference.py writes.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/codon_checks.h"
#include "likelihood/run_data_arrays.h"
#include "likelihood/site_patterns.h"
#include "model/param_numbers.h"
#include "support/session.h"
#include "support/test_support.h"

namespace rundata {

// One case of a reference file: its fixture, the commands typed after it,
// and every other line as a key followed by numbers (several lines of one
// key, such as the rows of the compressed matrix, in order).
struct ReferenceCase {
    std::string name;
    std::string fixture;
    std::vector<std::string> commands;
    std::map<std::string, std::vector<std::vector<double>>> values;

    const std::vector<double> &Line(const std::string &key, size_t k = 0) const {
        return values.at(key).at(k);
    }
    std::vector<int> Ints(const std::string &key, size_t k = 0) const {
        std::vector<int> out;
        for (double v : Line(key, k))
            out.push_back(static_cast<int>(v));
        return out;
    }
};

// Test names show the case, not its bytes.
inline void PrintTo(const ReferenceCase &c, std::ostream *os) { *os << c.name; }

inline std::vector<ReferenceCase> ReadReference(const std::string &file) {
    std::ifstream in(testsupport::TestDataPath("likelihood/data/" + file));
    std::vector<ReferenceCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "case") {
            cases.emplace_back();
            words >> cases.back().name;
        } else if (key == "fixture") {
            words >> cases.back().fixture;
        } else if (key == "command") {
            cases.back().commands.push_back(line.substr(8));
        } else if (key != "end") {
            std::vector<double> numbers;
            double v = 0.0;
            while (words >> v)
                numbers.push_back(v);
            cases.back().values[key].push_back(numbers);
        }
    }
    return cases;
}

// Reads the fixture and types the commands; every step must succeed.
inline void LoadMatrix(const std::string &fixture, const std::vector<std::string> &commands = {}) {
    session::DeleteQuietly();
    session::Outcome read = session::ExecuteFixture(fixture);
    ASSERT_EQ(read.result, 0) << fixture << "\n" << read.out;
    for (const std::string &command : commands) {
        session::Outcome typed = session::Type(command);
        ASSERT_EQ(typed.result, 0) << command << "\n" << typed.out;
    }
}

// What a step printed and returned.
struct StepOutcome {
    int result;
    std::string out;
};

template <typename Step> StepOutcome Capture(Step step) {
    testing::internal::CaptureStdout();
    int result = step();
    return {result, testing::internal::GetCapturedStdout()};
}

// The steps of a run from the codon check to the site patterns, as the run
// takes them; the parameter numbers first, as the model report assigns them.
inline int RunThroughPatterns() {
    AssignParamNumbers();
    if (CheckCodonDoubletChars() == 1 || CountChainTaxaAndChars() == 1)
        return 1;
    return CompressData();
}

inline StepOutcome PrepareThroughPatterns() { return Capture(RunThroughPatterns); }

inline std::vector<int> Ints(const int *values, int count) { return std::vector<int>(values, values + count); }

inline std::vector<double> Doubles(const double *values, int count) {
    return std::vector<double>(values, values + count);
}

// Frees the run's arrays and the matrix after every test.
class RunDataTest : public testing::Test {
  protected:
    void TearDown() override {
        FreeRunDataArrays();
        session::DeleteQuietly();
    }
};

} // namespace rundata
