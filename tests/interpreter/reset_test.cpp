// What ResetAllSettings restores and what it leaves, and Quit's cleanup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interpreter/alloc_flags.h"
#include "interpreter/data_block.h"
#include "interpreter/data_block_support.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/reset.h"
#include "interpreter/set_report.h"
#include "interpreter/startup.h"
#include "mcmc/chain_settings.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "summary/summary_settings.h"
#include "summary/trees_block.h"

namespace {

class Reset : public datatest::DataBlockTest {};

// Gives each setting a value different from its default, writing the globals directly. A setting
// that is not changed here would pass the check below even if the reset ignored it, so a new one
// belongs in both places.
void DisturbEverything() {
    ntaxGiven = ncharGiven = matrixDefined = 1;
    pairsDefined = 1;
    numPartitions = 3;
    curPartition = 2;
    numActiveDivisions = 4;
    charsetCount = 5;
    newPartDivisions = 6;
    constraintCount = 7;
    translateSeen = 1;
    outgroupTaxon = 8;
    mixedDataType = 1;
    hasUserTree = 1;
    formatDataType = 6;
    missingChar = '?';
    gapChar = '-';
    matchChar = '.';
    linkTable[PARAM_SHAPE][1] = 9;
    divisionModels[29].dataType = 3;
    std::strcpy(divisionModels[0].rates, "Gamma");
    SetMessageIndent(1);
    std::strcpy(reportSettings.tratio, "Dir");
    std::strcpy(reportSettings.ratemult, "Ratio");
    mcmcSettings.ngen = 7;
    std::strcpy(sumpSettings.filename, "x.p");
    std::strcpy(comparetreeSettings.filename2, "y.t");
    doubletNucBits[5][1] = 0;
}

TEST_F(Reset, EverySettingReturnsToItsDefault) {
    DisturbEverything();
    mainSeed = 12345;
    // Only begin data clears it: a second Dimensions keeps the block's Format.
    interleaved = 1;
    // The reset must succeed on a state that no real session needs to have produced, such as three
    // partitions without their rows.
    ASSERT_EQ(ResetAllSettings(), 0);
    EXPECT_EQ(interleaved, 1);
    EXPECT_EQ(ntaxGiven + ncharGiven + matrixDefined, 0);
    EXPECT_EQ(pairsDefined, 0);
    EXPECT_EQ(numPartitions, 0);
    // The current partition returns to 1, not 0, although no partition exists after the reset.
    EXPECT_EQ(curPartition, 1);
    EXPECT_EQ(numActiveDivisions, 0);
    EXPECT_EQ(charsetCount, 0);
    EXPECT_EQ(newPartDivisions, 1);
    EXPECT_EQ(constraintCount, 0);
    EXPECT_EQ(translateSeen, 0);
    EXPECT_EQ(outgroupTaxon, 0);
    EXPECT_EQ(mixedDataType + hasUserTree + formatDataType, 0);
    EXPECT_EQ(missingChar, 'z');
    EXPECT_EQ(gapChar, 'z');
    EXPECT_EQ(matchChar, 'z');
    EXPECT_EQ(linkTable[PARAM_SHAPE][1], 0);
    // Checks every division, not just the one disturbed above; -1 marks a division without a data
    // type.
    for (int d = 0; d < MAX_DIVISIONS; d++)
        EXPECT_EQ(divisionModels[d].dataType, -1) << d;
    EXPECT_STREQ(divisionModels[0].rates, "Equal");
    EXPECT_STREQ(messageIndent, "");
    EXPECT_STREQ(reportSettings.tratio, "Ratio");
    EXPECT_STREQ(reportSettings.revmat, "Ratio");
    EXPECT_STREQ(reportSettings.ratemult, "Scaled");
    EXPECT_EQ(mcmcSettings.ngen, 1000000);
    // The chain seed is not a fixed default but is taken from mainSeed, set to 12345 above.
    EXPECT_EQ(mcmcSettings.seed, 12345);
    EXPECT_STREQ(sumpSettings.filename, "temp.p");
    EXPECT_STREQ(comparetreeSettings.filename2, "temp.t");
}

TEST_F(Reset, DoubletStatesRunFromAaToTtWithTheFirstPositionSlowest) {
    ResetAllSettings();
    const char *nucleotides = "ACGT";
    const char *doublets[16] = {"AA", "AC", "AG", "AT", "CA", "CC", "CG", "CT",
                                "GA", "GC", "GG", "GT", "TA", "TC", "TG", "TT"};
    for (int s = 0; s < 16; s++) {
        for (int position = 0; position < 2; position++) {
            // Each nucleotide is one bit: A is 1, C is 2, G is 4 and T is 8. State 6 is CG, so its
            // first position must hold 2 and its second 4.
            int bit = 1 << (std::strchr(nucleotides, doublets[s][position]) - nucleotides);
            EXPECT_EQ(doubletNucBits[s][position], bit) << doublets[s];
        }
    }
}

// Beginning a data block resets the chain settings and partitions, yet keeps the run conditions,
// the taxon sets and the taxon count. Interleaving is cleared here, although ResetAllSettings
// alone leaves it.
TEST_F(Reset, ADataBlockKeepsTheRunConditionsAndStartsSequential) {
    autocloseFlag = 1;
    nowarningsFlag = 1;
    interleaved = 1;
    taxsetCount = 3;
    mcmcSettings.ngen = 5;
    numPartitions = 2;
    int oldNtax = ntax;
    datatest::Type({"begin data;"});
    EXPECT_EQ(autocloseFlag, 1);
    EXPECT_EQ(nowarningsFlag, 1);
    EXPECT_EQ(interleaved, 0);
    EXPECT_EQ(taxsetCount, 3);
    EXPECT_EQ(ntax, oldNtax);
    EXPECT_EQ(mcmcSettings.ngen, 1000000);
    EXPECT_EQ(numPartitions, 0);
    EXPECT_STREQ(messageIndent, "   ");
    // The data block leaves both flags set, so the test puts them back itself.
    autocloseFlag = 0;
    nowarningsFlag = 0;
}

// Quit prints a warning for each array still held, so output without one, together with flags that
// are all 0, shows that the matrix and everything allocated with it was released.
TEST_F(Reset, QuitAfterAMatrixFreesEveryArray) {
    ASSERT_EQ(datatest::ExecuteFixture("data_mixed.nex").result, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DoQuit(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_EQ(out, "   Deleting old matrix\n   Quitting program\n\n");
    for (int i = 0; i < NUM_ALLOC_FLAGS; i++)
        EXPECT_EQ(allocFlags[i], 0) << i;
}

} // namespace
