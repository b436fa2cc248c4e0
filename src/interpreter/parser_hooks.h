// What the parser reaches above its own layer: the command and parameter
// tables and the matrix's part in a data block. Start-up registers them, so
// the parser links against no layer above it.
#pragma once

#include "interpreter/command_defs.h"

extern const CommandDef *registeredCommands; // nullptr until registered
extern int numRegisteredCommands;
extern ParmDef *registeredParms;

// "begin data": the matrix makes way for the block's own; 1 refuses the block.
extern int (*dataBlockBeginHook)();
// The grammar refused a token of curCommand.
extern void (*tokenRefusedHook)();

void RegisterCommandTables(const CommandDef *commands, int numCommands, ParmDef *parms);
