#include "mcmc/run_stamp.h"

char mcmcStamp[MCMC_STAMP_SIZE] = "";
