// Handlers of commands that are not built yet: each says so and fails.
// A handler moves out of this file when its command is built.
#pragma once

int DoCalibrate();
int DoCharset();
int DoCharstat();
int DoConstraint();
int DoCtype();
int DoDatabreaks();
int DoDelete();
int DoExclude();
int DoHelp();
int DoInclude();
int DoManual();
int DoPairs();
int DoPartition();
int DoSetAndReport();
int DoRestore();
int DoShowmatrix();
int DoTaxastat();
int DoTaxset();

int DoSetParm(const char *parmName, const char *token);
int DoCharsetParm(const char *parmName, const char *token);
int DoPartitionParm(const char *parmName, const char *token);
int DoExcludeParm(const char *parmName, const char *token);
int DoIncludeParm(const char *parmName, const char *token);
int DoDeleteParm(const char *parmName, const char *token);
int DoRestoreParm(const char *parmName, const char *token);
int DoTaxsetParm(const char *parmName, const char *token);
int DoHelpParm(const char *parmName, const char *token);
int DoCtypeParm(const char *parmName, const char *token);
int DoConstraintParm(const char *parmName, const char *token);
int DoPairsParm(const char *parmName, const char *token);
int DoDatabreaksParm(const char *parmName, const char *token);
int DoCalibrateParm(const char *parmName, const char *token);
int DoReportParm(const char *parmName, const char *token);
int DoManualParm(const char *parmName, const char *token);
