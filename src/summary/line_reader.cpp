/*
 * Reads a file line by line through a block buffer and accepts line feed, carriage return or both
 * together as a line end. StartLineReader must come first; each read then continues where the last
 * one stopped, with the position and a pending line feed kept in the reader.
 */
#include "summary/line_reader.h"

#include <cstring>

#include "interpreter/output.h"

namespace {

// 0 at the end of the file, -1 when reading failed, else 1.
int FillBlock(LineReader *reader) {
    reader->blockPos = 0;
    reader->blockLength = std::fread(reader->block, 1, sizeof(reader->block), reader->file);
    if (reader->blockLength > 0)
        return 1;
    return std::ferror(reader->file) ? -1 : 0;
}

} // namespace

void StartLineReader(LineReader *reader, FILE *file) {
    std::rewind(file);
    reader->file = file;
    reader->lineNumber = 0;
    reader->skipLineFeed = 0;
    // Equal position and length make the first read fill the block.
    reader->blockLength = 0;
    reader->blockPos = 0;
}

LineRead ReadWholeLine(LineReader *reader, char *buffer, size_t size, size_t *length) {
    size_t n = 0;
    for (;;) {
        if (reader->blockPos == reader->blockLength) {
            int filled = FillBlock(reader);
            if (filled < 0)
                return LINE_FAILED;
            if (filled == 0) {
                // Text at the end of the file without a line end still counts as a line; only when
                // nothing was collected is the end reported.
                reader->skipLineFeed = 0;
                if (n == 0)
                    return LINE_END;
                break;
            }
        }
        // The pair may be split between two blocks, so its line feed is dropped on the next read:
        // "A\r\nB" gives "A" and "B" with no empty line between.
        if (reader->skipLineFeed) {
            reader->skipLineFeed = 0;
            if (reader->block[reader->blockPos] == '\n') {
                reader->blockPos++;
                continue;
            }
        }
        const char *start = reader->block + reader->blockPos;
        size_t available = reader->blockLength - reader->blockPos;
        size_t run = 0;
        while (run < available && start[run] != '\n' && start[run] != '\r')
            run++;
        // One byte is reserved for the terminating zero: a buffer of 10 holds 9 characters.
        if (n + run + 1 > size)
            return LINE_TOO_LONG;
        std::memcpy(buffer + n, start, run);
        n += run;
        reader->blockPos += run;
        if (run < available) {
            reader->skipLineFeed = start[run] == '\r';
            reader->blockPos++;
            break;
        }
    }
    buffer[n] = '\0';
    *length = n;
    reader->lineNumber++;
    return LINE_READ;
}

// Returns 1 for a line, 0 at the end and -1 after a message; length is set only with 1.
int ReadReportedLine(LineReader *reader, char *buffer, size_t size, const char *fileName, size_t *length) {
    switch (ReadWholeLine(reader, buffer, size, length)) {
    case LINE_READ: return 1;
    case LINE_END: return 0;
    case LINE_TOO_LONG:
        PrintMessage("%s   A line of file \"%s\" is longer than when the file was measured\n", messageIndent,
                     fileName);
        return -1;
    case LINE_FAILED: break;
    }
    PrintMessage("%s   Could not read file \"%s\"\n", messageIndent, fileName);
    return -1;
}
