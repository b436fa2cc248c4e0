// Console input: the prompt, the pauses and the questions all read here.
#pragma once
#include <string>

enum ConsoleRead { CONSOLE_LINE, CONSOLE_TOO_LONG, CONSOLE_END };

// Reads one line of standard input, its line feed included, into line.
// A line of more than maxChars characters (line feed included) is consumed
// whole and reported as CONSOLE_TOO_LONG; CONSOLE_END means nothing was left.
ConsoleRead ReadConsoleLine(std::string &line, size_t maxChars);

// Drops typed-ahead input, but only from a terminal: piped input is never lost.
void DiscardPendingInput();

// Waits for the user to press Return; end of input counts as Return.
void WaitForReturn();
