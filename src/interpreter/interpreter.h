// The one parser of the program: it drives the handlers of the command and
// parameter tables over a typed line, a line of a file or a tree-file line.
#pragma once
#include "interpreter/command_defs.h"

// Fields of parserState (parser_state.h) under the names the handlers use.
extern const CommandDef *&curCommand;
extern ParmDef *&curParam;
extern int &commentOpen;
extern int &foreignBlockOpen;
extern int &dataBlockOpen;
extern int &ownBlockOpen;
extern int &treesBlockOpen;

constexpr int MATCHED_VALUE_SIZE = 100;

int InterpretLine(const char *text);
int LookUpCommand(const char *token, int *count);
int LookUpParameter(const char *token, int *count);
int MatchArgument(const char *token, char *value);
int CompareNames(const char *a, const char *b);

int DoBeginParm(const char *parmName, const char *token);
int DoEnd();
int DoNexusParm(const char *parmName, const char *token);
