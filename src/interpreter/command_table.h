// The two tables of every command and parameter handler of every
// subsystem; start-up registers them with the parser.
#pragma once
#include "interpreter/command_defs.h"

constexpr int NUM_COMMANDS = 52;
constexpr int NUM_PARMS = 131;

extern const CommandDef commandTable[NUM_COMMANDS];
extern ParmDef parmTable[NUM_PARMS];

void InitParmTable();
