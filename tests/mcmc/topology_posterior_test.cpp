// Runs of each unrooted topology move on small data sets against their exact
// posteriors (tools/make_topology_posteriors.py integrates the likelihood
// over the branch lengths): the probability of every topology and the mean
// tree length of every division within 4 Monte Carlo standard errors. Unlike
// a prior-only run, data tie each branch length to its split, so a move that
// puts a length on the wrong branch shows here. QUORLIN_SAMPLER_SCALE
// lengthens the runs (tools/run_sampler_checks.sh topology).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mcmc/move_kinds.h"
#include "mcmc/prior_only_runs.h"
#include "mcmc/tree_samples.h"
#include "support/sample_stats.h"
#include "support/test_support.h"

namespace {

using treesamples::SampledTree;
using treesamples::Split;

// Props items (cell + 1).
constexpr int ITEM_LOCAL = 14;
constexpr int ITEM_BRLEN_MULTIPLIER = 15;
constexpr int ITEM_EXTENDING_TBR = 16;
constexpr int ITEM_NNI_BRLENS = 34;
constexpr int ITEM_NODE_SLIDER = 35;

struct Posterior {
    std::string fixture;
    std::vector<std::string> commands;
    std::map<std::string, double> topologies; // by the sides of their splits without the first taxon
    std::vector<double> treeLengths;          // by division
};

std::map<std::string, Posterior> ReadPosteriors() {
    std::ifstream in(testsupport::TestDataPath("mcmc/data/topology_posteriors.txt"));
    std::map<std::string, Posterior> cases;
    Posterior *current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "case") {
            std::string name;
            words >> name;
            current = &cases[name];
        } else if (current == nullptr || key.empty() || key[0] == '#' || key == "end") {
            continue;
        } else if (key == "fixture") {
            words >> current->fixture;
        } else if (key == "command") {
            current->commands.push_back(line.substr(8));
        } else if (key == "topology") {
            std::vector<std::string> fields;
            for (std::string w; words >> w;)
                fields.push_back(w);
            const double p = std::stod(fields.back());
            fields.pop_back();
            std::string sides;
            for (const std::string &f : fields)
                sides += (sides.empty() ? "" : " ") + f;
            current->topologies[sides] = p;
        } else if (key == "treelength") {
            int division = 0;
            double mean = 0.0;
            words >> division >> mean;
            current->treeLengths.resize(static_cast<size_t>(division));
            current->treeLengths[static_cast<size_t>(division - 1)] = mean;
        }
    }
    return cases;
}

// The topology as the reference names it: the side of every split that
// leaves out taxon 1, as the names of its taxa in matrix order, sorted.
std::string SidesOf(const SampledTree &t, const std::vector<std::string> &names) {
    std::vector<std::string> sides;
    for (Split s : t.splits) {
        std::string side;
        for (size_t k = 0; k < names.size(); k++)
            if ((s >> k & 1u) != 0)
                side += names[k];
        sides.push_back(side);
    }
    std::sort(sides.begin(), sides.end());
    std::string key;
    for (const std::string &s : sides)
        key += (key.empty() ? "" : " ") + s;
    return key;
}

struct PosteriorCase {
    const char *name;
    const char *reference;
    std::vector<int> items;
    int generations;  // before the sampler scale, sampled every 20th
    double rate;      // of the topology move beside rate 1 of the others
    double tuning[2]; // 0 keeps the default
};
void PrintTo(const PosteriorCase &c, std::ostream *os) { *os << c.name; }

const PosteriorCase posteriorCases[] = {
    {"LocalFourClose", "FourClose", {ITEM_LOCAL, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER}, 200000, 1.0, {0, 0}},
    {"LocalFourLong", "FourLong", {ITEM_LOCAL, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER}, 200000, 1.0, {0, 0}},
    {"NniFourCloseHalves",
     "FourCloseHalves",
     {ITEM_NNI_BRLENS, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     200000,
     1.0,
     {0, 0}},
    {"LocalFive", "Five", {ITEM_LOCAL, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER}, 300000, 1.0, {0, 0}},
    {"ExtendingTbrFive", "Five", {ITEM_EXTENDING_TBR, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER}, 300000, 1.0, {0, 0}},
    // Mostly walks: a length that the walk leaves on the wrong branch moves
    // the posterior of the topologies.
    {"ExtendingTbrWalksFive",
     "Five",
     {ITEM_EXTENDING_TBR, ITEM_BRLEN_MULTIPLIER, ITEM_NODE_SLIDER},
     300000,
     8.0,
     {0.8, 0}},
};

class TopologyPosterior : public prioronly::PriorOnlyRun, public testing::WithParamInterface<PosteriorCase> {};

TEST_P(TopologyPosterior, TopologiesAndTreeLengthsMatchTheExactPosterior) {
    const PosteriorCase &c = GetParam();
    const std::map<std::string, Posterior> posteriors = ReadPosteriors();
    ASSERT_EQ(posteriors.count(c.reference), 1u) << c.reference;
    const Posterior &reference = posteriors.at(c.reference);
    std::vector<std::string> commands = {"lset nst=1;", "prset statefreqpr=fixed(equal);"};
    commands.insert(commands.end(), reference.commands.begin(), reference.commands.end());
    Load(reference.fixture, commands, c.items);
    ASSERT_FALSE(HasFatalFailure());
    // The topology move is the first item; its cell is item - 1.
    proposalRate[c.items[0] - 1] = c.rate;
    for (int t = 0; t < 2; t++)
        if (c.tuning[t] != 0.0)
            proposalTuning[c.items[0] - 1][t] = c.tuning[t];
    const int ngen = c.generations * samplestats::SamplerScale();
    Run("ngen=" + std::to_string(ngen) + " samplefreq=20 printfreq=" + std::to_string(ngen) +
        " nchains=1 savebrlens=yes seed=7919");
    ASSERT_FALSE(HasFatalFailure());

    const size_t divisions = reference.treeLengths.size();
    std::vector<treesamples::TreeFile> files;
    for (size_t d = 1; d <= divisions; d++)
        files.push_back(treesamples::ReadTreeFile(
            (dir / (divisions == 1 ? "run.t" : "run.tree" + std::to_string(d) + ".t")).string()));
    const std::vector<SampledTree> &trees = files[0].trees;
    ASSERT_GT(trees.size(), 1000u);
    const size_t burn = trees.size() / 10;

    const std::vector<std::string> &names = files[0].names;
    const auto found =
        treesamples::Indicators<std::string>(trees, burn, [&names](const SampledTree &t) { return SidesOf(t, names); });
    for (const auto &[sides, x] : found)
        EXPECT_EQ(reference.topologies.count(sides), 1u) << "a topology the reference lacks: " << sides;
    std::vector<std::vector<double>> family;
    for (const auto &[sides, p] : reference.topologies) {
        family.emplace_back();
        for (size_t i = burn; i < trees.size(); i++)
            family.back().push_back(SidesOf(trees[i], names) == sides ? 1.0 : 0.0);
    }
    const double ess = treesamples::PooledEffectiveSampleSize(family);
    size_t k = 0;
    for (const auto &[sides, p] : reference.topologies)
        EXPECT_TRUE(treesamples::ProportionWithinMcse(family[k++], p, ess, "topology " + sides));

    for (size_t d = 0; d < divisions; d++) {
        ASSERT_EQ(files[d].trees.size(), trees.size());
        std::vector<double> lengths;
        for (size_t i = burn; i < files[d].trees.size(); i++)
            lengths.push_back(files[d].trees[i].length);
        EXPECT_TRUE(samplestats::MeanWithinMcse(lengths, reference.treeLengths[d],
                                                "tree length of division " + std::to_string(d + 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, TopologyPosterior, testing::ValuesIn(posteriorCases),
                         [](const testing::TestParamInfo<PosteriorCase> &info) { return info.param.name; });

} // namespace
