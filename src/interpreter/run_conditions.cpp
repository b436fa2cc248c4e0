#include "interpreter/run_conditions.h"

#include <cstring>
#include <ctime>

int32_t mainSeed = 1;
int32_t auxSeed = 1;
int seedsFromClock = 1;
int autocloseFlag = 0;
int nowarningsFlag = 0;
ReportSettings reportSettings;

void ResetReportSettings() {
    std::strcpy(reportSettings.tratio, "Ratio");
    std::strcpy(reportSettings.revmat, "Ratio");
    std::strcpy(reportSettings.ratemult, "Scaled");
}

int32_t SeedFromClock(long long seconds) {
    if (seconds < 0)
        seconds = -seconds;
    // 0 and 2^31 - 1 (and their negatives) would fix the generator at 1.0.
    long long seed = seconds % 2147483646LL;
    return static_cast<int32_t>(seed == 0 ? 1 : seed);
}

int SetAuxSeed(int32_t seed) {
    // The three seeds that fix the generator at 1.0 (see DrawUniform).
    if (seed == 0 || seed == 2147483647 || seed == -2147483647)
        return 1;
    auxSeed = seed;
    return 0;
}

int32_t ClockSeed() { return seedsFromClock == 1 ? SeedFromClock(static_cast<long long>(std::time(nullptr))) : 1; }
