/*
 * Checks that the data and commands of a run give each division the right state counts, rate
 * categories, eigen set sizes and positions in the frequency and matrix storage. A table of
 * expected values is run through PrepareData and BuildChainModels one case after another, with a
 * teardown between cases because they share the global chainModels and curState arrays. The tests
 * of parameter ids and layouts go on to BuildParams before they look up the state frequency
 * record. The expected sizes are written as sums over the characters, so a change of storage
 * layout has to be carried into them by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "likelihood/param_setup.h"

namespace {

using paramsetup::FindParam;

// Storage of one eigen set of n states, n cubed plus 2n values: 72 for 4 states, which the table
// also writes as 4 * 18. The largest total used, 8 * EigenSet(61) = 1816824, fits an int.
int EigenSet(int n) { return n * (n * n + 2); }

// The table fills this struct by position, so a field added or moved among the ints shifts the
// expected values without a compile error; change the rows together with the fields.
struct ModelCase {
    const char *what;
    const char *fixture;
    std::vector<std::string> commands;
    // Counted from 0, while the commands count from 1: the doublet case sets applyto=(2) and looks
    // at division 1.
    int division;
    // expected
    int dataType, nucmodelCode, nstCode, aamodelCode, usesParsimony;
    // cijkSize is the total over all cijkSets sets, as in 3 * EigenSet(61) with 3 sets. Models
    // that store no eigen system expect size 0 but still a set count of 1. For standard data
    // modelStates is the largest state count among the included characters and dataStates is 0.
    int gamma, beta, omega, modelStates, dataStates, cijkSize, cijkSets;
};

const std::vector<ModelCase> &ModelCases() {
    // Covarion doubles the states, 4 to 8 or 20 to 40, and needs one eigen set per gamma category.
    // The codon M3 case asks for gamma rates yet expects 1 gamma category beside its 3 omega
    // categories. Standard data with free frequencies have beta categories, 5 unless nbetacat says
    // otherwise, and eigen sets only for characters of three or more states.
    static const std::vector<ModelCase> cases = {
        {"DNA, nst 1", "run_dna.nex", {}, 0, DATA_DNA, NUCMODEL_4BY4, 1, AAMODEL_POISSON, 0, 1, 1, 1, 4, 4, 0, 1},
        {"DNA, nst 6", "run_dna.nex", {"lset nst=6;"}, 0, DATA_DNA, NUCMODEL_4BY4, 6, AAMODEL_POISSON, 0, 1, 1, 1, 4,
         4, 4 * 18, 1},
        {"DNA, nst 2 with gamma", "run_dna.nex", {"lset nst=2 rates=gamma;"}, 0, DATA_DNA, NUCMODEL_4BY4, 2,
         AAMODEL_POISSON, 0, 4, 1, 1, 4, 4, 0, 1},
        {"DNA covarion with four gamma categories", "run_dna.nex", {"lset covarion=yes rates=gamma ngammacat=4;"}, 0,
         DATA_DNA, NUCMODEL_4BY4, 1, AAMODEL_POISSON, 0, 4, 1, 1, 8, 4, 8 * 66 * 4, 4},
        {"DNA covarion without gamma", "run_dna.nex", {"lset covarion=yes;"}, 0, DATA_DNA, NUCMODEL_4BY4, 1,
         AAMODEL_POISSON, 0, 1, 1, 1, 8, 4, 8 * 66, 1},
        {"DNA with parsimony", "run_dna.nex", {"lset parsmodel=yes;"}, 0, DATA_DNA, NUCMODEL_4BY4, 1, AAMODEL_POISSON,
         1, 1, 1, 1, 4, 4, 0, 1},
        {"codon, equal omega", "run_codon.nex", {"lset nucmodel=codon;"}, 0, DATA_DNA, NUCMODEL_CODON, 1,
         AAMODEL_POISSON, 0, 1, 1, 1, 61, 61, EigenSet(61), 1},
        {"codon M3 with gamma asked for", "run_codon.nex", {"lset nucmodel=codon omegavar=m3 rates=gamma;"}, 0,
         DATA_DNA, NUCMODEL_CODON, 1, AAMODEL_POISSON, 0, 1, 1, 3, 61, 61, 3 * EigenSet(61), 3},
        {"codon Ny98", "run_codon.nex", {"lset nucmodel=codon omegavar=ny98;"}, 0, DATA_DNA, NUCMODEL_CODON, 1,
         AAMODEL_POISSON, 0, 1, 1, 3, 61, 61, 3 * EigenSet(61), 3},
        {"codon M10", "run_codon.nex", {"lset nucmodel=codon omegavar=m10;"}, 0, DATA_DNA, NUCMODEL_CODON, 1,
         AAMODEL_POISSON, 0, 1, 1, 8, 61, 61, 8 * EigenSet(61), 8},
        {"codon under the vertebrate mitochondrial code", "run_codon.nex", {"lset nucmodel=codon code=vertmt;"}, 0,
         DATA_DNA, NUCMODEL_CODON, 1, AAMODEL_POISSON, 0, 1, 1, 1, 60, 60, EigenSet(60), 1},
        {"doublet",
         "run_codon.nex",
         {"pairs 13:18, 14:17, 15:16;", "partition p = 2: 1-12, 13-18;", "set partition=p;",
          "lset applyto=(2) nucmodel=doublet nst=2;"},
         1, DATA_DNA, NUCMODEL_DOUBLET, 2, AAMODEL_POISSON, 0, 1, 1, 1, 16, 16, EigenSet(16), 1},
        {"protein, fixed Wag", "run_protein.nex", {"prset aamodelpr=fixed(wag);"}, 0, DATA_PROTEIN, NUCMODEL_4BY4, 1,
         AAMODEL_WAG, 0, 1, 1, 1, 20, 20, EigenSet(20), 1},
        {"protein, mixed models", "run_protein.nex", {"prset aamodelpr=mixed;"}, 0, DATA_PROTEIN, NUCMODEL_4BY4, 1,
         AAMODEL_NOT_FIXED, 0, 1, 1, 1, 20, 20, EigenSet(20), 1},
        {"protein covarion with gamma", "run_protein.nex", {"lset covarion=yes rates=gamma ngammacat=3;"}, 0,
         DATA_PROTEIN, NUCMODEL_4BY4, 1, AAMODEL_POISSON, 0, 3, 1, 1, 40, 20, 3 * EigenSet(40), 3},
        {"restriction", "run_restriction.nex", {}, 0, DATA_RESTRICTION, NUCMODEL_4BY4, 1, AAMODEL_POISSON, 0, 1, 1, 1,
         2, 2, 0, 1},
        {"standard, equal frequencies", "run_std_multistate.nex", {}, 0, DATA_STANDARD, NUCMODEL_4BY4, 1,
         AAMODEL_POISSON, 0, 1, 1, 1, 5, 0, 0, 1},
        // Eigen sets for every character of three or more states, ordered
        // or not: 3, 4 (ordered) and 5 states.
        {"standard with free frequencies", "run_std_multistate.nex",
         {"ctype ordered: 4;", "prset symdirihyperpr=uniform(0,20);"}, 0, DATA_STANDARD, NUCMODEL_4BY4, 1,
         AAMODEL_POISSON, 0, 1, 5, 1, 5, 0, EigenSet(3) + EigenSet(4) + EigenSet(5), 3},
        {"standard of 2, 4 and 5 states", "run_std_multistate.nex",
         {"exclude 3;", "prset symdirihyperpr=exponential(2);"}, 0, DATA_STANDARD, NUCMODEL_4BY4, 1, AAMODEL_POISSON,
         0, 1, 5, 1, 5, 0, 4 * 18 + 5 * 27, 2},
        {"standard of 2 and 3 states", "run_std_multistate.nex",
         {"exclude 4 5;", "prset symdirihyperpr=fixed(2);", "lset nbetacat=3;"}, 0, DATA_STANDARD, NUCMODEL_4BY4, 1,
         AAMODEL_POISSON, 0, 1, 3, 1, 3, 0, EigenSet(3), 1},
    };
    return cases;
}

// Adds nothing to RunStateTest but a suite name of its own for these tests.
class ChainModels : public paramsetup::RunStateTest {};

// A failed ASSERT ends the whole table, since later cases would start from a half-prepared run; a
// failed EXPECT lets the remaining fields and cases be compared, with the case name in the trace.
TEST_F(ChainModels, CodesCountsAndEigenSetsOfEveryModel) {
    for (const ModelCase &c : ModelCases()) {
        SCOPED_TRACE(c.what);
        rundata::StepOutcome data = paramsetup::PrepareData(c.fixture, c.commands, 3);
        ASSERT_EQ(data.result, 0) << data.out;
        // Stale marks left by an earlier run give way.
        chainModels[c.division].cijkStale[2][1] = 0;
        // These values differ from what a fresh build must leave, so the checks below fail if
        // BuildChainModels keeps them: the length 7.0 must return to 0, the state index 1 to 0 and
        // the stale mark 0 to 1.
        chainModels[c.division].parsLength[1][0] = 7.0;
        curState[2] = 1;
        ASSERT_EQ(BuildChainModels(), 0);
        const ChainModel &cm = chainModels[c.division];
        EXPECT_EQ(cm.dataType, c.dataType);
        EXPECT_EQ(cm.nucmodelCode, c.nucmodelCode);
        EXPECT_EQ(cm.nstCode, c.nstCode);
        EXPECT_EQ(cm.aamodelCode, c.aamodelCode);
        EXPECT_EQ(cm.usesParsimony, c.usesParsimony);
        EXPECT_EQ(cm.gammaCatCount, c.gamma);
        EXPECT_EQ(cm.betaCatCount, c.beta);
        EXPECT_EQ(cm.omegaCatCount, c.omega);
        // The product of the three category counts: 4 for plain gamma, 8 for M10, 5 for standard
        // data with five beta categories.
        EXPECT_EQ(cm.transProbCatCount, c.gamma * c.beta * c.omega);
        EXPECT_EQ(cm.modelStateCount, c.modelStates);
        EXPECT_EQ(cm.dataStateCount, c.dataStates);
        EXPECT_EQ(cm.cijkSize, c.cijkSize);
        EXPECT_EQ(cm.cijkSetCount, c.cijkSets);
        EXPECT_EQ(cm.divisionIndex, c.division);
        EXPECT_EQ(cm.cijkStale[2][1], 1);
        EXPECT_EQ(cm.parsLength[1][0], 0.0);
        EXPECT_EQ(curState[2], 0);
        // BuildChainModels on its own links no parameter and chooses no likelihood function, so
        // both pointers must still be null here.
        EXPECT_EQ(cm.statefreqParam, nullptr);
        EXPECT_EQ(cm.fillTransProbs, nullptr);
        // Called by hand so that the next case starts afresh. The framework calls it again after
        // the test, so it has to bear two calls in a row.
        paramsetup::RunStateTest::TearDown();
    }
}

TEST_F(ChainModels, UnknownAminoAcidModelWordIsRefused) {
    ASSERT_EQ(paramsetup::PrepareData("run_protein.nex", {}).result, 0);
    // Written straight into the division's model, so that BuildChainModels meets the unknown word
    // without any command having parsed it.
    std::strcpy(divisionModels[0].aamodel, "Xyz");
    rundata::StepOutcome built = rundata::Capture(BuildChainModels);
    EXPECT_EQ(built.result, 1);
    EXPECT_NE(built.out.find("Uncertain amino acid model"), std::string::npos);
}

// With three states the character has an eigen set, so the even id.
TEST_F(ChainModels, ThreeStateCharactersGiveTheEvenStatefreqId) {
    // Leaving out characters 4 and 5 keeps those of two and three states, so a single eigen set
    // decides the id.
    ASSERT_EQ(paramsetup::PrepareData("run_std_multistate.nex", {"exclude 4 5;", "prset symdirihyperpr=uniform(0,20);"})
                  .result,
              0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    EXPECT_EQ(FindParam(PARAM_STATEFREQ)->priorComboId, 8);
}

// One layout of frequencies, eigen sets and transition matrices for the
// characters with frequencies of their own.
TEST_F(ChainModels, StandardFrequencyLayout) {
    ASSERT_EQ(paramsetup::PrepareData("run_std_multistate.nex",
                                      {"ctype ordered: 4;", "prset symdirihyperpr=uniform(0,20);"})
                  .result,
              0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    const ChainModel &cm = chainModels[0];
    const ParamRecord *freqs = FindParam(PARAM_STATEFREQ);
    ASSERT_NE(freqs, nullptr);
    // Binary: five beta categories of two; then 3, 4 and 5 states.
    EXPECT_EQ(freqs->subValueCount, 10 + 3 + 4 + 5);
    // One entry for each character of more than two states; the binary ones use beta categories
    // instead.
    EXPECT_EQ(freqs->sympiCount, 3);
    EXPECT_EQ(freqs->priorComboId, 8);
    std::vector<int> freqPos, transPos;
    for (int i = 0; i < cm.patternCount; i++) {
        if (cm.patternStates[i] > 2) {
            freqPos.push_back(cm.patternFreqPos[i]);
            transPos.push_back(cm.patternTransProbPos[i]);
        } else {
            // Binary patterns all point at the start of the shared beta category block, which
            // comes first in both layouts.
            EXPECT_EQ(cm.patternFreqPos[i], 0);
            EXPECT_EQ(cm.patternTransProbPos[i], 0);
        }
    }
    // Each position is the previous one plus that character's state count: 5 * 2 = 10, then 10 + 3
    // = 13 and 13 + 4 = 17; the last five values end at 22, the subValueCount above.
    EXPECT_EQ(freqPos, (std::vector<int>{10, 13, 17}));
    // Binary matrices: 5 beta categories of 2 x 2 first.
    EXPECT_EQ(transPos, (std::vector<int>{20, 20 + 9, 20 + 9 + 16}));
    // Started at -1 so that an output left unwritten cannot pass for the expected 0 or 3.
    int first = -1, count = -1;
    DivisionSympiEntries(freqs, 0, &first, &count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 3);
}

// With equal frequencies a block belongs to a class, that is a state count together with ordered
// or unordered, and not to a character; no entry is counted in sympiCount.
TEST_F(ChainModels, EqualFrequenciesShareOneBlockPerClass) {
    ASSERT_EQ(paramsetup::PrepareData("run_std_multistate.nex", {"ctype ordered: 4;"}).result, 0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    const ChainModel &cm = chainModels[0];
    const ParamRecord *freqs = FindParam(PARAM_STATEFREQ);
    EXPECT_EQ(freqs->priorComboId, 13);
    // Unordered 2, 3 and 5 states, then ordered 4.
    EXPECT_EQ(freqs->subValueCount, 2 + 3 + 5 + 4);
    EXPECT_EQ(freqs->sympiCount, 0);
    for (int i = 0; i < cm.patternCount; i++) {
        // Indexed by state count, with 0 and 1 as fillers. The unordered blocks of 2, 3 and 5
        // values start at 0, 2 and 5, and the ordered four-state block follows at 2 + 3 + 5 = 10,
        // which is why 4 states lie beyond 5.
        const int expected[] = {0, 0, 0, 2, 10, 5};
        // Must stay an ASSERT ahead of the lookup: a larger state count would read past the six
        // entries of expected.
        ASSERT_LE(cm.patternStates[i], 5);
        EXPECT_EQ(cm.patternFreqPos[i], expected[cm.patternStates[i]]) << "pattern " << i;
    }
}

} // namespace
