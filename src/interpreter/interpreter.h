// The one parser of the program: it drives the handlers of the command and
// parameter tables over a typed line, a line of a file or a tree-file line.
#pragma once
#include "interpreter/command_defs.h"

extern const CommandDef *curCommand; // stays set after its ";"
extern ParmDef *curParam;             // receives the value tokens
extern int newCommand;
extern int bareArgsStart;
extern int firstValueSeen;
extern int commentOpen;
extern int foreignBlockOpen;
extern int dataBlockOpen;
extern int ownBlockOpen;
extern int treesBlockOpen; // 1 while Sumt or Comparetree feeds a trees block

constexpr int MATCHED_VALUE_SIZE = 100;

int InterpretLine(const char *text);
int LookUpCommand(const char *token, int *count);
int LookUpParameter(const char *token, int *count);
int MatchArgument(const char *token, char *value);
int CompareNames(const char *a, const char *b);

int DoBeginParm(const char *parmName, const char *token);
int DoEnd();
int DoNexusParm(const char *parmName, const char *token);
