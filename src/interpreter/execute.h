// Execute: runs the commands of a text file through the line interpreter.
#pragma once

constexpr int INPUT_FILE_NAME_SIZE = 100;
constexpr int EXECUTE_LINE_LIMIT = 19900; // longest line plus 50 must stay below

extern char inputFileName[INPUT_FILE_NAME_SIZE];
extern int atLineStart;

int DoExecute();
int DoExecuteParm(const char *parmName, const char *token);
