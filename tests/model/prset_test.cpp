/*
 * Types Prset lines at divisions loaded from a fixture and checks the word and the numbers that
 * end up in divisionModels. SetUp loads the matrix, Type or ExpectRefused sends a line through the
 * interpreter, and the test then reads the records back, in the table-driven tests through member
 * pointers and getter functions. Settings last from one line to the next, so the long tables reset
 * the records before each row, while other tests build on what an earlier line stored. Division
 * indices in the code start at 0, those in typed lines and messages at 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/prset.h"
#include "prset_support.h"

using prsettest::ExpectRefused;
using prsettest::Has;
using prsettest::Type;
using prsettest::Values;

namespace {

using Getter = std::function<std::vector<double>(const DivisionModel &)>;

// Divisions of prset_mixed.nex, 0-based.
constexpr int DNA = 0, PROTEIN = 1, STANDARD = 2, RESTRICTION = 3, CONTINUOUS = 4;

// ln 0.1 and ln 0.5 as published to 16 digits.
constexpr double LN_TENTH = -2.302585092994046;
constexpr double LN_HALF = -0.6931471805599453;

class Prset : public prsettest::PrsetOn {
  protected:
    // The matrix is loaded anew for each test, and the base class deletes it afterwards.
    // LoadFixture asserts that the matrix was read, since the constants above index its five
    // divisions.
    void SetUp() override { prsettest::LoadFixture("prset_mixed.nex"); }
    // Returns a reference to the live record, not a copy, so a reference taken before a line is
    // typed shows the new settings after it.
    const DivisionModel &Division(int d) { return divisionModels[d]; }
};

// Collects the divisions whose stored word equals the given one. The numbers are counted from 1,
// as in Applyto, so a result can be compared directly with a typed list. The match is exact,
// including capitals: the word must be given as it is stored, "Fixed" and not "fixed".
std::set<int> DivisionsWithWord(PriorWordField field, const char *word) {
    std::set<int> divisions;
    for (int d = 0; d < numActiveDivisions; d++)
        if (std::strcmp(divisionModels[d].*field, word) == 0)
            divisions.insert(d + 1);
    return divisions;
}

// Every form of every substitution-model prior stores its word and the
// typed numbers in the division that it applies to.
TEST_F(Prset, StoresTheWordAndNumbersOfEachForm) {
    // One typed line and what a single division must hold afterwards. A line without Applyto may
    // reach more divisions than the one named here; the row says nothing about those.
    struct Row {
        const char *line;
        int division;
        PriorWordField field;
        const char *word;
        // Reads the numbers that belong to the word as a vector, so that single fields and arrays
        // compare alike: a single field is passed by its address with length 1. The length used
        // here must equal that of the expected list, or the comparison fails whatever the values
        // are.
        Getter values;
        std::vector<double> expected;
    };
    // A single Dirichlet number is shared out over the states or rates of the division: 8 over
    // four DNA states gives 2 each, and 40 over twenty amino acids also gives 2 each. Lines that
    // list four frequencies are narrowed by applyto=(1), because the length of a list must fit the
    // division's number of states. An infinite symmetric Dirichlet parameter is kept as -1.
    const Row rows[] = {
        {"prset tratiopr=beta(2,3)", DNA, &DivisionModel::tratiopr, "Beta",
         [](auto &m) { return Values(m.tratioprBeta, 2); }, {2, 3}},
        {"prset tratiopr=fixed(2.5)", DNA, &DivisionModel::tratiopr, "Fixed",
         [](auto &m) { return Values(&m.tratioprFixed, 1); }, {2.5}},
        {"prset revmatpr=dirichlet(6)", DNA, &DivisionModel::revmatpr, "Dirichlet",
         [](auto &m) { return Values(m.revmatprDirichlet, 6); }, {1, 1, 1, 1, 1, 1}},
        // One number x is spread as x * 0.16666666666666666; python3 gives
        // 0.8333333333333333 for x = 5, where 5 / 6 rounds to ...334.
        {"prset revmatpr=dirichlet(5)", DNA, &DivisionModel::revmatpr, "Dirichlet",
         [](auto &m) { return Values(m.revmatprDirichlet, 6); }, std::vector<double>(6, 0.8333333333333333)},
        {"prset revmatpr=dirichlet(1,2,3,4,5,6)", DNA, &DivisionModel::revmatpr, "Dirichlet",
         [](auto &m) { return Values(m.revmatprDirichlet, 6); }, {1, 2, 3, 4, 5, 6}},
        {"prset revmatpr=fixed(0.5,1,2,4,8,16)", DNA, &DivisionModel::revmatpr, "Fixed",
         [](auto &m) { return Values(m.revmatprFixed, 6); }, {0.5, 1, 2, 4, 8, 16}},
        {"prset omegapr=dirichlet(2,5)", DNA, &DivisionModel::omegapr, "Dirichlet",
         [](auto &m) { return Values(m.omegaprDirichlet, 2); }, {2, 5}},
        {"prset omegapr=fixed(0.3)", DNA, &DivisionModel::omegapr, "Fixed",
         [](auto &m) { return Values(&m.omegaprFixed, 1); }, {0.3}},
        {"prset ny98omega1pr=beta(2,4)", DNA, &DivisionModel::ny98omega1pr, "Beta",
         [](auto &m) { return Values(m.ny98omega1prBeta, 2); }, {2, 4}},
        {"prset ny98omega1pr=fixed(0.2)", DNA, &DivisionModel::ny98omega1pr, "Fixed",
         [](auto &m) { return Values(&m.ny98omega1prFixed, 1); }, {0.2}},
        {"prset ny98omega3pr=uniform(1,20)", DNA, &DivisionModel::ny98omega3pr, "Uniform",
         [](auto &m) { return Values(m.ny98omega3prUniform, 2); }, {1, 20}},
        {"prset ny98omega3pr=exponential(3)", DNA, &DivisionModel::ny98omega3pr, "Exponential",
         [](auto &m) { return Values(&m.ny98omega3prExponential, 1); }, {3}},
        {"prset ny98omega3pr=fixed(5)", DNA, &DivisionModel::ny98omega3pr, "Fixed",
         [](auto &m) { return Values(&m.ny98omega3prFixed, 1); }, {5}},
        {"prset m3omegapr=fixed(0.05,1,3)", DNA, &DivisionModel::m3omegapr, "Fixed",
         [](auto &m) { return Values(m.m3omegaprFixed, 3); }, {0.05, 1, 3}},
        // Exponential takes no numbers: the fixed ratios keep their defaults.
        {"prset m3omegapr=exponential", DNA, &DivisionModel::m3omegapr, "Exponential",
         [](auto &m) { return Values(m.m3omegaprFixed, 3); }, {0.1, 1, 2}},
        {"prset codoncatfreqs=dirichlet(1,2,3)", DNA, &DivisionModel::codoncatfreqs, "Dirichlet",
         [](auto &m) { return Values(m.codoncatfreqsDirichlet, 3); }, {1, 2, 3}},
        {"prset codoncatfreqs=fixed(0.2,0.3,0.5)", DNA, &DivisionModel::codoncatfreqs, "Fixed",
         [](auto &m) { return Values(m.codoncatfreqsFixed, 3); }, {0.2, 0.3, 0.5}},
        {"prset statefreqpr=dirichlet(8)", DNA, &DivisionModel::statefreqpr, "Dirichlet",
         [](auto &m) { return Values(m.statefreqprDirichlet, 4); }, {2, 2, 2, 2}},
        {"prset applyto=(1) statefreqpr=dirichlet(1,2,3,4)", DNA, &DivisionModel::statefreqpr, "Dirichlet",
         [](auto &m) { return Values(m.statefreqprDirichlet, 4); }, {1, 2, 3, 4}},
        {"prset statefreqpr=dirichlet(40)", PROTEIN, &DivisionModel::statefreqpr, "Dirichlet",
         [](auto &m) { return Values(m.statefreqprDirichlet, 20); }, std::vector<double>(20, 2.0)},
        {"prset applyto=(1) statefreqpr=fixed(0.1,0.2,0.3,0.4)", DNA, &DivisionModel::statefreqpr, "Fixed",
         [](auto &m) { return Values(m.statefreqprFixed, 4); }, {0.1, 0.2, 0.3, 0.4}},
        {"prset shapepr=uniform(0.1,20)", DNA, &DivisionModel::shapepr, "Uniform",
         [](auto &m) { return Values(m.shapeprUniform, 2); }, {0.1, 20}},
        {"prset shapepr=exponential(4)", RESTRICTION, &DivisionModel::shapepr, "Exponential",
         [](auto &m) { return Values(&m.shapeprExponential, 1); }, {4}},
        {"prset shapepr=fixed(0.75)", PROTEIN, &DivisionModel::shapepr, "Fixed",
         [](auto &m) { return Values(&m.shapeprFixed, 1); }, {0.75}},
        {"prset pinvarpr=uniform(0,0.5)", DNA, &DivisionModel::pinvarpr, "Uniform",
         [](auto &m) { return Values(m.pinvarprUniform, 2); }, {0, 0.5}},
        {"prset pinvarpr=fixed(0)", DNA, &DivisionModel::pinvarpr, "Fixed",
         [](auto &m) { return Values(&m.pinvarprFixed, 1); }, {0}},
        {"prset ratecorrpr=uniform(-0.5,0.5)", DNA, &DivisionModel::ratecorrpr, "Uniform",
         [](auto &m) { return Values(m.ratecorrprUniform, 2); }, {-0.5, 0.5}},
        {"prset ratecorrpr=fixed(-0.3)", DNA, &DivisionModel::ratecorrpr, "Fixed",
         [](auto &m) { return Values(&m.ratecorrprFixed, 1); }, {-0.3}},
        {"prset covswitchpr=uniform(0,5)", DNA, &DivisionModel::covswitchpr, "Uniform",
         [](auto &m) { return Values(m.covswitchprUniform, 2); }, {0, 5}},
        {"prset covswitchpr=exponential(2)", DNA, &DivisionModel::covswitchpr, "Exponential",
         [](auto &m) { return Values(&m.covswitchprExponential, 1); }, {2}},
        {"prset covswitchpr=fixed(0.25,0.75)", DNA, &DivisionModel::covswitchpr, "Fixed",
         [](auto &m) { return Values(m.covswitchprFixed, 2); }, {0.25, 0.75}},
        // The rate-variation priors reach every type whose division can list
        // the parameter.
        {"prset applyto=(3) shapepr=fixed(2)", STANDARD, &DivisionModel::shapepr, "Fixed",
         [](auto &m) { return Values(&m.shapeprFixed, 1); }, {2}},
        {"prset applyto=(3) pinvarpr=uniform(0.1,0.4)", STANDARD, &DivisionModel::pinvarpr, "Uniform",
         [](auto &m) { return Values(m.pinvarprUniform, 2); }, {0.1, 0.4}},
        {"prset applyto=(4) pinvarpr=fixed(0.3)", RESTRICTION, &DivisionModel::pinvarpr, "Fixed",
         [](auto &m) { return Values(&m.pinvarprFixed, 1); }, {0.3}},
        {"prset applyto=(2) ratecorrpr=fixed(-0.4)", PROTEIN, &DivisionModel::ratecorrpr, "Fixed",
         [](auto &m) { return Values(&m.ratecorrprFixed, 1); }, {-0.4}},
        {"prset applyto=(2) covswitchpr=fixed(0.5,2)", PROTEIN, &DivisionModel::covswitchpr, "Fixed",
         [](auto &m) { return Values(m.covswitchprFixed, 2); }, {0.5, 2}},
        {"prset symdirihyperpr=uniform(1,5)", STANDARD, &DivisionModel::symdirihyperpr, "Uniform",
         [](auto &m) { return Values(m.symdirihyperprUniform, 2); }, {1, 5}},
        {"prset symdirihyperpr=exponential(3)", RESTRICTION, &DivisionModel::symdirihyperpr, "Exponential",
         [](auto &m) { return Values(&m.symdirihyperprExponential, 1); }, {3}},
        {"prset symdirihyperpr=fixed(2)", STANDARD, &DivisionModel::symdirihyperpr, "Fixed",
         [](auto &m) { return Values(&m.symdirihyperprFixed, 1); }, {2}},
        {"prset symdirihyperpr=fixed(inf)", RESTRICTION, &DivisionModel::symdirihyperpr, "Fixed",
         [](auto &m) { return Values(&m.symdirihyperprFixed, 1); }, {-1}},
        {"prset browncorrpr=uniform(-1,1)", CONTINUOUS, &DivisionModel::browncorrpr, "Uniform",
         [](auto &m) { return Values(m.browncorrprUniform, 2); }, {-1, 1}},
        {"prset browncorrpr=fixed(-0.5)", CONTINUOUS, &DivisionModel::browncorrpr, "Fixed",
         [](auto &m) { return Values(&m.browncorrprFixed, 1); }, {-0.5}},
        {"prset brownscalepr=uniform(0,50)", CONTINUOUS, &DivisionModel::brownscalepr, "Uniform",
         [](auto &m) { return Values(m.brownscaleprUniform, 2); }, {0, 50}},
        {"prset brownscalepr=gamma(2,4)", CONTINUOUS, &DivisionModel::brownscalepr, "Gamma",
         [](auto &m) { return Values(m.brownscaleprGamma, 2); }, {2, 4}},
        {"prset brownscalepr=gammamean(7)", CONTINUOUS, &DivisionModel::brownscalepr, "Gammamean",
         [](auto &m) { return Values(&m.brownscaleprGammamean, 1); }, {7}},
        {"prset brownscalepr=fixed(3)", CONTINUOUS, &DivisionModel::brownscalepr, "Fixed",
         [](auto &m) { return Values(&m.brownscaleprFixed, 1); }, {3}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        // Every row starts from the defaults. The row for m3omegapr=exponential depends on it: the
        // row before stores 0.05, 1, 3 as fixed ratios, and without the reset those would be found
        // instead of the defaults 0.1, 1, 2. The data types are set after the reset, on the fresh
        // records, because the options choose their divisions by type.
        ResetDivisionModels();
        SetDivisionDataTypes(0);
        auto run = Type(row.line);
        // A refused line ends the whole test here, since the checks below would then just compare
        // defaults.
        ASSERT_EQ(run.result, 0) << run.out;
        EXPECT_STREQ(Division(row.division).*row.field, row.word);
        // Compares doubles for exact equality, so a typed number must come out as the same double
        // as the literal in the row. That is why the spread of 5 over six rates is written as
        // 0.8333333333333333 and not as 5.0 / 6.
        EXPECT_EQ(row.values(Division(row.division)), row.expected);
    }
}

// A refused number leaves the division with what it held once the word
// was read: the old numbers of that word, or the word's reset values.
TEST_F(Prset, RefusedNumbersLeaveTheDivisionAsTheWordLeftIt) {
    // An optional line that is accepted, a second line that is refused, and the numbers expected
    // after both. An empty first line means that the expected numbers are the defaults.
    struct Row {
        const char *before;
        const char *line;
        const char *message;
        int division;
        Getter values;
        std::vector<double> expected;
    };
    // Getters that several rows share; the ones used by a single row or two are written in the row
    // itself.
    auto tratioFixed = [](auto &m) { return Values(&m.tratioprFixed, 1); };
    auto revmatFixed = [](auto &m) { return Values(m.revmatprFixed, 6); };
    auto shapeUniform = [](auto &m) { return Values(m.shapeprUniform, 2); };
    auto shapeFixed = [](auto &m) { return Values(&m.shapeprFixed, 1); };
    auto pinvarUniform = [](auto &m) { return Values(m.pinvarprUniform, 2); };
    auto pinvarFixed = [](auto &m) { return Values(&m.pinvarprFixed, 1); };
    auto ratecorrUniform = [](auto &m) { return Values(m.ratecorrprUniform, 2); };
    // Two behaviours are told apart by the expected numbers. Tratiopr and Omegapr go back to 1 as
    // soon as their word is read, so beta(2,3) followed by the refused beta(2,20000) leaves 1, 1.
    // Shapepr, Pinvarpr and others keep the old numbers, so uniform(0.1,20) outlasts a refused
    // uniform(0.1,60). In both cases the numbers accepted before the refused one are not stored
    // either: after fixed(1,2,3,4,5,200) no rate has changed. Limits are printed with two
    // decimals, so a small positive limit shows as 0.00 and 0.00001 is refused as being below it.
    const Row rows[] = {
        // The word resets the Tratio numbers, so the old 5 is gone.
        {"prset tratiopr=fixed(5)", "prset tratiopr=fixed(150)", "   Tratio cannot be greater than 100.00", DNA,
         tratioFixed, {1}},
        {"", "prset tratiopr=beta(0.00001,1)", "   Beta parameter cannot be less than 0.00", DNA,
         [](auto &m) { return Values(m.tratioprBeta, 2); }, {1, 1}},
        {"prset tratiopr=beta(2,3)", "prset tratiopr=beta(2,20000)",
         "   Beta parameter cannot be greater than 10000.00",
         DNA, [](auto &m) { return Values(m.tratioprBeta, 2); }, {1, 1}},
        {"prset omegapr=dirichlet(3,4)", "prset omegapr=dirichlet(3,20000)",
         "   Dirichlet parameter cannot be greater than 10000.00", DNA,
         [](auto &m) { return Values(m.omegaprDirichlet, 2); }, {1, 1}},
        {"", "prset omegapr=fixed(101)", "   Omega ratio cannot be greater than 100.00", DNA,
         [](auto &m) { return Values(&m.omegaprFixed, 1); }, {1}},
        // Revmatpr resets only its Dirichlet numbers.
        {"prset revmatpr=fixed(1,2,3,4,5,6)", "prset revmatpr=fixed(1,2,3,4,5,200)",
         "   Rate value cannot be greater than 100.00", DNA, revmatFixed, {1, 2, 3, 4, 5, 6}},
        {"prset revmatpr=fixed(1,2,3,4,5,6)", "prset revmatpr=fixed(0.001", "   Rate value cannot be less than 0.01",
         DNA, revmatFixed, {1, 2, 3, 4, 5, 6}},
        {"", "prset revmatpr=dirichlet(0.00001", "   Dirichlet parameter cannot be less than 0.00", DNA,
         [](auto &m) { return Values(m.revmatprDirichlet, 6); }, {1, 1, 1, 1, 1, 1}},
        {"prset shapepr=uniform(0.1,20)", "prset shapepr=uniform(0.1,60)",
         "   Upper value for uniform cannot be greater than 50.00", DNA, shapeUniform, {0.1, 20}},
        {"prset shapepr=uniform(0.1,20)", "prset shapepr=uniform(0.01,5)",
         "   Lower value for uniform cannot be less than 0.05", DNA, shapeUniform, {0.1, 20}},
        {"prset shapepr=uniform(0.1,20)", "prset shapepr=uniform(5,1)",
         "   Lower value for uniform should be greater than upper value", DNA, shapeUniform, {0.1, 20}},
        {"prset shapepr=uniform(0.1,20)", "prset shapepr=uniform(5,5)",
         "   Lower value for uniform should be greater than upper value", DNA, shapeUniform, {0.1, 20}},
        {"prset shapepr=fixed(2)", "prset shapepr=fixed(0.01)", "   Shape parameter cannot be less than 0.05", DNA,
         shapeFixed, {2}},
        {"prset shapepr=fixed(2)", "prset shapepr=fixed(60)", "   Shape parameter cannot be greater than 50.00", DNA,
         shapeFixed, {2}},
        {"prset pinvarpr=uniform(0.1,0.5)", "prset pinvarpr=uniform(0.2,1.5)",
         "   Upper value for uniform should be less than or equal to 1.0", DNA, pinvarUniform, {0.1, 0.5}},
        // A proportion of 1 would leave no site free to vary.
        {"prset pinvarpr=fixed(0.25)", "prset pinvarpr=fixed(1)",
         "   Value for Pinvar should be in the interval (0, 1)",
         DNA, pinvarFixed, {0.25}},
        {"prset pinvarpr=fixed(0.25)", "prset pinvarpr=fixed(1.5)",
         "   Value for Pinvar should be in the interval (0, 1)", DNA, pinvarFixed, {0.25}},
        {"prset ratecorrpr=uniform(-0.5,0.5)", "prset ratecorrpr=uniform(-2,0.5)",
         "   Lower value for uniform should be greater than or equal to -1.0", DNA, ratecorrUniform, {-0.5, 0.5}},
        {"prset ratecorrpr=uniform(-0.5,0.5)", "prset ratecorrpr=uniform(-0.5,2)",
         "   Upper value for uniform should be less than or equal to 1.0", DNA, ratecorrUniform, {-0.5, 0.5}},
        {"prset ratecorrpr=fixed(0.5)", "prset ratecorrpr=fixed(-2)",
         "   Value for Ratecorrpr should be in the interval (-1, +1)", DNA,
         [](auto &m) { return Values(&m.ratecorrprFixed, 1); }, {0.5}},
        {"prset browncorrpr=fixed(0.5)", "prset browncorrpr=fixed(1.5)",
         "   Value for Browncorrpr should be in the interval (-1, +1)", CONTINUOUS,
         [](auto &m) { return Values(&m.browncorrprFixed, 1); }, {0.5}},
        {"prset ny98omega1pr=beta(2,2)", "prset ny98omega1pr=beta(0,1)", "   Beta parameter should be greater than 0",
         DNA, [](auto &m) { return Values(m.ny98omega1prBeta, 2); }, {2, 2}},
        {"prset m3omegapr=fixed(0.1,1,3)", "prset m3omegapr=fixed(1,0.5,2)",
         "   The three omega values must be ordered, such that omega1 < omega2 < omega3", DNA,
         [](auto &m) { return Values(m.m3omegaprFixed, 3); }, {0.1, 1, 3}},
        {"prset m3omegapr=fixed(0.1,1,3)", "prset m3omegapr=fixed(1,1,2)",
         "   The three omega values must be ordered, such that omega1 < omega2 < omega3", DNA,
         [](auto &m) { return Values(m.m3omegaprFixed, 3); }, {0.1, 1, 3}},
        {"prset codoncatfreqs=fixed(0.2,0.3,0.5)", "prset codoncatfreqs=fixed(0.2,0.2,0.2)",
         "   Codon category frequencies must sum to 1", DNA,
         [](auto &m) { return Values(m.codoncatfreqsFixed, 3); }, {0.2, 0.3, 0.5}},
        // Improper or undefined priors.
        {"prset shapepr=exponential(2)", "prset shapepr=exponential(0)",
         "   Exponential parameter of Shapepr must be greater than 0", DNA,
         [](auto &m) { return Values(&m.shapeprExponential, 1); }, {2}},
        {"", "prset ny98omega3pr=exponential(0)", "   Exponential parameter of Ny98omega3pr must be greater than 0",
         DNA, [](auto &m) { return Values(&m.ny98omega3prExponential, 1); }, {1}},
        {"", "prset covswitchpr=exponential(0)", "   Exponential parameter of Covswitchpr must be greater than 0",
         DNA, [](auto &m) { return Values(&m.covswitchprExponential, 1); }, {1}},
        {"", "prset symdirihyperpr=exponential(0)",
         "   Exponential parameter of Symmetricbetapr must be greater than 0", STANDARD,
         [](auto &m) { return Values(&m.symdirihyperprExponential, 1); }, {2}},
        {"", "prset symdirihyperpr=fixed(0)",
         "   Symmetric Dirichlet parameter of Symmetricbetapr must be greater than 0", STANDARD,
         [](auto &m) { return Values(&m.symdirihyperprFixed, 1); }, {-1}},
        {"", "prset codoncatfreqs=dirichlet(1,0,1)", "   Dirichlet parameter of Codoncatfreqs must be greater than 0",
         DNA, [](auto &m) { return Values(m.codoncatfreqsDirichlet, 3); }, {1, 1, 1}},
        {"", "prset applyto=(1) statefreqpr=dirichlet(1,0,1,1)",
         "   Dirichlet parameter of Statefreqpr must be greater than 0",
         DNA, [](auto &m) { return Values(m.statefreqprDirichlet, 4); }, {1, 1, 1, 1}},
        {"", "prset brownscalepr=gamma(0,1)", "   Gamma parameter of Brownscalepr must be greater than 0",
         CONTINUOUS, [](auto &m) { return Values(m.brownscaleprGamma, 2); }, {1, 10}},
        {"", "prset brownscalepr=gamma(1,0)", "   Gamma parameter of Brownscalepr must be greater than 0",
         CONTINUOUS, [](auto &m) { return Values(m.brownscaleprGamma, 2); }, {1, 10}},
        {"", "prset brownscalepr=gammamean(0)", "   Gamma parameter of Brownscalepr must be greater than 0",
         CONTINUOUS, [](auto &m) { return Values(&m.brownscaleprGammamean, 1); }, {10}},
        // Tokens that are no number.
        {"prset tratiopr=fixed(5)", "prset tratiopr=fixed(1.2.3)", "   Could not read \"1.2.3\" as a number", DNA,
         tratioFixed, {1}},
        {"prset shapepr=fixed(2)", "prset shapepr=fixed(.)", "   Could not read \".\" as a number", DNA, shapeFixed,
         {2}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        ResetDivisionModels();
        SetDivisionDataTypes(0);
        // The preparing line has to be accepted, because the expected numbers are the ones it
        // stored, or the ones its word would have been reset from. Rows without such a line go
        // straight from the defaults to the refused line.
        if (row.before[0] != '\0') {
            ASSERT_EQ(Type(row.before).result, 0);
        }
        ExpectRefused(row.line, row.message);
        // Read after the refusal, so this shows what the failed line left behind and not just that
        // a message was printed.
        EXPECT_EQ(row.values(Division(row.division)), row.expected);
    }
}

// Options that do not fit a division's data pass over it; Applyto narrows
// the rest. The tree priors take every listed division.
TEST_F(Prset, ReachTheDivisionsOfTheirDataTypes) {
    // The divisions in a row are numbered from 1, unlike the division index in the tables above,
    // because they are compared with the result of DivisionsWithWord.
    struct Row {
        const char *line;
        PriorWordField field;
        const char *word;
        std::set<int> divisions;
    };
    // Where a set leaves divisions out, the row works because those hold a different word after
    // the reset; a word that is also the default would turn up in all of them. Applyto and the
    // data type both have to agree: applyto=(3-5) with statefreqpr gives 3 and 4, since division 5
    // is continuous and has no state frequencies. Ratepr is looked up as "Dirichlet" because that
    // is how the typed word variable is stored.
    const Row rows[] = {
        {"prset tratiopr=fixed(2)", &DivisionModel::tratiopr, "Fixed", {1}},
        {"prset revmatpr=fixed(1,1,1,1,1,1)", &DivisionModel::revmatpr, "Fixed", {1}},
        {"prset omegapr=fixed(2)", &DivisionModel::omegapr, "Fixed", {1}},
        {"prset ny98omega1pr=fixed(0.2)", &DivisionModel::ny98omega1pr, "Fixed", {1}},
        {"prset ny98omega3pr=fixed(3)", &DivisionModel::ny98omega3pr, "Fixed", {1}},
        {"prset m3omegapr=fixed(0.1,1,2)", &DivisionModel::m3omegapr, "Fixed", {1}},
        {"prset codoncatfreqs=fixed(0.2,0.3,0.5)", &DivisionModel::codoncatfreqs, "Fixed", {1}},
        {"prset statefreqpr=fixed(empirical)", &DivisionModel::statefreqpr, "Fixed", {1, 2, 3, 4}},
        {"prset shapepr=fixed(1)", &DivisionModel::shapepr, "Fixed", {1, 2, 3, 4}},
        {"prset pinvarpr=fixed(0.2)", &DivisionModel::pinvarpr, "Fixed", {1, 2, 3, 4}},
        {"prset ratecorrpr=fixed(0.2)", &DivisionModel::ratecorrpr, "Fixed", {1, 2}},
        {"prset covswitchpr=fixed(1,1)", &DivisionModel::covswitchpr, "Fixed", {1, 2}},
        {"prset symdirihyperpr=uniform(1,2)", &DivisionModel::symdirihyperpr, "Uniform", {3, 4}},
        {"prset ratepr=variable", &DivisionModel::ratepr, "Dirichlet", {1, 2, 3, 4}},
        {"prset aamodelpr=mixed", &DivisionModel::aamodelpr, "Mixed", {2}},
        {"prset browncorrpr=uniform(-1,1)", &DivisionModel::browncorrpr, "Uniform", {5}},
        {"prset brownscalepr=fixed(2)", &DivisionModel::brownscalepr, "Fixed", {5}},
        {"prset brlenspr=clock:uniform", &DivisionModel::brlenspr, "Clock", {1, 2, 3, 4, 5}},
        {"prset speciationpr=fixed(2)", &DivisionModel::speciationpr, "Fixed", {1, 2, 3, 4, 5}},
        {"prset extinctionpr=fixed(2)", &DivisionModel::extinctionpr, "Fixed", {1, 2, 3, 4, 5}},
        {"prset thetapr=fixed(2)", &DivisionModel::thetapr, "Fixed", {1, 2, 3, 4, 5}},
        {"prset growthpr=uniform(0,1)", &DivisionModel::growthpr, "Uniform", {1, 2, 3, 4, 5}},
        {"prset calwaitpr=fixed(1)", &DivisionModel::calwaitpr, "Fixed", {1, 2, 3, 4, 5}},
        {"prset applyto=(2-4) shapepr=fixed(1)", &DivisionModel::shapepr, "Fixed", {2, 3, 4}},
        {"prset applyto=(1,5) speciationpr=fixed(2)", &DivisionModel::speciationpr, "Fixed", {1, 5}},
        {"prset applyto=(3-5) statefreqpr=fixed(equal)", &DivisionModel::statefreqpr, "Fixed", {3, 4}},
        // An option before Applyto goes to every division.
        {"prset thetapr=fixed(2) applyto=(1)", &DivisionModel::thetapr, "Fixed", {1, 2, 3, 4, 5}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        ResetDivisionModels();
        SetDivisionDataTypes(0);
        auto run = Type(row.line);
        ASSERT_EQ(run.result, 0) << run.out;
        // Compares whole sets, so a division reached by mistake fails the row just as a missed one
        // does.
        EXPECT_EQ(DivisionsWithWord(row.field, row.word), row.divisions);
    }
}

// With no listed division of the option's type the numbers go nowhere and
// the list cannot go on.
TEST_F(Prset, NumbersWithoutATargetDivisionStopTheList) {
    // Division 2 holds protein data and Tratiopr fits DNA only, so no listed division can take the
    // 3 and the 4. The DNA division is the one to look at afterwards: it is where the numbers
    // would land if the list in Applyto were ignored, and it must still hold 1, 1.
    ExpectRefused("prset applyto=(2) tratiopr=beta(3,4)", "   Expecting  <number>");
    EXPECT_STREQ(Division(DNA).tratiopr, "Beta");
    EXPECT_EQ(Values(Division(DNA).tratioprBeta, 2), (std::vector<double>{1, 1}));
    // Continuous characters have no rate variation; standard and restriction
    // characters no rate correlation or covarion switching.
    ExpectRefused("prset applyto=(5) shapepr=uniform(1,2)", "   Expecting  <number>");
    ExpectRefused("prset applyto=(5) pinvarpr=uniform(0,0.5)", "   Expecting  <number>");
    // Divisions 3 to 5 are standard, restriction and continuous, so a whole range without a
    // fitting division is refused in the same way as a single one.
    ExpectRefused("prset applyto=(3-5) ratecorrpr=uniform(-0.5,0.5)", "   Expecting  <number>");
    ExpectRefused("prset applyto=(3-5) covswitchpr=fixed(1,2)", "   Expecting  <number>");
}

// A refused list of fixed frequencies leaves the division's fixed type and
// numbers alone; only committed numbers make the type "User".
TEST_F(Prset, RefusedFixedFrequenciesKeepTheFixedType) {
    // A function rather than a stored vector, so that each call reads the record as it is at that
    // moment.
    auto fixed = [&] { return Values(Division(DNA).statefreqprFixed, 4); };
    // Builds a state in which type and numbers come from different lines. The first line stores
    // four numbers and the type "User"; the second changes the type to "Equal" and leaves the
    // numbers in place. A refused list that touched the type or the numbers would therefore show
    // in one of the checks below. The single letter e is read as Equal, although Empirical begins
    // with it too.
    ASSERT_EQ(Type("prset applyto=(1) statefreqpr=fixed(0.1,0.2,0.3,0.4)").result, 0);
    EXPECT_STREQ(Division(DNA).statefreqprFixedType, "User");
    ASSERT_EQ(Type("prset applyto=(1) statefreqpr=fixed(e)").result, 0);
    EXPECT_STREQ(Division(DNA).statefreqprFixedType, "Equal");

    // Each list breaks one rule. The first has the right length but sums to 1.05. The second and
    // the third sum to 1 but hold two and five numbers for four states, so the extra 0 at the end
    // is counted although it adds nothing to the sum.
    struct Row {
        std::string line;
        const char *message;
    } rows[] = {
        {"prset applyto=(1) statefreqpr=fixed(0.25,0.25,0.25,0.3)", "   State frequencies do not sum to 1.0"},
        {"prset applyto=(1) statefreqpr=fixed(0.5,0.5)", "   Found 2 state frequencies but expecting 4"},
        {"prset applyto=(1) statefreqpr=fixed(0.25,0.25,0.25,0.25,0)", "   Found 5 state frequencies but expecting 4"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        ExpectRefused(row.line, row.message);
        // The records are not reset between these rows, so each refusal also has to leave the
        // state intact for the next row. The word stays "Fixed", as the refused lines name the
        // same word.
        EXPECT_STREQ(Division(DNA).statefreqpr, "Fixed");
        EXPECT_STREQ(Division(DNA).statefreqprFixedType, "Equal");
        EXPECT_EQ(fixed(), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    }
}

// The pending list holds 200 numbers; the 201st is refused, not stored.
TEST_F(Prset, StateFrequencyListsStopAtTheirStore) {
    // Builds a line with the given count of frequencies, all 0.005. With 200 of them the sum is 1,
    // so it is the count that such a list is refused for.
    auto list = [](int count) {
        std::string line = "prset statefreqpr=fixed(";
        for (int i = 0; i < count; i++)
            line += i == 0 ? "0.005" : ",0.005";
        return line + ")";
    };
    // A list of 200 still fits, so it is read to its end and fails at the later check against the
    // four states of the DNA division. One number more is stopped while the list is being read,
    // which gives a different message.
    auto full = Type(list(200));
    EXPECT_TRUE(Has(full.out, "   Found 200 state frequencies but expecting 4")) << full.out;
    ExpectRefused(list(201), "   Statefreqpr takes at most 200 numbers");
    // Neither list may leave anything behind: the fixed frequencies are still the zeros that they
    // start from.
    EXPECT_EQ(Values(Division(DNA).statefreqprFixed, 4), (std::vector<double>{0, 0, 0, 0}));

    // The Dirichlet list has its own count check and message. Three numbers are neither the single
    // number that is spread over the states nor one for each of the four, so the stored count
    // stays 0.
    auto dirichlet = Type("prset statefreqpr=dirichlet(1,2,3)");
    EXPECT_TRUE(Has(dirichlet.out, "   Found 3 dirichlet parameters but expecting 4")) << dirichlet.out;
    EXPECT_EQ(Division(DNA).numStatefreqprDirichlet, 0);
}

TEST_F(Prset, AminoAcidModelPriorFixedOrMixture) {
    const DivisionModel &m = Division(PROTEIN);
    // The ten weights are typed as probabilities and kept as natural logarithms, so 0.1 is
    // expected as about -2.3026.
    ASSERT_EQ(Type("prset aamodelpr=mixed(0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1)").result, 0);
    for (double x : m.aamodelprMixed)
        EXPECT_DOUBLE_EQ(x, LN_TENTH);

    // Exponential(x) gives the log weight itself; a probability of 0 the
    // smallest log weight.
    auto run = Type("prset aamodelpr=mixed(0.5,0,exponential(-2),exp(3),1,1,1,1,1,1)");
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_STREQ(m.aamodelpr, "Mixed");
    EXPECT_DOUBLE_EQ(m.aamodelprMixed[0], LN_HALF);
    EXPECT_EQ(Values(m.aamodelprMixed + 1, 9), (std::vector<double>{-1e9, -2, 3, 0, 0, 0, 0, 0, 0}));

    // Nine weights are too few and eleven too many, and the eleventh is refused whether it is a
    // plain number or an exponential. The mixed lists here begin with 1, whose logarithm is 0, so
    // the check that the first weight is still ln 0.5 would notice if a refused list were stored.
    struct Row {
        const char *line;
        const char *message;
    } refused[] = {
        {"prset aamodelpr=mixed(1,1,1,1,1,1,1,1,1)", "   Too few arguments in Aamodelpr"},
        {"prset aamodelpr=mixed(1,1,1,1,1,1,1,1,1,1,1)", "   Too many arguments in Aamodelpr"},
        {"prset aamodelpr=mixed(1,1,1,1,1,1,1,1,1,1,exp(1))", "   Too many arguments in Aamodelpr"},
        {"prset aamodelpr=mixed(1,uniform(1),1,1,1,1,1,1,1,1)", "   Invalid argument \"uniform\""},
        {"prset aamodelpr=fixed(xyz)", "   Invalid amino acid model"},
        {"prset aamodelpr=both", "   Invalid Aamodelpr argument"},
    };
    for (const Row &row : refused) {
        SCOPED_TRACE(row.line);
        ExpectRefused(row.line, row.message);
        EXPECT_DOUBLE_EQ(m.aamodelprMixed[0], LN_HALF);
    }

    // A prefix takes the first model in the list that it agrees with.
    struct Model {
        const char *line;
        const char *model;
    } models[] = {
        {"prset aamodelpr=fixed(wag)", "Wag"},   {"prset aamodelpr=fixed(m)", "Mtrev"},
        {"prset aamodelpr=fixed(mtm)", "Mtmam"}, {"prset aamodelpr=fixed(BLOSS)", "Blossum"},
        {"prset aamodelpr=fixed(g)", "Gtr"},
    };
    for (const Model &row : models) {
        SCOPED_TRACE(row.line);
        // These lines change the word from "Mixed" to "Fixed" and store the model name in a field
        // of its own, so both are checked.
        ASSERT_EQ(Type(row.line).result, 0);
        EXPECT_STREQ(m.aamodelpr, "Fixed");
        EXPECT_STREQ(m.aamodel, row.model);
    }
    auto mixedOnFixed = Type("prset aamodelpr=fixed(1");
    EXPECT_EQ(mixedOnFixed.result, 1);
}

TEST_F(Prset, InfiniteSymmetricDirichletNeedsTheFixedWord) {
    // Stores 2 first because the default is already -1; without this line the checks below would
    // pass even if Infinity were ignored.
    ASSERT_EQ(Type("prset symdirihyperpr=fixed(2)").result, 0);
    auto run = Type("prset symdirihyperpr=fixed(Infinity)");
    ASSERT_EQ(run.result, 0) << run.out;
    // The line has no Applyto, so it reaches both types that use this prior, standard and
    // restriction. The message counts from 1 and so speaks of partition 3 where the index is 2.
    EXPECT_EQ(Division(STANDARD).symdirihyperprFixed, -1.0);
    EXPECT_EQ(Division(RESTRICTION).symdirihyperprFixed, -1.0);
    EXPECT_TRUE(Has(run.out, "   Setting Symmetricbetapr to Beta(Infinity) for partition 3")) << run.out;

    // Infinity is understood after the word Fixed but not as a bound of a uniform. The line ends
    // at inf because reading stops there.
    ExpectRefused("prset symdirihyperpr=uniform(inf", "   Problem setting Symmetricbetapr");
}

TEST_F(Prset, SeqerrorHasNoSetting) {
    auto run = Type("prset seqerror=0.1");
    EXPECT_EQ(run.result, 1);
    // The whole output is compared, so no second message may be printed for the same line.
    EXPECT_EQ(run.out, "   Error when setting parameter \"Seqerror\" (2)\n");
}

// Uses no fixture, so nothing loads a matrix, and one left by an earlier test is deleted first.
// The parameter table is filled here so that the option name is known and the refusal comes from
// the lack of a matrix.
TEST(PrsetWithoutMatrix, IsRefused) {
    prsettest::DeleteQuietly();
    InitParmTable();
    ExpectRefused("prset tratiopr=fixed(2)", "   A matrix must be specified before the model can be defined");
}

// Has its own fixture with three divisions that all take a rate multiplier. In the mixed file the
// continuous division takes none, so positions in a typed list would be harder to match with
// divisions.
class RateMultipliers : public prsettest::PrsetOn {
  protected:
    void SetUp() override { prsettest::LoadFixture("prset_dna3.nex"); }
};

// Each listed division takes one Dirichlet number, in division order.
TEST_F(RateMultipliers, OneNumberPerListedDivision) {
    auto all = Type("prset ratepr=dirichlet(1,2,3)");
    ASSERT_EQ(all.result, 0) << all.out;
    EXPECT_TRUE(Has(all.out, "   Setting Ratepr to Dirichlet(1.00,2.00,3.00) for partitions 1, 2, and 3")) << all.out;
    // The numbers follow the listed divisions and not the division index: 2 goes to division 1 and
    // 4 to division 3. Division 2 is passed over and keeps the 2 from the line before, which gives
    // 2, 2, 4. These values have to be read before the next lines, whose words set numbers again.
    auto listed = Type("prset applyto=(1,3) ratepr=dirichlet(2,4)");
    ASSERT_EQ(listed.result, 0) << listed.out;
    EXPECT_TRUE(Has(listed.out, "   Setting Ratepr to Dirichlet(2.00,4.00) for partitions 1, and 3")) << listed.out;
    EXPECT_EQ(divisionModels[0].rateprDirichlet, 2.0);
    EXPECT_EQ(divisionModels[1].rateprDirichlet, 2.0);
    EXPECT_EQ(divisionModels[2].rateprDirichlet, 4.0);

    // The list ends where the last listed division has its number.
    ExpectRefused("prset applyto=(2) ratepr=dirichlet(5,6)", "   Expecting  )");

    // The message shows the number with six decimals, so the refused value can be recognised,
    // unlike a limit printed as 0.00.
    ExpectRefused("prset ratepr=dirichlet(0.00001)", "   Ratemultiplier Dirichlet parameter 0.000010 out of range");

    // Every word sets the numbers back to 1.
    ASSERT_EQ(Type("prset ratepr=variable").result, 0);
    // Goes through all three divisions because this line has no Applyto. The word variable is
    // stored as "Dirichlet", so the stored word is the same as after the lists above, and it is
    // the number 1 that marks the plain form.
    for (int d = 0; d < 3; d++) {
        EXPECT_STREQ(divisionModels[d].ratepr, "Dirichlet");
        EXPECT_EQ(divisionModels[d].rateprDirichlet, 1.0);
    }
}

} // namespace
