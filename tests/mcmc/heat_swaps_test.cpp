/*
 * Checks the exchange of heats between chains: the statistics table, the acceptance rule, the
 * drawing of a pair, and the cached likelihoods of a reweighted run. Most tests build small chain
 * arrays by hand and call the swap functions directly, so Chains must run before SwapInfoAt or a
 * swap is used. In the swap matrix the cell with the larger index first counts attempts and its
 * mirror counts successes, and the table derives its proportions from the two. An exchange trades
 * entries of chainId while the likelihoods keep their slots. The last test instead runs a whole
 * mcmc command with a proposal of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpreter/run_conditions.h"
#include "likelihood/chain_ln_like.h"
#include "likelihood/chain_model.h"
#include "likelihood/run_state.h"
#include "mcmc/chain_loop.h"
#include "mcmc/chain_settings.h"
#include "mcmc/heat_swaps.h"
#include "mcmc/loop_run.h"
#include "numerics/random_numbers.h"
#include "support/sample_stats.h"
#include "support/session.h"
#include "support/test_support.h"

namespace {

// Chain arrays of the tests' own, in place of a run's.
class HeatSwaps : public testing::Test {
  protected:
    void SetUp() override {
        kept = mcmcSettings;
        keptAux = auxSeed;
    }
    void TearDown() override {
        FreeChainLoopArrays();
        mcmcSettings = kept;
        auxSeed = keptAux;
        // These pointers lead into vectors owned by the fixture, which die with it, so they are
        // cleared before a later test can follow them.
        curLnL = curLnPr = nullptr;
        chainId = nullptr;
        numRunChains = 1;
    }

    // Sets the chain count before AllocSwapInfo, which takes no size argument, then points the
    // program's arrays at the fixture's vectors. The vectors must not be resized afterwards
    // without setting the pointers again. Slot i starts out holding chain i, so slot 0 is the cold
    // chain.
    void Chains(int n) {
        mcmcSettings.nchains = n;
        numRunChains = n;
        ASSERT_EQ(AllocSwapInfo(), 0);
        lnL.assign(static_cast<size_t>(n), 0.0);
        lnPr.assign(static_cast<size_t>(n), 0.0);
        ids.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; i++)
            ids[static_cast<size_t>(i)] = i;
        curLnL = lnL.data();
        curLnPr = lnPr.data();
        chainId = ids.data();
    }

    std::vector<std::string> Table() {
        testing::internal::CaptureStdout();
        PrintSwapStatistics();
        return testsupport::SplitLines(testing::internal::GetCapturedStdout());
    }

    McmcSettings kept;
    int32_t keptAux = 1;
    std::vector<double> lnL, lnPr;
    std::vector<int> ids;
};

TEST_F(HeatSwaps, TwoChainsShowOneRatioAndOneCount) {
    Chains(2);
    mcmcSettings.useTempList = 0;
    mcmcSettings.temp = 0.2;
    mcmcSettings.reweight[0] = mcmcSettings.reweight[1] = 0.0;
    // Ten attempts below the diagonal and three successes above it give 3/10 = 0.30. The second
    // heat is 1 / (1 + 0.2 * 1) = 0.83.
    SwapInfoAt(1, 0) = 10;
    SwapInfoAt(0, 1) = 3;
    const std::vector<std::string> expected = {
        "",
        "   State exchange information:",
        "",
        "              1     2 ",
        "        --------------",
        "      1 |        0.30 ",
        "      2 |    10       ",
        "",
        "   Upper diagonal: Proportion of successful exchanges",
        "   Lower diagonal: Number of attempted exchanges",
        "",
        "   Chain information:",
        "",
        "     ID -- Heat ",
        "    -----------",
        "      1 -- 1.00  (cold chain)",
        "      2 -- 0.83 ",
        "",
        "   Heat = 1 / (1 + T * (ID - 1))",
        "      (where T = 0.20 is the temperature and ID is the chain number)",
    };
    EXPECT_EQ(Table(), expected);
}

// A pair never tried shows N/A over a count of 0; a five-digit count
// widens every column; a user heat list shows its heats and no formula.
TEST_F(HeatSwaps, WideCountsAndPairsNeverTried) {
    Chains(3);
    mcmcSettings.useTempList = 1;
    mcmcSettings.tempList[0] = 1.0;
    mcmcSettings.tempList[1] = 0.5;
    mcmcSettings.tempList[2] = 0.25;
    mcmcSettings.reweight[0] = mcmcSettings.reweight[1] = 0.0;
    // The pair 1-2 succeeds 5 times in 5, giving 1.00. The pair 2-3 has attempts but no success,
    // giving 0.00, which must stay distinct from the N/A of the untouched pair 1-3.
    SwapInfoAt(1, 0) = 5;
    SwapInfoAt(0, 1) = 5;
    SwapInfoAt(2, 1) = 12345;
    const std::vector<std::string> expected = {
        "",
        "   State exchange information:",
        "",
        "               1      2      3 ",
        "        -----------------------",
        "      1 |          1.00    N/A ",
        "      2 |      5          0.00 ",
        "      3 |      0  12345        ",
        "",
        "   Upper diagonal: Proportion of successful exchanges",
        "   Lower diagonal: Number of attempted exchanges",
        "",
        "   Chain information:",
        "",
        "     ID -- Heat ",
        "    -----------",
        "      1 -- 1.00  (cold chain)",
        "      2 -- 0.50 ",
        "      3 -- 0.25 ",
    };
    EXPECT_EQ(Table(), expected);
}

TEST_F(HeatSwaps, ReweightingAddsItsColumnsAndIncrement) {
    Chains(2);
    mcmcSettings.useTempList = 0;
    mcmcSettings.temp = 0.5;
    mcmcSettings.reweight[0] = 5.0;
    // The fraction is there to show that the printed percentage is cut, not rounded: 10.7 appears
    // as 10%. The cold chain shows 0% in both columns whatever the settings.
    mcmcSettings.reweight[1] = 10.7;
    mcmcSettings.reweight[2] = 0.5;
    const std::vector<std::string> lines = Table();
    // Takes the last nine lines; the comparison below skips the first of them, leaving the eight
    // from the ID header down.
    const std::vector<std::string> tail(lines.end() - 9, lines.end());
    const std::vector<std::string> expected = {
        "     ID -- Heat % Dn % Up",
        "    ---------------------",
        "      1 -- 1.00   0%   0% (cold chain)",
        "      2 -- 0.67   5%  10% ",
        "",
        "   Heat = 1 / (1 + T * (ID - 1))",
        "      (where T = 0.50 is the temperature and ID is the chain number)",
        "   Reweighting increment = 0.50",
    };
    EXPECT_EQ(std::vector<std::string>(tail.begin() + 1, tail.end()), expected);
    EXPECT_EQ(lines[5], "      1 |         N/A ");
}

TEST_F(HeatSwaps, OneChainPrintsNothing) {
    Chains(1);
    EXPECT_TRUE(Table().empty());
}

// Two chains: lnR = (hB - hA)(lA + pA) + (hA - hB)(lB + pB), taken when
// the one uniform from the chain seed falls below exp(lnR).
TEST_F(HeatSwaps, TheExchangeFollowsTheClosedForm) {
    Chains(2);
    mcmcSettings.useTempList = 0;
    mcmcSettings.temp = 0.25;
    mcmcSettings.swapfreq = 1;
    mcmcSettings.reweight[0] = mcmcSettings.reweight[1] = 0.0;
    // The sums are -101.5 and -103.0 and the heats 1 and 1 / (1 + 0.25) = 0.8, so lnR = 20.3 -
    // 20.6 = -0.3 and p is about 0.74. A negative lnR is needed for a refusal to be possible.
    lnL = {-99.0, -100.0};
    lnPr = {-2.5, -3.0};
    const double hA = 1.0, hB = 0.8;
    const double lnR = hB * (-101.5) + hA * (-103.0) - hA * (-101.5) - hB * (-103.0);
    ASSERT_LT(lnR, 0.0);
    const double p = std::exp(lnR);
    // The loop below goes on until both outcomes have been seen. Its bound also keeps the seed in
    // range: the largest step ends below 2123456789, which still fits an int.
    int tried = 0, taken = 0;
    // Seeds spread over the range: a small seed's first draw is small.
    for (int start = 1; start < 2000000000 && (tried < 2 || taken == 0 || taken == tried); start += 123456789) {
        // A taken exchange leaves the ids swapped, so they are reset each round; otherwise hA and
        // hB would belong to the wrong slots.
        ids = {0, 1};
        int seed = start;
        // Predicts the decision by replaying the generator on a copy of the seed, which leaves the
        // real one for TrySwapStates.
        const bool expected = looprun::DrawAfter(start, 1) < p;
        TrySwapStates(0, 1, &seed, 5);
        EXPECT_EQ(seed, looprun::SeedAfter(start, 1));
        EXPECT_EQ(ids[0], expected ? 1 : 0);
        EXPECT_EQ(ids[1], expected ? 0 : 1);
        tried++;
        taken += expected;
        // The matrix is not cleared between rounds, so it must match the running totals.
        EXPECT_EQ(SwapInfoAt(1, 0), tried);
        EXPECT_EQ(SwapInfoAt(0, 1), taken);
        // The likelihoods stay with their slots.
        EXPECT_EQ(lnL[0], -99.0);
    }
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, tried);
}

// Outside the generations divisible by Swapfreq neither seed is touched.
TEST_F(HeatSwaps, OnlyGenerationsDivisibleBySwapfreqDraw) {
    Chains(4);
    mcmcSettings.swapfreq = 10;
    mcmcSettings.reweight[0] = mcmcSettings.reweight[1] = 0.0;
    for (int gen : {1, 9, 11, 25}) {
        auxSeed = 555;
        // The -1 values can't come from a draw, so finding one afterwards proves that no pair was
        // picked.
        int a = -1, b = -1, seed = 777;
        PickSwapPair(&a, &b, gen);
        TrySwapStates(0, 1, &seed, gen);
        EXPECT_EQ(auxSeed, 555);
        EXPECT_EQ(seed, 777);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(SwapInfoAt(1, 0), 0);
    }
    for (int gen : {10, 20}) {
        auxSeed = 555;
        int a = -1, b = -1;
        PickSwapPair(&a, &b, gen);
        EXPECT_NE(auxSeed, 555);
        EXPECT_GE(a, 0);
        EXPECT_LT(a, 4);
        EXPECT_GE(b, 0);
        EXPECT_LT(b, 4);
        EXPECT_NE(a, b);
        // Replays the first draw from the same auxiliary seed: the first slot is the uniform times
        // 4, cut to an integer. The second slot is checked only for its range and for differing
        // from the first.
        int s = 555;
        EXPECT_EQ(a, static_cast<int>(DrawUniform(&s) * 4));
    }
}

// Every ordered pair of slots comes up, with about equal shares.
TEST_F(HeatSwaps, EveryPairCanBeDrawn) {
    Chains(3);
    mcmcSettings.swapfreq = 1;
    auxSeed = 424242;
    int counts[3][3] = {};
    const int draws = 30000;
    for (int k = 0; k < draws; k++) {
        // Starting both at 0 means a call that picked nothing would count on the diagonal, which
        // must stay empty.
        int a = 0, b = 0;
        PickSwapPair(&a, &b, 1);
        counts[a][b]++;
    }
    // Six ordered pairs share 30000 draws, so each expects 5000, within 258 either way.
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            if (a == b) {
                EXPECT_EQ(counts[a][b], 0);
                continue;
            }
            // Binomial(30000, 1/6): sd about 64.5.
            EXPECT_NEAR(counts[a][b], draws / 6.0, 4 * 64.5) << a << " " << b;
        }
}

// With reweighting the heated chains have weights of their own: after each
// accepted exchange a chain's running log likelihood and its division
// caches are those of its new weights, which a move that changes nothing
// must see again.
std::vector<double> cacheGaps;
// Stands in for a proposal and records how far a fresh ChainLnLike lies from the running value.
// The gaps go to a file-level vector because the fixed signature has no place for them; the test
// judges them after the run.
int CompareWithCaches(ParamRecord *, int chain, int *, double *lnPriorRatio, double *lnProposalRatio, double *) {
    *lnPriorRatio = *lnProposalRatio = 0.0;
    // Only the divisions of the move's parameter are marked: the others
    // come from the caches.
    cacheGaps.push_back(ChainLnLike(chain) - curLnL[chain]);
    return 0;
}

class SwapsWithReweighting : public looprun::LoopTest {};

TEST_F(SwapsWithReweighting, AnExchangeCarriesTheNewWeightsIntoTheCaches) {
    cacheGaps.clear();
    Load("model_dna3.nex", {"lset nst=1;", "unlink statefreq=(all);"});
    OnlyCells({3});
    // Every kind gets the comparing proposal, whatever number is asked for; the fixture's TearDown
    // restores the usual source.
    kindProposalSource = [](int) -> ProposeFn { return CompareWithCaches; };
    autocloseFlag = 1;
    // Pairs are drawn from the auxiliary seed, not the chain seed, so both are fixed to make the
    // run repeatable.
    ASSERT_EQ(SetAuxSeed(2718), 0);
    const int ngen = 300 * samplestats::SamplerScale();
    session::Outcome run = session::Type("mcmc nchains=3 temp=0.05 reweight=(30,30) seed=99 ngen=" +
                                         std::to_string(ngen) + ";");
    ASSERT_EQ(run.result, 0) << run.out;
    // One call per chain and generation; a smaller count would mean that some moves bypassed the
    // comparison.
    ASSERT_EQ(cacheGaps.size(), static_cast<size_t>(3 * ngen));
    for (size_t k = 0; k < cacheGaps.size(); k++)
        ASSERT_NEAR(cacheGaps[k], 0.0, 1e-9) << "call " << k;
    // Some exchanges were taken, so the check had something to see.
    EXPECT_EQ(run.out.find("      1 |          0.00   0.00 "), std::string::npos) << run.out;
    // The command gives only two reweight values, so 1.00 is the increment used when the third is
    // left out.
    EXPECT_NE(run.out.find("   Reweighting increment = 1.00"), std::string::npos) << run.out;
}

} // namespace
