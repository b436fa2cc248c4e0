// The output files of Sumt (".parts", ".con", ".trprobs") and the dialogue
// that opens summary files, which Comparetree shares.
#pragma once
#include <cstdio>

extern FILE *partsFile;
extern FILE *conFile;
extern FILE *trprobsFile;

// One summary file to open: its name, where its handle goes, and whether
// it starts with "#NEXUS".
struct SummaryFile {
    const char *name;
    FILE **file;
    int nexusHead;
};

// Opens the files in order, asking before overwriting one that exists
// (unless Set Nowarnings is on), and writes their heads and the run's
// identifier line. 0, or 1 after closing those it opened.
int OpenSummaryFiles(const SummaryFile *files, int count);

// The 83-blank line that stands for an empty line in the summary reports.
void PrintEmptyReportLine();
// The head of the partition report of Sumt and Comparetree: the
// explanation lines (nullptr for an empty line), the numbered list of the
// taxa found and the title of the partition list.
void PrintPartitionReportHead(const char *const *explanation, int lines);

// The three files of Sumt, named after the chain settings' file name.
int OpenSumtOutputs();
void CloseSumtOutputs();
