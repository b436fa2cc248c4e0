// The seeds and the run conditions of Set: start-up and Set write them, the
// matrix displays and the chains read them.
#pragma once
#include <cstdint>

extern int32_t mainSeed;
extern int32_t auxSeed;

extern int autocloseFlag;  // 1: no pauses and no questions at the end of a run
extern int nowarningsFlag; // 1: no overwrite questions
