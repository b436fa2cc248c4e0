/*
 * Clears away what the last session left and runs the start-up initialization again within the
 * same process. Output is silenced first, then files are closed and arrays freed, and the parser
 * and seeds are set before InitStartupState gives the result.
 */
#include "interpreter/program_reset.h"

#include <cstdio>

#include "interpreter/alloc_flags.h"
#include "interpreter/execute.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/run_conditions.h"
#include "interpreter/startup.h"
#include "interpreter/tokenizer.h"
#include "likelihood/eigen_sets.h"
#include "mcmc/mcmc_command.h"
#include "mcmc/sample_files.h"
#include "summary/consensus_tree.h"
#include "summary/partition_tables.h"
#include "summary/summary_outputs.h"

int ResetProgramState() {
    // What the frees report belongs to no session.
    logEnabled = 0;
    echoToScreen = 0;
    CloseSampleFiles();
    CloseSumtOutputs();
    FreeMcmcArrays();
    FreeEigenScratch();
    FreeConsensusNodes();
    FreeSummaryTables();
    DeleteMatrix();
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
    }
    // A default record accepts no kind of token, so the command kind must be set right after it.
    parserState = ParserState{};
    expectedTokens = TokenBit(TOK_COMMAND);
    BeginCommand();
    inputFileName[0] = '\0';
    atLineStart = 0;
    seedsFromClock = 0;
    SetTimeSeeds();
    return InitStartupState();
}
