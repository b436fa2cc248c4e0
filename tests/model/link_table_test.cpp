/*
 * Checks that both resets clear the link table and its counter, and that the row names agree with
 * the parameters the parameter table gives to Link and Unlink. The reset tests first fill the
 * global table with nonzero numbers, since a table that was already zero would prove nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/reset.h"
#include "model/link_table.h"

namespace {

void ScribbleLinks() {
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        for (int d = 0; d < MAX_DIVISIONS; d++)
            linkTable[k][d] = 1000 + 31 * k + d;
    linkCounter = 77;
}

// A failed ASSERT_EQ leaves only this helper, so after one bad entry the counter is not checked.
void ExpectAllLinksZero() {
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        for (int d = 0; d < MAX_DIVISIONS; d++)
            ASSERT_EQ(linkTable[k][d], 0) << "kind " << k << " division " << d;
    EXPECT_EQ(linkCounter, 0);
}

TEST(LinkTable, ResetClearsEveryNumberAndTheCounter) {
    ScribbleLinks();
    EXPECT_EQ(ResetLinkTable(), 0);
    ExpectAllLinksZero();
}

TEST(LinkTable, ResetOfAllSettingsClearsIt) {
    ScribbleLinks();
    EXPECT_EQ(ResetAllSettings(), 0);
    ExpectAllLinksZero();
}

// The rows that Link and Unlink reach must be exactly the parameters that
// the parameter table offers both commands, each in one row.
TEST(LinkTable, KindNamesAreTheParametersOfLinkAndUnlink) {
    InitParmTable();
    for (const char *command : {"Link", "Unlink"}) {
        SCOPED_TRACE(command);
        const CommandDef *def = nullptr;
        for (const CommandDef &c : commandTable)
            if (std::strcmp(c.name, command) == 0)
                def = &c;
        // Ends the test before def is dereferenced if the command is not in the table.
        ASSERT_NE(def, nullptr);

        // Counts matches per row, so the comparison runs both ways: each parameter needs exactly
        // one row, and each named row exactly one parameter.
        int rowsSeen[NUM_PARAM_KINDS] = {};
        for (int p = 0; p < def->numParms; p++) {
            const char *name = parmTable[def->parmIndex[p]].name;
            int rows = 0;
            for (int k = 0; k < NUM_PARAM_KINDS; k++)
                if (paramKindLinkNames[k] != nullptr &&
                    std::strcmp(paramKindLinkNames[k], name) == 0) {
                    rows++;
                    rowsSeen[k]++;
                }
            EXPECT_EQ(rows, 1) << name;
        }
        for (int k = 0; k < NUM_PARAM_KINDS; k++)
            EXPECT_EQ(rowsSeen[k], paramKindLinkNames[k] != nullptr ? 1 : 0) << "kind " << k;
    }
    // These two rows have no name, so neither command can reach them.
    EXPECT_EQ(paramKindLinkNames[PARAM_BROWNCORR], nullptr);
    EXPECT_EQ(paramKindLinkNames[PARAM_BROWNSCALE], nullptr);
}

}  // namespace
