// Reads the sample files line by line, whichever convention ended their
// lines: a CR, an LF and a CR LF pair each end exactly one line, so line
// numbers are the same for every convention and no line is ever split.
#pragma once
#include <cstddef>
#include <cstdio>

enum LineRead {
    LINE_READ,     // a line is in the buffer
    LINE_END,      // the file holds no further line
    LINE_TOO_LONG, // the line does not fit the buffer (the file grew since it was measured)
    LINE_FAILED    // the file could not be read
};

constexpr size_t LINE_BLOCK_SIZE = 65536;

struct LineReader {
    FILE *file;
    int lineNumber;   // 1-based number of the last line read
    int skipLineFeed; // the last line ended in a CR: an LF right after it belongs to it
    size_t blockLength;
    size_t blockPos;
    char block[LINE_BLOCK_SIZE];
};

// Rewinds file and starts reading it from its first line.
void StartLineReader(LineReader *reader, FILE *file);

// Reads the next line into buffer (size bytes) without its line end and
// closes it with a NUL; *length is its number of characters (a NUL byte of
// the file stays in the line and counts). A last line without a line end is
// a line; an empty file has none.
LineRead ReadWholeLine(LineReader *reader, char *buffer, size_t size, size_t *length);

// ReadWholeLine for the summary readers, which all treat its failures alike:
// 1 read, 0 no line left, -1 after a message naming fileName.
int ReadReportedLine(LineReader *reader, char *buffer, size_t size, const char *fileName, size_t *length);
