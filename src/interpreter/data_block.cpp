#include "interpreter/data_block.h"

#include "interpreter/pending_support.h"

int givenNtax = 0;
int givenNchar = 0;
int taxaRead = 0;
int firstMatrixBlock = 0;
int negativePending = 0;
int inParenSet = 0;
int inBraceSet = 0;
int pendingStateSet = 0;
int polymorphismSeen = 0;
int matrixRowsSeen = 0;

int DoDimensions() { return ReportNotAvailable(); }
int DoFormat() { return ReportNotAvailable(); }
int DoMatrix() { return ReportNotAvailable(); }
int DoDimensionsParm(const char *, const char *) { return AcceptPendingToken(); }
int DoFormatParm(const char *, const char *) { return AcceptPendingToken(); }
int DoMatrixParm(const char *, const char *) { return AcceptPendingToken(); }
int CheckPartitionIds() { return 0; }
