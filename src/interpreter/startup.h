// Start-up and the console command loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "interpreter/input_chars.h"
#include "interpreter/run_conditions.h"

constexpr int STARTUP_COMMAND_SIZE = 100;
constexpr int CONSOLE_BUFFER_SIZE = 20000;
constexpr int CONSOLE_READ_BOUND = 19998;  // characters read plus the terminator

extern char startupCommand[STARTUP_COMMAND_SIZE];
extern int startupCommandPending;
extern int bitsPerLong;
extern int bytesPerLong;
extern const char programVersion[];

// Builds the pending first command from the command-line arguments.
void SetStartupCommand(int argc, char **argv);
void SetTimeSeeds();
int InitStartupState();
void PrintBanner();
int RunCommandLoop();
