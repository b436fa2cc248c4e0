// Runs of the program in-process whose data carry no information, so that
// each samples its prior: the fixture read, the model typed, every move but
// the chosen ones set to rate 0 through the Props menu, then Mcmc with its
// files in a fresh folder; and what the tests read back from those files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "interpreter/run_conditions.h"
#include "likelihood/run_data_support.h"
#include "mcmc/chain_settings.h"
#include "mcmc/mcmc_command.h"
#include "model/division_model.h"
#include "support/sample_stats.h"
#include "support/session.h"
#include "support/test_support.h"

namespace prioronly {

namespace fs = std::filesystem;

// Props items hold cells 0 to 39.
constexpr int NUM_ITEMS = 40;

class PriorOnlyRun : public testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        // Short, since the file stem of a run holds at most 99 characters.
        static int runs = 0;
        dir = fs::temp_directory_path() / ("quorlin_prior_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override {
        FreeMcmcArrays();
        session::DeleteQuietly();
        // The waiting-time prior survives the reset of the models.
        for (DivisionModel &m : divisionModels)
            m.calwaitpr[0] = '\0';
        autocloseFlag = 0;
        std::freopen("/dev/null", "rb", stdin);
        fs::remove_all(dir);
    }

    // Standard input from text, as Props and the run's questions read it.
    void TypeInput(const std::string &text) {
        const fs::path path = dir / "typed";
        {
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        ASSERT_NE(std::freopen(path.string().c_str(), "rb", stdin), nullptr);
    }

    // The fixture read and the commands typed, each accepted; then the
    // Props menu sets every item's rate to 0 and the items given to 1. A
    // blank answer keeps a tuning value, and a blank line at the selection
    // asks again, so each item takes its rate and enough blank lines.
    void Load(const std::string &fixture, const std::vector<std::string> &commands, const std::vector<int> &items) {
        rundata::LoadMatrix(fixture, commands);
        std::string typed;
        for (int n = 1; n <= NUM_ITEMS; n++)
            typed += std::to_string(n) + "\n0\n\n\n";
        for (int n : items)
            typed += std::to_string(n) + "\n1\n\n\n";
        typed += "0\n";
        TypeInput(typed);
        session::Outcome props = session::Type("props;");
        ASSERT_EQ(props.result, 0) << props.out;
        std::freopen("/dev/null", "rb", stdin);
        session::Outcome set = session::Type("set autoclose=yes;");
        ASSERT_EQ(set.result, 0) << set.out;
    }

    // Mcmc with the options given and the files in the folder; the run must
    // complete.
    void Run(const std::string &options) {
        ASSERT_LT((dir / "run").string().size(), sizeof(mcmcSettings.filename));
        session::Outcome options_ = session::Type("mcmcp " + options + ";");
        ASSERT_EQ(options_.result, 0) << options_.out;
        std::snprintf(mcmcSettings.filename, sizeof(mcmcSettings.filename), "%s", (dir / "run").string().c_str());
        session::Outcome run = session::Type("mcmc;");
        ASSERT_EQ(run.result, 0) << run.out;
        output = run.out;
    }

    samplestats::ParamTable Params() const { return samplestats::ReadParamFile((dir / "run.p").string()); }

    // Per sampled tree of the ".t" file, every branch length in the order
    // of its Newick string: the topology is fixed, so position k is one
    // branch throughout.
    std::vector<std::vector<double>> TreeBranchLengths() const {
        std::ifstream in(dir / "run.t");
        std::vector<std::vector<double>> trees;
        std::string line;
        const std::regex length(":([0-9.eE+-]+)");
        while (std::getline(in, line)) {
            if (line.find("tree rep.") == std::string::npos)
                continue;
            std::vector<double> lengths;
            for (auto it = std::sregex_iterator(line.begin(), line.end(), length); it != std::sregex_iterator(); ++it)
                lengths.push_back(std::stod((*it)[1].str()));
            trees.push_back(lengths);
        }
        return trees;
    }

    std::string output;
};

// Column k of rows, from row skip on.
inline std::vector<double> ColumnOf(const std::vector<std::vector<double>> &rows, size_t k, size_t skip = 0) {
    std::vector<double> out;
    for (size_t r = skip; r < rows.size(); r++)
        if (k < rows[r].size())
            out.push_back(rows[r][k]);
    return out;
}

// The mean and, through the squared deviations, the variance of x within
// 4 Monte Carlo standard errors of the target's.
inline void ExpectMoments(const std::vector<double> &x, double mean, double variance, const std::string &what) {
    ASSERT_GT(x.size(), 100u) << what;
    EXPECT_TRUE(samplestats::MeanWithinMcse(x, mean, what + " mean", 4.0));
    EXPECT_TRUE(samplestats::MeanWithinMcse(samplestats::SquaredDeviations(x), variance, what + " variance", 4.0));
}

} // namespace prioronly
