/*
 * Gives each fuzz input a freshly reset program in a scratch folder of its own process. StartInput
 * does the once-only setup through InitOnce, refills the folder, makes it the working directory,
 * redirects standard input and resets the program; a target then writes files and interprets
 * lines, and EndInput goes back to the starting folder. Bare file names therefore mean scratch
 * files only between those two calls.
 */
#include "fuzz_harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "interpreter/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/parser_hooks.h"
#include "interpreter/program_reset.h"
#include "interpreter/tokenizer.h"
#include "mcmc/chain_settings.h"
#include "mcmc/mcmc_command.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

constexpr long long FUZZ_MEMORY_LIMIT = 1LL << 30;
// A run's length is the user's to choose; under the fuzzer it is only time,
// so runs are cut to a few generations and chains.
constexpr int FUZZ_MAX_GENERATIONS = 5;
constexpr int FUZZ_MAX_CHAINS = 2;

fs::path scratch;
fs::path seeds;
fs::path startFolder;
CommandDef fuzzCommands[NUM_COMMANDS];

// Stands in for DoMcmc in fuzzCommands and only lowers the settings: an ngen of 1000 becomes 5,
// while 3 stays 3.
int CappedMcmc() {
    if (mcmcSettings.ngen > FUZZ_MAX_GENERATIONS)
        mcmcSettings.ngen = FUZZ_MAX_GENERATIONS;
    if (mcmcSettings.nchains > FUZZ_MAX_CHAINS)
        mcmcSettings.nchains = FUZZ_MAX_CHAINS;
    return DoMcmc();
}

// The reset re-registers the program's own table, so the harness puts its
// copy back after every reset.
void RegisterFuzzCommands() {
    RegisterCommandTables(fuzzCommands, NUM_COMMANDS, registeredParms);
}

} // namespace

void InitOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *seedDir = std::getenv("QUORLIN_FUZZ_SEEDS");
    seeds = seedDir != nullptr ? fs::path(seedDir) : fs::path(QUORLIN_FUZZ_SEED_DIR);
    startFolder = fs::current_path();
    // Memory-backed when the machine has it: the per-input emptying of the
    // folder would otherwise cost more than the input itself.
    const char *scratchBase = std::getenv("QUORLIN_FUZZ_SCRATCH");
    std::error_code ec;
    const fs::path base = scratchBase != nullptr          ? fs::path(scratchBase)
                          : fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                              : fs::temp_directory_path();
    // The process id keeps fuzzers that run side by side out of each other's folder.
    scratch = base / ("quorlin-fuzz-" + std::to_string(getpid()));
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    });
    if (std::getenv("QUORLIN_FUZZ_VERBOSE") == nullptr)
        std::freopen("/dev/null", "w", stdout);
    for (int i = 0; i < NUM_COMMANDS; i++) {
        fuzzCommands[i] = commandTable[i];
        if (commandTable[i].handler == DoMcmc)
            fuzzCommands[i].handler = CappedMcmc;
    }
}

void StartInput(const uint8_t *stdinText, size_t stdinSize) {
    InitOnce();
    std::error_code ec;
    fs::create_directories(scratch, ec);
    for (const fs::directory_entry &e : fs::directory_iterator(scratch, ec))
        fs::remove_all(e.path(), ec);
    // A fixture that cannot be copied is left out without an exception, since the error goes to
    // ec.
    for (const char *name : SEED_FIXTURES)
        fs::copy_file(seeds / name, scratch / name, fs::copy_options::overwrite_existing, ec);
    // Comes after the copying, so that a relative seed path still resolves from the starting
    // folder, and before stdin.txt is written by its bare name.
    fs::current_path(scratch, ec);
    WriteScratchFile("stdin.txt", stdinText, stdinSize);
    // Reopening also clears the end-of-file state that the previous input left on the stream.
    std::freopen("stdin.txt", "r", stdin);
    InitParmTable();
    ResetProgramState();
    RegisterFuzzCommands();
    SetMatrixMemoryLimit(FUZZ_MEMORY_LIMIT);
}

void EndInput() {
    std::error_code ec;
    fs::current_path(startFolder, ec);
}

void WriteScratchFile(const char *name, const uint8_t *data, size_t size) {
    FILE *f = std::fopen(name, "wb");
    if (f == nullptr)
        return;
    // Size 0 still leaves an empty file, and a null data pointer never reaches fwrite.
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

int Interpret(const std::string &line) {
    // A line starts with a command, whatever the line before it left expected.
    expectedTokens = TokenBit(TOK_COMMAND);
    return InterpretLine(line.c_str());
}

} // namespace fuzz
