/*
 * Checks how CompressData folds equal columns of a matrix into weighted site patterns, and when it
 * refuses to. A test loads a fixture through the command interpreter, runs the preparation steps
 * and then looks at what they printed or at the global tables they left: compCharPos and
 * compColPos lead from a character to its pattern and column, origChar and numSitesOfPat describe
 * the patterns, and chainModels gives a division its ranges. One test compares these tables with
 * reference values, the others pin down single rules. The tables last until FreeRunDataArrays,
 * which has to come before another compression.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/run_data_arrays.h"
#include "likelihood/site_patterns.h"
#include "likelihood/run_data_support.h"

namespace {

using rundata::ReferenceCase;

// The base's TearDown runs after each parameter, so no case leaves arrays behind that would make
// the next compression refuse.
class SitePatternReference : public rundata::RunDataTest, public testing::WithParamInterface<ReferenceCase> {};

// Patterns, weights and index tables as the reference script compresses the
// same matrix by comparing every column with every earlier pattern.
TEST_P(SitePatternReference, MatchesIndependentCompression) {
    const ReferenceCase &ref = GetParam();
    rundata::LoadMatrix(ref.fixture, ref.commands);
    rundata::StepOutcome prepared = rundata::PrepareThroughPatterns();
    ASSERT_EQ(prepared.result, 0) << prepared.out;

    ASSERT_EQ(numPatterns, ref.Ints("numPatterns")[0]);
    ASSERT_EQ(compMatrixCols, ref.Ints("compMatrixCols")[0]);
    const auto &divisions = ref.values.at("division");
    // Has to hold before the loop, because Ints("division", d) throws when the reference has no
    // line d.
    ASSERT_EQ(static_cast<int>(divisions.size()), numActiveDivisions);
    for (int d = 0; d < numActiveDivisions; d++) {
        std::vector<int> expected = ref.Ints("division", d);
        const ChainModel &cm = chainModels[d];
        // A division line of the reference holds these seven numbers in this order, with the
        // division counted from 1.
        EXPECT_EQ(std::vector<int>({d + 1, cm.firstPattern, cm.patternCount, cm.firstColumn, cm.columnEnd,
                                    cm.siteCount, cm.sitesPerPattern}),
                  expected)
            << "division " << d + 1;
        // The end is one past the last pattern: a division of 9 patterns that starts at pattern 8
        // ends at 17.
        EXPECT_EQ(cm.patternEnd, cm.firstPattern + cm.patternCount);
    }
    // numSitesOfPat holds doubles, so the whole numbers of the reference are converted before the
    // vectors are compared.
    std::vector<double> weights;
    for (int w : ref.Ints("numSitesOfPat"))
        weights.push_back(w);
    EXPECT_EQ(rundata::Doubles(numSitesOfPat, numPatterns), weights);
    EXPECT_EQ(rundata::Ints(origChar, numPatterns), ref.Ints("origChar"));
    // These two tables have one entry per character of the matrix, excluded ones included, while
    // the two above have one per pattern.
    EXPECT_EQ(rundata::Ints(compCharPos, nchar), ref.Ints("compCharPos"));
    EXPECT_EQ(rundata::Ints(compColPos, nchar), ref.Ints("compColPos"));
    ASSERT_EQ(static_cast<int>(ref.values.at("row").size()), numChainTaxa);
    // compMatrix is stored row by row, so the cells of taxon t begin at t * compMatrixCols.
    for (int t = 0; t < numChainTaxa; t++)
        EXPECT_EQ(rundata::Ints(compMatrix + t * compMatrixCols, compMatrixCols), ref.Ints("row", t)) << "row " << t;
}

// The case name becomes the suffix of the test name, so names in the reference file must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, SitePatternReference,
                         testing::ValuesIn(rundata::ReadReference("site_patterns_reference.txt")),
                         [](const testing::TestParamInfo<ReferenceCase> &info) { return info.param.name; });

using SitePatterns = rundata::RunDataTest;

TEST_F(SitePatterns, ReferenceHoldsTheRealAlignment) {
    // 1,152 distinct patterns, as an independent program counts this
    // alignment: it has gaps but no missing cells, so the counts agree.
    std::vector<ReferenceCase> cases = rundata::ReadReference("site_patterns_reference.txt");
    // Without this flag the test would pass when the case is absent, since the loop would then
    // check nothing.
    int found = 0;
    for (const ReferenceCase &ref : cases)
        if (ref.name == "vertebrates") {
            EXPECT_EQ(ref.Ints("numPatterns")[0], 1152);
            found = 1;
        }
    EXPECT_EQ(found, 1);
    // ReadReference returns an empty list for a file it cannot open, so the count also catches a
    // missing or shortened file.
    EXPECT_GE(cases.size(), 13u);
}

TEST_F(SitePatterns, ReportsEachDivision) {
    rundata::LoadMatrix("run_dna.nex", {"partition mine = 2: 1-12, 13-24;", "set partition=mine;"});
    rundata::StepOutcome prepared = rundata::PrepareThroughPatterns();
    ASSERT_EQ(prepared.result, 0);
    for (const char *line : {"   Number of taxa = 6", "   Number of characters = 24",
                             "   Compressing data matrix for division 1", "   Division 1 has 8 unique site patterns",
                             "   Compressing data matrix for division 2", "   Division 2 has 9 unique site patterns"})
        EXPECT_EQ(session::HasLine(prepared.out, line), 1) << line << "\n" << prepared.out;
}

TEST_F(SitePatterns, StandardColumnsOfOtherStatesOrOrderingStayApart) {
    // Characters 1, 2 and 17 agree in the four kept taxa; character 2 has a
    // third state in the deleted taxon and character 17 is ordered.
    rundata::LoadMatrix("run_standard.nex", {"delete 5;", "ctype ordered: 17;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    // Confirms the premise: the kept cells are equal, so only states or ordering can separate the
    // patterns below. Matrix row t serves as chain taxon t here because the deleted taxon comes
    // after the kept ones.
    for (int t = 0; t < numChainTaxa; t++) {
        ASSERT_EQ(matrix[t * nchar + 0], matrix[t * nchar + 1]);
        ASSERT_EQ(matrix[t * nchar + 0], matrix[t * nchar + 16]);
    }
    EXPECT_NE(compCharPos[0], compCharPos[1]);
    EXPECT_NE(compCharPos[0], compCharPos[16]);
    EXPECT_EQ(compCharPos[0], compCharPos[12]); // character 13: same cells, states and ordering
}

TEST_F(SitePatterns, IdenticalColumnsOfTwoDivisionsAreTwoPatterns) {
    rundata::LoadMatrix("run_dna.nex", {"partition mine = 2: 1-12, 13-24;", "set partition=mine;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    // Pattern numbers run on across divisions. Characters 1 and 13 each come first in their
    // division, so numbers that restarted per division would be equal here.
    EXPECT_NE(compCharPos[0], compCharPos[12]);
    EXPECT_EQ(compCharPos[0], compCharPos[8]); // within a division they merge
}

TEST_F(SitePatterns, ExcludedCharactersPointAtNoPattern) {
    rundata::LoadMatrix("run_dna.nex", {"exclude 1 24;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    // Excluded characters keep their entries in both tables, so code that uses an entry as an
    // index must test for this value first.
    EXPECT_EQ(compCharPos[0], NOT_IN_PATTERNS);
    EXPECT_EQ(compColPos[0], NOT_IN_PATTERNS);
    EXPECT_EQ(compCharPos[23], NOT_IN_PATTERNS);
    EXPECT_EQ(compColPos[23], NOT_IN_PATTERNS);
    // Character 2 opens pattern 0 in column 0 now.
    EXPECT_EQ(compCharPos[1], 0);
    EXPECT_EQ(compColPos[1], 0);
    // The 24 characters of the fixture less the two excluded ones.
    EXPECT_EQ(chainModels[0].siteCount, 22);
}

TEST_F(SitePatterns, ContinuousCharactersAreNeverMerged) {
    rundata::LoadMatrix("run_mixed.nex");
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    // Characters 19 and 20 hold the same values in three of the taxa.
    EXPECT_EQ(chainModels[4].patternCount, 2);
    EXPECT_EQ(chainModels[4].siteCount, 2);
}

TEST_F(SitePatterns, DivisionWithoutIncludedCharactersIsRefused) {
    rundata::LoadMatrix("run_dna.nex",
                        {"partition mine = 2: 1-12, 13-24;", "set partition=mine;", "exclude 13-24;"});
    rundata::StepOutcome prepared = rundata::PrepareThroughPatterns();
    EXPECT_EQ(prepared.result, 1);
    // The refusal is spread over two printed lines, so each is looked for separately.
    EXPECT_EQ(session::HasLine(prepared.out, "   You must have at least one site in a partition. Partition 2"), 1)
        << prepared.out;
    EXPECT_EQ(session::HasLine(prepared.out, "   has 0 site patterns."), 1);
}

TEST_F(SitePatterns, CodonGroupsMustBeComplete) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, int>> charIds; // 0-based character, group
        int excluded;                              // 0-based character, -1 for none
        const char *message;
    };
    const Case cases[] = {
        {"no group", {}, -1, "   Character 1 is not properly defined"},
        {"four members", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, -1, "   Too many matches in charId (division 1 char 1)"},
        {"two members", {{0, 1}, {1, 1}}, -1, "   Too few matches in charId (division 1 char 1)"},
        // An excluded character belongs to no pattern.
        {"an excluded member", {{0, 1}, {1, 1}, {2, 1}}, 2, "   Too few matches in charId (division 1 char 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rundata::LoadMatrix("run_codon.nex", {"lset nucmodel=codon;"});
        if (c.excluded >= 0)
            excludedChars[c.excluded] = 1;
        // The codon check is left out of the steps, so that CompressData itself meets the broken
        // groups written below. The exclusion is already set, so the count takes it into account.
        rundata::StepOutcome counted = rundata::Capture([] { return CountChainTaxaAndChars(); });
        ASSERT_EQ(counted.result, 0);
        // Clears the groups of the whole matrix first, so that only those of the case exist; 0
        // means that a character has no group.
        for (int k = 0; k < nchar; k++)
            charId[k] = 0;
        for (auto [character, group] : c.charIds)
            charId[character] = group;
        rundata::StepOutcome compressed = rundata::Capture([] { return CompressData(); });
        EXPECT_EQ(compressed.result, 1);
        EXPECT_EQ(session::HasLine(compressed.out, c.message), 1) << compressed.out;
        // TearDown comes only after the last round, and CompressData refuses to start while arrays
        // of an earlier round are still allocated.
        FreeRunDataArrays();
    }
}

TEST_F(SitePatterns, SecondCompressionBeforeTheFreeIsRefused) {
    rundata::LoadMatrix("run_rna.nex");
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    rundata::StepOutcome again = rundata::Capture([] { return CompressData(); });
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(session::HasLine(again.out, "   compColPos not free in CompressData"), 1) << again.out;
    // TearDown calls this again, so it must also cope with arrays that are already freed.
    FreeRunDataArrays();
    for (const HeapArray &array : RunDataArrays())
        EXPECT_EQ(allocFlags[array.flag], 0) << array.name;
}

} // namespace
