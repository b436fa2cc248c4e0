/*
 * Sets the program's starting state and runs the console loop that feeds command lines to the
 * interpreter. SetStartupCommand may leave one Execute command pending, which RunCommandLoop takes
 * in place of its first prompt. Both sources of a line then share one path: it is closed with ";",
 * checked for unknown bytes and passed to InterpretLine. The loop ends when input runs out or when
 * InterpretLine returns 2.
 */
#include "interpreter/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interpreter/alloc_flags.h"
#include "interpreter/console.h"
#include "interpreter/help.h"
#include "interpreter/interpreter.h"
#include "interpreter/layer_hooks.h"
#include "interpreter/log.h"
#include "interpreter/output.h"
#include "interpreter/reset.h"
#include "interpreter/set_report.h"
#include "interpreter/tokenizer.h"

char startupCommand[STARTUP_COMMAND_SIZE] = "";
int startupCommandPending = 0;
int bitsPerLong = 32;
int bytesPerLong = 4;
const char programVersion[] = "3.0B4";

namespace {

// A typed line becomes a command text: ";" replaces the line feed, or ends
// the text when there is none.
void CloseCommandText(std::string &line) {
    // "help" followed by a line feed becomes "help;", and an empty line becomes ";" alone, which
    // the command loop skips.
    size_t lineEnd = line.find('\n');
    if (lineEnd != std::string::npos)
        line.resize(lineEnd);
    line.push_back(';');
}

} // namespace

void SetStartupCommand(int argc, char **argv) {
    startupCommandPending = 0;
    // A command is built from exactly one argument after the program name; with none or several,
    // the loop starts at the prompt.
    if (argc != 2)
        return;
    std::string command = std::string("Execute ") + argv[1];
    // The array has 100 bytes. "Execute " takes 8 and the terminator 1, which leaves 91 characters
    // for the file name. A longer name is refused whole and nothing is left pending.
    if (command.size() >= sizeof(startupCommand)) {
        std::printf("   The file name given at start-up is too long (at most %d characters)\n",
                    static_cast<int>(sizeof(startupCommand) - 1 - std::strlen("Execute ")));
        return;
    }
    std::strcpy(startupCommand, command.c_str());
    startupCommandPending = 1;
}

void SetTimeSeeds() {
    mainSeed = ClockSeed();
    auxSeed = ClockSeed();
}

int InitStartupState() {
    RegisterLayerHooks();
    echoToScreen = 1;
    bytesPerLong = 4;
    // The version becomes part of the file name, giving "commref_ql3.0B4.txt", so a change of
    // programVersion also changes which manual file is named.
    std::snprintf(manualPath, sizeof(manualPath), "commref_ql%s.txt", programVersion);
    for (int i = 0; i < NUM_ALLOC_FLAGS; i++)
        allocFlags[i] = 0;
    logEnabled = 0;
    std::strcpy(logPath, "log.out");
    logFile = nullptr;
    logReplace = 1;
    autocloseFlag = 0;
    nowarningsFlag = 0;
    // The result of the settings reset is the result of the whole initialization.
    return ResetAllSettings();
}

void PrintBanner() {
    std::printf("\n\n");
    std::printf("                               Quorlin v%s\n\n", programVersion);
    std::printf("\n");
    std::printf("                   (Bayesian Analysis of Phylogenetic Trees)\n\n");
    std::printf("                                    by\n\n");
    std::printf("                            The Quorlin authors\n\n");
    std::printf("                            Quorlin core team\n");
    std::printf("                   Likelihood, sampler and model settings\n");
    std::printf("                            Quorlin project\n");
    std::printf("                         core@quorlin.example\n\n");
    std::printf("                          Quorlin interface team\n");
    std::printf("                   Command interpreter, data and summaries\n");
    std::printf("                            Quorlin project\n");
    std::printf("                       interface@quorlin.example\n\n");
    std::printf("              Type \"help\" or \"help <command>\" for information\n");
    std::printf("                    on the commands that are available.\n\n\n");
    // Flushed so that the banner is out before later output or a wait for input.
    std::fflush(stdout);
}

int RunCommandLoop() {
    std::string line;
    for (;;) {
        if (startupCommandPending == 1) {
            line = startupCommand;
            // Cleared before the command runs, so it is taken once and the next pass prompts the
            // user.
            startupCommandPending = 0;
        } else {
            PrintMessage("Quorlin > ");
            DiscardPendingInput();
            ConsoleRead read = ReadConsoleLine(line, CONSOLE_READ_BOUND - 1);
            if (read == CONSOLE_END) {
                // Not fed to the parser as a typed quit: an open comment or a
                // skipped block would swallow it and the prompt would never end.
                PrintMessage("\n");
                DoQuit();
                return 2;
            }
            if (read == CONSOLE_TOO_LONG) {
                PrintMessage("\n");
                // The reported limit is one less than the bound passed to ReadConsoleLine.
                PrintMessage("   Command line is too long (more than %d characters); it was not executed\n\n",
                             CONSOLE_READ_BOUND - 2);
                continue;
            }
        }
        CloseCommandText(line);
        PrintMessage("\n");
        // The closing ";" has been added by now, so the line has at least one character and a
        // leading ";" means an empty command.
        if (line[0] == ';')
            continue;
        if (CheckInputBytes(line.data(), line.size()) == 1) {
            PrintMessage("   Unknown character in command string\n\n");
            continue;
        }
        // Set anew for each line, so a command that stopped halfway does not leave its
        // expectations to the next one.
        expectedTokens = TokenBit(TOK_COMMAND);
        // Other results than 2, errors included, lead back to the prompt.
        if (InterpretLine(line.c_str()) == 2)
            return 2;
        PrintMessage("\n");
    }
}
