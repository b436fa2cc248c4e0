/*
 * Prepares the program's global state step by step, then hands control to the command loop.
 */
#include "interpreter/command_table.h"
#include "interpreter/startup.h"

int main(int argc, char **argv) {
    bitsPerLong = 32;
    SetStartupCommand(argc, argv);
    InitParmTable();
    SetTimeSeeds();
    InitStartupState();
    PrintBanner();
    RunCommandLoop();
    return 1;
}
