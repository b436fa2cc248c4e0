// Handlers of commands that are not built yet: each says so and fails.
// A handler moves out of this file when its command is built.
#pragma once

int DoHelp();
int DoManual();

int DoHelpParm(const char *parmName, const char *token);
int DoManualParm(const char *parmName, const char *token);
