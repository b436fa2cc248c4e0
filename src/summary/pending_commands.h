// Handlers of commands that are not built yet: each says so and fails.
// A handler moves out of this file when its command is built.
#pragma once

int DoComparetree();

int DoComparetreeParm(const char *parmName, const char *token);
