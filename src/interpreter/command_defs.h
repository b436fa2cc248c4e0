// The records of the command and parameter tables, as the parser reads them.
#pragma once
#include <cstdint>

using CommandHandler = int (*)();
using ParmHandler = int (*)(const char *parmName, const char *token);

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
