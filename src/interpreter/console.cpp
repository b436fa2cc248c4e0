/*
 * Reads standard input a character at a time into bounded lines, and offers a pause built on that
 * reader and a flush of typed-ahead terminal input.
 */
#include "interpreter/console.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

ConsoleRead ReadConsoleLine(std::string &line, size_t maxChars) {
    line.clear();
    int c = 0;
    bool tooLong = false;
    while ((c = std::getc(stdin)) != EOF) {
        if (!tooLong) {
            // With maxChars 99, 98 characters and the line feed fit; one more sets tooLong.
            if (line.size() >= maxChars)
                tooLong = true;
            else
                line.push_back(static_cast<char>(c));
        }
        if (c == '\n')
            break;
    }
    if (tooLong) {
        line.clear();
        return CONSOLE_TOO_LONG;
    }
    // Text cut off by end of input still counts as a line, without its line feed.
    if (c == EOF && line.empty())
        return CONSOLE_END;
    return CONSOLE_LINE;
}

void DiscardPendingInput() {
    if (isatty(STDIN_FILENO))
        tcflush(STDIN_FILENO, TCIFLUSH);
}

void WaitForReturn() {
    std::string ignored;
    ReadConsoleLine(ignored, 99);
}
