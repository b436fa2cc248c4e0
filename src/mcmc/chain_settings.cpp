#include "mcmc/chain_settings.h"

#include <cstring>

#include "interpreter/startup.h"

McmcSettings mcmcSettings;

void ResetMcmcSettings() {
    mcmcSettings.ngen = 1000000;
    mcmcSettings.samplefreq = 100;
    mcmcSettings.printfreq = 100;
    mcmcSettings.swapfreq = 1;
    mcmcSettings.nchains = 4;
    mcmcSettings.temp = 0.2;
    mcmcSettings.useTempList = 0;
    for (double &heat : mcmcSettings.tempList)
        heat = 1.0;
    std::strcpy(mcmcSettings.filename, "temp.out");
    mcmcSettings.burnin = 0;
    mcmcSettings.nperts = 0;
    std::strcpy(mcmcSettings.startingtree, "Random");
    mcmcSettings.savebrlens = 0;
    mcmcSettings.seed = mainSeed;
    mcmcSettings.reweight[0] = 0.0;
    mcmcSettings.reweight[1] = 0.0;
    mcmcSettings.reweight[2] = 1.0;
}
