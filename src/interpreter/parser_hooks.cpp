/*
 * Keeps the addresses of the registered tables without copying them, so the tables must outlive
 * their use by the parser.
 */
#include "interpreter/parser_hooks.h"

const CommandDef *registeredCommands = nullptr;
int numRegisteredCommands = 0;
ParmDef *registeredParms = nullptr;
int (*dataBlockBeginHook)() = nullptr;
void (*tokenRefusedHook)() = nullptr;

void RegisterCommandTables(const CommandDef *commands, int numCommands, ParmDef *parms) {
    registeredCommands = commands;
    numRegisteredCommands = numCommands;
    registeredParms = parms;
}
