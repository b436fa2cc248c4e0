/*
 * Compares log prior terms with reference numbers and checks the birth-death, coalescence and
 * omega formulas on their own. For a reference case with a fixture, PrepareState loads the data
 * and fills chain 0 from a fixed seed, then WriteState overwrites the values the case lists, and
 * only then are terms computed. That order matters, because filling after writing would replace
 * the reference state with drawn values. The birth-death tests need no chain state: they call the
 * term functions directly through NodeFactor and compare them with reference values, a numerical
 * integral and closed forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "likelihood/chain_trees.h"
#include "likelihood/param_setup.h"
#include "likelihood/run_data_support.h"
#include "likelihood/starting_values.h"
#include "mcmc/priors.h"
#include "model/link_table.h"

namespace {

// The reference lies beside these tests; the reader takes paths below
// tests/likelihood/data.
std::vector<rundata::ReferenceCase> PriorCases() {
    return rundata::ReadReference("../../mcmc/data/prior_reference.txt");
}

// Keeps only the cases that name a fixture, since PrepareState has to load one. BirthDeathPrior
// searches the full list instead.
std::vector<rundata::ReferenceCase> StateCases() {
    std::vector<rundata::ReferenceCase> cases;
    for (const rundata::ReferenceCase &c : PriorCases())
        if (!c.fixture.empty())
            cases.push_back(c);
    return cases;
}

// Returns 0 on success and 1 if an early step fails, in which case the later steps are skipped.
// Both fill calls take the same seed variable by pointer, so the tree fill starts from whatever
// the first fill leaves in it.
rundata::StepOutcome PrepareState(const rundata::ReferenceCase &c) {
    paramsetup::PrepareData(c.fixture, c.commands);
    return rundata::Capture([] {
        int seed = 4321;
        if (SetChainParams() == 1 || FillNormalParams(&seed) == 1)
            return 1;
        return FillTreeParams(&seed);
    });
}

// Writes the case's values, derived values and tree into chain 0.
void WriteState(const rundata::ReferenceCase &c) {
    // Each line starts with a parameter kind and the rest are its numbers in order: a line k, 0.2,
    // 0.3 writes 0.2 to target[0] and 0.3 to target[1].
    for (const char *key : {"values", "subvalues"}) {
        auto lines = c.values.find(key);
        if (lines == c.values.end())
            continue;
        for (const std::vector<double> &line : lines->second) {
            const ParamRecord *p = paramsetup::FindParam(static_cast<int>(line[0]));
            // A failing ASSERT returns from the enclosing function without a value, which is why
            // this helper must stay void.
            ASSERT_NE(p, nullptr) << c.name << " kind " << line[0];
            QrlFlt *target = std::string(key) == "values" ? ParamValuesAt(p, 0, curState[0])
                                                          : ParamSubValuesAt(p, 0, curState[0]);
            for (size_t i = 1; i < line.size(); i++)
                target[i - 1] = line[i];
        }
    }
    const ParamRecord *brlens = paramsetup::FindParam(PARAM_BRLENS);
    ChainTree *tree = GetChainTree(brlens, 0, curState[0]);
    if (c.values.count("brlens") == 1) {
        const std::vector<double> &lengths = c.Line("brlens");
        size_t k = 0;
        // Lengths are listed in post-order without the node that has no ancestor, so k advances
        // only when a length is used. Too few lengths make at() throw, and too many fail the count
        // check after the loop.
        for (int i = 0; i < tree->nodeCount; i++)
            if (tree->postorder[i]->ancestor != nullptr)
                tree->postorder[i]->brlen = lengths.at(k++);
        ASSERT_EQ(k, lengths.size());
    }
    if (c.values.count("depths") == 1) {
        ASSERT_EQ(tree->rooted, 1);
        const std::vector<double> &depths = c.Line("depths");
        size_t k = 0;
        // Depths follow the same scheme over interior nodes only, again skipping the node without
        // an ancestor.
        for (int i = 0; i < tree->interiorCount; i++)
            if (tree->interiorPostorder[i]->ancestor != nullptr)
                tree->interiorPostorder[i]->depth = depths.at(k++);
        ASSERT_EQ(k, depths.size());
        ASSERT_EQ(tree->rootNode->left->depth, depths.back()) << "the top split closes the interior post-order";
    }
}

// Combines the run-state fixture with a test parameter, so each reference case runs and fails as a
// test of its own.
class FixedStatePrior : public paramsetup::RunStateTest, public testing::WithParamInterface<rundata::ReferenceCase> {};

TEST_P(FixedStatePrior, EachTermMatchesTheReference) {
    const rundata::ReferenceCase &c = GetParam();
    rundata::StepOutcome prepared = PrepareState(c);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    WriteState(c);
    // Without this check a case lacking terms would make at() throw below instead of failing with
    // a plain message.
    ASSERT_GT(c.values.count("term"), 0u);
    for (const std::vector<double> &term : c.values.at("term")) {
        const ParamRecord *p = paramsetup::FindParam(static_cast<int>(term[0]));
        ASSERT_NE(p, nullptr) << "kind " << term[0];
        // The tolerance used below is absolute for small terms and relative for large ones: an
        // expected 0.3 allows 1e-9, an expected -250 allows 2.5e-7.
        QrlFlt value = 0.0;
        rundata::StepOutcome computed = rundata::Capture([&] { return ParamLnPrior(p, 0, &value); });
        ASSERT_EQ(computed.result, 0) << computed.out;
        // LogGamma of the Dirichlet term is good to about 2e-11 per call.
        EXPECT_NEAR(value, term[1], 1e-9 * std::max(1.0, std::fabs(term[1]))) << "kind " << term[0];
    }
    // The chain's prior is the sum of every parameter's term; an estimated
    // growth rate fails the coalescent, which the last test shows.
    if (paramsetup::FindParam(PARAM_GROWTHRATE) != nullptr)
        return;
    QrlFlt total = 0.0, sum = 0.0;
    ASSERT_EQ(rundata::Capture([&] { return CalcLnPrior(0, &total); }).result, 0);
    for (int i = 0; i < paramCount; i++) {
        QrlFlt term = 0.0;
        ParamLnPrior(&params[i], 0, &term);
        sum += term;
    }
    // The comparison is exact, so even a change in the order in which CalcLnPrior adds its terms
    // could fail here through rounding.
    EXPECT_EQ(total, sum);
}

// The case name becomes part of the test name, so names in the reference must be unique and use
// only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Reference, FixedStatePrior, testing::ValuesIn(StateCases()),
                         [](const testing::TestParamInfo<rundata::ReferenceCase> &info) { return info.param.name; });

// Log density of a node time t on (0, 1), with the survival term at 1 as normaliser. For equal
// rates with mu * s = 1 the density is 2 / (1 + t)^2, falling from 2 at t = 0 to 0.5 at t = 1,
// with integral 1.
QrlFlt NodeFactor(QrlFlt t, QrlFlt lambda, QrlFlt mu, QrlFlt s) {
    // Only exactly equal rates take this branch. Rates that differ by a rounding still reach the
    // library functions, which CloseRatesMeetBothClosedForms relies on.
    if (lambda == mu)
        return std::log(1.0 + mu * s) - 2.0 * std::log(1.0 + mu * s * t);
    return std::log(lambda) + BirthDeathLnNodeTerm(t, lambda, mu, s) - BirthDeathLnSurvivalTerm(1.0, lambda, mu, s);
}

TEST(BirthDeathPrior, NodeFactorsMatchTheReferenceAndIntegrateToOne) {
    const rundata::ReferenceCase *factors = nullptr;
    std::vector<rundata::ReferenceCase> cases = PriorCases();
    // The pointer refers to an element of the local vector, so the vector must outlive its use and
    // stay unchanged.
    for (const rundata::ReferenceCase &c : cases)
        if (c.name == "BirthDeathNodeFactors")
            factors = &c;
    ASSERT_NE(factors, nullptr);
    for (const std::vector<double> &f : factors->values.at("factor")) {
        const double lambda = f[0], mu = f[1], s = f[2], t = f[3];
        EXPECT_NEAR(NodeFactor(t, lambda, mu, s), f[4], 1e-12) << lambda << " " << mu << " " << s << " " << t;
        // Simpson's rule over (0, 1).
        const int steps = 2000;
        double integral = 0.0;
        // The weights run 1, 4, 2, ..., 4, 1, which needs an even number of steps. With 4 steps
        // they sum to 12, and dividing by 3 * 4 gives 1 for a constant 1.
        for (int k = 0; k <= steps; k++) {
            const double weight = (k == 0 || k == steps) ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0);
            integral += weight * std::exp(NodeFactor(static_cast<double>(k) / steps, lambda, mu, s));
        }
        EXPECT_NEAR(integral / (3.0 * steps), 1.0, 1e-10) << lambda << " " << mu << " " << s;
    }
}

// The Part's closed forms, in plain arithmetic.
double ClosedNodeTerm(double t, double L, double M, double s) {
    // At t = 0 the denominator reduces to L - M, so p = s and the node term is log(s). Equal rates
    // give 0 / 0, so callers must pass distinct ones.
    const double p = s * (L - M) / (s * L + (L * (1 - s) - M) * std::exp((M - L) * t));
    return std::log(1 / s) + 2 * std::log(p) + (M - L) * t;
}
double ClosedSurvivalTerm(double t, double L, double M, double s) {
    // At t = 0 this p is s and the result would be log(0), so t must be above 0; the test uses t =
    // 1.
    const double p = s * (L - M) / (s * L + (L * (1 - s) - M) * std::exp((M - L) * t));
    return std::log(1 - (1 / s) * p * std::exp((M - L) * t));
}

TEST(BirthDeathPrior, CloseRatesMeetBothClosedForms) {
    const double L = 1.5, s = 0.5;
    for (double t : {0.05, 0.3, 0.8}) {
        // Rates far enough apart for the general form to keep its digits.
        for (double gap : {1e-2, -1e-3}) {
            // The gaps have both signs, giving M = 1.49 below L and M = 1.501 above it, so both
            // orders of the rates are covered.
            const double M = L - gap;
            EXPECT_NEAR(BirthDeathLnNodeTerm(t, L, M, s), ClosedNodeTerm(t, L, M, s), 1e-11);
            EXPECT_NEAR(BirthDeathLnSurvivalTerm(1.0, L, M, s), ClosedSurvivalTerm(1.0, L, M, s), 1e-10);
        }
        // Rates a rounding apart meet the equal-rates form.
        for (double gap : {1e-12, -1e-13, 1e-15}) {
            EXPECT_NEAR(NodeFactor(t, L, L - gap, s), NodeFactor(t, L, L, s), 1e-11) << gap;
        }
    }
    // Where the general form loses its digits the series keeps them.
    const double M = L - 1e-9;
    const double exact = NodeFactor(0.3, L, L, s);
    // The bound is wider than the 1e-11 above because a real rate difference of 1e-9 can itself
    // move the result by about that much.
    EXPECT_NEAR(NodeFactor(0.3, L, M, s), exact, 1e-8);
}

TEST(CoalescencePrior, ANonZeroGrowthFailsAndCalcLnPriorReportsIt) {
    paramsetup::PrepareData("run_dna.nex", {"prset brlenspr=clock:coalescence growthpr=exponential(2);"});
    rundata::StepOutcome prepared = rundata::Capture([] {
        int seed = 99;
        return SetChainParams() == 1 || FillNormalParams(&seed) == 1 || FillTreeParams(&seed) == 1 ? 1 : 0;
    });
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    // Overwrites the drawn growth rate, so the failure does not depend on the seed.
    ParamValuesAt(paramsetup::FindParam(PARAM_GROWTHRATE), 0, curState[0])[0] = 0.4;
    QrlFlt total = 0.0;
    rundata::StepOutcome failed = rundata::Capture([&] { return CalcLnPrior(0, &total); });
    EXPECT_EQ(failed.result, 1);
    EXPECT_EQ(session::HasLine(failed.out, "   You shouldn't be in this function!"), 1) << failed.out;
    EXPECT_EQ(session::HasLine(failed.out, "   Problem calculating prior for coalescence process"), 1) << failed.out;
    // Within 1e-6 of 0 the growth rate counts as none.
    ParamValuesAt(paramsetup::FindParam(PARAM_GROWTHRATE), 0, curState[0])[0] = 1e-7;
    EXPECT_EQ(rundata::Capture([&] { return CalcLnPrior(0, &total); }).result, 0);
    // This is a plain TEST without a fixture, so it releases the run state and the data itself,
    // after the last use of either.
    FreeRunState();
    FreeRunDataArrays();
    session::DeleteQuietly();
}

TEST(OmegaTriplePrior, IsTheLogOfItsSixTerms) {
    // a = b = c = 0: 2 + 1 + 1 - 2 - 1 + 1 = 2.
    EXPECT_NEAR(CalcLnOmegaTriplePrior(0, 0, 0), std::log(2.0), 1e-15);
    const double a = 0.2, b = 0.5, c = 1.5;
    auto q = [](double x) { return std::pow(x, -4.0); };
    // Distinct a, b and c give the six terms different arguments: 5.6, 4.1, 4.6, 6.1, 7.1 and 7.6.
    // At a = b = c = 0 each power is 1, so a wrong argument would go unnoticed there.
    const double sum = 2 * q(3 * a + 2 * b + 2 * c + 1) + q(3 * a + 2 * b + c + 1) + q(3 * a + 3 * b + c + 1) -
                       2 * q(3 * a + 3 * b + 2 * c + 1) - q(3 * a + 2 * b + 3 * c + 1) + q(3 * a + 3 * b + 3 * c + 1);
    EXPECT_NEAR(CalcLnOmegaTriplePrior(a, b, c), std::log(sum), 1e-13);
    EXPECT_EQ(MaxOf(1.0, 2.0), 2.0);
    EXPECT_EQ(MinOf(1.0, 2.0), 1.0);
}

} // namespace
