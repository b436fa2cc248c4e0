#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/dummy_patterns.h"
#include "likelihood/run_data_support.h"
#include "likelihood/site_patterns.h"

namespace {

using DummyPatterns = rundata::RunDataTest;

rundata::StepOutcome AddDummies() { return rundata::Capture([] { return AddDummyChars(); }); }

const char kOneWarning[] = "   WARNING: There is 1 character incompatible with the specified";
const char kTwoWarning[] = "   WARNING: There are 2 characters incompatible with the specified";
const char kEightWarning[] = "   WARNING: There are 8 characters incompatible with the specified";

// The restriction fixture has ten patterns of weights 4 2 2 1 1 2 1 1 1 1
// over 16 characters: pattern 0 holds the absences only (characters 1, 5,
// 14, 16; a single state, so numStates 1), pattern 2 the presences only
// (characters 3, 4); the other eight are variable.
struct CodingCase {
    const char *coding;
    int dummies;
    int patterns; // dummies included
    int siteCount;
    std::vector<int> charPos; // compCharPos of the 16 characters
    const char *warning;      // nullptr: none
};

const CodingCase kRestrictionCodings[] = {
    {"all", 0, 10, 16, {0, 1, 2, 2, 0, 3, 4, 5, 6, 1, 7, 8, 9, 0, 5, 0}, nullptr},
    {"variable", 2, 10, 10, {-1, 2, -1, -1, -1, 3, 4, 5, 6, 2, 7, 8, 9, -1, 5, -1}, kTwoWarning},
    {"noabsencesites", 1, 10, 12, {-1, 1, 2, 2, -1, 3, 4, 5, 6, 1, 7, 8, 9, -1, 5, -1}, kOneWarning},
    // The absences-only column has one state of its own; with two it is
    // observable under this coding and stays.
    {"nopresencesites", 1, 10, 14, {1, 2, -1, -1, 1, 3, 4, 5, 6, 2, 7, 8, 9, 1, 5, 1}, kOneWarning},
    // Only three characters in two patterns are informative; the constant
    // patterns and the six singletons (a missing cell counts as neither
    // state) go.
    {"informative", 12, 14, 3, {-1, 12, -1, -1, -1, -1, 13, -1, -1, 12, -1, -1, -1, -1, -1, -1}, kEightWarning},
};

TEST_F(DummyPatterns, EachCodingOfRestrictionSites) {
    for (const CodingCase &c : kRestrictionCodings) {
        SCOPED_TRACE(c.coding);
        rundata::LoadMatrix("run_restriction.nex", {std::string("lset coding=") + c.coding + ";"});
        ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
        rundata::StepOutcome added = AddDummies();
        ASSERT_EQ(added.result, 0);
        const ChainModel &cm = chainModels[0];
        EXPECT_EQ(cm.dummyPatternCount, c.dummies);
        EXPECT_EQ(cm.patternCount, c.patterns);
        EXPECT_EQ(numPatterns, cm.patternCount);
        EXPECT_EQ(compMatrixCols, cm.patternCount);
        EXPECT_EQ(cm.firstPattern, 0);
        EXPECT_EQ(cm.patternEnd, cm.patternCount);
        EXPECT_EQ(cm.columnEnd, cm.patternCount);
        EXPECT_EQ(cm.siteCount, c.siteCount);
        EXPECT_EQ(rundata::Ints(compCharPos, nchar), c.charPos);
        EXPECT_EQ(rundata::Ints(compColPos, nchar), c.charPos);
        double weights = 0.0;
        for (int p = 0; p < numPatterns; p++)
            weights += numSitesOfPat[p];
        EXPECT_EQ(weights, c.siteCount);
        for (int p = 0; p < c.dummies; p++) {
            EXPECT_EQ(numSitesOfPat[p], 0.0);
            EXPECT_EQ(origChar[p], -1);
        }
        if (c.dummies > 0) {
            EXPECT_EQ(session::HasLine(added.out,
                                       "   Adding dummy characters (unobserved site patterns) for division 1"),
                      1)
                << added.out;
        }
        if (c.warning != nullptr) {
            EXPECT_EQ(session::HasLine(added.out, c.warning), 1) << added.out;
        } else {
            EXPECT_EQ(added.out, "");
        }
        FreeRunDataArrays();
    }
}

// The cells of the dummy patterns of five taxa: the two constant patterns,
// then every taxon alone in state 1 among state 0, then alone in state 0.
TEST_F(DummyPatterns, InformativeCodingWritesConstantsAndSingletons) {
    rundata::LoadMatrix("run_restriction.nex", {"lset coding=informative;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    ASSERT_EQ(AddDummies().result, 0);
    const int n = numChainTaxa;
    ASSERT_EQ(n, 5);
    for (int t = 0; t < n; t++) {
        const int *row = compMatrix + t * compMatrixCols;
        EXPECT_EQ(row[0], 1);
        EXPECT_EQ(row[1], 2);
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(row[2 + k], k == t ? 2 : 1) << "taxon " << t << " singleton " << k;
            EXPECT_EQ(row[2 + n + k], k == t ? 1 : 2) << "taxon " << t << " singleton " << k;
        }
    }
}

TEST_F(DummyPatterns, VariableCodingKeepsTheObservedColumnsInOrder) {
    rundata::LoadMatrix("run_restriction.nex", {"lset coding=variable;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    // The old pattern 1 (characters 2 and 10) becomes pattern 2 with its
    // weight, origChar and cells.
    std::vector<int> before;
    for (int t = 0; t < numChainTaxa; t++)
        before.push_back(compMatrix[t * compMatrixCols + 1]);
    ASSERT_EQ(AddDummies().result, 0);
    std::vector<int> after;
    for (int t = 0; t < numChainTaxa; t++)
        after.push_back(compMatrix[t * compMatrixCols + 2]);
    EXPECT_EQ(after, before);
    EXPECT_EQ(numSitesOfPat[2], 2.0);
    EXPECT_EQ(origChar[2], 1);
}

TEST_F(DummyPatterns, DivisionsWithoutDummiesMoveWithTheirWeights) {
    // DNA, protein, standard (Variable: 2 dummies), restriction
    // (Noabsencesites: 1 dummy) and continuous divisions.
    rundata::LoadMatrix("run_mixed.nex", {"delete 1;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    std::vector<double> weightsBefore = rundata::Doubles(numSitesOfPat, numPatterns);
    ASSERT_EQ(AddDummies().result, 0);
    const int first[5] = {0, 4, 7, 11, 14};
    const int count[5] = {4, 3, 4, 3, 2};
    const int dummies[5] = {0, 0, 2, 1, 0};
    for (int d = 0; d < 5; d++) {
        SCOPED_TRACE(d + 1);
        EXPECT_EQ(chainModels[d].firstPattern, first[d]);
        EXPECT_EQ(chainModels[d].patternCount, count[d]);
        EXPECT_EQ(chainModels[d].dummyPatternCount, dummies[d]);
        EXPECT_EQ(chainModels[d].firstColumn, first[d]);
        EXPECT_EQ(chainModels[d].columnEnd, first[d] + count[d]);
    }
    EXPECT_EQ(numPatterns, 16);
    // DNA and protein keep their numbers, the others move by the dummies
    // before them.
    std::vector<double> weightsAfter = rundata::Doubles(numSitesOfPat, numPatterns);
    std::vector<double> expected(weightsBefore.begin(), weightsBefore.begin() + 7);
    expected.insert(expected.end(), {0.0, 0.0, weightsBefore[7], weightsBefore[8], 0.0, weightsBefore[9],
                                     weightsBefore[10], weightsBefore[11], weightsBefore[12]});
    EXPECT_EQ(weightsAfter, expected);
    EXPECT_EQ(compCharPos[18], 14);
    EXPECT_EQ(compCharPos[19], 15);
}

TEST_F(DummyPatterns, InformativeStandardCodingDropsUninformativeColumns) {
    rundata::LoadMatrix("run_standard.nex", {"delete 5;", "ctype ordered: 3;", "lset coding=informative;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    ASSERT_EQ(AddDummies().result, 0);
    EXPECT_EQ(chainModels[0].dummyPatternCount, 10);
    struct Kept {
        int character; // 1-based
        int kept;
    };
    const Kept kept[] = {
        {1, 1},  // 0 0 1 1
        {7, 0},  // 0 0 1 0: a singleton
        {3, 1},  // 0 1 2 3 ordered
        {4, 0},  // 0 1 2 3 unordered
        {5, 0},  // constant
        {10, 0}, // {01} 0 1 1: the full set counts as missing
        {11, 0}, // 9 9 8 ?: the missing cell is not observed
    };
    for (const Kept &k : kept)
        EXPECT_EQ(compCharPos[k.character - 1] != NOT_IN_PATTERNS, k.kept == 1) << "character " << k.character;
}

TEST_F(DummyPatterns, StandardPresenceCodingsAddAndDropNothing) {
    for (const char *coding : {"noabsencesites", "nopresencesites", "all"}) {
        SCOPED_TRACE(coding);
        rundata::LoadMatrix("run_standard.nex", {std::string("lset coding=") + coding + ";"});
        ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
        const int before = numPatterns;
        rundata::StepOutcome added = AddDummies();
        ASSERT_EQ(added.result, 0);
        EXPECT_EQ(added.out, "");
        EXPECT_EQ(numPatterns, before);
        EXPECT_EQ(chainModels[0].dummyPatternCount, 0);
        EXPECT_EQ(chainModels[0].siteCount, 20);
        FreeRunDataArrays();
    }
}

TEST_F(DummyPatterns, CountsByDataTypeAndCoding) {
    rundata::LoadMatrix("run_mixed.nex");
    ASSERT_EQ(rundata::Capture([] { return CountChainTaxaAndChars(); }).result, 0);
    struct Count {
        int division;
        const char *coding;
        int dummies;
    };
    // Four taxa; DNA, protein and continuous divisions take no coding.
    const Count counts[] = {{2, "Variable", 2},        {2, "Informative", 10}, {2, "Noabsencesites", 0},
                            {2, "Nopresencesites", 0}, {2, "All", 0},          {3, "Variable", 2},
                            {3, "Informative", 10},    {3, "Noabsencesites", 1}, {3, "Nopresencesites", 1},
                            {3, "All", 0},             {0, "Variable", 0},     {4, "Informative", 0}};
    for (const Count &c : counts) {
        std::snprintf(divisionModels[c.division].coding, sizeof(divisionModels[c.division].coding), "%s", c.coding);
        EXPECT_EQ(DummyPatternCount(c.division), c.dummies) << c.division << " " << c.coding;
    }
}

} // namespace
