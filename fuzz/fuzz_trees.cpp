// On the seed matrix (the summaries need one): a tree file summarised by Sumt
// and compared with itself and with the seed tree file by Comparetree, then
// summarised again past a burn-in with a taxon deleted.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::StartInput(nullptr, 0);
    fuzz::Interpret("execute data.nex;");
    fuzz::WriteScratchFile("input.t", data, size);
    fuzz::Interpret("sumt filename=input.t;");
    fuzz::Interpret("comparetree filename1=input.t filename2=input.t;");
    fuzz::Interpret("comparetree filename1=trees.t filename2=input.t;");
    fuzz::Interpret("delete zeta;");
    fuzz::Interpret("sumt filename=input.t burnin=2;");
    fuzz::EndInput();
    return 0;
}
