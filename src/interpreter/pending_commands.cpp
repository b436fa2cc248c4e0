/*
 * Gives unbuilt commands working entry points: their tokens are let through, and the command
 * itself then reports that it is unavailable and fails.
 */
#include "interpreter/pending_commands.h"

#include "interpreter/pending_support.h"

int DoHelp() { return ReportNotAvailable(); }
int DoManual() { return ReportNotAvailable(); }

int DoHelpParm(const char *, const char *) { return AcceptPendingToken(); }
int DoManualParm(const char *, const char *) { return AcceptPendingToken(); }
