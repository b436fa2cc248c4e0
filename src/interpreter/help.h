// Help pages and the command reference file. Help reads the settings of
// every subsystem, so it sits in the top layer beside the command table;
// no lower file includes this header.
#pragma once
#include <cstdio>

constexpr int MANUAL_PATH_SIZE = 100;
extern char manualPath[MANUAL_PATH_SIZE]; // file written by Manual

constexpr int HELP_LINE_WIDTH = 81; // characters of a fixed line before its "\n"
constexpr int YES_NO_TEXT_SIZE = 4;

int DoHelp();
int DoHelpParm(const char *parmName, const char *token);
int DoManual();
int DoManualParm(const char *parmName, const char *token);

// Prints the summary of all listed commands in their two groups; returns 0.
int PrintCommandSummary();
// Prints the page of the command whose table name equals name exactly;
// 1 when the command has no page.
int PrintCommandHelp(const char *name);
// "Yes" when flag is 1, else "No".
void YesNoText(int flag, char *text);

// Writes the command reference into file, which the caller opened for
// writing, and closes it. The log channel is borrowed for the writing and
// given back as it was whatever happens. Returns 0, or 1 when a page or a
// write failed.
int WriteCommandReference(std::FILE *file);
