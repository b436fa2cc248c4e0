#include "model/pending_commands.h"

#include "interpreter/pending_support.h"

int DoPrset() { return ReportNotAvailable(); }

int DoPrsetParm(const char *, const char *) { return AcceptPendingToken(); }
