/*
 * Points the hooks of the parser and the matrix store at functions of higher layers, so that the
 * lower layers can call upward without including them. After RegisterLayerHooks has run, control
 * comes back here by event: a completely read matrix sets division codings and default file names,
 * and a run's tree files become the input of Sumt and Comparetree. Both naming steps build on
 * inputFileName and change no setting when the name would not fit.
 */
#include "interpreter/layer_hooks.h"

#include <cstdio>
#include <cstring>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/matrix_hooks.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_hooks.h"
#include "interpreter/reset.h"
#include "mcmc/chain_loop.h"
#include "mcmc/chain_settings.h"
#include "model/division_model.h"
#include "summary/summary_settings.h"

namespace {

// The default output names follow the data file, when they fit their fields.
void SetOutputFileNames() {
    size_t stem = std::strlen(inputFileName);
    // The 3 is the two-character suffix plus the NUL, so no snprintf below cuts an accepted stem.
    // Both limits are tested before the first write, so the names change together or not at all.
    if (stem > static_cast<size_t>(MAX_CHAIN_STEM_LENGTH) || stem + 3 > static_cast<size_t>(SUMMARY_NAME_SIZE)) {
        PrintMessage("%s   The file name \"%s\" is too long to name the output files after it\n", messageIndent,
                     inputFileName);
        return;
    }
    std::strcpy(mcmcSettings.filename, inputFileName);
    std::snprintf(sumpSettings.filename, SUMMARY_NAME_SIZE, "%s.p", inputFileName);
    std::snprintf(plotSettings.filename, SUMMARY_NAME_SIZE, "%s.p", inputFileName);
    std::snprintf(sumtSettings.filename, SUMMARY_NAME_SIZE, "%s.t", inputFileName);
    std::snprintf(comparetreeSettings.filename1, SUMMARY_NAME_SIZE, "%s.t", inputFileName);
    std::snprintf(comparetreeSettings.filename2, SUMMARY_NAME_SIZE, "%s.t", inputFileName);
    PrintMessage("%s   Setting output file names to \"%s.<p/t>\"\n", messageIndent, inputFileName);
}

// Sumt and Comparetree read what a run just wrote, when the name fits.
void FollowRunTreeFiles(int treesPerChain) {
    const char *suffix = treesPerChain <= 1 ? ".t" : ".tree1.t";
    char name[SUMMARY_NAME_SIZE];
    // snprintf returns the length it wanted to write, so a value of sizeof(name) or more means the
    // name was cut. The earlier names then stay in force.
    if (std::snprintf(name, sizeof(name), "%s%s", inputFileName, suffix) >= static_cast<int>(sizeof(name)))
        return;
    std::strcpy(sumtSettings.filename, name);
    std::strcpy(comparetreeSettings.filename1, name);
    std::strcpy(comparetreeSettings.filename2, name);
}

// Reads the first nchar entries of partitionId, which are the default partition. Division numbers
// there are 1-based, so an unassigned 0 becomes -1 and is skipped. A division is set once for each
// of its characters, and the last one decides.
void FollowReadMatrix() {
    for (int c = 0; c < nchar; c++) {
        int division = partitionId[c] - 1;
        if (division < 0 || division >= MAX_DIVISIONS)
            continue;
        SetDefaultCoding(divisionModels[division], charType[c]);
    }
    SetOutputFileNames();
}

} // namespace

void RegisterLayerHooks() {
    RegisterCommandTables(commandTable, NUM_COMMANDS, parmTable);
    dataBlockBeginHook = ClearMatrixForDataBlock;
    tokenRefusedHook = DiscardRefusedMatrix;
    matrixReadHook = FollowReadMatrix;
    partitionChosenHook = SetDivisionDataTypes;
    matrixDeletedHook = ResetAllSettings;
    runTreeFilesHook = FollowRunTreeFiles;
}
