// Run conditions of the Set command and the sample-file forms of Report.
#pragma once

#include "interpreter/run_conditions.h"

constexpr int REPORT_FIELD_SIZE = 30;

struct ReportSettings {
    char tratio[REPORT_FIELD_SIZE];   // "Ratio" or "Dir"
    char revmat[REPORT_FIELD_SIZE];   // "Ratio" or "Dir"
    char ratemult[REPORT_FIELD_SIZE]; // "Scaled", "Ratio" or "Dir"
};

extern ReportSettings reportSettings;

void ResetReportSettings();

// Set and Report do all their work per token; at ";" nothing is left to do.
int DoSetAndReport();
int DoSetParm(const char *parmName, const char *token);
int DoReportParm(const char *parmName, const char *token);
