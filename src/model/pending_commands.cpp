#include "model/pending_commands.h"

#include "interpreter/pending_support.h"

int DoLink() { return ReportNotAvailable(); }
int DoLset() { return ReportNotAvailable(); }
int DoPrset() { return ReportNotAvailable(); }
int DoShowmodel() { return ReportNotAvailable(); }
int DoUnlink() { return ReportNotAvailable(); }

int DoLsetParm(const char *, const char *) { return AcceptPendingToken(); }
int DoPrsetParm(const char *, const char *) { return AcceptPendingToken(); }
int DoLinkUnlinkParm(const char *, const char *) { return AcceptPendingToken(); }
