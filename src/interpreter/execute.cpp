/*
 * Runs the commands of a file line by line. DoExecuteParm stores the file name; DoExecute opens
 * the file in binary mode to find its line ending and longest line, sizes one buffer from that,
 * then reopens it as text and hands each nonempty line to InterpretLine. Failures in DoExecute go
 * through FailExecute, which releases what was acquired and returns 1. The ALLOC_EXECUTE_BUFFER
 * flag marks the buffer as in use, so an Execute inside the running file is refused.
 */
#include "interpreter/execute.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "interpreter/alloc_flags.h"
#include "interpreter/input_chars.h"
#include "interpreter/interpreter.h"
#include "interpreter/log.h"
#include "interpreter/output.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"

char inputFileName[INPUT_FILE_NAME_SIZE] = "";
int atLineStart = 0;

namespace {

enum LineRead { LINE_READ, LINE_LAST, LINE_OVERFLOW };

// Reads one line into buffer (size bytes), storing its end as a line feed;
// *length counts it. A line longer than measured (the file changed under us)
// is refused.
LineRead ReadFileLine(FILE *file, char *buffer, size_t size, size_t *length) {
    size_t n = 0;
    for (;;) {
        // Kept as int so that EOF stays distinct from the byte 255.
        int c = std::fgetc(file);
        // Tested before the byte is stored, so that the line feed and the terminator fit. With a
        // size of 150 the end of a line may come at n = 147 at the latest; at 148 the line is
        // refused.
        if (n + 2 >= size)
            return LINE_OVERFLOW;
        // A carriage return ends a line by itself, so a DOS ending that arrives as two bytes gives
        // the line and then an empty one, which DoExecute skips.
        if (c == EOF || c == '\r' || c == '\n') {
            buffer[n++] = '\n';
            buffer[n] = '\0';
            *length = n;
            return c == EOF ? LINE_LAST : LINE_READ;
        }
        buffer[n++] = static_cast<char>(c);
    }
}

int IsRegularFile(const char *name) {
    // The error_code overload does not throw on a file system error; a name that cannot be
    // examined counts as not regular.
    std::error_code error;
    return std::filesystem::is_regular_file(name, error) ? 1 : 0;
}

// A comment or a skipped block that the file left open would swallow every
// command typed after it, so it ends with the file.
void CloseLeftOpen(const char *fileName) {
    if (commentOpen == 1) {
        PrintMessage("%s   Comment left open by file \"%s\"; it is closed\n", messageIndent, fileName);
        commentOpen = 0;
    }
    if (foreignBlockOpen == 1) {
        PrintMessage("%s   Skipped block left open by file \"%s\"; it is closed\n", messageIndent, fileName);
        foreignBlockOpen = 0;
    }
}

// Leaves curCommand on the Execute record, so the caller reports it.
int FailExecute(FILE *file, char *buffer, const char *fileName) {
    // Null stands for something the caller does not hold. A refused nested Execute passes a null
    // buffer, so the flag stays set for the outer one, whose buffer is still in use.
    if (buffer != nullptr) {
        std::free(buffer);
        allocFlags[ALLOC_EXECUTE_BUFFER] = 0;
    }
    if (file != nullptr)
        std::fclose(file);
    SetMessageIndent(0);
    CloseLeftOpen(fileName);
    std::strcpy(curToken, "Execute");
    int count = 0;
    if (LookUpCommand(curToken, &count) != 0)
        PrintMessage("%s   Could not find execute\n", messageIndent);
    return 1;
}

} // namespace

int DoExecuteParm(const char *, const char *token) {
    if (expectedTokens != TokenBit(TOK_NAME))
        return 1;
    if (CopyToField(inputFileName, sizeof(inputFileName), token, "file name") == 1)
        return 1;
    expectedTokens = TokenBit(TOK_SEMICOLON);
    return 0;
}

// Returns 0 when the file was read to its end, 1 after a failure and 2 when a line gave 2. Lines
// before a failing one have already been carried out.
int DoExecute() {
    PrintMessage("%s   Executing file \"%s\"\n", messageIndent, inputFileName);
    SetMessageIndent(0);
    // A nested Execute in the file overwrites inputFileName before it fails.
    char fileName[INPUT_FILE_NAME_SIZE];
    std::memcpy(fileName, inputFileName, sizeof(fileName));

    FILE *file = OpenReadBinary(inputFileName);
    if (file == nullptr)
        return FailExecute(nullptr, nullptr, fileName);
    // Opening is not proof enough: on Linux, fopen can open a directory for reading.
    if (!IsRegularFile(inputFileName)) {
        PrintMessage("%s   \"%s\" is not a regular file\n", messageIndent, inputFileName);
        return FailExecute(file, nullptr, fileName);
    }

    // Only reported: ReadFileLine accepts both end characters, so an unknown ending does not stop
    // the run.
    switch (DetectLineEnding(file)) {
    case 0: PrintMessage("%s   UNIX line termination\n", messageIndent); break;
    case 1: PrintMessage("%s   Macintosh line termination\n", messageIndent); break;
    case 2: PrintMessage("%s   DOS line termination\n", messageIndent); break;
    default: PrintMessage("%s   Unknown line termination\n", messageIndent); break;
    }

    int longest = MaxLineLength(file);
    PrintMessage("%s   Longest line length = %d\n", messageIndent, longest);
    // The 50 spare bytes count toward the limit, so the longest line accepted has
    // EXECUTE_LINE_LIMIT - 51 characters.
    if (longest + 50 >= EXECUTE_LINE_LIMIT) {
        PrintMessage("%s   A maximum of %d characters is allowed on a single line\n", messageIndent,
                     EXECUTE_LINE_LIMIT);
        PrintMessage("%s   in a file. The longest line of the file %s\n", messageIndent, inputFileName);
        PrintMessage("%s   contains at least one line with %d characters.\n", messageIndent, longest);
        return FailExecute(file, nullptr, fileName);
    }

    if (allocFlags[ALLOC_EXECUTE_BUFFER] == 1) {
        PrintMessage("%s   Execute string is already allocated\n", messageIndent);
        return FailExecute(file, nullptr, fileName);
    }
    // A longest line of 100 gives 150 bytes, which hold the line feed, the terminator and some
    // growth of the file since it was measured.
    size_t bufferSize = static_cast<size_t>(longest) + 50;
    char *buffer = static_cast<char *>(std::malloc(bufferSize));
    if (buffer == nullptr) {
        PrintMessage("%s   Problem allocating string for reading file\n", messageIndent);
        return FailExecute(file, nullptr, fileName);
    }
    allocFlags[ALLOC_EXECUTE_BUFFER] = 1;

    std::fclose(file);
    file = OpenReadText(inputFileName);
    if (file == nullptr)
        return FailExecute(nullptr, buffer, fileName);

    PrintMessage("%s   Parsing file\n", messageIndent);
    // The file starts outside any block and at a command, whatever was open before.
    treesBlockOpen = 0;
    foreignBlockOpen = 0;
    dataBlockOpen = 0;
    ownBlockOpen = 0;
    atLineStart = 0;
    expectedTokens = TokenBit(TOK_COMMAND);

    for (;;) {
        size_t length = 0;
        LineRead read = ReadFileLine(file, buffer, bufferSize, &length);
        if (read == LINE_OVERFLOW) {
            PrintMessage("%s   A line of file \"%s\" is longer than when the file was measured\n",
                         messageIndent, inputFileName);
            return FailExecute(file, buffer, fileName);
        }
        atLineStart = 1;
        if (buffer[0] != '\n') {
            // The length goes along because a line may hold zero bytes, where a string function
            // would stop.
            if (CheckInputBytes(buffer, length) == 1)
                return FailExecute(file, buffer, fileName);
            int result = InterpretLine(buffer);
            if (result == 1)
                return FailExecute(file, buffer, fileName);
            // Ends the run early and hands the 2 to the caller, leaving the rest of the file
            // unread.
            if (result == 2) {
                std::free(buffer);
                allocFlags[ALLOC_EXECUTE_BUFFER] = 0;
                std::fclose(file);
                return 2;
            }
        }
        // Tested after the line was interpreted, so a last line without a line end still runs.
        if (read == LINE_LAST) {
            std::free(buffer);
            allocFlags[ALLOC_EXECUTE_BUFFER] = 0;
            std::fclose(file);
            CloseLeftOpen(fileName);
            return 0;
        }
    }
}
