/*
 * Checks GetEmpiricalFreqs, which takes a list of division numbers and leaves its estimate in the
 * global observedFreqs. The parameterized test loads a reference case's fixture and commands, then
 * compares the array with stored values. The other two tests cover a codon model and the division
 * lists that must be refused. The matrix has to be loaded before the call, since the estimate
 * comes from the loaded data and model settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "likelihood/empirical_freqs.h"
#include "likelihood/run_data_support.h"

namespace {

using rundata::ReferenceCase;

class EmpiricalFreqReference : public rundata::RunDataTest, public testing::WithParamInterface<ReferenceCase> {};

// The eight passes of the reference script over the same matrices.
TEST_P(EmpiricalFreqReference, MatchesIndependentEstimate) {
    const ReferenceCase &ref = GetParam();
    rundata::LoadMatrix(ref.fixture, ref.commands);
    std::vector<int> divisions = ref.Ints("divisions");
    rundata::StepOutcome got = rundata::Capture(
        [&] { return GetEmpiricalFreqs(divisions.data(), static_cast<int>(divisions.size())); });
    ASSERT_EQ(got.result, 0) << got.out;
    EXPECT_EQ(got.out, "");
    const std::vector<double> &expected = ref.Line("freqs");
    double sum = 0.0;
    for (size_t k = 0; k < expected.size(); k++) {
        EXPECT_NEAR(observedFreqs[k], expected[k], 1e-14) << "state " << k;
        sum += observedFreqs[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Entries past the last state must be exactly 0, so values left over from a larger estimate
    // fail here.
    for (size_t k = expected.size(); k < MAX_OBSERVED_FREQS; k++)
        EXPECT_EQ(observedFreqs[k], 0.0) << "state " << k;
}

// The case name becomes part of the test name, so names in the reference file must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, EmpiricalFreqReference,
                         testing::ValuesIn(rundata::ReadReference("empirical_freqs_reference.txt")),
                         [](const testing::TestParamInfo<ReferenceCase> &info) { return info.param.name; });

using EmpiricalFreqs = rundata::RunDataTest;

TEST_F(EmpiricalFreqs, VertebrateMitochondrialCodonsTakeSixtyEntries) {
    rundata::LoadMatrix("run_codon.nex", {"lset nucmodel=codon code=vertmt;"});
    const int first = 0;
    ASSERT_EQ(GetEmpiricalFreqs(&first, 1), 0);
    double sum = 0.0;
    // The vertebrate mitochondrial code has four stop codons, so 64 - 4 = 60 codons fill entries 0
    // to 59 and entry 60 stays 0.
    for (int k = 0; k < 60; k++) {
        EXPECT_GT(observedFreqs[k], 0.0);
        sum += observedFreqs[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(observedFreqs[60], 0.0);
}

TEST_F(EmpiricalFreqs, RefusedDivisionLists) {
    struct Case {
        // Zero-based: {0, 1} mixes DNA with protein, and the reverse order must be refused too.
        std::vector<int> divisions;
        const char *message;
    };
    // Mixed fixture: DNA, protein, standard, restriction, continuous.
    const Case cases[] = {
        {{}, "   Could not find a relevant partition"},
        {{3}, "   Unknown data type in GetEmpiricalFreqs"},
        {{2}, "   Unknown data type in GetEmpiricalFreqs"},
        {{0, 1}, "   Averaging state frequencies over partitions with different data types"},
        {{1, 0}, "   Averaging state frequencies over partitions with different data types"},
    };
    rundata::LoadMatrix("run_mixed.nex");
    for (const Case &c : cases) {
        rundata::StepOutcome got = rundata::Capture(
            [&] { return GetEmpiricalFreqs(c.divisions.data(), static_cast<int>(c.divisions.size())); });
        EXPECT_EQ(got.result, 1);
        // The whole output is compared, so an extra line fails as well.
        EXPECT_EQ(got.out, std::string(c.message) + "\n");
    }
}

} // namespace
