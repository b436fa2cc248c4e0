// Exclude and Include (characters), Delete and Restore (taxa), and Ctype,
// the ordering of standard characters.
#pragma once

int DoExclude();
int DoExcludeParm(const char *parmName, const char *token);
int DoInclude();
int DoIncludeParm(const char *parmName, const char *token);
int DoDelete();
int DoDeleteParm(const char *parmName, const char *token);
int DoRestore();
int DoRestoreParm(const char *parmName, const char *token);
int DoCtype();
int DoCtypeParm(const char *parmName, const char *token);
