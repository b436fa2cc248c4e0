// The chain settings: the options of Mcmc and Mcmcp.
#pragma once
#include <cstdint>

constexpr int MAX_CHAINS = 256;
constexpr int MAX_USER_HEATS = 256;
constexpr int CHAIN_NAME_SIZE = 100;
// The longest suffix a run appends to the file-name stem (a run has at most
// 30 trees), so a stem must leave room for it in a name field.
constexpr const char LONGEST_SAMPLE_SUFFIX[] = ".cal30.cal";
constexpr int MAX_CHAIN_STEM_LENGTH = CHAIN_NAME_SIZE - 1 - (sizeof(LONGEST_SAMPLE_SUFFIX) - 1);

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
extern int tempListLen;   // heats read so far in the current Temp=(...) list

// Defaults; the seed starts again from mainSeed.
void ResetMcmcSettings();

// Heat of the chain holding heat index i (0 is the cold chain).
double GetChainHeat(int i);

// Handler of Mcmcp: the options were stored token by token already.
int DoMcmcp();
// Parameter handler of Mcmc and Mcmcp.
int DoMcmcParm(const char *parmName, const char *token);
