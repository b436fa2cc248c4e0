// Message output: every message of the program goes through PrintMessage,
// which writes to the screen and, while logging is on, to the log file.
#pragma once
#include <cstdio>

extern int echoToScreen;      // 1: PrintMessage writes to standard output
extern int logEnabled;        // 1: PrintMessage also writes to logFile
extern FILE *logFile;         // the open log file, or nullptr
extern char messageIndent[4]; // "" or three blanks inside a block

int PrintMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formatted write to an open file, flushed at once (summary writers).
int PrintToFile(FILE *file, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Sets messageIndent to "" or to three blanks.
void SetMessageIndent(int inBlock);
