// What every fuzz target shares: each input starts from the program's
// start-up state in an emptied scratch folder that holds only the seed
// fixtures, reads standard input from the input itself or from an empty
// file (never the terminal), and may not ask for more than 1 GiB of matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The fixtures every scratch folder starts with (copied from the seed folder).
constexpr const char *SEED_FIXTURES[] = {"data.nex", "trees.t", "params.p"};

// Once per process: the scratch folder, output to /dev/null unless
// QUORLIN_FUZZ_VERBOSE is set, and the command table with the run lengths
// capped (see fuzz_harness.cpp).
void InitOnce();

// Before an input: scratch folder emptied and refilled, program reset,
// memory limit set, standard input read from stdinText.
void StartInput(const uint8_t *stdinText, size_t stdinSize);

// After an input: back to the folder the fuzzer started in, where it keeps
// its corpus and findings.
void EndInput();

// Writes bytes to a file of the scratch folder.
void WriteScratchFile(const char *name, const uint8_t *data, size_t size);

// Interprets one command line as the console passes it on.
int Interpret(const std::string &line);

} // namespace fuzz
