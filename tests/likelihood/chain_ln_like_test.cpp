// The likelihood engine of a run: the storage and tip likelihoods, the
// chain log likelihood against closed forms, rescaling on trees that would
// underflow, and proposals with their rejections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/cond_likes.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/site_patterns.h"
#include "likelihood/trans_probs.h"
#include "model/param_numbers.h"
#include "numerics/rate_categories.h"

namespace {

using likesetup::LikeRunTest;

const char *const threeTree = "usertree = (t1:0.1,t2:0.2,t3:0.3);";

// The JC probability of ending in a state of set to from state r on a
// branch of length t.
double JcToSet(int r, const std::string &set, double t) {
    const double e = std::exp(-4.0 * t / 3.0);
    double sum = 0.0;
    for (char c : set)
        sum += (std::string("ACGT").find(c) == static_cast<size_t>(r)) ? 0.25 + 0.75 * e : 0.25 - 0.25 * e;
    return sum;
}

std::string StatesOf(char cell) {
    switch (cell) {
    case 'R': return "AG";
    case '?':
    case '-':
    case 'N': return "ACGT";
    default: return std::string(1, cell);
    }
}

// The closed form of the three-taxon star tree under JC with invariable
// sites at proportion pinvar (rates of the variable part 1 / (1 - pinvar)),
// by default with the lengths of the user tree.
double ThreeTaxonLnLike(double pinvar, const std::vector<double> &lengths = {0.1, 0.2, 0.3}) {
    const std::vector<std::string> rows = {"ACGTRA?-AA", "AAGTAC?NAC", "ACTTGC-AAC"};
    double lnL = 0.0;
    for (size_t site = 0; site < rows[0].size(); site++) {
        double variable = 0.0, invariable = 0.0;
        for (int r = 0; r < 4; r++) {
            double product = 0.25, allowed = 0.25;
            for (int t = 0; t < 3; t++) {
                const std::string set = StatesOf(rows[static_cast<size_t>(t)][site]);
                product *= JcToSet(r, set, lengths[static_cast<size_t>(t)] / (1.0 - pinvar));
                allowed *= set.find("ACGT"[r]) != std::string::npos ? 1.0 : 0.0;
            }
            variable += product;
            invariable += allowed;
        }
        lnL += std::log((1.0 - pinvar) * variable + pinvar * invariable);
    }
    return lnL;
}

TEST_F(LikeRunTest, ThreeTaxaUnderJcEqualTheClosedForm) {
    struct Case {
        const char *model;
        double pinvar;
    };
    const Case cases[] = {
        {"prset statefreqpr=fixed(equal);", 0.0},
        {"prset statefreqpr=fixed(equal) pinvarpr=fixed(0.3);", 0.3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        std::vector<std::string> commands = {threeTree, "outgroup t1;",
                                             c.pinvar > 0.0 ? "lset nst=1 rates=propinv;" : "lset nst=1 rates=equal;",
                                             c.model};
        rundata::StepOutcome prepared = likesetup::PrepareRun("like_three.nex", commands, 2);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        for (int chain = 0; chain < 2; chain++)
            EXPECT_NEAR(likesetup::FullLnLike(chain), ThreeTaxonLnLike(c.pinvar), 1e-12);
        likesetup::EndRun();
    }
}

// A clock tree is rooted at its top split; under a reversible model its
// likelihood is that of the star tree with the root's two branches joined.
TEST_F(LikeRunTest, ClockTreesEqualTheStarWithTheRootBranchesJoined) {
    rundata::StepOutcome prepared =
        likesetup::PrepareRun("like_three.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal) brlenspr=clock:uniform;"},
                              1, false);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    const ChainTree *tree = GetChainTreeByIndex(0, 0, 0);
    ASSERT_EQ(tree->rooted, 1);
    const NodeRec *top = tree->rootNode->left;
    const NodeRec *inner = top->left->left != nullptr ? top->left : top->right;
    const NodeRec *single = inner == top->left ? top->right : top->left;
    std::vector<double> lengths(3);
    lengths[static_cast<size_t>(inner->left->number)] = inner->left->brlen;
    lengths[static_cast<size_t>(inner->right->number)] = inner->right->brlen;
    lengths[static_cast<size_t>(single->number)] = single->brlen + inner->brlen;
    EXPECT_NEAR(likesetup::FullLnLike(0), ThreeTaxonLnLike(0.0, lengths), 1e-12);
}

TEST_F(LikeRunTest, TipsHoldTheirStatesAndInvariableSitesNeedEveryTaxon) {
    ASSERT_EQ(likesetup::PrepareRun("like_three.nex", {threeTree, "lset nst=1 rates=propinv;"}).result, 0);
    const ChainModel &m = chainModels[0];
    EXPECT_EQ(condLikeBlockSize, m.patternCount * 4);
    EXPECT_EQ(transProbBlockSize, 16);
    EXPECT_EQ(cijkBlockSize, 0);
    EXPECT_EQ(allocFlags[ALLOC_CIJKS], 0);
    EXPECT_EQ(allocFlags[ALLOC_INV_COND_LIKES], 1);
    ASSERT_NE(m.invCondLikesOfDiv, nullptr);
    // Characters 1 (A A A), 5 (R A G) and 7 (? ? -) by their patterns.
    auto tip = [&](int taxon, int character) {
        const QrlFlt *row = termCondLikes + static_cast<size_t>(taxon) * condLikeBlockSize +
                            static_cast<size_t>(compCharPos[character]) * 4;
        return std::vector<double>(row, row + 4);
    };
    auto invariable = [&](int character) {
        const QrlFlt *v = m.invCondLikesOfDiv + static_cast<size_t>(compCharPos[character]) * 4;
        return std::vector<double>(v, v + 4);
    };
    EXPECT_EQ(tip(0, 4), (std::vector<double>{1, 0, 1, 0}));
    EXPECT_EQ(tip(2, 6), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(invariable(0), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(invariable(4), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(invariable(6), (std::vector<double>{1, 1, 1, 1}));
    // A second layout while the first is allocated is refused.
    rundata::StepOutcome again = rundata::Capture(InitTermCondLikes);
    EXPECT_EQ(again.result, 1);
    EXPECT_NE(again.out.find("termCondLikes not free in InitTermCondLikes"), std::string::npos);
    FreeLikeStorage();
    for (AllocFlag f : {ALLOC_TERM_COND_LIKES, ALLOC_INV_COND_LIKES, ALLOC_CHAIN_COND_LIKES, ALLOC_LN_SCALERS,
                        ALLOC_TRANS_PROBS, ALLOC_PRE_LIKES})
        EXPECT_EQ(allocFlags[f], 0) << f;
}

// A matrix of random sequences on a random tree, written as a fixture of
// the test's own; constant columns only when constant is set.
std::string WriteRandomMatrix(int taxa, int sites, bool constant) {
    std::string path = testing::TempDir() + "like_random_" + std::to_string(taxa) + ".nex";
    std::ofstream out(path);
    std::mt19937 rng(static_cast<unsigned>(taxa * 7 + sites));
    out << "#NEXUS\nbegin data;\ndimensions ntax=" << taxa << " nchar=" << sites
        << ";\nformat datatype=dna;\nmatrix\n";
    for (int t = 0; t < taxa; t++) {
        out << "t" << t << " ";
        for (int s = 0; s < sites; s++)
            out << (constant ? 'A' : "ACGT"[rng() % 4]);
        out << "\n";
    }
    out << ";\nend;\n";
    return path;
}

struct RandomRun {
    rundata::StepOutcome prepared;
    RandomRun(int taxa, int sites, bool constant, const std::vector<std::string> &commands, double brlen) {
        session::DeleteQuietly();
        session::Outcome read = session::ExecutePath(WriteRandomMatrix(taxa, sites, constant));
        EXPECT_EQ(read.result, 0) << read.out;
        for (const std::string &command : commands)
            EXPECT_EQ(session::Type(command).result, 0) << command;
        numRunChains = 1;
        runStartingTree = START_RANDOM_TREE;
        runStartPerturbations = 0;
        prepared = rundata::Capture([] { return likesetup::RunThroughStorage(1, 99); });
        if (prepared.result == 0)
            for (int k = 0; k < treeCount; k++) {
                ChainTree *tree = GetChainTreeByIndex(k, 0, 0);
                for (int i = 0; i < tree->nodeCount; i++)
                    tree->postorder[i]->brlen = brlen;
            }
    }
};

void ClearScalerMarks() {
    ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
    for (int i = 0; i < tree->nodeCount; i++)
        tree->postorder[i]->rescaleHere = 0;
}

TEST_F(LikeRunTest, RescalingKeepsTheValueAndRescuesLargeTrees) {
    {
        // Small enough for no underflow: the scaled value equals the plain one.
        RandomRun run(40, 200, false, {"lset nst=6 rates=gamma;"}, 0.3);
        ASSERT_EQ(run.prepared.result, 0) << run.prepared.out;
        ClearScalerMarks();
        const QrlFlt plain = likesetup::FullLnLike(0);
        MarkScalerNodes();
        const QrlFlt scaled = likesetup::FullLnLike(0);
        ASSERT_TRUE(std::isfinite(plain));
        EXPECT_NEAR(scaled, plain, 1e-12 * std::fabs(plain));
        likesetup::EndRun();
    }
    {
        // 600 taxa on long branches: every site likelihood is below 1e-300.
        RandomRun run(600, 50, false, {"lset nst=1;"}, 1.0);
        ASSERT_EQ(run.prepared.result, 0) << run.prepared.out;
        ClearScalerMarks();
        testing::internal::CaptureStdout();
        const QrlFlt plain = likesetup::FullLnLike(0);
        std::string warning = testing::internal::GetCapturedStdout();
        EXPECT_EQ(plain, -INFINITY);
        EXPECT_NE(warning.find("WARNING: In LIKE_EPSILON - for division 0 char 0"), std::string::npos) << warning;
        EXPECT_EQ(chainModels[0].lnLikeCache[0][curState[0]], -INFINITY);
        MarkScalerNodes();
        const QrlFlt scaled = likesetup::FullLnLike(0);
        EXPECT_TRUE(std::isfinite(scaled));
        // Below what a double holds at every site: rescaling was needed.
        EXPECT_LT(scaled, 50.0 * std::log(1e-300));
        likesetup::EndRun();
    }
}

// Every column constant on a huge saturated tree: the variable part lies
// far below the invariable one, whose scale no longer fits a double, so
// the sum is taken in log space and gives ln(pinvar / 4) per site.
TEST_F(LikeRunTest, InvariableSitesOnHugeTreesAreAddedInLogSpace) {
    RandomRun run(800, 20, true, {"lset nst=1 rates=propinv;", "prset pinvarpr=fixed(0.25) statefreqpr=fixed(equal);"},
                  3.0);
    ASSERT_EQ(run.prepared.result, 0) << run.prepared.out;
    MarkScalerNodes();
    const QrlFlt lnL = likesetup::FullLnLike(0);
    ASSERT_LT(siteLnScalers[0][curState[0] * numPatterns], -709.0) << "the test needs exp(-S) to overflow";
    EXPECT_NEAR(lnL, 20.0 * std::log(0.25 * 0.25), 1e-9);
}

// Snapshot of what a rejection must give back: values and derived values,
// trees, site scalers, the cached value and the root's conditional
// likelihoods.
struct Snapshot {
    std::vector<double> values, scalers, rootCl, lengths;
    double cache;
    bool operator==(const Snapshot &o) const {
        return values == o.values && scalers == o.scalers && rootCl == o.rootCl && lengths == o.lengths &&
               std::memcmp(&cache, &o.cache, sizeof cache) == 0;
    }
};

Snapshot Take(int c) {
    Snapshot s;
    const int state = curState[c];
    const QrlFlt *row = paramValues + static_cast<size_t>(state + 2 * c) * paramValueBlockSize;
    s.values.assign(row, row + paramValueBlockSize);
    s.scalers.assign(siteLnScalers[c] + state * numPatterns, siteLnScalers[c] + (state + 1) * numPatterns);
    ChainTree *tree = GetChainTreeByIndex(0, c, state);
    const QrlFlt *cl = CondLikesAt(tree->rootNode->left, 0, c);
    s.rootCl.assign(cl, cl + chainModels[0].condLikeEnd - chainModels[0].condLikeOffset);
    for (int i = 0; i < tree->nodeCount; i++)
        s.lengths.push_back(tree->nodeArray[i].brlen);
    s.cache = chainModels[0].lnLikeCache[c][state];
    return s;
}

// A proposal as the chain loop makes one: copy, flip, change, recompute.
void Propose(int c) {
    CopyTreesToOtherState(c);
    CopyParamsToOtherState(c);
    curState[c] = 1 - curState[c];
}

void Reject(int c) {
    CloseProposalChecks(c);
    curState[c] = 1 - curState[c];
}

// A few thousand branch-length, rate and shape changes, each accepted or
// rejected at random: a rejection gives back the state bit for bit, and the
// running value equals a recomputation from scratch.
TEST_F(LikeRunTest, ProposalsAndRejectionsKeepTheStateAndTheValue) {
    rundata::StepOutcome prepared = likesetup::PrepareRun(
        "run_vertebrates17.nex", {"lset nst=6 rates=invgamma;", "prset pinvarpr=fixed(0.1);"}, 1, false);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    const int c = 0;
    const ParamRecord *shape = chainModels[0].shapeParam;
    const ParamRecord *revmat = chainModels[0].revmatParam;
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(revmat, nullptr);
    MarkScalerNodes();
    QrlFlt current = likesetup::FullLnLike(c);
    ASSERT_TRUE(std::isfinite(current));
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int rejections = 0;
    for (int gen = 1; gen <= 3000; gen++) {
        if (gen % 40 == 0) {
            MarkScalerNodes();
        } else if (gen % 20 == 0) {
            // Scaling points that come and go: a node that loses its mark
            // keeps its factors in the site sums until it is recombined.
            ChainTree *current = GetChainTreeByIndex(0, c, curState[c]);
            for (int i = 0; i < current->interiorCount; i++)
                current->interiorPostorder[i]->rescaleHere = u(rng) < 0.5 ? 1 : 0;
        }
        const Snapshot before = Take(c);
        Propose(c);
        ChainTree *tree = GetChainTreeByIndex(0, c, curState[c]);
        if (u(rng) < 0.8) {
            // One branch: its matrices and the path to the root.
            NodeRec *p = tree->postorder[static_cast<size_t>(u(rng) * (tree->nodeCount - 1))];
            p->brlen *= std::exp(0.4 * (u(rng) - 0.5));
            p->transProbStale = 1;
            for (NodeRec *q = p->left == nullptr ? p->ancestor : p; q != nullptr && q->ancestor != nullptr;
                 q = q->ancestor)
                q->condLikeStale = 1;
        } else if (u(rng) < 0.5) {
            // A rate of Q: the eigen system is rebuilt into the spare space.
            QrlFlt *rates = ParamValuesAt(revmat, c, curState[c]);
            rates[static_cast<size_t>(u(rng) * 6)] *= std::exp(0.4 * (u(rng) - 0.5));
            chainModels[0].cijkStale[c][curState[c]] = 1;
            MarkTreeNodesForUpdate(tree);
        } else {
            QrlFlt *alpha = ParamValuesAt(shape, c, curState[c]);
            alpha[0] *= std::exp(0.4 * (u(rng) - 0.5));
            GammaCategoryRates(ParamSubValuesAt(shape, c, curState[c]), alpha[0], alpha[0],
                               chainModels[0].gammaCatCount, 0);
            MarkTreeNodesForUpdate(tree);
        }
        MarkAllDivisionsForUpdate();
        const QrlFlt proposed = ChainLnLike(c);
        ASSERT_TRUE(std::isfinite(proposed)) << gen;
        if (u(rng) < 0.5) {
            CloseProposalChecks(c);
            current = proposed;
        } else {
            Reject(c);
            rejections++;
            ASSERT_TRUE(Take(c) == before) << "generation " << gen;
        }
        if (gen % 500 == 0) {
            Propose(c);
            const QrlFlt scratch = likesetup::FullLnLike(c);
            Reject(c);
            ASSERT_NEAR(scratch, current, 1e-12 * std::fabs(current)) << "generation " << gen;
        }
    }
    EXPECT_GT(rejections, 1000);
}

// Outside a proposal a second call recomputes the same nodes into their
// other spaces and returns the same value.
TEST_F(LikeRunTest, RepeatedCallsWithTheFlagsStillSetGiveTheSameValue) {
    ASSERT_EQ(likesetup::PrepareRun("run_vertebrates17.nex", {"lset nst=2 rates=gamma;"}, 1, false).result, 0);
    MarkScalerNodes();
    const QrlFlt first = likesetup::FullLnLike(0);
    const ChainTree *tree = GetChainTreeByIndex(0, 0, 0);
    const int bits = tree->interiorPostorder[0]->condLikeSpaceBits;
    const QrlFlt second = ChainLnLike(0);
    EXPECT_EQ(second, first);
    EXPECT_NE(tree->interiorPostorder[0]->condLikeSpaceBits, bits);
}

int FailingFill(NodeRec *, int, int) { return 1; }

// A division with no function to serve it, or whose transition
// probabilities fail (a failed eigen decomposition), gives minus infinity
// and leaves it in the cache, never a partial sum or 0.
TEST_F(LikeRunTest, FailuresGiveMinusInfinityRatherThanAPartialSum) {
    ASSERT_EQ(likesetup::PrepareRun("like_three.nex", {threeTree}).result, 0);
    const ChainModel saved = chainModels[0];
    chainModels[0].divisionLnLike = nullptr;
    EXPECT_EQ(likesetup::FullLnLike(0), -INFINITY);
    chainModels[0] = saved;
    chainModels[0].fillTransProbs = FailingFill;
    EXPECT_EQ(likesetup::FullLnLike(0), -INFINITY);
    EXPECT_EQ(chainModels[0].lnLikeCache[0][curState[0]], -INFINITY);
    chainModels[0] = saved;
    EXPECT_NEAR(likesetup::FullLnLike(0), ThreeTaxonLnLike(0.0), 1e-12);
}

#ifndef NDEBUG
// Within a proposal a second recomputation of a node would overwrite the
// space that a rejection returns to.
TEST_F(LikeRunTest, ASecondToggleWithinAProposalIsCaught) {
    ASSERT_EQ(likesetup::PrepareRun("like_three.nex", {threeTree}).result, 0);
    likesetup::FullLnLike(0);
    Propose(0);
    MarkAllDivisionsForUpdate();
    MarkChainTreesForUpdate(0);
    ChainLnLike(0);
    EXPECT_DEATH(ChainLnLike(0), "toggled twice");
    Reject(0);
}
#endif

} // namespace

namespace {

// One division of each kind: the engine's rows of the function table get
// their functions; continuous data need none.
TEST_F(LikeRunTest, EachDivisionGetsTheFunctionsOfItsModel) {
    rundata::StepOutcome prepared =
        likesetup::PrepareRun("run_mixed.nex", {"lset applyto=(1) nst=2;"}, 1, false);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ASSERT_EQ(numActiveDivisions, 5);
    struct Row {
        LikeFunction combine;
        DivisionLnLikeFunction lnLike;
        LikeFunction fill;
    };
    const Row rows[] = {
        {CombineCondLikesFourState, DivisionLnLikeFourState, FillTransProbsNst2},
        {CombineCondLikesNState, DivisionLnLikeNState, FillTransProbsEigen},
        {CombineCondLikesStandard, DivisionLnLikeStandard, FillTransProbsStandard},
        {CombineCondLikesBinary, DivisionLnLikeBinary, FillTransProbsBinary},
        {nullptr, nullptr, nullptr},
    };
    for (int d = 0; d < 5; d++) {
        SCOPED_TRACE(d);
        EXPECT_EQ(chainModels[d].combineCondLikes, rows[d].combine);
        EXPECT_EQ(chainModels[d].divisionLnLike, rows[d].lnLike);
        EXPECT_EQ(chainModels[d].fillTransProbs, rows[d].fill);
    }
    EXPECT_EQ(chainModels[0].rescaleCondLikes, RescaleCondLikesFourState);
    EXPECT_EQ(chainModels[1].combineRootCondLikes, CombineRootCondLikesNState);
    EXPECT_EQ(chainModels[2].rescaleCondLikes, RescaleCondLikesStandard);
    EXPECT_EQ(chainModels[3].combineRootCondLikes, CombineRootCondLikesBinary);
    EXPECT_EQ(chainModels[3].rescaleCondLikes, RescaleCondLikesNState);
}

} // namespace

namespace {

// Models that no likelihood serves are refused: a free amino-acid matrix
// when the run is prepared, no variable sites at all already by Prset.
TEST_F(LikeRunTest, ModelsWithoutALikelihoodAreRefused) {
    rundata::StepOutcome prepared = likesetup::PrepareRun("data_protein.nex", {"prset aamodelpr=fixed(gtr);"}, 1, false);
    EXPECT_EQ(prepared.result, 1);
    EXPECT_EQ(session::HasLine(prepared.out,
                               "   The amino acid model Gtr of division 1 has no rate matrix; choose another Aamodelpr"),
              1)
        << prepared.out;
    likesetup::EndRun();
    rundata::LoadMatrix("like_three.nex", {"lset rates=invgamma;"});
    session::ExpectRefused("prset pinvarpr=fixed(1);", "   Value for Pinvar should be in the interval (0, 1)");
    likesetup::EndRun();
    // A proportion just below 1 still runs.
    ASSERT_EQ(likesetup::PrepareRun("like_three.nex", {threeTree, "lset rates=propinv;", "prset pinvarpr=fixed(0.99);"})
                  .result,
              0);
    EXPECT_TRUE(std::isfinite(likesetup::FullLnLike(0)));
}

} // namespace
