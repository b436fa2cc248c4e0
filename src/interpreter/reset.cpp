/*
 * Puts settings back to their defaults, largely by calling the reset of each module, and carries
 * out Quit. ResetAllSettings stops with 1 when the link table cannot be reset, and the settings
 * after it then keep their old values. DoQuit frees the matrix, warns of arrays still allocated
 * and closes the log.
 */
#include "interpreter/reset.h"

#include <cstdio>

#include "interpreter/alloc_flags.h"
#include "interpreter/console.h"
#include "interpreter/data_block.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/set_report.h"
#include "mcmc/chain_settings.h"
#include "mcmc/move_kinds.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "summary/summary_settings.h"
#include "summary/trees_block.h"

int doubletNucBits[16][2];

namespace {

void ResetDataFlags() {
    ntaxGiven = 0;
    ncharGiven = 0;
    matrixDefined = 0;
    pairsDefined = 0;
    numPartitions = 0;
    curPartition = 1;
    numActiveDivisions = 0;
    charsetCount = 0;
    newPartDivisions = 1;
    constraintCount = 0;
    translateSeen = 0;
    outgroupTaxon = 0;
    mixedDataType = 0;
    hasUserTree = 0;
    formatDataType = 0;
    missingChar = 'z';
    gapChar = 'z';
    matchChar = 'z';
}

void ResetDoubletNucBits() {
    for (int first = 0; first < 4; first++) {
        for (int second = 0; second < 4; second++) {
            // The index counts in base 4 and each nucleotide becomes one bit: CG has first 1 and
            // second 2, so entry 6 holds 2 and 4.
            doubletNucBits[4 * first + second][0] = 1 << first;
            doubletNucBits[4 * first + second][1] = 1 << second;
        }
    }
}

} // namespace

int ResetAllSettings() {
    ResetDataFlags();
    if (ResetLinkTable() == 1) {
        PrintMessage("%s   Problem initializing link table\n", messageIndent);
        return 1;
    }
    ResetDivisionModels();
    SetMessageIndent(0);
    ResetMcmcSettings();
    ResetSumpSettings();
    ResetSumtSettings();
    ResetPlotSettings();
    ResetComparetreeSettings();
    ResetReportSettings();
    ResetProposalSettings();
    ResetDoubletNucBits();
    return 0;
}

int DoQuit() {
    // Has to come before the scan of allocFlags, which looks for what is still allocated once the
    // matrix is gone.
    DeleteMatrix();
    for (int i = 0; i < NUM_ALLOC_FLAGS; i++) {
        // The executor's line buffer is freed on the way out of a file that quits.
        if (i == ALLOC_EXECUTE_BUFFER || allocFlags[i] != 1)
            continue;
        PrintMessage("   WARNING: Memory (%d) has not been freed\n", i);
        PrintMessage("%s   Hit return key to continue  ", messageIndent);
        DiscardPendingInput();
        WaitForReturn();
    }
    // The warnings above can still reach the log, but the farewell cannot. Clearing logEnabled
    // along with the pointer keeps PrintMessage from complaining about a missing log file.
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
        logEnabled = 0;
    }
    PrintMessage("   Quitting program\n\n");
    return 0;
}
