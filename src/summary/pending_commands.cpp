/*
 * Refuses the Comparetree command, while its parameter tokens are still taken.
 */
#include "summary/pending_commands.h"

#include "interpreter/pending_support.h"

int DoComparetree() { return ReportNotAvailable(); }

int DoComparetreeParm(const char *, const char *) { return AcceptPendingToken(); }
