/*
 * Checks ReweightChars, which leaves the first chain's pattern weights alone and gives each
 * further chain a perturbed copy, and PickWeightedPattern, which turns a number into a pattern by
 * cumulative weight. The copies lie one after another in the global numSitesOfPat, numPatterns
 * doubles apiece. A typical test loads the alignment, saves copy 0, runs the reweighting and
 * compares the copies with what it saved. The arrays have to be freed before the same test loads
 * the data again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/run_conditions.h"
#include "likelihood/reweight_chars.h"
#include "likelihood/run_data_support.h"
#include "likelihood/site_patterns.h"

namespace {

using Reweighting = rundata::RunDataTest;

// One hundred characters of the real alignment: 93 patterns.
void LoadHundredCharacters() {
    rundata::LoadMatrix("run_vertebrates17.nex", {"exclude 101-1998;"});
    ASSERT_EQ(rundata::PrepareThroughPatterns().result, 0);
    ASSERT_EQ(chainModels[0].siteCount, 100);
}

rundata::StepOutcome Reweight(int nchains, double decrease, double increase, double increment, int adgamma = 0) {
    const double reweight[3] = {decrease, increase, increment};
    return rundata::Capture([&] { return ReweightChars(nchains, reweight, adgamma); });
}

// With 93 patterns, copy 2 starts at offset 186.
std::vector<double> Copy(int c) { return rundata::Doubles(numSitesOfPat + c * numPatterns, numPatterns); }

struct Totals {
    double sum = 0.0;
    double lowered = 0.0; // weight taken from patterns, net of raises
    double raised = 0.0;
};

// The bounds keep a weight between 0 and twice its original value, so a pattern of weight 0 must
// stay at 0.
Totals Compare(const std::vector<double> &copy, const std::vector<double> &original) {
    Totals t;
    for (size_t i = 0; i < copy.size(); i++) {
        EXPECT_GE(copy[i], 0.0) << i;
        EXPECT_LE(std::fabs(copy[i] - original[i]), original[i]) << i;
        t.sum += copy[i];
        if (copy[i] < original[i])
            t.lowered += original[i] - copy[i];
        else
            t.raised += copy[i] - original[i];
    }
    return t;
}

TEST_F(Reweighting, EachHeatedCopyLowersAndRaisesItsShare) {
    struct Case {
        double decrease, increase, increment;
        // The percentages are cut to whole characters: 33.3 of 100 gives 33. The total is 100 +
        // (nInc - nDec) * increment, so 25 raises of 0.5 give 112.5.
        int nDec, nInc;
        double total; // of each heated copy
    };
    const Case cases[] = {
        {10.0, 10.0, 1.0, 10, 10, 100.0},
        {10.0, 5.0, 1.0, 10, 5, 95.0},
        {0.0, 25.0, 0.5, 0, 25, 112.5},
        {33.3, 0.0, 1.0, 33, 0, 67.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decrease);
        LoadHundredCharacters();
        const std::vector<double> original = Copy(0);
        // A fixed seed makes the draws repeatable, which the checks for differing copies depend
        // on.
        auxSeed = 1234567;
        rundata::StepOutcome done = Reweight(4, c.decrease, c.increase, c.increment);
        ASSERT_EQ(done.result, 0) << done.out;
        EXPECT_EQ(done.out, "   Reweighting of characters characters for chains 1 to 4\n"
                            "      Decreasing weight of " + std::to_string(c.nDec) + " characters\n"
                            "      Increasing weight of " + std::to_string(c.nInc) + " characters\n");
        EXPECT_EQ(Copy(0), original);
        for (int copy = 1; copy < 4; copy++) {
            Totals t = Compare(Copy(copy), original);
            EXPECT_DOUBLE_EQ(t.sum, c.total) << "copy " << copy;
            // An upper bound and not an equality, because a pattern both lowered and raised shows
            // just its net change.
            EXPECT_LE(t.lowered, c.nDec * c.increment);
            EXPECT_LE(t.raised, c.nInc * c.increment);
            EXPECT_NE(Copy(copy), original);
        }
        EXPECT_NE(Copy(1), Copy(2));
        FreeRunDataArrays();
    }
}

TEST_F(Reweighting, SameSeedGivesSameWeights) {
    std::vector<std::vector<double>> runs;
    for (int run = 0; run < 2; run++) {
        LoadHundredCharacters();
        auxSeed = 99;
        ASSERT_EQ(Reweight(3, 20.0, 20.0, 1.0).result, 0);
        runs.push_back(rundata::Doubles(numSitesOfPat, 3 * numPatterns));
        FreeRunDataArrays();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(Reweighting, OneChainKeepsOneCopySilently) {
    LoadHundredCharacters();
    const std::vector<double> original = Copy(0);
    rundata::StepOutcome done = Reweight(1, 10.0, 10.0, 1.0);
    EXPECT_EQ(done.result, 0);
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(Copy(0), original);
}

TEST_F(Reweighting, WithoutReweightingCopiesAreEqual) {
    LoadHundredCharacters();
    const std::vector<double> original = Copy(0);
    // With both percentages at zero the further copies must still be written, as plain duplicates.
    rundata::StepOutcome done = Reweight(3, 0.0, 0.0, 1.0);
    EXPECT_EQ(done.result, 0);
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(Copy(1), original);
    EXPECT_EQ(Copy(2), original);
}

TEST_F(Reweighting, Refusals) {
    LoadHundredCharacters();
    rundata::StepOutcome adgamma = Reweight(2, 10.0, 0.0, 1.0, 1);
    EXPECT_EQ(adgamma.result, 1);
    EXPECT_EQ(session::HasLine(adgamma.out,
                               "   Reweighting of characters is not allowed with an autocorrelated gamma model"),
              1)
        << adgamma.out;
    // Releases the weights so that the next call meets the unallocated state.
    FreeRunDataArrays();
    rundata::StepOutcome unallocated = Reweight(2, 10.0, 0.0, 1.0);
    EXPECT_EQ(unallocated.result, 1);
    EXPECT_EQ(unallocated.out, "   numSitesOfPat is not allocated\n");
}

TEST(PickWeightedPattern, DrawsFallInCumulativeShares) {
    // Dummy patterns of weight 0 lead and trail.
    const double weights[] = {0.0, 0.0, 2.0, 1.0, 1.0, 0.0};
    struct Case {
        double u;
        int pattern;
    };
    // Of the total 4, pattern 2 covers u below 0.5, pattern 3 up to 0.75 and pattern 4 the rest. A
    // u of 0 must pass over the two leading zero weights.
    const Case cases[] = {{0.0, 2}, {0.49, 2}, {0.5, 3}, {0.74, 3}, {0.75, 4}, {0.999999, 4},
                          // At or above the last share, only through rounding: the
                          // last pattern of positive weight, never one past it.
                          {1.0, 4}, {1.5, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(PickWeightedPattern(c.u, weights, 6, 4.0), c.pattern) << c.u;
    const double none[] = {0.0, 0.0};
    // Without a positive weight there is nothing to draw, and the result is -1.
    EXPECT_EQ(PickWeightedPattern(0.3, none, 2, 0.0), -1);
}

} // namespace
