/*
 * Lets DoProps end with whatever ReportNotAvailable returns, reading no input.
 */
#include "mcmc/pending_commands.h"

#include "interpreter/pending_support.h"

int DoProps() { return ReportNotAvailable(); }
