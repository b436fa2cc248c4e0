// Prior-only runs of the branch-length and clock-rate moves, one move kind
// at a time, against the closed forms of their targets: each branch length,
// the tree length and the clock waiting time within 4 Monte Carlo standard
// errors. A wrong Hastings ratio shifts these moments and no single step
// shows it. QUORLIN_SAMPLER_SCALE lengthens the runs
// (tools/run_sampler_checks.sh brlen).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mcmc/prior_only_runs.h"
#include "support/sample_stats.h"

namespace {

using prioronly::ColumnOf;
using prioronly::ExpectMoments;

constexpr int N_TAXA = 6; // prior_only6.nex
constexpr int N_BRANCHES = 2 * N_TAXA - 3;
constexpr double MIN_BRLEN = 1e-6;

// Props items (cell + 1).
constexpr int ITEM_BRLEN_MULTIPLIER = 15;
constexpr int ITEM_CLOCK_RATE = 33;
constexpr int ITEM_NODE_SLIDER = 35;

struct BrlenCase {
    const char *name;
    const char *prior;
    int item;
    double mean, variance; // of one branch length under the prior on [1e-6, upper]
    int generations;       // before the sampler scale
    bool fullSetOnly;      // left to tools/run_sampler_checks.sh brlen
};
void PrintTo(const BrlenCase &c, std::ostream *os) { *os << c.name; }

// Exponential(L) on [1e-6, 100] is 1e-6 plus an exponential (the mass
// beyond 100 is at most e^-200 here); the uniform prior's support starts at
// 1e-6 too.
constexpr double ExpMean(double rate) { return MIN_BRLEN + 1.0 / rate; }
constexpr double ExpVar(double rate) { return 1.0 / (rate * rate); }
constexpr double UniMean(double upper) { return (MIN_BRLEN + upper) / 2.0; }
constexpr double UniVar(double upper) { return (upper - MIN_BRLEN) * (upper - MIN_BRLEN) / 12.0; }

const BrlenCase brlenCases[] = {
    {"MultiplierExponential", "exponential(10)", ITEM_BRLEN_MULTIPLIER, ExpMean(10), ExpVar(10), 100000, false},
    {"NodeSliderExponential", "exponential(10)", ITEM_NODE_SLIDER, ExpMean(10), ExpVar(10), 100000, false},
    {"MultiplierUniform", "uniform(0,10)", ITEM_BRLEN_MULTIPLIER, UniMean(10), UniVar(10), 100000, false},
    {"NodeSliderUniform", "uniform(0,10)", ITEM_NODE_SLIDER, UniMean(10), UniVar(10), 100000, false},
    {"MultiplierExponentialTwo", "exponential(2)", ITEM_BRLEN_MULTIPLIER, ExpMean(2), ExpVar(2), 100000, true},
    {"NodeSliderExponentialTwo", "exponential(2)", ITEM_NODE_SLIDER, ExpMean(2), ExpVar(2), 100000, true},
    {"MultiplierUniformNarrow", "uniform(0,0.2)", ITEM_BRLEN_MULTIPLIER, UniMean(0.2), UniVar(0.2), 100000, true},
    {"NodeSliderUniformNarrow", "uniform(0,0.2)", ITEM_NODE_SLIDER, UniMean(0.2), UniVar(0.2), 100000, true},
};

class PriorOnlyBrlens : public prioronly::PriorOnlyRun, public testing::WithParamInterface<BrlenCase> {};

TEST_P(PriorOnlyBrlens, EachBranchAndTheTreeLengthFollowThePrior) {
    const BrlenCase &c = GetParam();
    if (c.fullSetOnly && samplestats::SamplerScale() == 1)
        GTEST_SKIP() << "run by tools/run_sampler_checks.sh brlen";
    Load("prior_only6.nex",
         {"lset nst=1;", "prset statefreqpr=fixed(equal) brlenspr=unconstrained:" + std::string(c.prior) + ";"},
         {c.item});
    ASSERT_FALSE(HasFatalFailure());
    const int ngen = c.generations * samplestats::SamplerScale();
    Run("ngen=" + std::to_string(ngen) + " samplefreq=10 printfreq=" + std::to_string(ngen) +
        " nchains=1 savebrlens=yes seed=1789");
    ASSERT_FALSE(HasFatalFailure());
    const size_t burn = 50;
    const std::vector<std::vector<double>> trees = TreeBranchLengths();
    ASSERT_GT(trees.size(), burn);
    ASSERT_EQ(trees[0].size(), static_cast<size_t>(N_BRANCHES));
    for (int k = 0; k < N_BRANCHES; k++)
        ExpectMoments(ColumnOf(trees, k, burn), c.mean, c.variance, "branch " + std::to_string(k));
    ExpectMoments(Params().Column("TL", burn), N_BRANCHES * c.mean, N_BRANCHES * c.variance, "tree length");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PriorOnlyBrlens, testing::ValuesIn(brlenCases),
                         [](const testing::TestParamInfo<BrlenCase> &info) { return info.param.name; });

// On a calibrated tree whose ages nothing else moves, the waiting time w
// has the density w^(1 - n) on [a, b]: the n - 1 interior depths are
// divided by what w is multiplied by. Without that Jacobian w would come
// out uniform.
class PriorOnlyClockRate : public prioronly::PriorOnlyRun {};

TEST_F(PriorOnlyClockRate, TheWaitingTimeHasItsDensityOnAFrozenCalibratedTree) {
    const double a = 1.0, b = 3.0;
    Load("prior_only6.nex",
         {"lset nst=1;", "calibrate alpha=2 gamma=0.5;",
          "prset statefreqpr=fixed(equal) brlenspr=clock:uniform calwaitpr=uniform(1,3);"},
         {ITEM_CLOCK_RATE});
    ASSERT_FALSE(HasFatalFailure());
    const int ngen = 40000 * samplestats::SamplerScale();
    Run("ngen=" + std::to_string(ngen) + " samplefreq=10 printfreq=" + std::to_string(ngen) + " nchains=1 seed=4711");
    ASSERT_FALSE(HasFatalFailure());
    // The k-th moment of w: the integral of w^(k + 1 - n) over that of w^(1 - n).
    auto integral = [](double p, double lo, double hi) {
        return (std::pow(hi, p + 1) - std::pow(lo, p + 1)) / (p + 1);
    };
    const double z = integral(1.0 - N_TAXA, a, b);
    const double mean = integral(2.0 - N_TAXA, a, b) / z;
    const double variance = integral(3.0 - N_TAXA, a, b) / z - mean * mean;
    std::vector<double> waits;
    for (double rate : Params().Column("calRate", 50)) {
        waits.push_back(1.0 / rate);
        ASSERT_GE(1.0 / rate, a - 1e-5);
        ASSERT_LE(1.0 / rate, b + 1e-5);
    }
    ExpectMoments(waits, mean, variance, "waiting time");
    // The uniform density's mean lies far outside the errors.
    EXPECT_GT(std::fabs(samplestats::Mean(waits) - (a + b) / 2.0), 10.0 * samplestats::McseOfMean(waits));
}

} // namespace
