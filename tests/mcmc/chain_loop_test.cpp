#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "interpreter/run_conditions.h"
#include "likelihood/chain_model.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"
#include "likelihood/state_copy.h"
#include "mcmc/chain_loop.h"
#include "mcmc/chain_settings.h"
#include "mcmc/loop_run.h"
#include "mcmc/move_kinds.h"
#include "mcmc/priors.h"
#include "numerics/random_numbers.h"
#include "support/sample_stats.h"
#include "support/session.h"
#include "summary/summary_settings.h"

namespace {

using looprun::DrawAfter;
using looprun::SeedAfter;

constexpr int BRLEN_MULTIPLIER_CELL = 14;
constexpr int SHAPE_MULTIPLIER_CELL = 27;
constexpr int MAX_RECORDED_CHAINS = 4;

// What a proposal sees when it is called: the state of every chain slot
// and both seeds.
struct Call {
    int chain;
    int seed;
    int32_t aux;
    int ids[MAX_RECORDED_CHAINS];
    double lnL[MAX_RECORDED_CHAINS];
    double lnPr[MAX_RECORDED_CHAINS];
    double lnPriorRatio;
    double lnProposalRatio;
};

std::vector<Call> calls;

// Ratios by call: one always refused (below -100), one always taken
// (above 0) and two taken by the draw; the prior ratio is small and
// different every call, so an acceptance shows in curLnPr.
constexpr double SCRIPTED_RATIOS[] = {-150.0, 0.5, -0.6931471805599453, -1.6094379124341003};

int Record(ParamRecord *, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *) {
    Call c{};
    c.chain = chain;
    c.seed = *seed;
    c.aux = auxSeed;
    for (int i = 0; i < numRunChains && i < MAX_RECORDED_CHAINS; i++) {
        c.ids[i] = chainId[i];
        c.lnL[i] = curLnL[i];
        c.lnPr[i] = curLnPr[i];
    }
    const size_t k = calls.size();
    c.lnPriorRatio = 0.001 * static_cast<double>(k + 1);
    c.lnProposalRatio = SCRIPTED_RATIOS[k % 4];
    *lnPriorRatio = c.lnPriorRatio;
    *lnProposalRatio = c.lnProposalRatio;
    calls.push_back(c);
    return 0;
}

ProposeFn RecordForEveryKind(int) { return Record; }

double Heat(int index) { return 1.0 / (1.0 + index * mcmcSettings.temp); }

// The pair that PickSwapPair draws from aux, and aux after it.
void ReplayPair(int32_t *aux, int n, int *a, int *b) {
    int s = *aux;
    *a = static_cast<int>(DrawUniform(&s) * n);
    do
        *b = static_cast<int>(DrawUniform(&s) * n);
    while (*b == *a);
    *aux = s;
}

class ChainLoop : public looprun::LoopTest {
  protected:
    void SetUp() override {
        LoopTest::SetUp();
        calls.clear();
    }

    // run_dna.nex with one move (the branch-length multiplier's kind) that
    // records, autoclose on.
    session::Outcome RecordedRun(const std::string &mcmc, int autoclose = 1) {
        Load("run_dna.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal);"});
        OnlyCells({BRLEN_MULTIPLIER_CELL});
        kindProposalSource = RecordForEveryKind;
        autocloseFlag = autoclose;
        return session::Type(mcmc);
    }
};

// Every draw of a generation in its place: each chain's move choice and its
// acceptance uniform (drawn whatever the ratio), then the swap's uniform in
// generations divisible by Swapfreq; the pair from auxSeed only in those
// generations; proposals accepted by the Metropolis rule on the heated
// ratio and swaps by the closed form of the two chains' heats; only the
// cold chain counted.
TEST_F(ChainLoop, EveryDrawAcceptanceAndSwapFollowsTheRule) {
    const int chains = 3, swapfreq = 4, ngen = 40;
    ASSERT_EQ(SetAuxSeed(987654), 0);
    session::Outcome run = RecordedRun("mcmc ngen=40 nchains=3 swapfreq=4 temp=0.7 seed=2024;");
    ASSERT_EQ(run.result, 0) << run.out;
    ASSERT_EQ(calls.size(), static_cast<size_t>(chains * ngen));

    int coldTries = 0, coldAccepts = 0, swapsTried = 0, swapsTaken = 0;
    for (size_t k = 0; k < calls.size(); k++) {
        const Call &c = calls[k];
        const int gen = static_cast<int>(k) / chains + 1;
        ASSERT_EQ(c.chain, static_cast<int>(k) % chains);
        if (k + 1 == calls.size())
            break;
        const Call &next = calls[k + 1];
        const bool lastOfGeneration = c.chain == chains - 1;
        const bool swapGeneration = lastOfGeneration && gen % swapfreq == 0;
        // The acceptance uniform, the swap uniform where there is one, the
        // next move's choice.
        EXPECT_EQ(next.seed, SeedAfter(c.seed, swapGeneration ? 3 : 2)) << "call " << k;

        const double h = Heat(c.ids[c.chain]);
        const double lnR = h * c.lnPriorRatio + c.lnProposalRatio;
        const double p = lnR < -100.0 ? 0.0 : lnR > 0.0 ? 1.0 : std::exp(lnR);
        const bool accepted = DrawAfter(c.seed, 1) < p;
        const double expectedPrior = c.lnPr[c.chain] + (accepted ? c.lnPriorRatio : 0.0);
        EXPECT_DOUBLE_EQ(next.lnPr[c.chain], expectedPrior) << "call " << k;
        if (c.ids[c.chain] == 0) {
            coldTries++;
            coldAccepts += accepted;
        }

        if (!lastOfGeneration) {
            EXPECT_EQ(next.aux, c.aux);
            for (int i = 0; i < chains; i++)
                EXPECT_EQ(next.ids[i], c.ids[i]);
            continue;
        }
        // next is chain 0 of generation gen + 1: its pair is drawn first.
        int32_t aux = c.aux;
        if ((gen + 1) % swapfreq == 0) {
            int a = 0, b = 0;
            ReplayPair(&aux, chains, &a, &b);
        }
        EXPECT_EQ(next.aux, aux) << "generation " << gen + 1;
        if (!swapGeneration) {
            for (int i = 0; i < chains; i++)
                EXPECT_EQ(next.ids[i], c.ids[i]) << "generation " << gen;
            continue;
        }
        // The pair of this generation was drawn before its first proposal,
        // from the aux of the generation before.
        int32_t pairFrom = calls[k - chains].aux;
        int a = 0, b = 0;
        ReplayPair(&pairFrom, chains, &a, &b);
        EXPECT_EQ(pairFrom, calls[k + 1 - chains].aux);
        const double hA = Heat(c.ids[a]), hB = Heat(c.ids[b]);
        const double lA = next.lnL[a], lB = next.lnL[b], pA = next.lnPr[a], pB = next.lnPr[b];
        const double swapR = hB * (lA + pA) + hA * (lB + pB) - hA * (lA + pA) - hB * (lB + pB);
        const double swapP = swapR < -100.0 ? 0.0 : swapR > 0.0 ? 1.0 : std::exp(swapR);
        const bool swapped = DrawAfter(c.seed, 2) < swapP;
        swapsTried++;
        swapsTaken += swapped;
        for (int i = 0; i < chains; i++) {
            const int expected = !swapped || (i != a && i != b) ? c.ids[i] : c.ids[i == a ? b : a];
            EXPECT_EQ(next.ids[i], expected) << "generation " << gen << " slot " << i;
        }
    }
    EXPECT_GT(swapsTaken, 0);
    EXPECT_LT(swapsTaken, swapsTried);
    EXPECT_GT(coldAccepts, 0);
    EXPECT_LT(coldAccepts, coldTries);
    // The last call's own acceptance is not seen by a next call: count it
    // from the report instead of the replay when it was the cold chain's.
    const Call &last = calls.back();
    if (last.ids[last.chain] == 0) {
        const double lnR = Heat(0) * last.lnPriorRatio + last.lnProposalRatio;
        const double p = lnR < -100.0 ? 0.0 : lnR > 0.0 ? 1.0 : std::exp(lnR);
        coldTries++;
        coldAccepts += DrawAfter(last.seed, 1) < p;
    }
    EXPECT_EQ(coldTries, ngen);
    char line[128];
    std::snprintf(line, sizeof(line), "       %6.2f %%   param. 3 (branch lengths) with multiplier",
                  100.0 * coldAccepts / coldTries);
    EXPECT_EQ(session::HasLine(run.out, line), 1) << line << "\n" << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Acceptance rates for the moves in the \"cold\" chain:"), 1);
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n   Likelihood of best state for \"cold\" chain was "
                                                      "-[0-9]+\\.[0-9]{2}\n")))
        << run.out;
}

// One chain: no pair is drawn, auxSeed stays, and the report and the
// progress lines take their one-chain forms.
TEST_F(ChainLoop, OneChainLeavesAuxSeedAndReportsItsBestState) {
    ASSERT_EQ(SetAuxSeed(4321), 0);
    session::Outcome run = RecordedRun("mcmc ngen=30 nchains=1 printfreq=10 seed=77;");
    ASSERT_EQ(run.result, 0) << run.out;
    ASSERT_EQ(calls.size(), 30u);
    for (const Call &c : calls)
        EXPECT_EQ(c.aux, calls[0].aux);
    for (size_t k = 0; k + 1 < calls.size(); k++)
        EXPECT_EQ(calls[k + 1].seed, SeedAfter(calls[k].seed, 2));
    EXPECT_EQ(session::HasLine(run.out, "   Acceptance rates for the moves:"), 1) << run.out;
    EXPECT_NE(run.out.find("\n   Likelihood of best state was -"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("State exchange information"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n      1 -- -[0-9]+\\.[0-9]{3} \n")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n     10 -- -[0-9]+\\.[0-9]{3} -- [0-9]+:[0-9]{2}:[0-9]{2}\n")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n   Chain completed in [0-9]+ seconds\n")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n   Chain used [0-9]+\\.[0-9]{2} seconds of CPU time\n")));
}

// Several chains: the cold one in brackets, the others in parentheses.
TEST_F(ChainLoop, TheProgressLineMarksTheColdChain) {
    session::Outcome run = RecordedRun("mcmc ngen=2 nchains=3 printfreq=1;");
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("\n   Chain results:\n\n      1 -- (\\[-[0-9.]+\\] |\\(-[0-9.]+\\) ){3}\n")))
        << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Initial log likelihoods:"), 1);
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n      Chain 3 -- -[0-9]+\\.[0-9]{6}\n")));
}

// The continuation question: yes and a number extend the run, the next
// answer ends it; no sample falls on the old last generation, which is not
// divisible by Samplefreq, and the extension stays in the settings.
TEST_F(ChainLoop, AnExtendedRunMovesItsEnd) {
    Console("yes\n5\nno\n");
    session::Outcome run = RecordedRun("mcmc ngen=10 samplefreq=4 nchains=1;", 0);
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(calls.size(), 15u);
    EXPECT_EQ(mcmcSettings.ngen, 15);
    samplestats::ParamTable p = samplestats::ReadParamFile(folder + "/run.p");
    EXPECT_EQ(p.Column("Gen"), (std::vector<double>{1, 4, 8, 12, 15}));
}

TEST_F(ChainLoop, TheQuestionIsAskedUnlessAutoclose) {
    struct Row {
        const char *typed;
        int autoclose;
        int asked;
    };
    for (const Row &r : {Row{"", 0, 1}, Row{"no\n", 0, 1}, Row{"yes\n", 1, 0}}) {
        SCOPED_TRACE(r.typed);
        calls.clear();
        Console(r.typed);
        Load("run_dna.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal);"});
        OnlyCells({BRLEN_MULTIPLIER_CELL});
        kindProposalSource = RecordForEveryKind;
        autocloseFlag = r.autoclose;
        session::Outcome run = session::Type("mcmc ngen=1 nchains=1;");
        ASSERT_EQ(run.result, 0) << run.out;
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(run.out.find("Continue with chain? (yes/no): ") != std::string::npos, r.asked == 1) << run.out;
        EXPECT_EQ(mcmcSettings.ngen, 1);
        // Generation 1 is the first and the last: one sample.
        EXPECT_EQ(samplestats::ReadParamFile(folder + "/run.p").Column("Gen"), std::vector<double>{1});
        std::filesystem::remove(folder + "/run.p");
        std::filesystem::remove(folder + "/run.t");
    }
}

// The answers of the continuation question, read from the console.
TEST_F(ChainLoop, TheContinuationDialogue) {
    struct Row {
        const char *typed;
        int ngen;
        int more;
        const char *shown; // a message the answers bring, or ""
    };
    const Row rows[] = {
        {"", 10, 0, ""},
        {"no\n", 10, 0, ""},
        {"N\n", 10, 0, ""},
        {"yes\n", 10, 0, ""}, // the input ends at the number
        {"Yes\nabc\n", 10, 0, ""},
        {"YE\n25\n", 10, 25, ""},
        {"y\n  12 more\n", 10, 12, ""},
        {"maybe\nyess\ny\n3\n", 10, 3, "   Enter Yes or No: "},
        {"yes\n-4\n-1\n6\n", 10, 6, "      Number must be greater than or equal to 0: "},
        {"yes\n-4\n", 10, 0, "      Number must be greater than or equal to 0: "},
        {"yes\n6\n", INT_MAX - 5, 0, "      A run has at most 2147483647 generations; the number must be at most 5: "},
        {"yes\n5\n", INT_MAX - 5, 5, ""},
        {"yes\n99999999999999999999\n2\n", 10, 2, "the number must be at most 2147483637: "},
        {"yes\n1\n", INT_MAX, 0, "the number must be at most 0: "},
    };
    const int kept = mcmcSettings.ngen;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.typed);
        Console(r.typed);
        mcmcSettings.ngen = r.ngen;
        testing::internal::CaptureStdout();
        const int more = AskExtendChain();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(more, r.more) << out;
        EXPECT_EQ(out.rfind("\n   Continue with chain? (yes/no): ", 0), 0u) << out;
        EXPECT_NE(out.find(r.shown), std::string::npos) << out;
        EXPECT_EQ(out.back(), '\n');
    }
    mcmcSettings.ngen = kept;
}

// Multiplies the gamma shape and records each heat's values: the prior
// ratio is the shape's own prior term, so the chain of heat h must sample
// the prior to the power h.
std::vector<std::vector<double>> shapeByHeat;

int ShapeMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *tuning) {
    QrlFlt before = 0.0, after = 0.0;
    if (ParamLnPrior(param, chain, &before) == 1)
        return 1;
    QrlFlt *value = ParamValuesAt(param, chain, curState[chain]);
    shapeByHeat[static_cast<size_t>(chainId[chain])].push_back(value[0]);
    const double m = std::exp(tuning[0] * (DrawUniform(seed) - 0.5));
    value[0] *= m;
    if (ParamLnPrior(param, chain, &after) == 1)
        return 1;
    MarkChainTreesForUpdate(chain);
    *lnPriorRatio = after - before;
    *lnProposalRatio = std::log(m);
    return 0;
}

// Without data the chain of heat h samples Exponential(2) to the power h,
// which is Exponential(2h): the cold chain the prior itself, through every
// swap of heats.
TEST_F(ChainLoop, APriorOnlyRunSamplesThePriorAtEveryHeat) {
    const int scale = samplestats::SamplerScale();
    const int ngen = 20000 * scale;
    shapeByHeat.assign(3, {});
    Load("loop_missing.nex", {"lset rates=gamma;", "prset shapepr=exponential(2) statefreqpr=fixed(equal);"});
    OnlyCells({SHAPE_MULTIPLIER_CELL});
    proposalTuning[SHAPE_MULTIPLIER_CELL][0] = 2.0 * std::log(4.0);
    kindProposalSource = [](int) -> ProposeFn { return ShapeMultiplier; };
    autocloseFlag = 1;
    ASSERT_EQ(SetAuxSeed(31337), 0);
    session::Outcome run = session::Type("mcmc nchains=3 temp=0.5 seed=5150 samplefreq=1000 printfreq=100000 ngen=" +
                                         std::to_string(ngen) + ";");
    ASSERT_EQ(run.result, 0) << run.out;
    for (int k = 0; k < 3; k++) {
        const double rate = 2.0 * Heat(k);
        const std::vector<double> &x = shapeByHeat[static_cast<size_t>(k)];
        ASSERT_EQ(x.size(), static_cast<size_t>(ngen));
        EXPECT_TRUE(samplestats::MeanWithinMcse(x, 1.0 / rate, "mean shape at heat index " + std::to_string(k)));
        EXPECT_TRUE(samplestats::MeanWithinMcse(samplestats::SquaredDeviations(x), 1.0 / (rate * rate),
                                                "variance of the shape at heat index " + std::to_string(k)));
    }
}

// Reports a prior ratio for a change it never makes: the running log prior
// drifts from the state's, which the debug build's check must catch.
int LyingProposal(ParamRecord *, int, int *, double *lnPriorRatio, double *lnProposalRatio, double *) {
    *lnPriorRatio = 0.25;
    *lnProposalRatio = 0.0;
    return 0;
}

TEST_F(ChainLoop, TheDebugCheckStopsARunWhoseRunningPriorDrifts) {
#ifdef NDEBUG
    GTEST_SKIP() << "the consistency check is compiled out under NDEBUG";
#endif
    Load("run_dna.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal);"});
    OnlyCells({BRLEN_MULTIPLIER_CELL});
    kindProposalSource = [](int) -> ProposeFn { return LyingProposal; };
    autocloseFlag = 1;
    session::Outcome run = session::Type("mcmc ngen=500 nchains=1;");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(std::regex_search(run.out,
                                  std::regex("\n   The log prior of chain 1 is \\S+, but \\S+ recomputed from scratch; "
                                             "the last move was \\(branch lengths\\) with multiplier\n")))
        << run.out;
    EXPECT_EQ(run.out.find("Chain completed"), std::string::npos);
}

// The same run with an honest proposal passes every check.
TEST_F(ChainLoop, TheDebugCheckPassesAnHonestRun) {
    Load("run_dna.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal);"});
    autocloseFlag = 1;
    for (int cell : {3, 13, 15})
        proposalRate[cell] = 0.0;
    session::Outcome run = session::Type("mcmc ngen=300 nchains=2 reweight=(20,20);");
    EXPECT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(run.out.find("recomputed from scratch"), std::string::npos) << run.out;
}

// Sumt and Comparetree default to the tree file the run wrote, named after
// the last executed file: ".t" with one tree per chain, else the first of
// ".tree<k>.t".
TEST_F(ChainLoop, TheSummariesFollowTheRunsTreeFiles) {
    session::Outcome run = RecordedRun("mcmc ngen=1;");
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_STREQ(sumtSettings.filename, "run_dna.nex.t");
    EXPECT_STREQ(comparetreeSettings.filename1, "run_dna.nex.t");
    EXPECT_STREQ(comparetreeSettings.filename2, "run_dna.nex.t");

    Load("model_dna3.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal);", "unlink topology=(all) brlens=(all);"});
    OnlyCells({BRLEN_MULTIPLIER_CELL});
    kindProposalSource = RecordForEveryKind;
    run = session::Type("mcmc ngen=1;");
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_STREQ(sumtSettings.filename, "model_dna3.nex.tree1.t");
    EXPECT_STREQ(comparetreeSettings.filename2, "model_dna3.nex.tree1.t");
}

// An array of the loop still allocated refuses the run before any file.
TEST_F(ChainLoop, AnArrayStillAllocatedStopsTheRunBeforeItsFiles) {
    // The failed run frees it with the rest.
    curLnPr = static_cast<QrlFlt *>(std::calloc(1, sizeof(QrlFlt)));
    allocFlags[ALLOC_CUR_LN_PR] = 1;
    session::Outcome run = RecordedRun("mcmc ngen=1;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(allocFlags[ALLOC_CUR_LN_PR], 0);
    EXPECT_EQ(session::HasLine(run.out, "   curLnPr is already allocated"), 1) << run.out;
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/run.p"));
    EXPECT_EQ(allocFlags[ALLOC_CUR_LN_L], 0);
    EXPECT_EQ(allocFlags[ALLOC_CHAIN_ID], 0);
}

// Parsimony divisions under reweighted swaps: the lengths computed for a
// swap change nothing, and an accepted one leaves each chain's length and
// likelihood those of its new weights (the debug build checks them every
// hundred generations).
std::vector<double> lengthGaps;

// The cached parsimony length against the cached log likelihood
// -(length + sites) ln 4 under the chain's own weights.
int CompareParsimonyLength(ParamRecord *, int chain, int *, double *lnPriorRatio, double *lnProposalRatio,
                           double *) {
    *lnPriorRatio = *lnProposalRatio = 0.0;
    const ChainModel &m = chainModels[0];
    const int s = curState[chain];
    const double *weights =
        numSitesOfPat + static_cast<size_t>(chainId[chain]) * static_cast<size_t>(numPatterns) + m.firstPattern;
    double sites = 0.0;
    for (int i = 0; i < m.patternCount; i++)
        sites += weights[i];
    lengthGaps.push_back(m.parsLength[chain][s] - (-m.lnLikeCache[chain][s] / std::log(4.0) - sites));
    return 0;
}

TEST_F(ChainLoop, ParsimonyRunsSwapWithReweighting) {
    lengthGaps.clear();
    Load("run_dna.nex", {"lset parsmodel=yes;"});
    kindProposalSource = [](int) -> ProposeFn { return CompareParsimonyLength; };
    autocloseFlag = 1;
    session::Outcome run = session::Type("mcmc ngen=400 nchains=3 temp=0.02 reweight=(30,30) seed=5;");
    EXPECT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(run.out.find("recomputed from scratch"), std::string::npos) << run.out;
    ASSERT_EQ(lengthGaps.size(), 1200u);
    for (size_t k = 0; k < lengthGaps.size(); k++)
        ASSERT_NEAR(lengthGaps[k], 0.0, 1e-9) << "call " << k;
    // Swaps were taken, so the lengths had new weights to follow.
    EXPECT_EQ(run.out.find("      1 |        0.00  0.00 "), std::string::npos) << run.out;
}

// The sample files of a run with the moves the program builds.
struct SampleFiles {
    std::string p, t;
};

// A run's files without their ID lines.
std::string WithoutStamp(const std::string &text) {
    return std::regex_replace(text, std::regex("\\[ID: [0-9]+\\]"), "[ID]");
}

class SeededRuns : public looprun::LoopTest {
  protected:
    SampleFiles Run(const std::string &stem, int chains, int32_t aux) {
        session::Type("mcmcp filename=" + stem + ";");
        EXPECT_EQ(SetAuxSeed(aux), 0);
        session::Outcome run = session::Type("mcmc ngen=300 samplefreq=10 printfreq=1000 savebrlens=yes seed=8086 "
                                             "nchains=" +
                                             std::to_string(chains) + ";");
        EXPECT_EQ(run.result, 0) << run.out;
        return {testsupport::ReadWholeFile(folder + "/" + stem + ".p"),
                testsupport::ReadWholeFile(folder + "/" + stem + ".t")};
    }
};

// One seed and one auxSeed: a run of four chains replays byte for byte,
// the swaps included.
TEST_F(SeededRuns, FourChainsReplayWithTheAuxSeedSet) {
    Load("run_dna.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal);"});
    autocloseFlag = 1;
    const SampleFiles first = Run("first", 4, 1234);
    const SampleFiles second = Run("second", 4, 1234);
    ASSERT_FALSE(first.p.empty());
    ASSERT_FALSE(first.t.empty());
    EXPECT_EQ(first.p, second.p);
    EXPECT_EQ(first.t, second.t);
    // Another auxSeed draws other pairs, and the cold chain's samples change.
    const SampleFiles third = Run("third", 4, 98765);
    EXPECT_NE(WithoutStamp(first.p), WithoutStamp(third.p));
}

// One chain draws nothing from auxSeed but its stamp.
TEST_F(SeededRuns, OneChainReplaysApartFromItsStamp) {
    Load("run_dna.nex", {"lset nst=1;", "prset statefreqpr=fixed(equal);"});
    autocloseFlag = 1;
    const SampleFiles first = Run("first", 1, 1234);
    const SampleFiles second = Run("second", 1, 98765);
    ASSERT_FALSE(first.p.empty());
    EXPECT_NE(first.p, second.p);
    EXPECT_EQ(WithoutStamp(first.p), WithoutStamp(second.p));
    EXPECT_EQ(WithoutStamp(first.t), WithoutStamp(second.t));
}

} // namespace
