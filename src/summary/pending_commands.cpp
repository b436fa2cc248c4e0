#include "summary/pending_commands.h"

#include "interpreter/pending_support.h"

int DoComparetree() { return ReportNotAvailable(); }
int DoSumt() { return ReportNotAvailable(); }
int DoTranslate() { return ReportNotAvailable(); }
int DoTree() { return ReportNotAvailable(); }

int DoTreeParm(const char *, const char *) { return AcceptPendingToken(); }
int DoSumtParm(const char *, const char *) { return AcceptPendingToken(); }
int DoTranslateParm(const char *, const char *) { return AcceptPendingToken(); }
int DoComparetreeParm(const char *, const char *) { return AcceptPendingToken(); }
