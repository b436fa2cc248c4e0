// The chain settings: the options of Mcmc and Mcmcp.
#pragma once
#include <cstdint>

constexpr int MAX_CHAINS = 256;
constexpr int MAX_USER_HEATS = 256;
constexpr int CHAIN_NAME_SIZE = 100;

struct McmcSettings {
    int ngen;
    int samplefreq;
    int printfreq;
    int swapfreq;
    int nchains;
    double temp;
    int useTempList;
    double tempList[MAX_USER_HEATS];
    char filename[CHAIN_NAME_SIZE];
    int burnin;
    int nperts;
    char startingtree[CHAIN_NAME_SIZE];
    int savebrlens;
    int32_t seed;
    double reweight[3];
};

extern McmcSettings mcmcSettings;

// Defaults; the seed starts again from mainSeed.
void ResetMcmcSettings();
