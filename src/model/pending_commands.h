// Handlers of commands that are not built yet: each says so and fails.
// A handler moves out of this file when its command is built.
#pragma once

int DoLink();
int DoLset();
int DoPrset();
int DoShowmodel();
int DoUnlink();

int DoLsetParm(const char *parmName, const char *token);
int DoPrsetParm(const char *parmName, const char *token);
int DoLinkUnlinkParm(const char *parmName, const char *token);
