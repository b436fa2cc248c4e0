// Prior-only runs of each unrooted topology move alone, with the
// branch-length moves beside it: every topology of 5 and 6 taxa comes out
// with probability 1/15 or 1/105, every split with its closed-form prior
// probability, and each tip's branch and the tree length with the moments of
// the branch-length prior, each within 4 Monte Carlo standard errors. A
// wrong Hastings ratio of a topology move shifts these and no single step
// shows it. QUORLIN_SAMPLER_SCALE lengthens the runs
// (tools/run_sampler_checks.sh topology).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mcmc/move_kinds.h"
#include "mcmc/prior_only_runs.h"
#include "mcmc/tree_samples.h"
#include "support/sample_stats.h"

namespace {

using prioronly::ExpectMoments;
using treesamples::SampledTree;
using treesamples::Split;

// Props items (cell + 1).
constexpr int ITEM_LOCAL = 14;
constexpr int ITEM_BRLEN_MULTIPLIER = 15;
constexpr int ITEM_EXTENDING_TBR = 16;
constexpr int ITEM_PARSIMONY_NNI = 23;
constexpr int ITEM_NNI_BRLENS = 34;
constexpr int ITEM_NODE_SLIDER = 35;

constexpr double MIN_BRLEN = 1e-6;

struct TopologyCase {
    const char *name;
    const char *fixture;
    int ntax;
    std::vector<std::string> commands;
    std::vector<int> items;
    double mean, variance; // of one branch length; variance < 0: no branch lengths
    int generations;       // before the sampler scale, sampled every 20th
    int trees;             // tree files of the run
    double rate;           // of the topology move beside rate 1 of the others
    double tuning;         // of its multiplier; 0 keeps the default
};
void PrintTo(const TopologyCase &c, std::ostream *os) { *os << c.name; }

const std::string jc = "lset nst=1;";
const std::string exponential = "prset statefreqpr=fixed(equal) brlenspr=unconstrained:exponential(10);";
const std::string uniform = "prset statefreqpr=fixed(equal) brlenspr=unconstrained:uniform(0,1);";
const double expMean = MIN_BRLEN + 0.1, expVar = 0.01;
const double uniMean = (MIN_BRLEN + 1.0) / 2.0, uniVar = (1.0 - MIN_BRLEN) * (1.0 - MIN_BRLEN) / 12.0;
const std::vector<std::string> twoTrees = {"partition both = 2: 1, 2;", "set partition=both;", "unlink brlens=(all);"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const TopologyCase topologyCases[] = {
    {"Local5",
     "prior_only5.nex",
     5,
     {jc, exponential},
     {ITEM_LOCAL, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     expMean,
     expVar,
     100000,
     1,
     1.0,
     0.0},
    {"Local6",
     "prior_only6.nex",
     6,
     {jc, exponential},
     {ITEM_LOCAL, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     expMean,
     expVar,
     200000,
     1,
     1.0,
     0.0},
    // Large steps, mostly LOCAL: a ratio short by ln m shifts the lengths.
    {"LocalWide6",
     "prior_only6.nex",
     6,
     {jc, exponential},
     {ITEM_LOCAL, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     expMean,
     expVar,
     200000,
     1,
     8.0,
     2 * std::log(2.0)},
    {"LocalUniform6",
     "prior_only6.nex",
     6,
     {jc, uniform},
     {ITEM_LOCAL, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     uniMean,
     uniVar,
     200000,
     1,
     1.0,
     0.0},
    {"ExtendingTbr5",
     "prior_only5.nex",
     5,
     {jc, exponential},
     {ITEM_EXTENDING_TBR, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     expMean,
     expVar,
     100000,
     1,
     1.0,
     0.0},
    {"ExtendingTbr6",
     "prior_only6.nex",
     6,
     {jc, exponential},
     {ITEM_EXTENDING_TBR, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     expMean,
     expVar,
     200000,
     1,
     1.0,
     0.0},
    {"ExtendingTbrUniform6",
     "prior_only6.nex",
     6,
     {jc, uniform},
     {ITEM_EXTENDING_TBR, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     uniMean,
     uniVar,
     200000,
     1,
     1.0,
     0.0},
    {"NniTwoTrees6",
     "prior_only6_two.nex",
     6,
     With({jc, exponential}, twoTrees),
     {ITEM_NNI_BRLENS, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     expMean,
     expVar,
     200000,
     2,
     1.0,
     0.0},
    {"ParsimonyNni6",
     "prior_only6.nex",
     6,
     {"lset parsmodel=yes;"},
     {ITEM_PARSIMONY_NNI},
     0.0,
     -1.0,
     100000,
     1,
     1.0,
     0.0},
};

class PriorOnlyTopology : public prioronly::PriorOnlyRun, public testing::WithParamInterface<TopologyCase> {
  protected:
    std::string TreeFileName(int k, int count) const {
        return (dir / (count == 1 ? "run.t" : "run.tree" + std::to_string(k) + ".t")).string();
    }
};

TEST_P(PriorOnlyTopology, TopologiesSplitsAndBranchLengthsFollowThePrior) {
    const TopologyCase &c = GetParam();
    Load(c.fixture, c.commands, c.items);
    ASSERT_FALSE(HasFatalFailure());
    // The topology move is the first item; its cell is item - 1.
    proposalRate[c.items[0] - 1] = c.rate;
    if (c.tuning != 0.0)
        proposalTuning[c.items[0] - 1][c.items[0] == ITEM_EXTENDING_TBR ? 1 : 0] = c.tuning;
    const int ngen = c.generations * samplestats::SamplerScale();
    Run("ngen=" + std::to_string(ngen) + " samplefreq=20 printfreq=" + std::to_string(ngen) +
        " nchains=1 savebrlens=yes seed=7919");
    ASSERT_FALSE(HasFatalFailure());

    std::vector<treesamples::TreeFile> files;
    for (int k = 1; k <= c.trees; k++)
        files.push_back(treesamples::ReadTreeFile(TreeFileName(k, c.trees)));
    const std::vector<SampledTree> &trees = files[0].trees;
    const size_t burn = trees.size() / 20;
    ASSERT_GT(trees.size(), 1000u);
    for (const treesamples::TreeFile &f : files) {
        ASSERT_EQ(f.trees.size(), trees.size());
        for (size_t i = 0; i < trees.size(); i++)
            ASSERT_EQ(f.trees[i].splits, trees[i].splits) << "the trees of one topology differ at sample " << i;
    }

    const auto topologies =
        treesamples::Indicators<std::vector<Split>>(trees, burn, [](const SampledTree &t) { return t.splits; });
    const double treeCount = treesamples::RootedTreeCount(c.ntax - 1);
    EXPECT_EQ(static_cast<double>(topologies.size()), treeCount);
    std::vector<std::vector<double>> family;
    for (const auto &[splits, x] : topologies)
        family.push_back(x);
    double ess = treesamples::PooledEffectiveSampleSize(family);
    for (const auto &[splits, x] : topologies)
        EXPECT_TRUE(
            treesamples::ProportionWithinMcse(x, 1.0 / treeCount, ess, "topology " + testing::PrintToString(splits)));

    // Every split of two or more taxa on either side, as the side without
    // taxon 1.
    const Split all = (Split{1} << c.ntax) - 1;
    std::vector<Split> sides;
    family.clear();
    for (Split side = 2; side < all; side += 2) {
        const int k = __builtin_popcount(side);
        if (k < 2 || k > c.ntax - 2)
            continue;
        sides.push_back(side);
        family.emplace_back();
        for (size_t i = burn; i < trees.size(); i++) {
            const std::vector<Split> &s = trees[i].splits;
            family.back().push_back(std::find(s.begin(), s.end(), side) != s.end() ? 1.0 : 0.0);
        }
    }
    ess = treesamples::PooledEffectiveSampleSize(family);
    for (size_t j = 0; j < sides.size(); j++)
        EXPECT_TRUE(treesamples::ProportionWithinMcse(family[j],
                                                      treesamples::SplitPrior(__builtin_popcount(sides[j]), c.ntax),
                                                      ess, "split " + std::to_string(sides[j])));

    if (c.variance < 0.0)
        return;
    const int branches = 2 * c.ntax - 3;
    for (size_t f = 0; f < files.size(); f++) {
        const std::string tree = "tree " + std::to_string(f + 1) + " ";
        for (int taxon = 0; taxon < c.ntax; taxon++) {
            std::vector<double> x;
            for (size_t i = burn; i < files[f].trees.size(); i++)
                x.push_back(files[f].trees[i].tipLengths[static_cast<size_t>(taxon)]);
            ExpectMoments(x, c.mean, c.variance, tree + "tip branch " + std::to_string(taxon + 1));
        }
        std::vector<double> lengths;
        for (size_t i = burn; i < files[f].trees.size(); i++)
            lengths.push_back(files[f].trees[i].length);
        ExpectMoments(lengths, branches * c.mean, branches * c.variance, tree + "length");
    }
}

// Three taxa have one topology and no interior branch: the topology moves
// leave every state as it is, and the run ends with the branch-length
// moves alone changing it.
using ThreeTaxaRun = prioronly::PriorOnlyRun;

TEST_F(ThreeTaxaRun, TheTopologyMovesAreNoOps) {
    Load("like_three.nex", {jc, exponential}, {ITEM_LOCAL, ITEM_EXTENDING_TBR, ITEM_BRLEN_MULTIPLIER});
    ASSERT_FALSE(HasFatalFailure());
    Run("ngen=3000 samplefreq=100 printfreq=3000 nchains=1 savebrlens=yes seed=7919");
    ASSERT_FALSE(HasFatalFailure());
    const treesamples::TreeFile file = treesamples::ReadTreeFile((dir / "run.t").string());
    ASSERT_EQ(file.trees.size(), 31u);
    for (const SampledTree &t : file.trees)
        EXPECT_TRUE(t.splits.empty());
    EXPECT_NE(file.trees.front().length, file.trees.back().length);
}

INSTANTIATE_TEST_SUITE_P(Moves, PriorOnlyTopology, testing::ValuesIn(topologyCases),
                         [](const testing::TestParamInfo<TopologyCase> &info) { return info.param.name; });

} // namespace
