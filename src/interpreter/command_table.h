// The two tables through which the parser reaches every command and
// parameter handler of every subsystem.
#pragma once
#include <cstdint>

using CommandHandler = int (*)();
using ParmHandler = int (*)(const char *parmName, const char *token);

constexpr int NUM_COMMANDS = 52;
constexpr int NUM_PARMS = 131;
constexpr int MAX_CMD_PARMS = 31;

struct CommandDef {
    int number;
    const char *name;
    int bareArgs;
    CommandHandler handler;
    int16_t numParms;
    int16_t parmIndex[MAX_CMD_PARMS];
    int expect;
    const char *description;
    int blockCommand;
    int listed;
};

struct ParmDef {
    const char *name;
    const char *values;
    ParmHandler handler;
};

constexpr const char WILDCARD_PARM_NAME[] = "Xxxxxxxxxx";

extern const CommandDef commandTable[NUM_COMMANDS];
extern ParmDef parmTable[NUM_PARMS];

void InitParmTable();
