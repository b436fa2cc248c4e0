// Run conditions of the Set command and the sample-file forms of Report.
#pragma once

#include "interpreter/run_conditions.h"

// Set and Report do all their work per token; at ";" nothing is left to do.
int DoSetAndReport();
int DoSetParm(const char *parmName, const char *token);
int DoReportParm(const char *parmName, const char *token);
