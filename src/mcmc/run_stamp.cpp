/*
 * Builds a text label by truncating ten times a uniform draw to one digit, repeating, ending with
 * a NUL, and printing it.
 */
#include "mcmc/run_stamp.h"

#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "numerics/random_numbers.h"

char mcmcStamp[MCMC_STAMP_SIZE] = "";

void MakeMcmcStamp() {
    for (int i = 0; i < MCMC_STAMP_SIZE - 1; i++)
        mcmcStamp[i] = static_cast<char>('0' + static_cast<int>(10.0 * DrawUniform(&auxSeed)));
    mcmcStamp[MCMC_STAMP_SIZE - 1] = '\0';
    PrintMessage("%s   MCMC stamp = %s\n", messageIndent, mcmcStamp);
}
