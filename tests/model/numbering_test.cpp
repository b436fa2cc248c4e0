/*
 * Sets up divisions in memory, links or unlinks their parameters by typed commands, and checks the
 * numbers that AssignParamNumbers gives them. A test calls SetDivisions first, then changes
 * settings, then calls ExpectNumbers, which renumbers before it compares, so settings can be
 * changed and checked again within one test. In an expected row, equal numbers mean that the
 * divisions share one parameter, and -1 means that the parameter does not exist for that division.
 * The numbers start at 1 and run on from row to row without gaps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lset_support.h"
#include "model/link_table.h"
#include "model/param_numbers.h"

using modeltest::Type;

namespace {

using Rows = std::map<int, std::vector<int>>;

// Every row of the active columns; rows absent from expected must be -1.
void ExpectNumbers(const Rows &expected) {
    AssignParamNumbers();
    for (int k = 0; k < NUM_PARAM_KINDS; k++) {
        // Copies just the active columns, so an expected row needs exactly one number per active
        // division; a shorter or longer row fails by its size.
        std::vector<int> row(paramNumbers[k], paramNumbers[k] + numActiveDivisions);
        auto found = expected.find(k);
        std::vector<int> want = found != expected.end() ? found->second : std::vector<int>(numActiveDivisions, -1);
        EXPECT_EQ(row, want) << "row " << k;
        for (int d = numActiveDivisions; d < MAX_DIVISIONS; d++)
            EXPECT_EQ(paramNumbers[k][d], -1) << "row " << k << " column " << d;
    }
}

class Numbering : public testing::Test {
  protected:
    void TearDown() override { modeltest::ClearDivisions(); }
};

TEST_F(Numbering, OneDivision) {
    modeltest::SetDivisions({DATA_DNA});
    // A rate multiplier never applies to a lone division.
    std::strcpy(divisionModels[0].ratepr, "Dirichlet");
    // The rate multiplier row is left out here, so ExpectNumbers demands -1 in it although ratepr
    // is Dirichlet.
    ExpectNumbers({{PARAM_STATEFREQ, {1}}, {PARAM_TOPOLOGY, {2}}, {PARAM_BRLENS, {3}}});
}

TEST_F(Numbering, LinkedByDefault) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA});
    ExpectNumbers({{PARAM_STATEFREQ, {1, 1}}, {PARAM_TOPOLOGY, {2, 2}}, {PARAM_BRLENS, {3, 3}}});
}

TEST_F(Numbering, Unlinked) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA});
    Type("unlink statefreq=(all);");
    ExpectNumbers({{PARAM_STATEFREQ, {1, 2}}, {PARAM_TOPOLOGY, {3, 3}}, {PARAM_BRLENS, {4, 4}}});
}

// Unlinked topologies take the branch lengths apart with them.
TEST_F(Numbering, UnlinkedTopology) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
    Type("unlink topology=(all);");
    ExpectNumbers({{PARAM_STATEFREQ, {1, 1, 1}}, {PARAM_TOPOLOGY, {2, 3, 4}}, {PARAM_BRLENS, {5, 6, 7}}});

    // Linking branch lengths cannot join what the topologies keep apart.
    Type("link brlens=(1,2);");
    ExpectNumbers({{PARAM_STATEFREQ, {1, 1, 1}}, {PARAM_TOPOLOGY, {2, 3, 4}}, {PARAM_BRLENS, {5, 6, 7}}});
}

TEST_F(Numbering, PartlyLinked) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
    Type("lset nst=6;");
    Type("link revmat=(1,3);");
    // Linking 1 with 3 leaves division 2 by itself, so revmat uses the numbers 1 and 2, and the
    // shared state frequencies go on at 3. The revmat row exists because of nst=6; the tests that
    // keep the default have none.
    ExpectNumbers({{PARAM_REVMAT, {1, 2, 1}},
                   {PARAM_STATEFREQ, {3, 3, 3}},
                   {PARAM_TOPOLOGY, {4, 4, 4}},
                   {PARAM_BRLENS, {5, 5, 5}}});
}

TEST_F(Numbering, RateMultipliers) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
    for (int d = 0; d < 3; d++)
        std::strcpy(divisionModels[d].ratepr, "Dirichlet");
    ExpectNumbers({{PARAM_STATEFREQ, {1, 1, 1}},
                   {PARAM_RATEMULTIPLIER, {2, 2, 2}},
                   {PARAM_TOPOLOGY, {3, 3, 3}},
                   {PARAM_BRLENS, {4, 4, 4}}});

    // Alone, each division's rate is the fixed multiplier of the run.
    Type("unlink ratemultiplier=(all);");
    ExpectNumbers({{PARAM_STATEFREQ, {1, 1, 1}}, {PARAM_TOPOLOGY, {2, 2, 2}}, {PARAM_BRLENS, {3, 3, 3}}});

    // Undoes the unlink above, without which divisions 1 and 3 would still stand alone and have no
    // multiplier. With links back, these two share number 2 and the fixed division 2 shows -1.
    ResetLinkTable();
    std::strcpy(divisionModels[1].ratepr, "Fixed");
    ExpectNumbers({{PARAM_STATEFREQ, {1, 1, 1}},
                   {PARAM_RATEMULTIPLIER, {2, -1, 2}},
                   {PARAM_TOPOLOGY, {3, 3, 3}},
                   {PARAM_BRLENS, {4, 4, 4}}});
}

TEST_F(Numbering, MixedDataTypes) {
    modeltest::SetDivisions({DATA_DNA, DATA_PROTEIN, DATA_STANDARD, DATA_RESTRICTION});
    ExpectNumbers({{PARAM_STATEFREQ, {1, 2, 3, 4}}, {PARAM_TOPOLOGY, {5, 5, 5, 5}}, {PARAM_BRLENS, {6, 6, 6, 6}}});

    // Gamma rates give every type a shape of its own; the adjacent-site
    // correlation applies to the DNA and protein divisions only.
    Type("lset rates=gamma;");
    Type("lset applyto=(1,2) rates=adgamma;");
    ExpectNumbers({{PARAM_STATEFREQ, {1, 2, 3, 4}},
                   {PARAM_SHAPE, {5, 6, 7, 8}},
                   {PARAM_CORRELATION, {9, 10, -1, -1}},
                   {PARAM_TOPOLOGY, {11, 11, 11, 11}},
                   {PARAM_BRLENS, {12, 12, 12, 12}}});
}

TEST_F(Numbering, DNAWithRNAAndContinuous) {
    modeltest::SetDivisions({DATA_DNA, DATA_CONTINUOUS, DATA_RNA});
    // DNA and RNA count as one type here and share frequency number 1, although a continuous
    // division stands between them.
    ExpectNumbers({{PARAM_STATEFREQ, {1, -1, 1}},
                   {PARAM_TOPOLOGY, {2, 2, 2}},
                   {PARAM_BRLENS, {3, 3, 3}},
                   {PARAM_BROWNCORR, {-1, 4, -1}},
                   {PARAM_BROWNSCALE, {-1, 5, -1}}});
}

// Fewer divisions after more: the columns that are gone show no parameter.
TEST_F(Numbering, FewerDivisionsLeaveNoStaleColumns) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
    Type("unlink statefreq=(all) topology=(all);");
    AssignParamNumbers();
    // The expected rows are linked again, so this call also has to drop the links that the unlink
    // line took apart.
    modeltest::SetDivisions({DATA_DNA, DATA_DNA});
    ExpectNumbers({{PARAM_STATEFREQ, {1, 1}}, {PARAM_TOPOLOGY, {2, 2}}, {PARAM_BRLENS, {3, 3}}});
}

} // namespace
