// The Link and Unlink commands: which divisions share a parameter kind.
#pragma once

#include "model/division_model.h"

// Parameter handler of every parameter of both commands: <name>=(<list>)
// marks the listed divisions in that kind's row of the command's scratch table.
int DoLinkUnlinkParm(const char *parmName, const char *token);

// Every kind with marked divisions gets one new link number for them all.
int DoLink();
// Every marked division gets a new link number of its own, row by row.
int DoUnlink();
