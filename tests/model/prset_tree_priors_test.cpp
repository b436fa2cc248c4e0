/*
 * Types Prset commands for tree priors at division 0 of a loaded DNA matrix and checks the outcome
 * in two places: the reported result and message, and the fields the command stored. Most tests
 * walk a table of rows, each giving a line and the state it must leave. The model, its division
 * settings and the constraint count are global, so a row sees what earlier rows stored unless the
 * loop resets the division first. Refusals are checked as closely as acceptances, since a refused
 * line may still have changed part of the prior.
 */
#include <gtest/gtest.h>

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

// m is bound when the fixture object is built, before SetUp loads the matrix. The tests therefore
// rely on element 0 staying in place through loading and through every reset.
class TreePriors : public prsettest::PrsetOn {
  protected:
    void SetUp() override { prsettest::LoadFixture("prset_dna.nex"); }
    DivisionModel &m = divisionModels[0];
};

// Turns the zero-based flags into the one-based numbers used in commands: flags set at 0 and 2
// come back as {1, 3}. Only a flag equal to 1 counts, and a set lets a row be compared without
// regard to order.
std::set<int> EnforcedConstraints(const DivisionModel &m) {
    std::set<int> numbers;
    for (int k = 0; k < MAX_MODEL_CONSTRAINTS; k++)
        if (m.topologyprConstraints[k] == 1)
            numbers.insert(k + 1);
    return numbers;
}

// The order of the lines fixes the numbers, so c1 is 1, c2 is 2 and c3 is 3. The ASSERT macros
// need a void function, and a failure here leaves only this helper, not the calling test.
void DefineThreeConstraints() {
    for (const char *line : {"constraint c1 1 = 1 2", "constraint c2 1 = 3 4", "constraint c3 0.5 = 1 3"})
        ASSERT_EQ(Type(line).result, 0) << line;
    ASSERT_EQ(constraintCount, 3);
}

// The rows run without a reset, so each accepted list must replace the one before it: "(c2)"
// follows "(1-3)" and has to leave only 2. Names match whatever their case, numbers and names mix,
// and a range includes both ends.
TEST_F(TreePriors, ConstraintListsByNumberRangeAndName) {
    DefineThreeConstraints();
    struct Row {
        const char *list;
        std::set<int> enforced;
    } rows[] = {
        {"(1,3)", {1, 3}}, {"(1-3)", {1, 2, 3}}, {"(c2)", {2}},    {"(C3,1)", {1, 3}},
        {"(2,c1)", {1, 2}}, {"(3,2-3)", {2, 3}}, {"(2-2)", {2}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.list);
        auto run = Type(std::string("prset topologypr=constraints") + row.list);
        ASSERT_EQ(run.result, 0) << run.out;
        EXPECT_STREQ(m.topologypr, "Constraints");
        EXPECT_EQ(EnforcedConstraints(m), row.enforced);
        // The count is of distinct constraints. In "(3,2-3)" the 3 is given twice, yet the set is
        // {2, 3} and the count 2.
        EXPECT_EQ(m.numTopologyprConstraints, static_cast<int>(row.enforced.size()));
    }
}

// The word clears the flags; a list refused before its ")" leaves the
// count as the last accepted list left it, while a list that names no
// constraint is stored, count 0, and then refused. Uniform keeps the count.
TEST_F(TreePriors, RefusedConstraintListsKeepTheCount) {
    DefineThreeConstraints();
    struct Row {
        const char *list;
        const char *message;
        // Count expected after the refusal. The 2 comes from the accepted "(1,3)" typed before
        // each row; "(3-1)" spans nothing, so it ends with 0.
        int count;
    } rows[] = {
        {"(4)", "   Constraint number is too large", 2},
        {"(0)", "   Constraint number must be at least 1", 2},
        {"(1,0)", "   Constraint number must be at least 1", 2},
        {"(nope)", "   Could not find constraint named nope", 2},
        {"(c)", "   Could not find constraint named c", 2},
        {"(3-1)", "   No constraints have been defined", 0},
        {"(1.5)", "   Could not read \"1.5\" as a whole number", 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.list);
        // Sets a known start with two flags and a count of 2. Without it, the 0 left by "(3-1)"
        // would carry over into the "(1.5)" row, which expects 2.
        ASSERT_EQ(Type("prset topologypr=constraints(1,3)").result, 0);
        ExpectRefused(std::string("prset topologypr=constraints") + row.list, row.message);
        EXPECT_STREQ(m.topologypr, "Constraints");
        // No flag may survive, neither 1 and 3 from the accepted list nor the valid 1 that comes
        // before the bad number in "(1,0)".
        EXPECT_EQ(EnforcedConstraints(m), std::set<int>{});
        EXPECT_EQ(m.numTopologyprConstraints, row.count);
    }
    ASSERT_EQ(Type("prset topologypr=constraints(1,3)").result, 0);
    ASSERT_EQ(Type("prset topologypr=uniform").result, 0);
    EXPECT_STREQ(m.topologypr, "Uniform");
    EXPECT_EQ(m.numTopologyprConstraints, 2);
}

// This test defines no constraint, so number 1 draws the message about none being defined instead
// of the one about a number too large. It needs a fixture load that leaves no constraints from
// earlier tests.
TEST_F(TreePriors, ConstraintsNeedDefinedConstraints) {
    ExpectRefused("prset topologypr=constraints(1)", "   No constraints have been defined");
}

// Each row lists all five settings, so it also checks what the line must leave alone:
// exponential(20) keeps the uniform bounds at 0.000001 and 10. Shortened words such as "u:u" and
// "c:coal" must select the same priors as the full ones.
TEST_F(TreePriors, BranchLengthFamiliesAndTheirForms) {
    struct Row {
        const char *line;
        const char *brlenspr, *unconstrainedpr, *clockpr;
        std::vector<double> uniform;
        double exponential;
    } rows[] = {
        {"prset brlenspr=unconstrained:exponential(20)", "Unconstrained", "Exponential", "Uniform", {0.000001, 10}, 20},
        {"prset brlenspr=unconstrained:uniform(0,5)", "Unconstrained", "Uniform", "Uniform", {0, 5}, 10},
        {"prset brlenspr=u:u(0.000001,2)", "Unconstrained", "Uniform", "Uniform", {0.000001, 2}, 10},
        {"prset brlenspr=clock:b", "Clock", "Exponential", "Birthdeath", {0.000001, 10}, 10},
        {"prset brlenspr=c:coal", "Clock", "Exponential", "Coalescence", {0.000001, 10}, 10},
        {"prset brlenspr=clock:uniform", "Clock", "Exponential", "Uniform", {0.000001, 10}, 10},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        // Returns the division to its starting values for each row. Otherwise the 20 stored by the
        // first row would still be there in the second, which expects 10.
        ResetDivisionModels();
        SetDivisionDataTypes(0);
        auto run = Type(row.line);
        ASSERT_EQ(run.result, 0) << run.out;
        EXPECT_STREQ(m.brlenspr, row.brlenspr);
        EXPECT_STREQ(m.unconstrainedpr, row.unconstrainedpr);
        EXPECT_STREQ(m.clockpr, row.clockpr);
        EXPECT_EQ(Values(m.brlensprUniform, 2), row.uniform);
        EXPECT_EQ(m.brlensprExponential, row.exponential);
    }
}

// No reset is made between rows, so a number stored by one refused line would also fail the rows
// after it. Only the numbers are checked, not the prior words. A lower bound of 0.5 is refused
// although 0.000001 is accepted above, and equal bounds such as (0,0) are refused too.
TEST_F(TreePriors, RefusedBranchLengthPriorsKeepTheirNumbers) {
    struct Row {
        const char *line;
        const char *message;
    } rows[] = {
        {"prset brlenspr=unconstrained:uniform(0.5,5)", "   Lower value for uniform must equal 0.0"},
        {"prset brlenspr=unconstrained:uniform(0,0)", "   Lower value for uniform should be greater than upper value"},
        {"prset brlenspr=unconstrained:exponential(0)", "   Exponential parameter of Brlenspr must be greater than 0"},
        {"prset brlenspr=unconstrained:gamma(1)", "   Do not understand gamma"},
        {"prset brlenspr=clock:yule", "   Do not understand yule"},
        {"prset brlenspr=relaxed:uniform", "   Invalid Brlenspr argument"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        ExpectRefused(row.line, row.message);
        EXPECT_EQ(Values(m.brlensprUniform, 2), (std::vector<double>{0.000001, 10}));
        EXPECT_EQ(m.brlensprExponential, 10.0);
    }
}

// Zero is judged prior by prior: a fixed speciation rate, theta or clock waiting time of 0 is
// refused, while extinction and growth accept it. Sampleprob takes values above 0 up to and
// including 1.
TEST_F(TreePriors, ClockPriorNumbersAndTheirChecks) {
    struct Row {
        const char *line;
        int accepted;
        const char *message;
        // Points into m, so the table can be built once, before the resets, and the value is read
        // only after the row's command has run. A refused row expects the value from before the
        // command.
        const double *field;
        double expected;
    } rows[] = {
        {"prset speciationpr=exponential(2)", 1, "   Setting Speciationpr to Exponential(2.00)",
         &m.speciationprExponential, 2},
        {"prset speciationpr=uniform(1,4)", 1, "   Setting Speciationpr to Uniform(1.00,4.00)",
         &m.speciationprUniform[1],
         4},
        {"prset speciationpr=fixed(0)", 0, "   Speciation rate cannot be fixed to 0.0", &m.speciationprFixed, 1},
        {"prset extinctionpr=fixed(0)", 1, "   Setting Extinctionpr to Fixed(0.00)", &m.extinctionprFixed, 0},
        {"prset extinctionpr=uniform(3,1)", 0, "   Lower value for uniform should be greater than upper value",
         &m.extinctionprUniform[0], 0},
        {"prset thetapr=fixed(0)", 0, "   Theta cannot be fixed to 0.0", &m.thetaprFixed, 1},
        {"prset thetapr=fixed(2)", 1, "   Setting Thetapr to Fixed(2.00)", &m.thetaprFixed, 2},
        {"prset thetapr=exponential(0)", 0, "   Exponential parameter of Thetapr must be greater than 0",
         &m.thetaprExponential, 1},
        {"prset growthpr=fixed(0.5)", 1, "   Setting Growthpr to Fixed(0.50)", &m.growthprFixed, 0.5},
        {"prset growthpr=fixed(0)", 1, "   Setting Growthpr to Fixed(0.00)", &m.growthprFixed, 0},
        {"prset calwaitpr=fixed(0)", 0, "   Clock waiting time cannot be fixed to 0.0", &m.calwaitprFixed, 0},
        {"prset calwaitpr=uniform(1,2)", 1, "   Setting Calwaitpr to Uniform(1.00,2.00)", &m.calwaitprUniform[0], 1},
        {"prset sampleprob=0", 0, "   Invalid Sampleprob argument (should be between 0 and 1)", &m.sampleprob, 1},
        {"prset sampleprob=1.5", 0, "   Invalid Sampleprob argument (should be between 0 and 1)", &m.sampleprob, 1},
        {"prset sampleprob=0.25", 1, "   Setting Sampleprob to 0.25", &m.sampleprob, 0.25},
        {"prset sampleprob=1", 1, "   Setting Sampleprob to 1.00", &m.sampleprob, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        ResetDivisionModels();
        SetDivisionDataTypes(0);
        // Gives these two fields a known start after the reset: the refused calwaitpr row expects
        // 0, and uniform(1,2) has to raise the lower bound from 0 to 1.
        m.calwaitprFixed = 0.0;
        m.calwaitprUniform[0] = 0.0;
        auto run = Type(row.line);
        // Typed lines report 0 for success and 1 for an error, the reverse of the accepted flag.
        EXPECT_EQ(run.result, row.accepted ? 0 : 1);
        EXPECT_TRUE(Has(run.out, row.message)) << run.out;
        EXPECT_EQ(*row.field, row.expected);
    }
}

} // namespace
