/*
 * Handles the Log command and supplies the file opening and line measuring helpers. DoLogParm
 * takes one token per call, using expectedTokens as its state, and only records choices in
 * logEnabled, logReplace and logPath. DoLog then acts on those three and is the place where
 * logFile is opened or closed, so the order of the parameters within a command does not matter.
 */
#include "interpreter/log.h"

#include <cstring>

#include "interpreter/output.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"

char logPath[LOG_PATH_SIZE] = "log.out";
int logReplace = 1;

namespace {

// A failed open is reported here, so callers need only test for null. The caller owns the returned
// file and must close it.
FILE *OpenInMode(const char *name, const char *mode) {
    FILE *file = std::fopen(name, mode);
    if (file == nullptr)
        PrintMessage("%s   Could not open file \"%s\"\n", messageIndent, name);
    return file;
}

} // namespace

// Binary mode keeps CR and LF bytes as stored, even on a platform whose text mode translates line
// ends.
FILE *OpenReadBinary(const char *name) { return OpenInMode(name, "rb"); }
FILE *OpenReadText(const char *name) { return OpenInMode(name, "r"); }
FILE *OpenAppendText(const char *name) { return OpenInMode(name, "a+"); }
// Unlike "a+", which keeps the old content and writes at its end, "w+" empties an existing file at
// once.
FILE *OpenWriteText(const char *name) { return OpenInMode(name, "w+"); }

int DoLogParm(const char *parmName, const char *token) {
    // The tests compare the whole mask, so they hold only when expectedTokens has been narrowed to
    // the single type of the token just read.
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        if (std::strcmp(parmName, "Filename") == 0) {
            expectedTokens = TokenBit(TOK_EQUALS);
            return 0;
        }
        if (std::strcmp(parmName, "Start") == 0) {
            if (logEnabled == 1)
                PrintMessage("%s   Logging to file is already on\n", messageIndent);
            else
                logEnabled = 1;
        } else if (std::strcmp(parmName, "Stop") == 0) {
            if (logEnabled == 1)
                logEnabled = 0;
            else
                PrintMessage("%s   Logging to file is already off\n", messageIndent);
        } else if (std::strcmp(parmName, "Replace") == 0) {
            logReplace = 1;
        } else if (std::strcmp(parmName, "Append") == 0) {
            logReplace = 0;
        }
        // Start, Stop, Replace and Append take no value, so another parameter or the end of the
        // command may follow directly.
        expectedTokens = TokenBit(TOK_SEMICOLON) | TokenBit(TOK_PARAMETER);
        return 0;
    }
    if (std::strcmp(parmName, "Filename") != 0) {
        PrintMessage("%s   Unknown parameter in Log\n", messageIndent);
        return 1;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NAME)) {
        if (CopyToField(logPath, sizeof(logPath), token, "log file name") == 1)
            return 1;
        expectedTokens = TokenBit(TOK_SEMICOLON) | TokenBit(TOK_PARAMETER);
        return 0;
    }
    return 1;
}

// With logging on, the file is reopened even if a log is already running. That is how a new
// Filename takes effect, and with logReplace at 1 it also empties a log of the same name.
int DoLog() {
    if (logEnabled == 1) {
        if (logFile != nullptr)
            std::fclose(logFile);
        logFile = std::fopen(logPath, logReplace == 1 ? "w" : "a");
        if (logFile != nullptr) {
            PrintMessage("%s   Logging screen output to file \"%s\"\n", messageIndent, logPath);
            return 0;
        }
        PrintMessage("%s   Could not open log file \"%s\"\n", messageIndent, logPath);
        // logFile is null after the failed open; clearing the flag keeps the two in agreement.
        logEnabled = 0;
        return 1;
    }
    if (logFile != nullptr)
        std::fclose(logFile);
    // Null marks that no file is open, so a second Stop does not close the same file again.
    logFile = nullptr;
    PrintMessage("%s   Terminating log output\n", messageIndent);
    return 0;
}

// Only the first line end decides: "ab\r\n" gives 2 and "ab\rcd" gives 1. A CR as the last byte
// also gives 1, because EOF is not a LF.
int DetectLineEnding(FILE *file) {
    int result = 3;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') {
            result = 0;
            break;
        }
        if (c == '\r') {
            result = std::fgetc(file) == '\n' ? 2 : 1;
            break;
        }
    }
    std::rewind(file);
    return result;
}

// Line ends are not counted, so a line buffer needs extra room for them and the NUL. "abc\r\nde"
// has lengths 3, 0 and 2 and gives 3; the empty line between CR and LF cannot raise the maximum.
int MaxLineLength(FILE *file) {
    int longest = 0;
    int count = 0;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\r' || c == '\n') {
            if (count > longest)
                longest = count;
            count = 0;
        } else {
            count++;
        }
    }
    // The last line may have no line end, so it is compared here.
    if (count > longest)
        longest = count;
    std::rewind(file);
    return longest;
}
