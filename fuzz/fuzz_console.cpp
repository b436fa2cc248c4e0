// Typed lines as one console session: the input is standard input, and its
// end acts as it does at the program's prompt.
#include "fuzz_harness.h"

#include "interpreter/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::StartInput(data, size);
    startupCommandPending = 0;
    RunCommandLoop();
    fuzz::EndInput();
    return 0;
}
