// On the seed matrix (the summaries need one): a parameter file read by Sump
// and by Plot, each also past a burn-in.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::StartInput(nullptr, 0);
    fuzz::Interpret("execute data.nex;");
    fuzz::WriteScratchFile("input.p", data, size);
    fuzz::Interpret("sump filename=input.p;");
    fuzz::Interpret("plot filename=input.p;");
    fuzz::Interpret("sump filename=input.p burnin=3;");
    fuzz::Interpret("plot filename=input.p burnin=3;");
    fuzz::EndInput();
    return 0;
}
