// The stamp of the last run since start-up: ten decimal digits, empty until
// the first run. The sample files and the summary files carry it.
#pragma once

constexpr int MCMC_STAMP_SIZE = 11;

extern char mcmcStamp[MCMC_STAMP_SIZE];

// Ten digits drawn from auxSeed, printed as the run's stamp.
void MakeMcmcStamp();
