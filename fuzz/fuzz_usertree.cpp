// The Newick reader of Usertree on the taxa of the seed data file, then the
// tree rerooted both ways and drawn. A NUL byte ends the text as it ends a
// typed line.
#include "fuzz_harness.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::StartInput(nullptr, 0);
    fuzz::Interpret("execute data.nex;");
    const std::string tree(reinterpret_cast<const char *>(data), size);
    fuzz::Interpret("usertree = " + std::string(tree.c_str()) + ";");
    for (const char *line : {"showtree;", "outgroup gamma;", "root;", "showtree;", "deroot;", "showtree;",
                             "outgroup 6;", "deroot;", "root;", "showtree;"})
        fuzz::Interpret(line);
    fuzz::EndInput();
    return 0;
}
