/*
 * Checks the starting values that FillNormalParams gives to the parameters of a run. Start loads a
 * fixture with its commands, builds the parameter records and fills them; the tests then read
 * state 0 of a chain through Values and SubValues. Drawn values are checked by replaying the
 * random sequence on a second seed, fixed ones against plain numbers, and InsideTheirPriors
 * compares what was filled with the prior in force. Records, models and values are globals, so a
 * test that sets up another run tears down the earlier one first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "likelihood/aa_models.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/empirical_freqs.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_values.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/prior_description.h"
#include "numerics/random_numbers.h"
#include "likelihood/param_setup.h"

namespace {

using paramsetup::FindParam;

class StartingValues : public paramsetup::RunStateTest {
  protected:
    // Prepares the run through its parameter records and fills the values.
    rundata::StepOutcome Start(const std::string &fixture, const std::vector<std::string> &commands, int chains,
                               int *seed) {
        rundata::StepOutcome data = paramsetup::PrepareData(fixture, commands, chains);
        // A failed step ends the setup with its own outcome, so result and out belong to the last
        // step that ran.
        if (data.result != 0)
            return data;
        rundata::StepOutcome built = paramsetup::BuildParams();
        if (built.result != 0)
            return built;
        // The fill advances the seed through the pointer, so a caller can compare it afterwards
        // with a replay and see whether the same number of draws was made.
        return rundata::Capture([seed] { return FillNormalParams(seed); });
    }
};

// Points into the live values of state 0 rather than copying them, so the pointer must not be used
// after a teardown.
const double *Values(int kind, int chain = 0, int index = 0) {
    return ParamValuesAt(FindParam(kind, index), chain, 0);
}

// The second array of a parameter, laid out by kind. For state frequencies it holds the
// frequencies, with the Dirichlet parameters in the values; for omega it starts with the class or
// category frequencies.
const double *SubValues(int kind, int chain = 0, int index = 0) {
    return ParamSubValuesAt(FindParam(kind, index), chain, 0);
}

// Copies the entries, so that arrays can be compared whole and a slice stays valid when the array
// behind it is overwritten or freed.
template <typename T> std::vector<T> Slice(const T *v, int count) { return std::vector<T>(v, v + count); }

// The prior of each kind whose values are single numbers drawn or set
// inside it.
struct RatePrior {
    int kind;
    int prior;
};
// Kinds without a row, such as PARAM_OMEGA and PARAM_TRATIO, are passed over by the rate check in
// InsideTheirPriors, so a new kind needs a row here to have its prior tested.
constexpr RatePrior ratePriors[] = {
    {PARAM_SHAPE, PRIOR_SHAPE},          {PARAM_PINVAR, PRIOR_PINVAR},         {PARAM_CORRELATION, PRIOR_RATECORR},
    {PARAM_SWITCHRATES, PRIOR_COVSWITCH}, {PARAM_SPECIATIONRATE, PRIOR_SPECIATION},
    {PARAM_EXTINCTIONRATE, PRIOR_EXTINCTION}, {PARAM_THETA, PRIOR_THETA},  {PARAM_GROWTHRATE, PRIOR_GROWTH},
};

// Every value of every chain lies inside the support of its prior:
// within uniform bounds, not below 0 under an exponential, equal to a fixed
// value; Dirichlet parameters and frequencies positive.
::testing::AssertionResult InsideTheirPriors() {
    for (int c = 0; c < numRunChains; c++) {
        for (int i = 0; i < paramCount; i++) {
            const ParamRecord &p = params[i];
            // A parameter can serve several divisions; its prior is read from the first of them.
            const DivisionModel &m = divisionModels[p.relevantDivs[0]];
            const double *v = ParamValuesAt(&p, c, 0);
            for (const RatePrior &r : ratePriors) {
                if (r.kind != p.kind)
                    continue;
                const PriorWordDescription *w = PriorWordInForce(DescribePrior(r.prior), m);
                const double *numbers = PriorNumbers(m, *w);
                for (int k = 0; k < p.valueCount; k++) {
                    // The bounds themselves count as inside. The last branch takes any other word
                    // as a fixed prior and asks for exact equality by position: fixed(0.25,0.75)
                    // on the switching rates needs v[0] == 0.25 and v[1] == 0.75.
                    const bool ok = std::strcmp(w->word, "Uniform") == 0       ? v[k] >= numbers[0] && v[k] <= numbers[1]
                                    : std::strcmp(w->word, "Exponential") == 0 ? v[k] >= 0.0
                                                                               : v[k] == numbers[k];
                    if (!ok)
                        return ::testing::AssertionFailure()
                               << "kind " << p.kind << " value " << v[k] << " outside its " << w->word << " prior";
                }
            }
            // For standard characters the first value is the symmetric Dirichlet parameter. Up to
            // combination 8 it must lie within the uniform bounds; 9 and 10 enter the block but
            // have no bound to meet.
            if (p.kind == PARAM_STATEFREQ && m.dataType == DATA_STANDARD && p.priorComboId <= 10) {
                const double *bounds = m.symdirihyperprUniform;
                if (p.priorComboId <= 8 && (v[0] < bounds[0] || v[0] > bounds[1]))
                    return ::testing::AssertionFailure() << "symdir " << v[0] << " outside its uniform prior";
            }
            if (p.kind == PARAM_STATEFREQ || p.kind == PARAM_REVMAT) {
                const double *w = ParamSubValuesAt(&p, c, 0);
                // As a negated comparison this also reports a NaN, for which a plain v[k] <= 0.0
                // would be false. The frequency test below works the same way and rejects exactly
                // 0 and exactly 1 as well.
                for (int k = 0; k < p.valueCount; k++)
                    if (!(v[k] > 0.0))
                        return ::testing::AssertionFailure() << "Dirichlet parameter " << v[k];
                for (int k = 0; k < p.subValueCount; k++)
                    if (!(w[k] > 0.0 && w[k] < 1.0))
                        return ::testing::AssertionFailure() << "frequency " << w[k];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The chain seed serves the chains one after the other, each in parameter
// order: two switching rates, then theta.
TEST_F(StartingValues, DrawsFollowChainsThenParameters) {
    // Both seeds start at the same number. The fill advances one and the test's own draws advance
    // the other, so they stay in step as long as the test draws in the order of the fill.
    int seed = 12345, expected = 12345;
    rundata::StepOutcome s = Start(
        "run_dna.nex",
        {"lset covarion=yes;", "prset covswitchpr=uniform(0,10) brlenspr=clock:coalescence thetapr=uniform(2,5);"}, 2,
        &seed);
    ASSERT_EQ(s.result, 0) << s.out;
    ASSERT_NE(FindParam(PARAM_SWITCHRATES), nullptr);
    ASSERT_NE(FindParam(PARAM_THETA), nullptr);
    // The replay below draws the switching rates first, which matches the fill only while their
    // record precedes that of theta.
    EXPECT_LT(FindParam(PARAM_SWITCHRATES)->paramIndex, FindParam(PARAM_THETA)->paramIndex);
    for (int c = 0; c < 2; c++) {
        // A uniform prior turns a draw u into low + (high - low) * u: with u = 0.5 the switching
        // rate would be 5 and theta 3.5. The comparisons are exact, so the fill has to round in
        // the same way.
        const double s01 = 10.0 * DrawUniform(&expected);
        const double s10 = 10.0 * DrawUniform(&expected);
        const double theta = 2.0 + 3.0 * DrawUniform(&expected);
        EXPECT_EQ(Values(PARAM_SWITCHRATES, c)[0], s01) << "chain " << c;
        EXPECT_EQ(Values(PARAM_SWITCHRATES, c)[1], s10);
        EXPECT_EQ(Values(PARAM_THETA, c)[0], theta);
        EXPECT_EQ(Values(PARAM_GROWTHRATE, c)[0], 0.0) << "growth fixed at 0";
    }
    // Equal seeds show that nothing else was drawn; the growth rate, fixed at 0, must not use up a
    // number.
    EXPECT_EQ(seed, expected);
    // State 1 is left for the chain loop to fill.
    EXPECT_EQ(ParamValuesAt(FindParam(PARAM_THETA), 1, 1)[0], 0.0);
    EXPECT_TRUE(InsideTheirPriors());
}

TEST_F(StartingValues, Ny98DrawsOmegaThenTheClassFrequencies) {
    int seed = 777, expected = 777;
    ASSERT_EQ(Start("run_codon.nex", {"lset nucmodel=codon omegavar=ny98;", "prset ny98omega3pr=uniform(1,20);"}, 1,
                    &seed)
                  .result,
              0);
    // The order of the draws is part of what is tested: omega1 between 0 and 1, then omega3
    // between 1 and 20, then three deviates for the class frequencies. The middle omega is the
    // constant 1 and takes no draw.
    const double omega1 = DrawUniform(&expected);
    const double omega3 = 1.0 + 19.0 * DrawUniform(&expected);
    double g[3], sum = 0.0;
    for (double &x : g) {
        x = -std::log(DrawUniform(&expected)); // a gamma deviate of shape 1
        sum += x;
    }
    const double *v = Values(PARAM_OMEGA), *w = SubValues(PARAM_OMEGA);
    EXPECT_EQ(v[0], omega1);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_EQ(v[2], omega3);
    for (int k = 0; k < 3; k++) {
        // Dividing by the sum makes the three frequencies add up to 1: deviates of 1, 1 and 2
        // would give 0.25, 0.25 and 0.5. EXPECT_DOUBLE_EQ leaves room for a difference in the last
        // bits.
        EXPECT_DOUBLE_EQ(w[k], g[k] / sum);
        EXPECT_EQ(w[3 + k], 1.0) << "the Dirichlet parameters follow";
    }
    EXPECT_EQ(seed, expected);
}

TEST_F(StartingValues, CodonOmegaVariantsWithFixedPriors) {
    int seed = 5;
    ASSERT_EQ(Start("run_codon.nex", {"lset nucmodel=codon omegavar=m3;",
                                      "prset m3omegapr=fixed(0.05,1,3) codoncatfreqs=fixed(0.2,0.3,0.5);"},
                    1, &seed)
                  .result,
              0);
    EXPECT_EQ(Slice(Values(PARAM_OMEGA), 3), (std::vector<double>{0.05, 1.0, 3.0}));
    // The first three entries are the class frequencies. The next three are the places of the
    // Dirichlet parameters, which stay 0 when the frequencies are fixed; in the ny98 test they are
    // 1.
    EXPECT_EQ(Slice(SubValues(PARAM_OMEGA), 6), (std::vector<double>{0.2, 0.3, 0.5, 0.0, 0.0, 0.0}));
    EXPECT_EQ(FindParam(PARAM_OMEGA)->priorComboId, 89);
    // Another Start in the same test needs the earlier run released, because FillNormalParams
    // refuses to work while old values are allocated. The framework calls TearDown once more when
    // the test ends.
    paramsetup::RunStateTest::TearDown();

    ASSERT_EQ(Start("run_codon.nex", {"lset nucmodel=codon omegavar=m3;"}, 1, &seed).result, 0);
    EXPECT_EQ(Slice(Values(PARAM_OMEGA), 3), (std::vector<double>{0.1, 1.0, 3.0}));
    paramsetup::RunStateTest::TearDown();

    // M10: beta categories of Beta(1, 1) are the category midpoints, the
    // gamma categories of Gamma(1, 1) average 1, each plus 1.
    ASSERT_EQ(Start("run_codon.nex", {"lset nucmodel=codon omegavar=m10;"}, 1, &seed).result, 0);
    // The values hold four beta categories followed by four gamma categories. The sub values hold
    // the eight category frequencies, then the weights of the two groups at 8 and 9, then six
    // entries of 1.
    const double *v = Values(PARAM_OMEGA), *w = SubValues(PARAM_OMEGA);
    // For k = 0 to 3 the midpoints are 0.125, 0.375, 0.625 and 0.875.
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(v[k], (2 * k + 1) / 8.0, 1e-6); // the quantile search stops within 1e-6
    double mean = 0.0;
    for (int k = 4; k < 8; k++) {
        EXPECT_GT(v[k], 1.0);
        mean += v[k] / 4;
    }
    EXPECT_NEAR(mean, 2.0, 1e-9);
    EXPECT_NEAR(w[8] + w[9], 1.0, 1e-12);
    // The weight of a group is split evenly over its four categories: a beta weight of 0.6 would
    // put 0.15 on a beta category and 0.1 on a gamma category.
    EXPECT_NEAR(w[0], w[8] / 4, 1e-15);
    EXPECT_NEAR(w[4], w[9] / 4, 1e-15);
    EXPECT_EQ(Slice(w + 10, 6), (std::vector<double>{1.0, 1.0, 1.0, 1.0, 1.0, 1.0}));
}

TEST_F(StartingValues, StateFrequenciesByPrior) {
    int seed = 1;
    ASSERT_EQ(Start("run_dna.nex", {"prset statefreqpr=dirichlet(2,2,2,2);"}, 2, &seed).result, 0);
    for (int c = 0; c < 2; c++) {
        // The values keep the Dirichlet parameters as given, while the frequencies start equal at
        // 0.25 for each of the four states.
        EXPECT_EQ(Slice(Values(PARAM_STATEFREQ, c), 4), (std::vector<double>{2, 2, 2, 2}));
        EXPECT_EQ(Slice(SubValues(PARAM_STATEFREQ, c), 4), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
    }
    paramsetup::RunStateTest::TearDown();

    // No Dirichlet numbers given: 1 each, stored back into the model.
    ASSERT_EQ(Start("run_dna.nex", {}, 1, &seed).result, 0);
    EXPECT_EQ(Slice(Values(PARAM_STATEFREQ), 4), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(divisionModels[0].statefreqprDirichlet[3], 1.0);
    paramsetup::RunStateTest::TearDown();

    ASSERT_EQ(Start("run_dna.nex", {"prset statefreqpr=fixed(0.1,0.2,0.3,0.4);"}, 1, &seed).result, 0);
    EXPECT_EQ(Slice(SubValues(PARAM_STATEFREQ), 4), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    paramsetup::RunStateTest::TearDown();

    ASSERT_EQ(Start("run_dna.nex", {"prset statefreqpr=fixed(empirical);"}, 1, &seed).result, 0);
    // The frequencies of division 0 are computed again below and must match this copy exactly, so
    // the fill has to obtain them by the same calculation.
    const std::vector<double> empirical = Slice(SubValues(PARAM_STATEFREQ), 4);
    const int divs[] = {0};
    ASSERT_EQ(GetEmpiricalFreqs(divs, 1), 0);
    EXPECT_EQ(empirical, Slice(observedFreqs, 4));
    paramsetup::RunStateTest::TearDown();

    // A fixed amino acid model brings its own 20 frequencies, so they apply without a state
    // frequency prior being set.
    ASSERT_EQ(Start("run_protein.nex", {"prset aamodelpr=fixed(wag);"}, 1, &seed).result, 0);
    EXPECT_EQ(FindParam(PARAM_STATEFREQ)->priorComboId, 18);
    EXPECT_EQ(Slice(SubValues(PARAM_STATEFREQ), 20), Slice(AaModelFreqs(AAMODEL_WAG), 20));
}

TEST_F(StartingValues, DirichletCountThatFitsNoStateCountIsRefused) {
    ASSERT_EQ(paramsetup::PrepareData("run_dna.nex", {}).result, 0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    // The count is changed between building the records and filling them, a point Start leaves no
    // room for, so the steps are called one by one. Three parameters cannot be matched to four
    // nucleotide states, and the fill returns 1 with a message that names both numbers.
    divisionModels[0].numStatefreqprDirichlet = 3;
    int seed = 1;
    rundata::StepOutcome filled = rundata::Capture([&seed] { return FillNormalParams(&seed); });
    EXPECT_EQ(filled.result, 1);
    EXPECT_NE(filled.out.find("Mismatch between number of dirichlet parameters (3) and the number of states (4)"),
              std::string::npos)
        << filled.out;
}

TEST_F(StartingValues, RevmatFixedRatesRelativeToTheLast) {
    int seed = 1;
    ASSERT_EQ(Start("run_dna.nex", {"lset nst=6;", "prset revmatpr=fixed(1,2,1,1,4,1);"}, 1, &seed).result, 0);
    EXPECT_EQ(Slice(Values(PARAM_REVMAT), 6), (std::vector<double>{1, 4, 1, 1, 2, 1}));
    paramsetup::RunStateTest::TearDown();
    ASSERT_EQ(Start("run_dna.nex", {"lset nst=6;"}, 1, &seed).result, 0);
    EXPECT_EQ(Slice(Values(PARAM_REVMAT), 6), (std::vector<double>{1, 1, 1, 1, 1, 1}));
}

TEST_F(StartingValues, RateMultipliersHoldWeightsRatesAndDirichletParameters) {
    int seed = 1;
    ASSERT_EQ(Start("run_dna.nex", {"partition three = 3: 1-4, 5-12, 13-24;", "set partition=three;",
                                    "prset ratepr=variable;"},
                    1, &seed)
                  .result,
              0);
    const ParamRecord *rates = FindParam(PARAM_RATEMULTIPLIER);
    ASSERT_EQ(rates->priorComboId, 29);
    EXPECT_EQ(Slice(Values(PARAM_RATEMULTIPLIER), 3), (std::vector<double>{1, 1, 1}));
    // The first three entries are the character counts of the subsets: 1-4 holds 4, 5-12 holds 8
    // and 13-24 holds 12. With rates of 1 the weighted mean is (4 + 8 + 12) / 24 = 1.
    EXPECT_EQ(Slice(SubValues(PARAM_RATEMULTIPLIER), 9), (std::vector<double>{4, 8, 12, 1, 1, 1, 1, 1, 1}));
    // Chain 0 is pointed at state 0, the state the fill writes, before the multiplier of the third
    // division is asked for.
    curState[0] = 0;
    EXPECT_EQ(DivisionRateMultiplier(2, 0), 1.0);
}

TEST_F(StartingValues, MixedAminoAcidModelsStartFromOneModelEachWithItsFrequencies) {
    int seed = 4321;
    ASSERT_EQ(Start("run_protein.nex", {"prset aamodelpr=mixed;"}, 8, &seed).result, 0);
    std::vector<int> seen(10, 0);
    for (int c = 0; c < 8; c++) {
        const double model = Values(PARAM_AAMODEL, c)[0];
        // These checks are assertions because the number becomes an index into seen, which has ten
        // entries; the test has to stop before a fraction or a number outside 0 to 9 gets there.
        ASSERT_EQ(model, std::floor(model));
        ASSERT_GE(model, 0.0);
        ASSERT_LE(model, 9.0);
        seen[static_cast<int>(model)] = 1;
        const double *freqs = SubValues(PARAM_STATEFREQ, c);
        // Model 0 must start from equal frequencies, 1 / 20 = 0.05; the others are compared with
        // their own table.
        for (int i = 0; i < 20; i++)
            EXPECT_EQ(freqs[i], model == 0 ? 0.05 : AaModelFreqs(static_cast<int>(model))[i]);
    }
    int models = 0;
    for (int k : seen)
        models += k;
    // The seed is fixed, so the outcome repeats from run to run. If the eight chains shared one
    // model, the count would be 1.
    EXPECT_GT(models, 1) << "the chains draw their models";
}

// The binary characters share beta categories; every multistate character
// gets its own draw, none below 0.0001 before they are rescaled.
TEST_F(StartingValues, StandardCharactersWithFreeFrequencies) {
    int seed = 99;
    ASSERT_EQ(Start("run_std_multistate.nex", {"ctype ordered: 4;", "prset symdirihyperpr=uniform(0,20);"}, 2, &seed)
                  .result,
              0);
    const ParamRecord *p = FindParam(PARAM_STATEFREQ);
    // Five beta categories with two frequencies each fill places 0 to 9. The multistate characters
    // follow with 3, 4 and 5 entries, which puts them at 10, 13 and 17. The four-state one is the
    // character set to ordered.
    EXPECT_EQ(Slice(p->sympiFreqIndex, 3), (std::vector<int>{10, 13, 17}));
    EXPECT_EQ(Slice(p->sympiStateCount, 3), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Slice(p->sympiOrdering, 3), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(allocFlags[ALLOC_SYMPI_INDEX], 1);
    for (int c = 0; c < 2; c++) {
        // The usual start of 1 lies inside uniform(0,20) and is kept, so both chains share it
        // although their frequencies differ.
        EXPECT_EQ(Values(PARAM_STATEFREQ, c)[0], 1.0);
        const double *w = SubValues(PARAM_STATEFREQ, c);
        // Each category stores a frequency and its complement: for k = 1 these are 0.3 and 0.7.
        for (int k = 0; k < 5; k++) {
            EXPECT_NEAR(w[2 * k], (2 * k + 1) / 10.0, 1e-6) << "Beta(1,1) category " << k;
            EXPECT_DOUBLE_EQ(w[2 * k + 1], 1.0 - w[2 * k]);
        }
        for (int e = 0; e < 3; e++) {
            double sum = 0.0;
            for (int i = 0; i < p->sympiStateCount[e]; i++)
                sum += w[p->sympiFreqIndex[e] + i];
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
    }
    // Different numbers for the same character show that the second chain makes its own draws
    // instead of copying the first.
    EXPECT_NE(SubValues(PARAM_STATEFREQ, 0)[10], SubValues(PARAM_STATEFREQ, 1)[10]);
    EXPECT_TRUE(InsideTheirPriors());
}

TEST_F(StartingValues, StandardCharactersWithEqualFrequencies) {
    int seed = 99;
    ASSERT_EQ(Start("run_std_multistate.nex", {"ctype ordered: 4;"}, 1, &seed).result, 0);
    EXPECT_EQ(allocFlags[ALLOC_SYMPI_INDEX], 0);
    std::vector<double> expected;
    // The blocks of 1 / s follow the order of the classes, unordered before ordered: 2, 3 and 5
    // states, then the ordered four-state class. That makes 2 + 3 + 5 + 4 = 14 entries.
    for (int s : {2, 3, 5, 4})
        for (int i = 0; i < s; i++)
            expected.push_back(1.0 / s);
    EXPECT_EQ(Slice(SubValues(PARAM_STATEFREQ), 14), expected);
    EXPECT_EQ(seed, 99) << "nothing drawn";
}

// Where the fixed start of a rate lies outside a uniform prior the user
// set, it starts in the middle of the prior; the extinction rate starts
// at most at the speciation rate.
struct SupportCase {
    const char *what;
    const char *fixture;
    std::vector<std::string> commands;
    // The parameter whose first value in each chain is compared with expected; further values are
    // left to InsideTheirPriors.
    int kind;
    double expected;  // NAN: only inside the prior
};

// The midpoint rule shows in pairs of rows. The shape starts at 0.5, which uniform(1,10) excludes,
// so it becomes (1 + 10) / 2 = 5.5; the invariable proportion moves from 0 to 0.4 under
// uniform(0.2,0.6). An exponential prior leaves the usual start in place, and a fixed prior
// replaces it.
const std::vector<SupportCase> &SupportCases() {
    // Under uniform(0,0.1) the speciation rate starts at 0.05. The extinction start of 0.2 is
    // above that and drops to half the speciation rate, 0.025; with uniform(0.04,1) it is then
    // raised to the lower bound 0.04. A speciation rate fixed at 0.1 gives 0.05 in the same way,
    // while an extinction rate fixed at 2 is kept as it is.
    static const std::vector<SupportCase> cases = {
        {"shape, default prior", "run_dna.nex", {"lset rates=gamma;"}, PARAM_SHAPE, 0.5},
        {"shape, uniform from 1 to 10", "run_dna.nex", {"lset rates=gamma;", "prset shapepr=uniform(1,10);"},
         PARAM_SHAPE, 5.5},
        {"shape, exponential", "run_dna.nex", {"lset rates=gamma;", "prset shapepr=exponential(2);"}, PARAM_SHAPE,
         0.5},
        {"shape, fixed", "run_dna.nex", {"lset rates=gamma;", "prset shapepr=fixed(2);"}, PARAM_SHAPE, 2.0},
        {"pinvar, default prior", "run_dna.nex", {"lset rates=propinv;"}, PARAM_PINVAR, 0.0},
        {"pinvar, uniform away from 0", "run_dna.nex", {"lset rates=propinv;", "prset pinvarpr=uniform(0.2,0.6);"},
         PARAM_PINVAR, 0.4},
        {"pinvar, fixed", "run_dna.nex", {"lset rates=propinv;", "prset pinvarpr=fixed(0.25);"}, PARAM_PINVAR, 0.25},
        {"correlation, default prior", "run_dna.nex", {"lset rates=adgamma;"}, PARAM_CORRELATION, 0.0},
        {"correlation, uniform away from 0", "run_dna.nex",
         {"lset rates=adgamma;", "prset ratecorrpr=uniform(0.2,0.8);"}, PARAM_CORRELATION, 0.5},
        {"correlation, fixed", "run_dna.nex", {"lset rates=adgamma;", "prset ratecorrpr=fixed(-0.3);"},
         PARAM_CORRELATION, -0.3},
        {"switching rates, uniform", "run_dna.nex", {"lset covarion=yes;", "prset covswitchpr=uniform(0,5);"},
         PARAM_SWITCHRATES, NAN},
        {"switching rates, exponential", "run_dna.nex", {"lset covarion=yes;", "prset covswitchpr=exponential(2);"},
         PARAM_SWITCHRATES, NAN},
        {"switching rates, fixed", "run_dna.nex", {"lset covarion=yes;", "prset covswitchpr=fixed(0.25,0.75);"},
         PARAM_SWITCHRATES, 0.25},
        {"speciation, uniform away from 1", "run_dna.nex",
         {"prset brlenspr=clock:birthdeath speciationpr=uniform(2,4);"}, PARAM_SPECIATIONRATE, 3.0},
        {"speciation, exponential", "run_dna.nex", {"prset brlenspr=clock:birthdeath speciationpr=exponential(2);"},
         PARAM_SPECIATIONRATE, 1.0},
        {"extinction, default", "run_dna.nex", {"prset brlenspr=clock:birthdeath;"}, PARAM_EXTINCTIONRATE, 0.2},
        {"extinction, uniform away from 0.2", "run_dna.nex",
         {"prset brlenspr=clock:birthdeath extinctionpr=uniform(0.5,0.9);"}, PARAM_EXTINCTIONRATE, 0.7},
        {"extinction above a small speciation rate", "run_dna.nex",
         {"prset brlenspr=clock:birthdeath speciationpr=uniform(0,0.1) extinctionpr=exponential(2);"},
         PARAM_EXTINCTIONRATE, 0.025},
        {"extinction above a small speciation rate, clipped", "run_dna.nex",
         {"prset brlenspr=clock:birthdeath speciationpr=uniform(0,0.1) extinctionpr=uniform(0.04,1);"},
         PARAM_EXTINCTIONRATE, 0.04},
        {"extinction above a fixed speciation rate", "run_dna.nex",
         {"prset brlenspr=clock:birthdeath speciationpr=fixed(0.1);"}, PARAM_EXTINCTIONRATE, 0.05},
        {"extinction, fixed", "run_dna.nex", {"prset brlenspr=clock:birthdeath extinctionpr=fixed(2);"},
         PARAM_EXTINCTIONRATE, 2.0},
        {"theta, uniform", "run_dna.nex", {"prset brlenspr=clock:coalescence thetapr=uniform(3,4);"}, PARAM_THETA,
         NAN},
        {"theta, exponential", "run_dna.nex", {"prset brlenspr=clock:coalescence thetapr=exponential(3);"},
         PARAM_THETA, NAN},
        {"theta, fixed", "run_dna.nex", {"prset brlenspr=clock:coalescence thetapr=fixed(2);"}, PARAM_THETA, 2.0},
        {"growth, uniform away from 0", "run_dna.nex", {"prset brlenspr=clock:coalescence growthpr=uniform(1,2);"},
         PARAM_GROWTHRATE, 1.5},
        {"growth, fixed", "run_dna.nex", {"prset brlenspr=clock:coalescence growthpr=fixed(0.5);"}, PARAM_GROWTHRATE,
         0.5},
        {"symmetric Dirichlet, uniform away from 1", "run_std_multistate.nex", {"prset symdirihyperpr=uniform(2,3);"},
         PARAM_STATEFREQ, 2.5},
        {"symmetric Dirichlet, exponential", "run_std_multistate.nex", {"prset symdirihyperpr=exponential(3);"},
         PARAM_STATEFREQ, 1.0},
        {"symmetric Dirichlet, fixed", "run_std_multistate.nex", {"prset symdirihyperpr=fixed(2);"}, PARAM_STATEFREQ,
         2.0},
        {"tratio, beta", "run_dna.nex", {"lset nst=2;", "prset tratiopr=beta(2,3);"}, PARAM_TRATIO, 1.0},
        {"tratio, fixed", "run_dna.nex", {"lset nst=2;", "prset tratiopr=fixed(2.5);"}, PARAM_TRATIO, 2.5},
        {"omega, dirichlet", "run_codon.nex", {"lset nucmodel=codon;", "prset omegapr=dirichlet(2,5);"}, PARAM_OMEGA,
         1.0},
        {"omega, fixed", "run_codon.nex", {"lset nucmodel=codon;", "prset omegapr=fixed(0.3);"}, PARAM_OMEGA, 0.3},
        {"ny98 omega1 fixed", "run_codon.nex", {"lset nucmodel=codon omegavar=ny98;", "prset ny98omega1pr=fixed(0.2);"},
         PARAM_OMEGA, 0.2},
    };
    return cases;
}

TEST_F(StartingValues, EveryValueInsideItsPrior) {
    // One seed runs through the cases, so adding a case changes the draws of those after it. Rows
    // with an expected number do not depend on this, since their starts are not drawn.
    int seed = 2024;
    for (const SupportCase &c : SupportCases()) {
        SCOPED_TRACE(c.what);
        rundata::StepOutcome s = Start(c.fixture, c.commands, 3, &seed);
        ASSERT_EQ(s.result, 0) << s.out;
        ASSERT_NE(FindParam(c.kind), nullptr);
        if (!std::isnan(c.expected)) {
            for (int chain = 0; chain < 3; chain++)
                EXPECT_NEAR(Values(c.kind, chain)[0], c.expected, 1e-15);
        }
        EXPECT_TRUE(InsideTheirPriors());
        // This follows the last case too, so the framework's own call comes straight after it and
        // TearDown has to be harmless when run twice.
        paramsetup::RunStateTest::TearDown();
    }
}

TEST_F(StartingValues, ShapeDerivedValuesAreTheGammaCategoryRates) {
    int seed = 3;
    ASSERT_EQ(Start("run_dna.nex", {"lset rates=gamma ngammacat=4;"}, 1, &seed).result, 0);
    const double *w = SubValues(PARAM_SHAPE);
    double mean = 0.0;
    // The four categories are equally likely, so their plain average is the mean rate, which must
    // be 1. The rates must also rise strictly from above 0.
    for (int k = 0; k < 4; k++) {
        EXPECT_GT(w[k], k > 0 ? w[k - 1] : 0.0);
        mean += w[k] / 4;
    }
    EXPECT_NEAR(mean, 1.0, 1e-9);
}

TEST_F(StartingValues, ValuesNotFreedAreNotFilledAgain) {
    int seed = 3;
    ASSERT_EQ(Start("run_dna.nex", {}, 1, &seed).result, 0);
    EXPECT_EQ(allocFlags[ALLOC_PARAM_VALUES], 1);
    // The flag set by the first fill is still up, so this call returns 1 with a message.
    rundata::StepOutcome again = rundata::Capture([&seed] { return FillNormalParams(&seed); });
    EXPECT_EQ(again.result, 1);
    EXPECT_NE(again.out.find("paramValues not free in FillNormalParams"), std::string::npos);
    // Freeing has to reset the flag as well as the pointer, because a flag left at 1 would make
    // the next fill refuse.
    FreeRunState();
    EXPECT_EQ(allocFlags[ALLOC_PARAM_VALUES], 0);
    EXPECT_EQ(paramValues, nullptr);
}

} // namespace
