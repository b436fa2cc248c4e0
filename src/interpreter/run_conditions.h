// The seeds, the run conditions of Set and the sample-file forms of Report:
// start-up, Set and Report write them, the matrix displays and the runs read
// them.
#pragma once
#include <cstdint>

extern int32_t mainSeed;
extern int32_t auxSeed;

// The one way to put auxSeed, which gives the run stamps, the pairs of the
// heat swaps and the reweighting draws, at a known value: the tests set it
// so a run of several chains replays exactly. 0, or 1 (auxSeed kept) for a
// seed the generator cannot use.
int SetAuxSeed(int32_t seed);

// 1 at start-up: the seeds and the random pairs of Comparetree come from
// the clock. 0 makes every clock seed 1, so a session replays exactly (the
// fuzzing harness and the tests set it).
extern int seedsFromClock;

// A clock reading turned into a seed the generator can use (1 to 2^31 - 2).
int32_t SeedFromClock(long long seconds);
// The seed of the current time, or 1 when seedsFromClock is 0.
int32_t ClockSeed();

extern int autocloseFlag;  // 1: no pauses and no questions at the end of a run
extern int nowarningsFlag; // 1: no overwrite questions

constexpr int REPORT_FIELD_SIZE = 30;

struct ReportSettings {
    char tratio[REPORT_FIELD_SIZE];   // "Ratio" or "Dir"
    char revmat[REPORT_FIELD_SIZE];   // "Ratio" or "Dir"
    char ratemult[REPORT_FIELD_SIZE]; // "Scaled", "Ratio" or "Dir"
};

extern ReportSettings reportSettings;

void ResetReportSettings();
