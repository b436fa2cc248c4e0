/*
 * Gives each chain its own row of pattern weights in numSitesOfPat and, on request, perturbs the
 * rows after the first. ReweightChars grows the array, copies row 0 into the others, turns the
 * percentages into counts of characters, and then draws patterns with PickWeightedPattern until
 * each row has had its changes. Row 0 is both the source of the copies and the fixed basis of the
 * draws, so it must hold the data's weights beforehand.
 */
#include "likelihood/reweight_chars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "likelihood/site_patterns.h"
#include "numerics/random_numbers.h"

int PickWeightedPattern(double u, const double *weights, int count, double total) {
    double cumulative = 0.0;
    int lastPositive = -1;
    for (int i = 0; i < count; i++) {
        if (weights[i] <= 0.0)
            continue;
        // Weights 2, 0, 3 with total 5 give shares up to 0.4 and 1. A draw of 0.3 picks index 0,
        // and 0.4 picks index 2 because the comparison is strict.
        cumulative += weights[i] / total;
        if (cumulative > u)
            return i;
        lastPositive = i;
    }
    // Rounding may leave the last share just below 1.
    return lastPositive;
}

int ReweightChars(int nchains, const double reweight[3], int hasAdgamma) {
    if (allocFlags[ALLOC_NUM_SITES_OF_PAT] == 0) {
        PrintMessage("%s   numSitesOfPat is not allocated\n", messageIndent);
        return 1;
    }
    const int copies = nchains < 1 ? 1 : nchains;
    const size_t bytes = static_cast<size_t>(copies) * numPatterns * sizeof(double);
    // realloc keeps row 0 and leaves the old block valid on failure, so numSitesOfPat is replaced
    // only after the null check. A size of 0 is avoided because its result may be null without a
    // failure.
    void *grown = std::realloc(numSitesOfPat, bytes > 0 ? bytes : sizeof(double));
    if (grown == nullptr) {
        PrintMessage("%s   Problem reallocating numSitesOfPat (%zu)\n", messageIndent, bytes);
        return 1;
    }
    numSitesOfPat = static_cast<double *>(grown);
    if (nchains < 2)
        return 0;
    for (int c = 1; c < nchains; c++)
        for (int i = 0; i < numPatterns; i++)
            numSitesOfPat[static_cast<size_t>(c) * numPatterns + i] = numSitesOfPat[i];

    const double decrease = reweight[0], increase = reweight[1], increment = reweight[2];
    const int on = decrease + increase > 0.0001;
    if (on) {
        PrintMessage("%s   Reweighting of characters characters for chains 1 to %d\n", messageIndent, nchains);
        if (hasAdgamma == 1) {
            PrintMessage("%s   Reweighting of characters is not allowed with an autocorrelated gamma model\n",
                         messageIndent);
            return 1;
        }
    }

    const double *original = numSitesOfPat;
    double characters = 0.0;
    for (int i = 0; i < numPatterns; i++)
        characters += std::floor(original[i]);
    // The counts are cut to whole characters: 5 percent of 250 is 12.5 and gives 12.
    const int nDec = static_cast<int>(characters * decrease * 0.01);
    const int nInc = static_cast<int>(characters * increase * 0.01);
    if (on) {
        PrintMessage("%s      Decreasing weight of %d characters\n", messageIndent, nDec);
        PrintMessage("%s      Increasing weight of %d characters\n", messageIndent, nInc);
    }
    // Each character is lowered or raised at most once per copy, so more
    // changes than characters would never end.
    if (nDec < 0 || nInc < 0 || nDec + nInc > characters) {
        PrintMessage("%s   Problem reweighting characters\n", messageIndent);
        return 1;
    }

    std::vector<int> dec, inc;
    try {
        dec.assign(numPatterns, 0);
        inc.assign(numPatterns, 0);
    } catch (const std::bad_alloc &) {
        PrintMessage("%s   Problem reallocating increased (%zu)\n", messageIndent,
                     static_cast<size_t>(numPatterns) * sizeof(int));
        return 1;
    }
    for (int c = 1; c < nchains; c++) {
        double *weights = numSitesOfPat + static_cast<size_t>(c) * numPatterns;
        std::fill(dec.begin(), dec.end(), 0);
        std::fill(inc.begin(), inc.end(), 0);
        for (int k = 0; k < nDec; k++) {
            int i = 0;
            // Redraws until the pattern still has a character not yet lowered in this row: one of
            // weight 3 can be lowered three times. The draw uses row 0, so earlier changes do not
            // shift the odds.
            do
                i = PickWeightedPattern(DrawUniform(&auxSeed), original, numPatterns, characters);
            while (dec[i] >= original[i]);
            dec[i]++;
            weights[i] -= increment;
            // An increment above 1 can get here: weight 1 less 1.5 is -0.5.
            if (weights[i] < 0.0) {
                PrintMessage("%s   Problem reweighting characters\n", messageIndent);
                return 1;
            }
        }
        for (int k = 0; k < nInc; k++) {
            int i = 0;
            do
                i = PickWeightedPattern(DrawUniform(&auxSeed), original, numPatterns, characters);
            while (dec[i] + inc[i] >= original[i]);
            inc[i]++;
            weights[i] += increment;
        }
    }
    return 0;
}
