#include "interpreter/pending_commands.h"

#include "interpreter/pending_support.h"

int DoCalibrate() { return ReportNotAvailable(); }
int DoCharset() { return ReportNotAvailable(); }
int DoCharstat() { return ReportNotAvailable(); }
int DoConstraint() { return ReportNotAvailable(); }
int DoCtype() { return ReportNotAvailable(); }
int DoDatabreaks() { return ReportNotAvailable(); }
int DoDelete() { return ReportNotAvailable(); }
int DoExclude() { return ReportNotAvailable(); }
int DoHelp() { return ReportNotAvailable(); }
int DoInclude() { return ReportNotAvailable(); }
int DoManual() { return ReportNotAvailable(); }
int DoPairs() { return ReportNotAvailable(); }
int DoPartition() { return ReportNotAvailable(); }
int DoSetAndReport() { return ReportNotAvailable(); }
int DoRestore() { return ReportNotAvailable(); }
int DoShowmatrix() { return ReportNotAvailable(); }
int DoTaxastat() { return ReportNotAvailable(); }
int DoTaxset() { return ReportNotAvailable(); }

int DoSetParm(const char *, const char *) { return AcceptPendingToken(); }
int DoCharsetParm(const char *, const char *) { return AcceptPendingToken(); }
int DoPartitionParm(const char *, const char *) { return AcceptPendingToken(); }
int DoExcludeParm(const char *, const char *) { return AcceptPendingToken(); }
int DoIncludeParm(const char *, const char *) { return AcceptPendingToken(); }
int DoDeleteParm(const char *, const char *) { return AcceptPendingToken(); }
int DoRestoreParm(const char *, const char *) { return AcceptPendingToken(); }
int DoTaxsetParm(const char *, const char *) { return AcceptPendingToken(); }
int DoHelpParm(const char *, const char *) { return AcceptPendingToken(); }
int DoCtypeParm(const char *, const char *) { return AcceptPendingToken(); }
int DoConstraintParm(const char *, const char *) { return AcceptPendingToken(); }
int DoPairsParm(const char *, const char *) { return AcceptPendingToken(); }
int DoDatabreaksParm(const char *, const char *) { return AcceptPendingToken(); }
int DoCalibrateParm(const char *, const char *) { return AcceptPendingToken(); }
int DoReportParm(const char *, const char *) { return AcceptPendingToken(); }
int DoManualParm(const char *, const char *) { return AcceptPendingToken(); }
