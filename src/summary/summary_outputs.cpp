/*
 * Opens and closes the text files that the summary commands write, and prints the head of the
 * partition report. OpenSummaryFiles notes which names exist, opens each file for writing or
 * appending, and writes the heads only once all of them are open. OpenSumtOutputs uses it to fill
 * the three shared handles. These start null and are null again after CloseSumtOutputs, so a
 * caller may close them on any way out.
 */
#include "summary/summary_outputs.h"

#include <string>

#include "interpreter/log.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "interpreter/yes_no_question.h"
#include "mcmc/chain_settings.h"
#include "mcmc/run_stamp.h"
#include "summary/partition_tables.h"
#include "summary/trees_block.h"

FILE *partsFile = nullptr;
FILE *conFile = nullptr;
FILE *trprobsFile = nullptr;

namespace {

constexpr size_t ANSWER_SIZE = 100;

// A name counts as existing only if it can be opened for reading.
int Exists(const char *name) {
    FILE *probe = std::fopen(name, "r");
    if (probe == nullptr)
        return 0;
    std::fclose(probe);
    return 1;
}

// Takes the address of the handle so that it can null it; closing a second time then does nothing.
void CloseFile(FILE **file) {
    if (*file != nullptr)
        std::fclose(*file);
    *file = nullptr;
}

// 1 when the user lets the file be overwritten, 0 to append to it.
int AskToOverwrite(const char *name, int first) {
    if (first)
        PrintMessage("\n");
    PrintMessage("%s   File \"%s\" already exists\n", messageIndent, name);
    PrintMessage("%s   Overwrite information in this file (yes/no): ", messageIndent);
    return ReadYesNoAnswer("%s   Enter Yes or No: ", ANSWER_SIZE);
}

} // namespace

int OpenSummaryFiles(const SummaryFile *files, int count) {
    // All names are probed before the first file is opened, since opening one for writing may
    // create it. The array has eight places, so count must not exceed 8.
    int existed[8] = {};
    for (int k = 0; k < count; k++)
        existed[k] = Exists(files[k].name);
    if (nowarningsFlag == 1)
        PrintMessage("\n");
    for (int k = 0; k < count; k++) {
        FILE *opened = nullptr;
        if (nowarningsFlag == 1) {
            opened = OpenWriteText(files[k].name);
            if (opened != nullptr && existed[k])
                PrintMessage("%s   Overwriting file \"%s\"\n", messageIndent, files[k].name);
        } else if (existed[k] == 0) {
            opened = OpenWriteText(files[k].name);
        } else if (AskToOverwrite(files[k].name, k == 0) == 1) {
            opened = OpenWriteText(files[k].name);
            if (opened != nullptr)
                PrintMessage("%s   Overwriting file \"%s\"\n\n", messageIndent, files[k].name);
        } else {
            opened = OpenAppendText(files[k].name);
            if (opened != nullptr)
                PrintMessage("%s   Appending to file \"%s\"\n\n", messageIndent, files[k].name);
        }
        if (opened == nullptr) {
            // Handles 0 to k-1 are the ones opened so far; closing them here leaves no handle set
            // for a caller that gets 1.
            for (int m = 0; m < k; m++)
                CloseFile(files[m].file);
            return 1;
        }
        *files[k].file = opened;
    }
    for (int k = 0; k < count; k++) {
        if (files[k].nexusHead)
            PrintToFile(*files[k].file, "#NEXUS\n\n");
        // A stamp of one character or none counts as missing.
        if (std::string(mcmcStamp).size() > 1)
            PrintToFile(*files[k].file, "[ID: %s]\n", mcmcStamp);
        else
            PrintToFile(*files[k].file, "[ID: None Available]\n");
    }
    return 0;
}

void PrintEmptyReportLine() {
    PrintMessage("                                                                                   \n");
}

// Each explanation line that is not null serves as the format itself, so it must hold exactly one
// %s, for the indent.
void PrintPartitionReportHead(const char *const *explanation, int lines) {
    PrintEmptyReportLine();
    for (int k = 0; k < lines; k++) {
        if (explanation[k] == nullptr)
            PrintEmptyReportLine();
        else
            PrintMessage(explanation[k], messageIndent);
    }
    // Numbers only the taxa found: if taxa 0 and 2 of three were found, they are listed as 1 and
    // 2.
    int number = 0;
    for (int t = 0; t < ntax; t++)
        if (taxaFound[t] == 1)
            PrintMessage("%s   %4d -- %s\n", messageIndent, ++number, MatrixTaxonName(t));
    PrintEmptyReportLine();
    PrintMessage("%s   List of taxon bipartitions found in tree file:                                \n\n",
                 messageIndent);
}

int OpenSumtOutputs() {
    const std::string stem = mcmcSettings.filename;
    // SummaryFile keeps bare pointers into these strings, so they must live until OpenSummaryFiles
    // returns.
    const std::string parts = stem + ".parts";
    const std::string con = stem + ".con";
    const std::string trprobs = stem + ".trprobs";
    const SummaryFile files[] = {
        {parts.c_str(), &partsFile, 0}, {con.c_str(), &conFile, 1}, {trprobs.c_str(), &trprobsFile, 1}};
    return OpenSummaryFiles(files, 3);
}

void CloseSumtOutputs() {
    CloseFile(&partsFile);
    CloseFile(&conFile);
    CloseFile(&trprobsFile);
}
