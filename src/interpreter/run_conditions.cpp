#include "interpreter/run_conditions.h"

int32_t mainSeed = 1;
int32_t auxSeed = 1;
int autocloseFlag = 0;
int nowarningsFlag = 0;
