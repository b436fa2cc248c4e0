// Constraint and Calibrate on the mixed fixture (taxa A t2 t3 t4 t5): the
// log weights against their closed forms, the member bits, the ages, and
// what a refusal leaves behind.
#include <cmath>
#include <string>
#include <vector>

#include "interpreter/constraints.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/sets_support.h"

namespace {

using setstest::ExpectRefused;
using setstest::HasLine;
using setstest::SetsTest;
using setstest::Type;
using setstest::WithBit;
using Members = std::vector<int>;

class ConstraintTest : public SetsTest {};

// Numbers, from 1, of the taxa whose entry in constraints has the bit of constraint k. Constraint
// 1 is mask 1 and constraint 8 is mask 128.
Members Constraint(int k) { return WithBit(constraints, ntax, 1 << (k - 1)); }

TEST_F(ConstraintTest, WeightsAndMembers) {
    // A plain weight is stored as its logarithm, so 0.5 becomes log(0.5), while exp(x) gives x
    // itself. A weight of 0 has no finite logarithm and is stored as -1000000. The list 1-5\2 t2
    // takes 1, 3 and 5 by steps of two and then adds 2.
    struct Case {
        const char *command;
        double lnPrior;
        Members members;
    } cases[] = {
        {"constraint c1 0.5 = 1 2 3;", std::log(0.5), {1, 2, 3}},
        {"constraint c2 0 = 1 2;", -1000000.0, {1, 2}},
        {"constraint c3 exp(-2) = A t2;", -2.0, {1, 2}},
        {"constraint c4 EXP(3.25) = 4-5;", 3.25, {4, 5}},
        {"constraint c5 1 = 1-5\\2 t2;", 0.0, {1, 2, 3, 5}},
        {"constraint c6 2.5 = 2 3;", std::log(2.5), {2, 3}},
        {"constraint c7 e(1) = 3 4;", 1.0, {3, 4}},
    };
    ASSERT_EQ(Type({"taxset pair = 2 3;"}).result, 0);
    int k = 0;
    // The constraints pile up in one session, so k is both the expected count and the bit that the
    // newest one must own.
    for (const Case &c : cases) {
        auto run = Type({c.command});
        ASSERT_EQ(run.result, 0) << c.command << "\n" << run.out;
        ++k;
        EXPECT_EQ(constraintCount, k);
        EXPECT_DOUBLE_EQ(constraintLnPrior[k - 1], c.lnPrior) << c.command;
        EXPECT_EQ(Constraint(k), c.members) << c.command;
    }
    char name[NAME_COPY_SIZE];
    ASSERT_EQ(CopyNthName(constraintNames, name, 7), 0);
    EXPECT_STREQ(name, "c7");
    ASSERT_EQ(Type({"constraint bysets 1 = pair;"}).result, 0);
    EXPECT_EQ(Constraint(8), (Members{2, 3}));
}

TEST_F(ConstraintTest, TrivialAndEmptyConstraints) {
    // Four of five taxa leave a single one on the other side, a split every unrooted tree has. The
    // command only remarks on it: the result is 0 and the constraint counts. A lone taxon is the
    // same case seen from the other side, while three against two is a real restriction.
    auto four = Type({"constraint c 1 = 1-4;"});
    ASSERT_EQ(four.result, 0) << four.out;
    EXPECT_TRUE(HasLine(four.out, "   This is a trivial constraint for unrooted trees")) << four.out;
    auto one = Type({"constraint d 1 = t3;"});
    EXPECT_TRUE(HasLine(one.out, "   This is a trivial constraint for unrooted trees")) << one.out;
    auto three = Type({"constraint e 1 = 1-3;"});
    EXPECT_FALSE(HasLine(three.out, "   This is a trivial constraint for unrooted trees")) << three.out;
    EXPECT_EQ(constraintCount, 3);

    // The range 4-2 runs downwards and so yields no taxon. Unlike the trivial constraints above,
    // these two are refused and the count stays at 3.
    struct Case {
        const char *command;
        const char *message;
    } cases[] = {
        {"constraint f 1 = 1-5;", "   This constraint includes all taxa and will not be defined"},
        {"constraint f 1 = 4-2;", "   This constraint does not include any taxa and will not be defined"},
    };
    for (const Case &c : cases) {
        ExpectRefused(c.command, c.message);
        EXPECT_EQ(constraintCount, 3);
    }
    // The refused name was taken back, so f is free and lands fourth.
    ASSERT_EQ(Type({"constraint f 1 = 2 3;"}).result, 0);
    // Positions in a name list start at 1, as constraint numbers do.
    int index = 0;
    ASSERT_EQ(FindNameInList("f", constraintNames, &index), 0);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(Constraint(4), (Members{2, 3}));
}

TEST_F(ConstraintTest, RefusalsBeforeTheList) {
    ASSERT_EQ(Type({"constraint kept 0.5 = 1 2;"}).result, 0);
    // Each row breaks a different part of the command: weight, name or taxon list. KEPT clashes
    // with kept because names are compared without regard to case.
    struct Case {
        const char *command;
        const char *message;
    } cases[] = {
        {"constraint c = 1 2;", "   Expecting  <name> or <number>"},
        {"constraint c often = 1 2;", "   Do not understand often"},
        {"constraint c 1.2.3 = 1 2;", "   Invalid constraint weight \"1.2.3\""},
        {"constraint KEPT 1 = 1 2;", "   Constraint name has been used previously"},
        {"constraint c 1 = 1 6;", "   Taxon number 6 is out of range (should be between 1 and 5)"},
        {"constraint c 1 = 2\\2;", "   Improperly formatted constraint"},
        {"constraint c 1 = nobody;", "   Could not find a taxset called nobody"},
    };
    for (const Case &c : cases) {
        ExpectRefused(c.command, c.message);
        EXPECT_EQ(constraintCount, 1) << c.command;
        // Constraint 2 would be the next one. In the list "1 6" taxon 1 comes before the number
        // that is refused, and even then its bit must not stay set.
        EXPECT_EQ(Constraint(2), Members{}) << c.command;
    }
    EXPECT_EQ(Constraint(1), (Members{1, 2}));
    EXPECT_DOUBLE_EQ(constraintLnPrior[0], std::log(0.5));
}

TEST_F(ConstraintTest, ThirtyConstraintsAtMost) {
    for (int k = 1; k <= MAX_SETS; k++)
        ASSERT_EQ(Type({"constraint c" + std::to_string(k) + " 1 = 1 2;"}).result, 0) << k;
    auto run = Type({"constraint c31 1 = 1 2;"});
    EXPECT_TRUE(HasLine(run.out, "   You cannot define more than 30 constraints")) << run.out;
    EXPECT_EQ(constraintCount, MAX_SETS);
    // The last constraint allowed owns bit 29, which still fits below the sign bit of a 32-bit
    // int.
    EXPECT_EQ(Constraint(30), (Members{1, 2}));
}

TEST_F(ConstraintTest, CalibrateDatesTaxaAndConstraints) {
    ASSERT_EQ(Type({"constraint c1 1 = 1 2;"}).result, 0);
    // One command takes several pairs, and a name may be that of a taxon or of a constraint. The
    // age arrays count from 0, so t2 is taxaAges[1] and c1 is constraintAges[0].
    auto run = Type({"calibrate t2 = 10 c1 = 20.5;"});
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_TRUE(HasLine(run.out, "   Calibrating (dating) nodes")) << run.out;
    EXPECT_DOUBLE_EQ(taxaAges[1], 10.0);
    EXPECT_DOUBLE_EQ(constraintAges[0], 20.5);
    // An age of -1 stands for "not dated". Calibrating to 0 takes an age back to that value
    // instead of storing 0.
    EXPECT_DOUBLE_EQ(taxaAges[0], -1.0);
    ASSERT_EQ(Type({"calibrate t2 = 0;"}).result, 0);
    EXPECT_DOUBLE_EQ(taxaAges[1], -1.0);

    // A later refusal keeps the ages of the pairs before it.
    auto partly = Type({"calibrate t3 = 4 nobody = 2;"});
    EXPECT_EQ(partly.result, 1);
    EXPECT_TRUE(HasLine(partly.out, "   No taxon or constraint named nobody found")) << partly.out;
    EXPECT_DOUBLE_EQ(taxaAges[2], 4.0);
    auto bad = Type({"calibrate t4 = 1.2.3;"});
    EXPECT_TRUE(HasLine(bad.out, "   Invalid age \"1.2.3\"")) << bad.out;
    EXPECT_DOUBLE_EQ(taxaAges[3], -1.0);

    // The name t5 now belongs to the fifth taxon and to constraint 2. Calibrate does not pick one
    // of them, so both ages must stay at -1.
    ASSERT_EQ(Type({"constraint t5 1 = 3 4;"}).result, 0);
    auto both = Type({"calibrate t5 = 3;"});
    EXPECT_EQ(both.result, 1);
    EXPECT_TRUE(HasLine(both.out, "   Both a taxon and a constraint named t5 -- please rename one")) << both.out;
    EXPECT_DOUBLE_EQ(taxaAges[4], -1.0);
    EXPECT_DOUBLE_EQ(constraintAges[1], -1.0);
}

TEST(ConstraintsWithoutMatrix, EachCommandNeedsAMatrix) {
    // Other tests in this process may have left a matrix in the globals. Both messages are looked
    // for in the output of one run, so the first refusal must not keep the second command from
    // being tried.
    setstest::DeleteQuietly();
    auto run = Type({"constraint c 1 = 1 2;", "calibrate t1 = 2;"});
    EXPECT_TRUE(HasLine(run.out, "   A matrix must be specified before constraints can be defined")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "   A matrix must be specified before you can calibrate nodes")) << run.out;
}

} // namespace
