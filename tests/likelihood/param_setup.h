// Set-up of the run-state tests that need a read matrix and typed model
// commands: the preparation steps of a run up to the parameter records, in
// the order a run takes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "likelihood/aa_models.h"
#include "likelihood/dummy_patterns.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "likelihood/std_char_types.h"
#include "likelihood/run_data_support.h"

namespace paramsetup {

inline int RunThroughStandardTypes() {
    if (rundata::RunThroughPatterns() == 1 || AddDummyChars() == 1 || ClassifyStdChars() == 1)
        return 1;
    return LoadAminoAcidModels();
}

// The fixture read, the commands typed and the run prepared as far as the
// data; 0 or 1 with what the steps printed.
inline rundata::StepOutcome PrepareData(const std::string &fixture, const std::vector<std::string> &commands,
                                        int chains = 1) {
    rundata::LoadMatrix(fixture, commands);
    numRunChains = chains;
    return rundata::Capture(RunThroughStandardTypes);
}

inline rundata::StepOutcome BuildParams() { return rundata::Capture(SetChainParams); }

// The index-th record of kind (0 the first), or nullptr.
inline const ParamRecord *FindParam(int kind, int index = 0) {
    for (int i = 0; i < paramCount; i++)
        if (params[i].kind == kind && index-- == 0)
            return &params[i];
    return nullptr;
}

inline std::vector<int> Divisions(const ParamRecord *p) {
    return std::vector<int>(p->relevantDivs, p->relevantDivs + p->relevantDivCount);
}

// Frees the run and the matrix after every test and puts back the run's
// copies of the settings.
class RunStateTest : public testing::Test {
  protected:
    void TearDown() override {
        FreeRunState();
        FreeRunDataArrays();
        session::DeleteQuietly();
        numRunChains = 1;
        runTratioReport = TRATIO_REPORT_RATIO;
        runStartingTree = START_RANDOM_TREE;
        runStartPerturbations = 0;
    }
};

} // namespace paramsetup
