#include "mcmc/chain_loop.h"

#include "interpreter/output.h"

QrlFlt *curLnL = nullptr;
QrlFlt *curLnPr = nullptr;

int RunMcmcLoop(int *seed) {
    (void)seed;
    PrintMessage("%s   The chain loop is not available yet: the run stops after its preparation\n", messageIndent);
    return 1;
}
