// Handlers of commands that are not built yet: each says so and fails.
// A handler moves out of this file when its command is built.
#pragma once

int DoComparetree();
int DoSumt();
int DoTranslate();
int DoTree();

int DoTreeParm(const char *parmName, const char *token);
int DoSumtParm(const char *parmName, const char *token);
int DoTranslateParm(const char *parmName, const char *token);
int DoComparetreeParm(const char *parmName, const char *token);
