#include "interpreter/pending_commands.h"

#include "interpreter/pending_support.h"

int DoHelp() { return ReportNotAvailable(); }
int DoManual() { return ReportNotAvailable(); }
int DoSetAndReport() { return ReportNotAvailable(); }

int DoSetParm(const char *, const char *) { return AcceptPendingToken(); }
int DoHelpParm(const char *, const char *) { return AcceptPendingToken(); }
int DoReportParm(const char *, const char *) { return AcceptPendingToken(); }
int DoManualParm(const char *, const char *) { return AcceptPendingToken(); }
