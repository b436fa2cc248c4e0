// The log likelihood of covarion models and of codon models with omega
// categories on fixed trees, against data/lnl_covarion_omega_reference.txt
// (tools/make_covarion_omega_reference.py): covarion nucleotide and
// amino-acid models with and without gamma rates and invariable sites
// against a matrix-exponential pruning evaluator; covarion models with
// switching rates near 0 against iqtree2's plain model with invariable sites
// of proportion 1 - p; M3 at codeml's optimum against codeml, M3 with equal
// omegas against codeml's one-omega model; M3 at fixed values, Ny98 and M10
// against the evaluator. Then what the reference values cannot show alone:
// the rate multiplier acting on these divisions, a one-omega division beside
// an M3 one, and the one normalising factor of the omega mixture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/lnl_reference_cases.h"
#include "likelihood/param_records.h"
#include "likelihood/rate_matrices.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "support/test_support.h"

namespace {

using likesetup::LikeRunTest;
using lnlcases::CommandLines;
using lnlcases::ReferenceCase;

const char *const REFERENCE_FILE = "lnl_covarion_omega_reference.txt";
// Prset takes only increasing M3 omegas: this case gets its equal omegas
// set in the run.
const char *const EQUAL_OMEGAS_CASE = "codon7_m3_equal_omegas_0.4";
// Slow switching without gamma rates on amino acids: see its own test.
const char *const SLOW_SWITCHING_CASE = "aa37_cov_wag_limit";

std::vector<ReferenceCase> ReadCases() { return lnlcases::ReadReferenceCases(REFERENCE_FILE); }

ReferenceCase FindCase(const std::string &name) {
    for (const ReferenceCase &c : ReadCases())
        if (c.name == name)
            return c;
    ADD_FAILURE() << name << " not in " << REFERENCE_FILE;
    return {};
}

void ClearScalerMarks() {
    ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
    for (int i = 0; i < tree->nodeCount; i++)
        tree->postorder[i]->rescaleHere = 0;
}

// The full value with scaler nodes, then without them.
void ExpectValue(QrlFlt expected, double tolerance) {
    MarkScalerNodes();
    EXPECT_NEAR(likesetup::FullLnLike(0), expected, tolerance);
    ClearScalerMarks();
    EXPECT_NEAR(likesetup::FullLnLike(0), expected, tolerance);
}

// The division's eigen sets of every chain state rebuilt at the next
// evaluation.
void MarkCijkStale(int d) {
    for (int s = 0; s < 2; s++)
        chainModels[d].cijkStale[0][s] = 1;
}

TEST_F(LikeRunTest, CovarionAndOmegaCategoryModelsMatchTheReferences) {
    const std::vector<ReferenceCase> cases = ReadCases();
    ASSERT_EQ(cases.size(), 24u) << "data/" << REFERENCE_FILE << " unread";
    for (const ReferenceCase &c : cases) {
        if (c.name == EQUAL_OMEGAS_CASE || c.name == SLOW_SWITCHING_CASE)
            continue;
        SCOPED_TRACE(c.name + " (" + c.program + ") " + c.commands);
        const rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(c);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        // codeml prints its lnL with 6 decimals
        ExpectValue(c.lnL, 1e-6);
        likesetup::EndRun();
    }
}

// M3 whose three omegas are equal is the one-omega model, whatever the
// category frequencies: codeml's M0 value.
TEST_F(LikeRunTest, M3WithEqualOmegasIsTheOneOmegaModel) {
    const ReferenceCase c = FindCase(EQUAL_OMEGAS_CASE);
    const rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(c);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ASSERT_EQ(chainModels[0].omegaCatCount, 3);
    QrlFlt *omegas = ParamValuesAt(chainModels[0].omegaParam, 0, curState[0]);
    for (int k = 0; k < 3; k++)
        omegas[k] = 0.4;
    MarkCijkStale(0);
    ExpectValue(c.lnL, 1e-6);
}

// Near the limit the off copies reach the on ones only through
// probabilities of order s t (here 1e-18), far below the absolute rounding
// of matrices formed from eigenvectors (about 1e-15), so a site that the
// plain model explains poorly takes in that rounding. On amino acids without
// gamma rates it moves the value by 3.5e-5 from iqtree2's plain model with
// invariable sites; the other limit cases agree to 1e-6.
TEST_F(LikeRunTest, SlowSwitchingAminoAcidsNearThePlainModel) {
    const ReferenceCase c = FindCase(SLOW_SWITCHING_CASE);
    const rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(c);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ExpectValue(c.lnL, 1e-4);
}

// The Newick of a reference tree with every branch length times factor.
std::string ScaledTree(const std::string &treeFile, double factor) {
    std::ifstream in(testsupport::TestDataPath("likelihood/data/" + treeFile));
    std::string newick, line;
    while (std::getline(in, line))
        newick += line;
    std::string out;
    const std::regex length(":([0-9.eE+-]+)");
    auto from = newick.cbegin();
    for (std::sregex_iterator it(newick.begin(), newick.end(), length), end; it != end; ++it) {
        out.append(from, (*it)[0].first);
        // The tree reader takes no exponent.
        std::ostringstream scaled;
        scaled << std::fixed;
        scaled.precision(15);
        scaled << ":" << std::stod((*it)[1].str()) * factor;
        out += scaled.str();
        from = (*it)[0].second;
    }
    out.append(from, newick.cend());
    return out;
}

struct TwoHalves {
    const char *name, *fixture, *tree, *halves, *commands;
};

// Two halves of the alignment as two divisions, the commands after the
// partition, and the tree scaled by factor.
std::vector<std::string> HalvesLines(const TwoHalves &h, const std::string &commands, double factor) {
    std::vector<std::string> lines = CommandLines(h.halves, h.tree);
    lines.pop_back();
    const std::vector<std::string> more = CommandLines(commands, h.tree);
    lines.insert(lines.end(), more.begin(), more.end() - 1);
    lines.push_back("usertree = " + ScaledTree(h.tree, factor));
    return lines;
}

QrlFlt DivisionValue(int d) { return chainModels[d].lnLikeCache[0][curState[0]]; }

const TwoHalves rateCases[] = {
    {"covarion DNA with gamma", "lnl/dna17.nex", "lnl/dna17.tre",
     "charset a = 1-999; charset b = 1000-1998; partition halves = 2: a, b; set partition = halves;",
     "lset applyto=(all) nst=2 covarion=yes rates=gamma ngammacat=4; prset applyto=(all) "
     "statefreqpr=fixed(0.28,0.22,0.24,0.26) tratiopr=fixed(2.5) covswitchpr=fixed(0.6,0.4) shapepr=fixed(0.5);"},
    {"covarion amino acids", "lnl/aa37.nex", "lnl/aa37.tre",
     "charset a = 1-270; charset b = 271-547; partition halves = 2: a, b; set partition = halves;",
     "lset applyto=(all) covarion=yes rates=equal; prset applyto=(all) aamodelpr=fixed(wag) "
     "covswitchpr=fixed(0.6,0.4);"},
    {"M3", "lnl/codon7.nex", "lnl/codon7.tre",
     "charset a = 1-195; charset b = 196-390; partition halves = 2: a, b; set partition = halves;",
     "lset applyto=(all) nucmodel=codon nst=2 code=universal omegavar=m3; prset applyto=(all) "
     "statefreqpr=fixed(equal) tratiopr=fixed(2) m3omegapr=fixed(0.05,0.8,3.5) codoncatfreqs=fixed(0.5,0.3,0.2);"},
};

// With Ratepr=Variable each division's matrices take its rate multiplier:
// a division at multiplier m has the value of the same division on the tree
// whose branches are m times longer.
TEST_F(LikeRunTest, RateMultipliersActOnCovarionAndOmegaCategoryDivisions) {
    const double multipliers[2] = {0.6, 1.4};
    for (const TwoHalves &h : rateCases) {
        SCOPED_TRACE(h.name);
        QrlFlt scaled[2];
        for (int d = 0; d < 2; d++) {
            rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(h.fixture, HalvesLines(h, h.commands, multipliers[d]));
            ASSERT_EQ(prepared.result, 0) << prepared.out;
            MarkScalerNodes();
            likesetup::FullLnLike(0);
            scaled[d] = DivisionValue(d);
            likesetup::EndRun();
        }
        const std::string variable = std::string(h.commands) + " prset applyto=(all) ratepr=variable;";
        rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(h.fixture, HalvesLines(h, variable, 1.0));
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        for (int d = 0; d < 2; d++) {
            const ParamRecord *rates = chainModels[d].ratemultParam;
            ASSERT_EQ(rates->valueCount, 2);
            ParamValuesAt(rates, 0, curState[0])[d] = multipliers[d];
        }
        MarkScalerNodes();
        likesetup::FullLnLike(0);
        for (int d = 0; d < 2; d++) {
            EXPECT_NEAR(DivisionValue(d), scaled[d], 1e-8 * std::fabs(scaled[d])) << "division " << d + 1;
            EXPECT_GT(std::fabs(DivisionValue(d) - DivisionValue(1 - d)), 1.0);
        }
        likesetup::EndRun();
    }
}

// A one-omega division beside an M3 division has the value it has beside a
// one-omega division: it reads no category weight it does not have, and the
// M3 division keeps its own.
TEST_F(LikeRunTest, OneOmegaDivisionBesideOmegaCategories) {
    const TwoHalves &h = rateCases[2];
    auto m3 = [](int d) {
        const std::string to = "applyto=(" + std::to_string(d) + ") ";
        return "lset " + to + "nucmodel=codon nst=2 code=universal omegavar=m3; prset " + to +
               "statefreqpr=fixed(equal) tratiopr=fixed(2) m3omegapr=fixed(0.05,0.8,3.5) "
               "codoncatfreqs=fixed(0.5,0.3,0.2);";
    };
    auto m0 = [](int d) {
        const std::string to = "applyto=(" + std::to_string(d) + ") ";
        return "lset " + to + "nucmodel=codon nst=2 code=universal omegavar=equal; prset " + to +
               "statefreqpr=fixed(equal) tratiopr=fixed(2) omegapr=fixed(0.4);";
    };
    struct Values {
        QrlFlt first = 0.0, second = 0.0;
    };
    auto values = [&](const std::string &commands) {
        Values v;
        rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(h.fixture, HalvesLines(h, commands, 1.0));
        EXPECT_EQ(prepared.result, 0) << prepared.out;
        if (prepared.result != 0)
            return v;
        MarkScalerNodes();
        likesetup::FullLnLike(0);
        v.first = DivisionValue(0);
        v.second = DivisionValue(1);
        likesetup::EndRun();
        return v;
    };
    const Values mixed = values(m3(1) + " " + m0(2));
    const Values bothM3 = values(m3(1) + " " + m3(2));
    const Values bothM0 = values(m0(1) + " " + m0(2));
    EXPECT_NEAR(mixed.first, bothM3.first, 1e-9);
    EXPECT_NEAR(mixed.second, bothM0.second, 1e-9);
    EXPECT_GT(std::fabs(bothM3.second - bothM0.second), 1.0);
}

// The omega categories share one normalising factor: the category-weighted
// mean rate of their matrices is 1, while each category keeps the speed its
// omega gives it.
TEST_F(LikeRunTest, OmegaCategoriesShareOneNormalisingFactor) {
    const ReferenceCase c = FindCase("codon7_m3_k2_w0.05_0.8_3.5");
    const rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(c);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    const ChainModel &m = chainModels[0];
    const int n = m.modelStateCount;
    ASSERT_EQ(n, 61);
    const QrlFlt *omegas = ParamValuesAt(m.omegaParam, 0, curState[0]);
    const QrlFlt *weights = ParamSubValuesAt(m.omegaParam, 0, curState[0]);
    const QrlFlt *pi = ParamSubValuesAt(m.statefreqParam, 0, curState[0]);
    std::vector<double> values(static_cast<size_t>(n) * n);
    std::vector<double *> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        rows[static_cast<size_t>(i)] = values.data() + static_cast<size_t>(i) * n;
    double mean[3], weighted = 0.0;
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(FillNucRateMatrix(rows.data(), n, 0, 0, omegas[k], k), 0);
        mean[k] = 0.0;
        for (int i = 0; i < n; i++)
            mean[k] -= pi[i] * rows[static_cast<size_t>(i)][i];
        weighted += weights[k] * mean[k];
    }
    EXPECT_NEAR(weighted, 1.0, 1e-12);
    EXPECT_LT(mean[0], mean[1]);
    EXPECT_LT(mean[1], mean[2]);
}

} // namespace
