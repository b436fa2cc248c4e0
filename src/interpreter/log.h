// The Log command and the file routines that several commands share.
#pragma once
#include <cstdio>

constexpr int LOG_PATH_SIZE = 100;
extern char logPath[LOG_PATH_SIZE];
extern int logReplace; // 1: a new log replaces the file, 0: appends to it

int DoLog();
int DoLogParm(const char *parmName, const char *token);

FILE *OpenReadBinary(const char *name);
FILE *OpenReadText(const char *name);
FILE *OpenAppendText(const char *name);
FILE *OpenWriteText(const char *name);

// 0 UNIX, 1 Macintosh, 2 DOS, 3 no line end at all; rewinds the file.
int DetectLineEnding(FILE *file);
// Longest line, a CR and an LF each ending one; rewinds the file.
int MaxLineLength(FILE *file);
