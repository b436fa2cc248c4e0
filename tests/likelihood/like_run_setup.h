// A run prepared as far as its likelihood storage: the fixture read, the
// model commands and the user tree typed, then the preparation steps of a
// run in the order the Mcmc command takes them (the moves aside), and the
// likelihood of every chain computed from scratch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/output.h"
#include "likelihood/aa_models.h"
#include "likelihood/chain_ln_like.h"
#include "likelihood/chain_trees.h"
#include "likelihood/dummy_patterns.h"
#include "likelihood/like_functions.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/pars_likes.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/reweight_chars.h"
#include "likelihood/run_data_support.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_values.h"
#include "likelihood/state_copy.h"
#include "likelihood/std_char_types.h"
#include "likelihood/term_states.h"
#include "support/session.h"

namespace likesetup {

inline int RunThroughStorage(int chains, int seed) {
    if (rundata::RunThroughPatterns() == 1 || AddDummyChars() == 1 || ClassifyStdChars() == 1 ||
        LoadAminoAcidModels() == 1 || SetChainParams() == 1 || FillNormalParams(&seed) == 1 ||
        FillTreeParams(&seed) == 1 || ChooseLikeFunctions() == 1)
        return 1;
    const double noReweighting[3] = {0.0, 0.0, 0.0};
    if (ReweightChars(chains, noReweighting, hasAdgamma) == 1 || CreateParsMatrix() == 1 || SetupTermState() == 1)
        return 1;
    return InitTermCondLikes() == 1 || InitInvCondLikes() == 1 || InitChainCondLikes() == 1 || InitParsSets() == 1
               ? 1
               : 0;
}

// The fixture, the commands (a "usertree = ...;" among them for a user
// starting tree) and the preparation; 0 or 1 with what the steps printed.
inline rundata::StepOutcome PrepareRun(const std::string &fixture, const std::vector<std::string> &commands,
                                       int chains = 1, bool userTree = true, int seed = 1234) {
    rundata::LoadMatrix(fixture, commands);
    numRunChains = chains;
    runStartingTree = userTree ? START_USER_TREE : START_RANDOM_TREE;
    runStartPerturbations = 0;
    return rundata::Capture([chains, seed] { return RunThroughStorage(chains, seed); });
}

// The log likelihood of chain c's current state with everything stale, as
// at the start of a run.
inline QrlFlt FullLnLike(int c) {
    MarkAllDivisionsForUpdate();
    MarkChainTreesForUpdate(c);
    return ChainLnLike(c);
}

inline void EndRun() {
    FreeLikeStorage();
    FreeRunState();
    FreeRunDataArrays();
    session::DeleteQuietly();
    numRunChains = 1;
    runStartingTree = START_RANDOM_TREE;
    runStartPerturbations = 0;
}

class LikeRunTest : public testing::Test {
  protected:
    void TearDown() override { EndRun(); }
};

} // namespace likesetup
