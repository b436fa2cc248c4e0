// The fillTransProbs functions of a prepared run: the branch lengths each
// model takes, the eigen sets of a division built lazily into the spare
// cijk space, and the matrices against scipy's expm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/eigen_sets.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_values.h"
#include "likelihood/trans_probs.h"
#include "model/link_table.h"
#include "likelihood/param_setup.h"
#include "trans_prob_reference.h"

namespace {

using paramsetup::FindParam;

// Room for the largest division's matrices or eigen sets.
constexpr int DIVISION_ROOM = 1 << 18;

// Start must run first, since it makes the global run state that the other helpers use. A test
// then sets node.brlen, calls Fill and reads the matrices through Out.
class TransProbs : public paramsetup::RunStateTest {
  protected:
    // The run prepared through its starting values, with transition
    // probability and cijk spaces for node 0 of every chain.
    void Start(const std::string &fixture, const std::vector<std::string> &commands, int chains = 2) {
        // The order is fixed: the parameters are built from the prepared data, and the starting
        // values go into the built parameters.
        rundata::StepOutcome data = paramsetup::PrepareData(fixture, commands, chains);
        ASSERT_EQ(data.result, 0) << data.out;
        rundata::StepOutcome built = paramsetup::BuildParams();
        ASSERT_EQ(built.result, 0) << built.out;
        int seed = 5;
        rundata::StepOutcome values = rundata::Capture([&seed] { return FillNormalParams(&seed); });
        ASSERT_EQ(values.result, 0) << values.out;
        // Each division gets 262144 doubles per space. The largest model here has 61 states, and
        // its 61 * 61 * 61 = 226981 eigen coefficients fit.
        transProbBlockSize = cijkBlockSize = numActiveDivisions * DIVISION_ROOM;
        for (int d = 0; d < numActiveDivisions; d++)
            chainModels[d].transProbOffset = chainModels[d].cijkOffset = d * DIVISION_ROOM;
        // No probability is negative, so a -1 that is still there after a fill shows that nothing
        // was written. The factor 2 gives each chain two spaces, one for the current sets or
        // matrices and one spare.
        probStore.assign(static_cast<size_t>(chains) * 2 * transProbBlockSize, -1.0);
        cijkSpace.assign(static_cast<size_t>(chains) * 2 * cijkBlockSize, 0.0);
        for (int c = 0; c < chains; c++) {
            probRows.push_back(probStore.data() + static_cast<size_t>(c) * 2 * transProbBlockSize);
            cijkRows.push_back(cijkSpace.data() + static_cast<size_t>(c) * 2 * cijkBlockSize);
        }
        // The globals borrow memory owned by the fixture's vectors, so these must keep their
        // storage until TearDown clears the pointers.
        transProbs = probRows.data();
        cijks = cijkRows.data();
        for (int c = 0; c < chains; c++) {
            // State 0 is the current one. The copy below takes values and sub-values in one block,
            // so it relies on the sub-values directly following the values.
            curState[c] = 0;
            // Both states start alike, as a proposal finds them.
            for (int i = 0; i < paramCount; i++)
                std::memcpy(ParamValuesAt(&params[i], c, 1), ParamValuesAt(&params[i], c, 0),
                            sizeof(QrlFlt) * (params[i].valueCount + params[i].subValueCount));
        }
        // Node index 0 matches the room made above, which holds the matrices of a single node.
        ClearNodeRec(&node, 0);
    }

    // The global pointers are cleared before the base class takes the run down, because the
    // vectors they point into end with this fixture.
    void TearDown() override {
        transProbs = nullptr;
        cijks = nullptr;
        transProbBlockSize = cijkBlockSize = 0;
        for (int c = 0; c < MAX_CHAIN_SLOTS; c++)
            curState[c] = 0;
        FreeEigenScratch();
        RunStateTest::TearDown();
    }

    // Calls through the division's function pointer, so a test can choose the kernel by setting
    // fillTransProbs after Start. The result is 0 on success and 1 on failure.
    int Fill(int division = 0, int chain = 0) {
        return chainModels[division].fillTransProbs(&node, division, chain);
    }
    const double *Out(int division = 0, int chain = 0) { return TransProbsAt(&node, division, chain); }

    NodeRec node;
    std::vector<double> probStore, cijkSpace;
    std::vector<double *> probRows, cijkRows;
};

// Seventeen significant digits bring a double back exactly when the command is parsed, so the
// model gets the same frequencies as the reference. For example {0.1, 0.2} becomes
// "0.10000000000000001,0.20000000000000001". The longest such number has 24 characters and fits
// the buffer.
std::string FixedList(const std::vector<double> &values) {
    std::string text;
    char number[40];
    for (double v : values) {
        std::snprintf(number, sizeof number, "%.17g", v);
        text += (text.empty() ? "" : ",") + std::string(number);
    }
    return text;
}

// Needs no reference matrix. Reversibility means that the flow from i to j equals the flow back,
// pi[i] * P[i][j] = pi[j] * P[j][i], and each row must sum to 1. P moves on by n * n per matrix,
// so the matrices have to lie next to each other.
void ExpectStochasticAndReversible(const double *P, int n, const double *pi, int matrices, double tol) {
    for (int k = 0; k < matrices; k++, P += n * n) {
        for (int i = 0; i < n; i++) {
            double sum = 0.0;
            for (int j = 0; j < n; j++) {
                sum += P[i * n + j];
                EXPECT_NEAR(pi[i] * P[i * n + j], pi[j] * P[j * n + i], tol) << "matrix " << k;
            }
            EXPECT_NEAR(sum, 1.0, tol) << "matrix " << k << " row " << i;
        }
    }
}

TEST_F(TransProbs, GtrFromTheDivisionsEigenSetMatchesExpm) {
    const probref::Case &c = probref::Get("gtr");
    Start("run_dna.nex", {"lset nst=6;", "prset revmatpr=fixed(1.5,4.1,0.7,1.2,5.3,1.0) statefreqpr=fixed(" +
                                             FixedList(c.Param("pi")) + ");"});
    // Set by hand, so the eigen path is tested whatever fill the setup has installed.
    chainModels[0].fillTransProbs = FillTransProbsEigen;
    // The parameters do not change between the lengths, so the eigen set from the first fill
    // serves the later ones too.
    for (size_t k = 0; k < c.lengths.size(); k++) {
        node.brlen = c.lengths[k];
        ASSERT_EQ(Fill(), 0);
        probref::ExpectMatricesNear(Out(), c.Matrix(k), 4, 1e-13, "gtr");
    }
}

TEST_F(TransProbs, CodonBranchesCountSubstitutionsPerNucleotide) {
    const probref::Case &c = probref::Get("codon_nst2");
    Start("run_codon.nex", {"lset nucmodel=codon nst=2;", "prset tratiopr=fixed(2.0) omegapr=fixed(0.3) statefreqpr=fixed(" +
                                                               FixedList(c.Param("pi")) + ");"});
    // The 64 triplets less the three stop codons of the universal code.
    ASSERT_EQ(chainModels[0].modelStateCount, 61);
    chainModels[0].fillTransProbs = FillTransProbsEigen;
    // The reference length is per codon, while node.brlen is per nucleotide, so a third of it must
    // give the same matrix. The fill has to multiply by 3.
    node.brlen = c.lengths[0] / 3.0;
    ASSERT_EQ(Fill(), 0);
    probref::ExpectMatricesNear(Out(), c.Matrix(0), 61, 1e-12, "codon");
    ExpectStochasticAndReversible(Out(), 61, c.Param("pi").data(), 1, 1e-13);
}

TEST_F(TransProbs, DoubletBranchesCountSubstitutionsPerNucleotide) {
    const probref::Case &c = probref::Get("doublet_nst6");
    // Twelve sites are excluded and the remaining ones named here are joined into three pairs. A
    // doublet has 4 * 4 = 16 states.
    Start("run_codon.nex", {"exclude 1-12;", "pairs 13:14, 15:16, 17:18;", "lset nucmodel=doublet nst=6;",
                            "prset revmatpr=fixed(1.5,4.1,0.7,1.2,5.3,1.0) statefreqpr=fixed(" +
                                FixedList(c.Param("pi")) + ");"});
    ASSERT_EQ(chainModels[0].modelStateCount, 16);
    chainModels[0].fillTransProbs = FillTransProbsEigen;
    for (size_t k = 0; k < c.lengths.size(); k++) {
        // A doublet has two nucleotides, so half the reference length is passed and the fill has
        // to double it.
        node.brlen = c.lengths[k] / 2.0;
        ASSERT_EQ(Fill(), 0);
        probref::ExpectMatricesNear(Out(), c.Matrix(k), 16, 1e-12, "doublet");
    }
}

TEST_F(TransProbs, FixedAminoAcidModelMatchesItsTable) {
    Start("run_protein.nex", {"prset aamodelpr=fixed(wag);"});
    chainModels[0].fillTransProbs = FillTransProbsEigen;
    node.brlen = 0.3;
    ASSERT_EQ(Fill(), 0);
    std::ifstream in(QUORLIN_TEST_DIR "/likelihood/data/aa_model_pt.txt");
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        int code = 0, i = 0, j = 0;
        double expected = 0.0;
        // Comments, lines that do not parse and the lines of other models are skipped. Code 5
        // marks the Wag entries, given as row, column and expected probability.
        if (line.empty() || line[0] == '#' || !(std::istringstream(line) >> code >> i >> j >> expected) || code != 5)
            continue;
        EXPECT_NEAR(Out()[i * 20 + j], expected, 1e-12);
        checked++;
    }
    // Without this count a missing or emptied table would let the test pass with nothing compared.
    EXPECT_EQ(checked, 10);
}

// A mixed amino-acid model follows the model index of the current state:
// Poisson gives its closed form, Wag its table.
TEST_F(TransProbs, MixedAminoAcidModelFollowsTheCurrentIndex) {
    Start("run_protein.nex", {"prset aamodelpr=mixed;"});
    ChainModel &cm = chainModels[0];
    // With a mixed prior no single matrix is fixed for the division, so the fill must look up the
    // index held in the parameter.
    ASSERT_EQ(cm.aamodelCode, AAMODEL_NOT_FIXED);
    cm.fillTransProbs = FillTransProbsEigen;
    node.brlen = 0.3;
    ParamValuesAt(cm.aamodelParam, 0, 0)[0] = AAMODEL_POISSON;
    // The index was written straight into the parameter, which does not mark the eigen set as
    // outdated. Without this flag the fill would keep the set of the earlier model.
    cm.cijkStale[0][0] = 1;
    ASSERT_EQ(Fill(), 0);
    // With 20 equal frequencies the decay is exp(-20 * 0.3 / 19), about 0.7292. The diagonal is
    // then about 0.7428 and each other entry about 0.0135, and 0.7428 + 19 * 0.0135 gives 1 up to
    // rounding.
    const double e = std::exp(-20.0 * 0.3 / 19.0);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            EXPECT_NEAR(Out()[i * 20 + j], i == j ? 0.05 + 0.95 * e : 0.05 * (1.0 - e), 1e-14);
    ParamValuesAt(cm.aamodelParam, 0, 0)[0] = AAMODEL_WAG;
    // The same branch is filled again, so a change of the result can come just from the new index.
    cm.cijkStale[0][0] = 1;
    ASSERT_EQ(Fill(), 0);
    EXPECT_NEAR(Out()[0], 0.72160034769036185, 1e-12);  // aa_model_pt.txt, model 5, P[0][0]
}

// The gamma categories, the rate multiplier and Pinvar scale the branch of
// the closed forms and the single-set eigen model alike: with Pinvar 0.5
// each category is the matrix of twice its branch.
TEST_F(TransProbs, CategoriesAndPinvarScaleTheBranch) {
    // Pairs an nst setting with the fill to be tested under it.
    struct Model {
        const char *nst;
        LikeFunction fill;
    };
    for (const Model &model : {Model{"1", FillTransProbsNst1}, Model{"2", FillTransProbsNst2}, Model{"6", FillTransProbsEigen}}) {
        SCOPED_TRACE(model.nst);
        Start("run_dna.nex", {std::string("lset nst=") + model.nst + " rates=invgamma ngammacat=4;",
                              "prset pinvarpr=fixed(0.5) shapepr=fixed(0.7) statefreqpr=fixed(0.1,0.2,0.3,0.4);"});
        ASSERT_EQ(chainModels[0].gammaCatCount, 4);
        chainModels[0].fillTransProbs = model.fill;
        // This points into the live parameter, so a write to the sub-values is seen through it at
        // once.
        const double *rates = ParamSubValuesAt(chainModels[0].shapeParam, 0, 0);
        node.brlen = 0.2;
        ASSERT_EQ(Fill(), 0);
        // A copy is needed, because the fills below write over the same space. It holds four
        // categories of 16 entries.
        std::vector<double> withPinvar(Out(), Out() + 64);
        // Taking Pinvar away leaves the branch as the one thing that can make up for it.
        ParamValuesAt(chainModels[0].pinvarParam, 0, 0)[0] = 0.0;
        for (int k = 0; k < 4; k++) {
            // With Pinvar 0.5 the branch 0.2 becomes 0.2 / (1 - 0.5) = 0.4, times the category
            // rate. That whole product is put into the branch here and the rate set to 1 on the
            // next line, so rates[k] has to be read first. Just category k is compared.
            node.brlen = 0.4 * rates[k];
            ParamSubValuesAt(chainModels[0].shapeParam, 0, 0)[k] = 1.0;
            std::vector<double> saved(rates, rates + 4);
            ASSERT_EQ(Fill(), 0);
            for (int j = 0; j < 16; j++)
                EXPECT_NEAR(withPinvar[16 * k + j], Out()[16 * k + j], 1e-14) << "category " << k;
            std::copy(saved.begin(), saved.end(), ParamSubValuesAt(chainModels[0].shapeParam, 0, 0));
        }
        const double pi[4] = {0.1, 0.2, 0.3, 0.4};
        // The copied matrices are checked on their own as well, since an error shared by both
        // fills would not show in the comparison.
        ExpectStochasticAndReversible(withPinvar.data(), 4, pi, 4, 1e-14);
        // Each model needs a newly prepared run, so the current one is taken down before the next
        // Start.
        TearDown();
    }
}

// A covarion division with gamma categories has one eigen set per
// category with the category rate inside the set: each matrix is that of
// the category's rate matrix at the plain branch. (Covarion models take no
// Pinvar parameter.)
TEST_F(TransProbs, CovarionCategoriesCarryTheirRatesInTheirSets) {
    Start("run_dna.nex", {"lset nst=2 covarion=yes rates=gamma ngammacat=4;",
                          "prset tratiopr=fixed(3.0) statefreqpr=fixed(0.1,0.2,0.3,0.4) covswitchpr=fixed(0.4,0.7) "
                          "shapepr=fixed(0.8);"});
    ChainModel &cm = chainModels[0];
    // Each of the four nucleotides occurs in a switched-on and a switched-off form, which makes 8
    // states.
    ASSERT_EQ(cm.modelStateCount, 8);
    ASSERT_EQ(cm.cijkSetCount, 4);
    // This fill takes one eigen set per category, where FillTransProbsEigen scales the branch of a
    // single set.
    cm.fillTransProbs = FillTransProbsEigenSets;
    // The category rates set to those of the two reference cases: the
    // switching rates are not scaled with them.
    const probref::Case &fast = probref::Get("covarion_nst2"), &slow = probref::Get("covarion_nst2_slow");
    double *rates = ParamSubValuesAt(cm.shapeParam, 0, 0);
    // Even categories get the fast rate and odd ones the slow rate. Two values in alternation show
    // that a category uses its own set and not that of its neighbour.
    for (int k = 0; k < 4; k++)
        rates[k] = k % 2 == 0 ? fast.Param("rate")[0] : slow.Param("rate")[0];
    // The rates are part of these eigen sets, so changing them by hand makes the sets stale.
    cm.cijkStale[0][0] = 1;
    // One branch serves both reference cases, so their first lengths have to be the same.
    node.brlen = fast.lengths[0];
    ASSERT_EQ(Fill(), 0);
    for (int k = 0; k < 4; k++)
        probref::ExpectMatricesNear(Out() + 64 * k, (k % 2 == 0 ? fast : slow).Matrix(0), 8, 1e-12,
                                    "category " + std::to_string(k));
}

// The eigen sets are built once per state into the space the other state
// does not use, and only when stale.
TEST_F(TransProbs, EigenSetsGoToTheSpareSpaceOnce) {
    Start("run_dna.nex", {"lset nst=6;"});
    ChainModel &cm = chainModels[0];
    cm.fillTransProbs = FillTransProbsEigen;
    node.brlen = 0.1;
    // Bit 0 belongs to division 0. The indices of cijkSpaceBits and cijkStale are the chain and
    // then the state.
    const int before = TestBit(0, &cm.cijkSpaceBits[0][0]);
    ASSERT_EQ(Fill(), 0);
    EXPECT_EQ(cm.cijkStale[0][0], 0);
    // The first fill has to build the set, and it does so in the spare space, which becomes the
    // one in use.
    EXPECT_EQ(TestBit(0, &cm.cijkSpaceBits[0][0]), 1 - before);
    const std::vector<double> first(CijkAt(0, 0, 0), CijkAt(0, 0, 0) + cm.cijkSize);
    ASSERT_EQ(Fill(), 0);
    // A second build would have flipped the bit back to its first value, so an unchanged bit shows
    // that the set was reused.
    EXPECT_EQ(TestBit(0, &cm.cijkSpaceBits[0][0]), 1 - before);

    // The other state shares the space until its own parameters change.
    curState[0] = 1;
    // Makes state 1 look like a fresh copy of state 0, with both states reading the same eigen
    // space, before its rate is changed and its set marked stale.
    cm.cijkSpaceBits[0][1] = cm.cijkSpaceBits[0][0];
    cm.cijkStale[0][1] = 1;
    ParamValuesAt(cm.revmatParam, 0, 1)[4] = 3.0;
    ASSERT_EQ(Fill(), 0);
    // The new set goes to the space that state 0 does not use. Writing in place would destroy the
    // set to which a rejected proposal must return.
    EXPECT_EQ(TestBit(0, &cm.cijkSpaceBits[0][1]), before);
    EXPECT_EQ(std::memcmp(first.data(), CijkAt(0, 0, 0), first.size() * sizeof(double)), 0);
    // A changed rate must also show in the new set. Otherwise a fill that just flipped the bit
    // would pass.
    EXPECT_NE(std::memcmp(first.data(), CijkAt(0, 0, 1), first.size() * sizeof(double)), 0);
    // Chain 1 was never touched.
    EXPECT_EQ(cm.cijkStale[1][0], 1);
}

// A rate matrix that cannot be decomposed fails the fill, leaves the space
// bit and the stale flag as they were, writes no matrix, and never touches
// the space of the other state, however often it is retried.
TEST_F(TransProbs, FailedDecompositionLeavesEveryValidSpaceAlone) {
    Start("run_dna.nex", {"lset nst=6;"});
    ChainModel &cm = chainModels[0];
    cm.fillTransProbs = FillTransProbsEigen;
    node.brlen = 0.1;
    ASSERT_EQ(Fill(), 0);
    // A copy of the set of state 0, which must survive the failures below byte for byte.
    const std::vector<double> valid(CijkAt(0, 0, 0), CijkAt(0, 0, 0) + cm.cijkSize);
    curState[0] = 1;
    cm.cijkSpaceBits[0][1] = cm.cijkSpaceBits[0][0];
    cm.cijkStale[0][1] = 1;
    // A NaN rate spreads through the rate matrix and makes the decomposition fail.
    ParamValuesAt(cm.revmatParam, 0, 1)[2] = std::numeric_limits<double>::quiet_NaN();
    // Clears the matrices of the first, successful fill, so a later -1 proves that the failed fill
    // wrote nothing there.
    std::fill(probStore.begin(), probStore.end(), -1.0);
    // One failure would not reveal a bit that was flipped and left so: the next attempt would then
    // take the space of state 0 for the spare one and overwrite it.
    for (int attempt = 0; attempt < 3; attempt++) {
        rundata::StepOutcome failed = rundata::Capture([this] { return Fill(); });
        EXPECT_EQ(failed.result, 1);
        EXPECT_NE(failed.out.find("ERROR: The eigen decomposition of the rate matrix failed!"), std::string::npos)
            << failed.out;
        // The failure must be reported as a failed decomposition and not as complex eigenvalues.
        EXPECT_EQ(failed.out.find("Complex eigenvalues"), std::string::npos);
        EXPECT_EQ(cm.cijkSpaceBits[0][1], cm.cijkSpaceBits[0][0]);
        EXPECT_EQ(cm.cijkStale[0][1], 1);
        EXPECT_EQ(std::memcmp(valid.data(), CijkAt(0, 0, 0), valid.size() * sizeof(double)), 0);
        EXPECT_EQ(Out()[0], -1.0);
    }
    // With a finite rate again the same state must recover without other repair, because the stale
    // flag still asks for a build. This time the bit does flip.
    ParamValuesAt(cm.revmatParam, 0, 1)[2] = 2.0;
    ASSERT_EQ(Fill(), 0);
    EXPECT_NE(cm.cijkSpaceBits[0][1], cm.cijkSpaceBits[0][0]);
    EXPECT_EQ(std::memcmp(valid.data(), CijkAt(0, 0, 0), valid.size() * sizeof(double)), 0);
}

TEST_F(TransProbs, DataWithoutEigenSetsIsRefused) {
    Start("run_restriction.nex", {});
    ChainModel &cm = chainModels[0];
    // A size above 0 claims that the division has eigen sets, though restriction data have none.
    // That forces the refusal, which must come before the space bit is flipped.
    cm.cijkSize = 10;
    const int before = cm.cijkSpaceBits[0][0];
    rundata::StepOutcome refused = rundata::Capture([] { return RecomputeCijk(0, 0); });
    EXPECT_EQ(refused.result, 1);
    EXPECT_NE(refused.out.find("ERROR: Should not be updating cijks!"), std::string::npos);
    EXPECT_EQ(cm.cijkSpaceBits[0][0], before);
    // With size 0 there is nothing to recompute, and that counts as success.
    cm.cijkSize = 0;
    EXPECT_EQ(RecomputeCijk(0, 0), 0);
}

TEST_F(TransProbs, RestrictionSitesTakeTheRateMultiplierButNotPinvar) {
    Start("run_restriction.nex", {"lset rates=propinv;", "prset pinvarpr=fixed(0.5);"});
    chainModels[0].fillTransProbs = FillTransProbsBinary;
    node.brlen = 0.4;
    ASSERT_EQ(Fill(), 0);
    const double *pi = ParamSubValuesAt(chainModels[0].statefreqParam, 0, 0);
    // The two-state decay at the plain branch. With frequencies of 0.5 it would be exp(-0.8),
    // about 0.449, and P[0][0] about 0.725. If Pinvar were applied, the branch would be 0.8
    // instead of 0.4 and both checks would fail.
    const double d = std::exp(-0.4 / (2.0 * pi[0] * pi[1]));
    EXPECT_NEAR(Out()[0], pi[0] + pi[1] * d, 1e-15);
    EXPECT_NEAR(Out()[3], pi[1] + pi[0] * d, 1e-15);
}

// Standard characters with frequencies of their own: the binary blocks of
// every beta category first, then each multistate character's matrices
// where patternTransProbPos finds them, from its own frequencies.
TEST_F(TransProbs, StandardCharactersWithTheirOwnFrequencies) {
    Start("run_std_multistate.nex", {"ctype ordered: 4;", "prset symdirihyperpr=fixed(2);", "lset rates=gamma ngammacat=2;"});
    ChainModel &cm = chainModels[0];
    ASSERT_GT(cm.cijkSize, 0);
    cm.fillTransProbs = FillTransProbsStandard;
    // The frequencies start with one pair per beta category. Those of a multistate character begin
    // at its patternFreqPos.
    const QrlFlt *freqs = ParamSubValuesAt(cm.statefreqParam, 0, 0);
    const int g = cm.gammaCatCount;
    // A moderate branch tests the general case, and one of 10000 the limit where the rows become
    // the frequencies.
    for (double brlen : {0.3, 1e4}) {
        node.brlen = brlen;
        ASSERT_EQ(Fill(), 0);
        int multistate = 0;
        for (int i = 0; i < cm.patternCount; i++) {
            const int s = cm.patternStates[i];
            // Each beta category has g matrices of 4 entries. With g = 2 the block of category 1
            // starts at entry 8 and uses the frequencies at 2 and 3.
            if (s == 2 && cm.hasUnordered[0] == 1) {
                for (int b = 0; b < cm.betaCatCount; b++)
                    ExpectStochasticAndReversible(Out() + 4 * g * b, 2, freqs + 2 * b, g, 1e-14);
            }
            // Two-state patterns are covered by the blocks above, and patterns with an ordering
            // code above 1 are left out.
            if (s < 3 || cm.patternOrdering[i] > 1)
                continue;
            multistate++;
            const double *pi = freqs + cm.patternFreqPos[i];
            const double *P = Out() + cm.patternTransProbPos[i];
            // A very long branch magnifies the rounding of the zero eigenvalue.
            ExpectStochasticAndReversible(P, s, pi, g, brlen > 100.0 ? 1e-10 : 1e-13);
            // j % s is the column of an entry, in whichever matrix it lies. With s = 3, entry 7 is
            // row 2, column 1, and must equal pi[1].
            for (int j = 0; brlen > 100.0 && j < g * s * s; j++)
                EXPECT_NEAR(P[j], pi[j % s], 1e-10);
        }
        // At least two characters are needed to show that the positions lead to different blocks.
        EXPECT_GT(multistate, 1);
    }
}

TEST_F(TransProbs, StandardCharactersWithEqualFrequencies) {
    Start("run_std_multistate.nex", {"ctype ordered: 4;"});
    ChainModel &cm = chainModels[0];
    cm.fillTransProbs = FillTransProbsStandard;
    node.brlen = 0.35;
    ASSERT_EQ(Fill(), 0);
    // A cursor over the matrices. It must meet the blocks in the order in which the fill writes
    // them: unordered sizes first, then ordered, with unused sizes taking no room.
    const double *P = Out();
    int blocks = 0;
    auto expectCase = [&](const std::string &name, int n) {
        const probref::Case &c = probref::Get(name);
        // Matrix(1) belongs to the second length of the case, which has to be the 0.35 set above.
        // The first matrix of the block is compared, and the cursor then steps over all gamma
        // categories.
        probref::ExpectMatricesNear(P, c.Matrix(1), n, 1e-14, name);
        P += cm.gammaCatCount * n * n;
        blocks++;
    };
    for (int n = 2; n <= 10; n++) {
        // The flags start at the smallest size, 2 for unordered and 3 for ordered characters,
        // hence the different offsets.
        if (cm.hasUnordered[n - 2] == 1)
            expectCase("std_equal_unordered" + std::to_string(n), n);
    }
    for (int n = 3; n <= 6; n++) {
        if (cm.hasOrdered[n - 3] == 1)
            expectCase("std_equal_ordered" + std::to_string(n), n);
    }
    // Guards against flags that are mostly unset, with which hardly a matrix would be compared.
    EXPECT_GE(blocks, 3);
}

} // namespace
