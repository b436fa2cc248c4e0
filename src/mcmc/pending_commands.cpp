#include "mcmc/pending_commands.h"

#include "interpreter/pending_support.h"

int DoMcmc() { return ReportNotAvailable(); }
int DoProps() { return ReportNotAvailable(); }
