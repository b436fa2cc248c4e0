/*
 * Checks how CountChainTaxaAndChars reduces a loaded matrix to its kept taxa and characters. Each
 * test loads a fixture with delete, exclude or outgroup commands, runs the count through Capture,
 * and then reads the globals it filled: the two totals, the local names and ages, and the outgroup
 * index. Those lists outlive the call, so the tests that count in a loop free them before the next
 * load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/run_data_support.h"

namespace {

using ChainTaxa = rundata::RunDataTest;

rundata::StepOutcome Count() { return rundata::Capture([] { return CountChainTaxaAndChars(); }); }

std::vector<std::string> LocalNames() {
    std::vector<std::string> names;
    // Names are numbered from 1. A return of 1 from CopyNthName ends the loop, so a list shorter
    // than numChainTaxa yields a shorter vector and the caller's comparison fails.
    for (int k = 1; k <= numChainTaxa; k++) {
        char name[NAME_COPY_SIZE];
        if (CopyNthName(localTaxonNames, name, k) == 1)
            break;
        names.push_back(name);
    }
    return names;
}

TEST_F(ChainTaxa, CountsOfEveryDataType) {
    struct Case {
        const char *fixture;
        std::vector<std::string> commands;
        int taxa;
        int chars;
    };
    // In the second row, deleting 2 of 6 taxa leaves 4, and excluding 1-4 and 24 takes 5 of 24
    // characters, leaving 19. The restriction row excludes every second character from 2 to 16,
    // which is 8 of them.
    const Case cases[] = {
        {"run_dna.nex", {}, 6, 24},
        {"run_dna.nex", {"delete 2 5;", "exclude 1-4 24;"}, 4, 19},
        {"run_rna.nex", {"exclude 10;"}, 4, 9},
        {"run_protein.nex", {"delete 1;"}, 4, 15},
        {"run_restriction.nex", {"exclude 2-16\\2;"}, 5, 8},
        {"run_standard.nex", {"ctype ordered: 1-5;", "delete 5;"}, 4, 20},
        {"run_mixed.nex", {"exclude 19-20;"}, 4, 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        rundata::LoadMatrix(c.fixture, c.commands);
        rundata::StepOutcome counted = Count();
        ASSERT_EQ(counted.result, 0);
        EXPECT_EQ(numChainTaxa, c.taxa);
        EXPECT_EQ(numChainChars, c.chars);
        EXPECT_EQ(counted.out, "   Number of taxa = " + std::to_string(c.taxa) + "\n   Number of characters = " +
                                   std::to_string(c.chars) + "\n");
        FreeRunDataArrays();
    }
}

TEST_F(ChainTaxa, KeptTaxaAreTheTipsInMatrixOrder) {
    rundata::LoadMatrix("run_standard.nex", {"delete 2;"});
    ASSERT_EQ(Count().result, 0);
    EXPECT_EQ(LocalNames(), std::vector<std::string>({"m1", "m3", "m4", "m5"}));
    EXPECT_EQ(chainOutgroupIndex, 0);
}

TEST_F(ChainTaxa, OutgroupTipCountsTheKeptTaxaBeforeIt) {
    struct Case {
        std::vector<std::string> commands;
        // Counted from 0 among the kept taxa: m4 is tip 3 when nothing is deleted, and tip 1 once
        // m1 and m3 are gone and only m2 precedes it.
        int tip;
    };
    const Case cases[] = {
        {{"outgroup m4;"}, 3},
        {{"outgroup m4;", "delete 1 3;"}, 1},
        {{"outgroup m4;", "delete 4;"}, 0}, // the first kept taxon serves
        {{"outgroup m1;", "delete 1;"}, 0},
    };
    for (const Case &c : cases) {
        rundata::LoadMatrix("run_standard.nex", c.commands);
        ASSERT_EQ(Count().result, 0);
        EXPECT_EQ(chainOutgroupIndex, c.tip) << c.commands.back();
        FreeRunDataArrays();
    }
}

TEST_F(ChainTaxa, AgesFollowTheKeptTaxa) {
    rundata::LoadMatrix("run_standard.nex", {"delete 2;"});
    // taxaAges is indexed by matrix position, deleted taxa included, so entry 3 (m4) must arrive
    // at local index 2. The ages are set after the load and before the count that copies them.
    taxaAges[0] = 0.0; // an age of 0 counts as dated
    taxaAges[1] = 7.5; // deleted
    taxaAges[3] = 2.25;
    ASSERT_EQ(Count().result, 0);
    EXPECT_EQ(std::vector<double>(localTaxonAges, localTaxonAges + numChainTaxa),
              std::vector<double>({0.0, -1.0, 2.25, -1.0}));
    // The 0.0 and the 2.25 count. The deleted taxon's 7.5 does not, and -1.0 marks a kept taxon
    // without a date.
    EXPECT_EQ(numDatedChainTaxa, 2);
}

TEST_F(ChainTaxa, NoTaxonLeftAllocatesNothing) {
    rundata::LoadMatrix("run_rna.nex", {"delete all;"});
    rundata::StepOutcome counted = Count();
    EXPECT_EQ(counted.result, 1);
    EXPECT_EQ(counted.out, "");
    EXPECT_EQ(numChainTaxa, 0);
    EXPECT_EQ(allocFlags[ALLOC_LOCAL_TAXON_NAMES], 0);
    EXPECT_EQ(allocFlags[ALLOC_LOCAL_TAXON_AGES], 0);
}

TEST_F(ChainTaxa, ListsOfAnEarlierRunMustBeFreed) {
    rundata::LoadMatrix("run_rna.nex");
    ASSERT_EQ(Count().result, 0);
    rundata::StepOutcome again = rundata::Capture([] { return NumNonExcludedTaxa(); });
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.out, "   localTaxonNames not free in NumNonExcludedTaxa\n");
    // Only the names are freed, so the next call gets past the first check and stops at the ages.
    // Both refusals return 0, so the message is the only sign of them.
    const HeapArray names[] = {HEAP_ARRAY(localTaxonNames, ALLOC_LOCAL_TAXON_NAMES)};
    FreeHeapArrays(names);
    again = rundata::Capture([] { return NumNonExcludedTaxa(); });
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.out, "   localTaxonAges not free in NumNonExcludedTaxa\n");
}

} // namespace
