// What the chain-loop tests share: a run in a scratch folder of its own (so
// its sample files land there), proposals of the tests' own in place of the
// built ones, and the draws of the generator replayed outside the program.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/run_conditions.h"
#include "mcmc/chain_settings.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/mcmc_command.h"
#include "mcmc/move_kinds.h"
#include "model/division_model.h"
#include "numerics/random_numbers.h"
#include "support/session.h"
#include "support/test_support.h"

namespace looprun {

// Changes nothing and reports ratios of 0.
inline int KeepState(ParamRecord *, int, int *, double *lnPriorRatio, double *lnProposalRatio, double *) {
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    return 0;
}

inline ProposeFn KeepStateForEveryKind(int) { return KeepState; }

// The value of the n-th draw after seed (n = 1 the next).
inline double DrawAfter(int seed, int n) {
    double u = 0.0;
    for (int i = 0; i < n; i++)
        u = DrawUniform(&seed);
    return u;
}

inline int SeedAfter(int seed, int n) {
    for (int i = 0; i < n; i++)
        DrawUniform(&seed);
    return seed;
}

// A test in a scratch folder of its own, with the console input it types
// and the proposal source put back afterwards.
class LoopTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorlin_loop_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }

    void TearDown() override {
        FreeMcmcArrays();
        session::DeleteQuietly();
        kindProposalSource = KindProposal;
        autocloseFlag = 0;
        nowarningsFlag = 0;
        for (DivisionModel &m : divisionModels)
            m.calwaitpr[0] = '\0';
        std::freopen("/dev/null", "rb", stdin);
        std::filesystem::current_path("/");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The fixture copied here and read, the commands typed; the sample
    // files are named "run" in this folder.
    void Load(const std::string &fixture, const std::vector<std::string> &commands = {}) {
        std::filesystem::copy_file(testsupport::FixturePath(fixture), folder + "/" + fixture,
                                   std::filesystem::copy_options::overwrite_existing);
        session::DeleteQuietly();
        session::Outcome read = session::ExecutePath(fixture);
        ASSERT_EQ(read.result, 0) << read.out;
        for (const std::string &c : commands) {
            session::Outcome typed = session::Type(c);
            ASSERT_EQ(typed.result, 0) << c << "\n" << typed.out;
        }
        session::Outcome named = session::Type("mcmcp filename=run;");
        ASSERT_EQ(named.result, 0) << named.out;
    }

    // What the console reads from now on.
    void Console(const std::string &typed) {
        const std::string path = folder + "/console.txt";
        {
            std::ofstream out(path, std::ios::binary);
            out << typed;
        }
        ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
    }

    // Only the given cells keep their rate; every other kind is left out.
    static void OnlyCells(std::initializer_list<int> cells) {
        for (double &rate : proposalRate)
            rate = 0.0;
        for (int c : cells)
            proposalRate[c] = 1.0;
    }

    std::string folder;
};

} // namespace looprun
