// The seeds, the run conditions of Set and the sample-file forms of Report:
// start-up, Set and Report write them, the matrix displays and the runs read
// them.
#pragma once
#include <cstdint>

extern int32_t mainSeed;
extern int32_t auxSeed;

extern int autocloseFlag;  // 1: no pauses and no questions at the end of a run
extern int nowarningsFlag; // 1: no overwrite questions

constexpr int REPORT_FIELD_SIZE = 30;

struct ReportSettings {
    char tratio[REPORT_FIELD_SIZE];   // "Ratio" or "Dir"
    char revmat[REPORT_FIELD_SIZE];   // "Ratio" or "Dir"
    char ratemult[REPORT_FIELD_SIZE]; // "Scaled", "Ratio" or "Dir"
};

extern ReportSettings reportSettings;

void ResetReportSettings();
