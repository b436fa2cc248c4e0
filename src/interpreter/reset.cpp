#include "interpreter/reset.h"

#include <cstdio>

#include "interpreter/alloc_flags.h"
#include "interpreter/console.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "mcmc/chain_settings.h"
#include "mcmc/move_kinds.h"
#include "summary/summary_settings.h"

int ResetAllSettings() {
    SetMessageIndent(0);
    ResetMcmcSettings();
    ResetSumpSettings();
    ResetSumtSettings();
    ResetPlotSettings();
    ResetComparetreeSettings();
    ResetProposalSettings();
    return 0;
}

int DoQuit() {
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
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
        logEnabled = 0;
    }
    PrintMessage("   Quitting program\n\n");
    return 0;
}
