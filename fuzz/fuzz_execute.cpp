// A whole file run by Execute; pauses and questions meet end of input.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::StartInput(nullptr, 0);
    fuzz::WriteScratchFile("input.nex", data, size);
    fuzz::Interpret("execute input.nex;");
    fuzz::EndInput();
    return 0;
}
