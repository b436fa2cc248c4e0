// The model-parameter moves on a prepared run state, without the chain
// loop: their bounds, rejections, derived values and marks, and, through a
// Metropolis-Hastings sampler that accepts by the prior and proposal ratios
// alone, the distribution each kind samples, against the truncated priors
// that tools/make_param_move_targets.py integrates with scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "likelihood/aa_models.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_setup.h"
#include "likelihood/run_data_support.h"
#include "likelihood/starting_values.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/move_kinds.h"
#include "mcmc/param_moves.h"
#include "mcmc/priors.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "numerics/random_numbers.h"
#include "numerics/rate_categories.h"
#include "support/sample_stats.h"

namespace {

// Brings chain state to the point where a proposal can be called. If reading the data fails, that
// outcome is returned at once, since the later steps need the matrix. The kind table is not filled
// here; callers do that before they use it.
rundata::StepOutcome PrepareState(const std::string &fixture, const std::vector<std::string> &commands) {
    rundata::StepOutcome data = paramsetup::PrepareData(fixture, commands);
    if (data.result != 0)
        return data;
    return rundata::Capture([] {
        // A fixed seed gives every test the same starting values. The same variable goes through
        // both fills, so the trees continue the stream of draws instead of repeating it.
        int seed = 4321;
        if (SetChainParams() == 1 || FillNormalParams(&seed) == 1)
            return 1;
        return FillTreeParams(&seed);
    });
}

// Proposals take a record they may write to, hence the const_cast. Tests that take the kind from a
// table check the result for null before using it.
ParamRecord *Param(int kind) { return const_cast<ParamRecord *>(paramsetup::FindParam(kind)); }
// V and W point into the current state of chain 0 and are looked up afresh on each call. Writing
// through them therefore sets the state from which the next proposal starts.
QrlFlt *V(const ParamRecord *p) { return ParamValuesAt(p, 0, curState[0]); }
QrlFlt *W(const ParamRecord *p) { return ParamSubValuesAt(p, 0, curState[0]); }

// The start of the current state's whole row of values, not of one parameter. Saving and restoring
// the row also covers a move that writes to a second parameter, as the amino acid move does with
// the state frequencies. The cast makes the multiplication run in size_t and not in int.
QrlFlt *StateRow() { return paramValues + static_cast<size_t>(curState[0]) * paramValueBlockSize; }

// Computes the log prior of chain 0 from the state as it stands, as an independent check on the
// ratios the proposals report.
QrlFlt PriorOfState() {
    QrlFlt lnPrior = 0.0;
    EXPECT_EQ(CalcLnPrior(0, &lnPrior), 0);
    return lnPrior;
}

// One call of kind's proposal with its default tuning (or the one given).
struct Proposed {
    // Stays 0 for a refused draw as well. A refusal shows as lnPrior + lnProposal being minus
    // infinity, so tests look at the sum.
    int result;
    double lnPrior, lnProposal;
};

// Changes the state in place and does not undo it, and advances the caller's seed. A given tuning
// replaces the first entry only; the second keeps the kind's default.
Proposed Propose(int kind, ParamRecord *p, int *seed, const double *tuning = nullptr) {
    FillMoveKinds();
    // The proposal gets a copy, so an override for one call does not reach the shared kind table.
    double t[2] = {moveKinds[kind].tuning[0], moveKinds[kind].tuning[1]};
    if (tuning != nullptr)
        t[0] = tuning[0];
    Proposed out{0, 0.0, 0.0};
    out.result = KindProposal(kind)(p, 0, seed, &out.lnPrior, &out.lnProposal, t);
    return out;
}

// ---------------------------------------------------------------- the sampler

using Statistic = std::function<double(const ParamRecord *)>;

// The key must match a line of the target case, from which the expected mean is read.
struct NamedStatistic {
    const char *key;
    Statistic of;
};

// One sampler run: commands that set up a prior, the kinds that move the parameter, and the
// averages to compare. Several cases can share a target, because different moves under one prior
// must reach the same distribution; kinds 0, 24 and 37, for instance, are all held against
// TratioBeta23.
struct SamplerCase {
    const char *name;
    const char *target; // case of param_move_targets.txt
    const char *fixture;
    std::vector<std::string> commands;
    int paramKind;
    std::vector<int> kinds;                // drawn uniformly each step
    std::map<int, double> tunings;         // in place of a kind's default
    std::vector<NamedStatistic> statistics; // each key a line of the target
    // Used by the cases that end their braces before this field. It is multiplied by SamplerScale
    // when the sampler runs.
    int generations = 200000;
};

// gtest finds this by argument lookup and prints the case's name instead of its raw bytes, so it
// must stay in the namespace of SamplerCase.
void PrintTo(const SamplerCase &c, std::ostream *os) { *os << c.name; }

// The file is read at the first call and kept, so the returned reference stays valid. An unknown
// name records a failure and gives an empty case, and the caller's check for each key then ends
// the test.
const rundata::ReferenceCase &Target(const std::string &name) {
    static const std::vector<rundata::ReferenceCase> cases =
        rundata::ReadReference("../../mcmc/data/param_move_targets.txt");
    for (const rundata::ReferenceCase &c : cases)
        if (c.name == name)
            return c;
    static const rundata::ReferenceCase none;
    ADD_FAILURE() << "no target " << name;
    return none;
}

// Accepts each proposal with probability min(1, exp(lnPrior + lnProposal)),
// restoring the state otherwise; every 97th step also checks the prior
// ratio against the change of the whole state's prior.
std::vector<std::vector<double>> Sample(const SamplerCase &c, ParamRecord *p) {
    FillMoveKinds();
    // With a fixed seed a case takes the same path on each run, so a failure can be repeated.
    int seed = 20261226;
    const int generations = c.generations * samplestats::SamplerScale();
    // One state in ten is recorded: 200000 generations give 20000 values for each statistic at a
    // scale of 1.
    const int thin = 10;
    std::vector<std::vector<double>> series(c.statistics.size());
    // The last accepted state, starting with the prepared one; a rejected step is undone by
    // copying it back.
    std::vector<QrlFlt> saved(StateRow(), StateRow() + paramValueBlockSize);
    QrlFlt lnPrior = PriorOfState();
    int accepted = 0;
    for (int g = 0; g < generations; g++) {
        // Truncation turns the draw into an index: with three kinds, 0.7 gives 2.1 and so index 2.
        // The next line catches a product that reaches the size itself. A kind listed several
        // times is drawn that much more often.
        int pick = static_cast<int>(c.kinds.size() * DrawUniform(&seed));
        pick = pick < static_cast<int>(c.kinds.size()) ? pick : static_cast<int>(c.kinds.size()) - 1;
        const int kind = c.kinds[pick];
        double t[2] = {moveKinds[kind].tuning[0], moveKinds[kind].tuning[1]};
        // Only the first tuning can be replaced by a case, as in Propose.
        if (c.tunings.count(kind) == 1)
            t[0] = c.tunings.at(kind);
        double lnPriorRatio = 0.0, lnProposalRatio = 0.0;
        EXPECT_EQ(moveKinds[kind].propose(p, 0, &seed, &lnPriorRatio, &lnProposalRatio, t), 0);
        const double lnR = lnPriorRatio + lnProposalRatio;
        const double u = DrawUniform(&seed);
        // For a ratio of 0 or more, any draw below 1 is accepted. A refused draw has a sum of
        // minus infinity, and no logarithm is less than that, so it is rejected without a special
        // case.
        if (std::log(u) < lnR) {
            if (g % 97 == 0) {
                // Between checks lnPrior is a running sum of reported ratios, so this compares not
                // just the present step but also the drift since the last check. The tolerance
                // grows with the prior: 1e-7 when its absolute value is 99.
                const QrlFlt now = PriorOfState();
                EXPECT_NEAR(now - lnPrior, lnPriorRatio, 1e-9 * (1.0 + std::fabs(now))) << c.name << " kind " << kind;
                // Starts again from the computed value, so rounding from earlier sums is not
                // carried on.
                lnPrior = now;
            } else {
                lnPrior += lnPriorRatio;
            }
            std::copy(StateRow(), StateRow() + paramValueBlockSize, saved.begin());
            accepted++;
        } else {
            // Puts back the values alone. The marks a move sets on the tree stay, which does no
            // harm to a sampler that computes no likelihood.
            std::copy(saved.begin(), saved.end(), StateRow());
        }
        // Recorded after rejected steps too: the repeated state is part of what a
        // Metropolis-Hastings chain samples, and leaving it out would bias the means.
        if (g % thin == 0)
            for (size_t s = 0; s < c.statistics.size(); s++)
                series[s].push_back(c.statistics[s].of(p));
    }
    // At 200000 generations this asks for more than 2000 accepted steps. A chain that hardly moves
    // would say little about the distribution, however its means compare.
    EXPECT_GT(accepted, generations / 100) << c.name << ": the moves hardly ever succeed";
    return series;
}

// ---------------------------------------------------------------- statistics

double KappaProportion(const ParamRecord *p) { return V(p)[0] / (1.0 + V(p)[0]); }
double Sq(double x) { return x * x; }
// Stored rates are relative, so they are divided by their sum before comparison: for 1, 2, 1, 1,
// 2, 3 the first gives 0.1 and the last 0.3.
double Proportion(const QrlFlt *x, int n, int i) {
    double s = 0.0;
    for (int k = 0; k < n; k++)
        s += x[k];
    return x[i] / s;
}

// The prior is on the proportion k / (1 + k) and not on the ratio k, so a stored ratio of 3 counts
// as 0.75. The mean and the mean square together test the spread as well as the centre.
const std::vector<NamedStatistic> kRatio = {
    {"x", KappaProportion},
    {"x2", [](const ParamRecord *p) { return Sq(KappaProportion(p)); }},
};
// The first rate is the one no move changes and the last is one that does change, so the pair
// tests both the fixed reference and a moving rate.
const std::vector<NamedStatistic> kRevmat = {
    {"p0", [](const ParamRecord *p) { return Proportion(V(p), 6, 0); }},
    {"p5", [](const ParamRecord *p) { return Proportion(V(p), 6, 5); }},
    {"p0sq", [](const ParamRecord *p) { return Sq(Proportion(V(p), 6, 0)); }},
    {"p5sq", [](const ParamRecord *p) { return Sq(Proportion(V(p), 6, 5)); }},
};
// The frequencies are proportions already and need no division by their sum. Taking the last by
// subValueCount makes the list independent of the number of states.
const std::vector<NamedStatistic> kFreqs = {
    {"p0", [](const ParamRecord *p) { return W(p)[0]; }},
    {"plast", [](const ParamRecord *p) { return W(p)[p->subValueCount - 1]; }},
    {"p0sq", [](const ParamRecord *p) { return Sq(W(p)[0]); }},
};
// Captures the index alone; the value is looked up at each call, so one statistic can follow the
// state through the whole run.
Statistic ValueAt(int i) {
    return [i](const ParamRecord *p) { return V(p)[i]; };
}
Statistic ValueSquaredAt(int i) {
    return [i](const ParamRecord *p) { return Sq(V(p)[i]); };
}
// The index selects one of several values, such as either of the two switching rates or one of the
// omegas.
std::vector<NamedStatistic> OneValue(int i = 0) { return {{"x", ValueAt(i)}, {"x2", ValueSquaredAt(i)}}; }
Statistic SubValueAt(int i) {
    return [i](const ParamRecord *p) { return W(p)[i]; };
}
Statistic SubValueSquaredAt(int i) {
    return [i](const ParamRecord *p) { return Sq(W(p)[i]); };
}
// The raw rates of a rate multiplier over three divisions.
const std::vector<NamedStatistic> kRawRates = {
    {"p0", [](const ParamRecord *p) { return Proportion(W(p) + 3, 3, 0); }},
    {"p1", [](const ParamRecord *p) { return Proportion(W(p) + 3, 3, 1); }},
    {"p0sq", [](const ParamRecord *p) { return Sq(Proportion(W(p) + 3, 3, 0)); }},
};
// Category frequencies of Ny98 and M3: three, then their parameters.
const std::vector<NamedStatistic> kCatFreqs = {
    {"p0", SubValueAt(0)}, {"plast", SubValueAt(2)}, {"p0sq", SubValueSquaredAt(0)}};
// M10 with four beta and four gamma categories: the class totals after them.
const std::vector<NamedStatistic> kM10Totals = {
    {"p0", SubValueAt(8)}, {"plast", SubValueAt(9)}, {"p0sq", SubValueSquaredAt(8)}};
const std::vector<NamedStatistic> kM10Beta = {{"x", SubValueAt(12)}, {"x2", SubValueSquaredAt(12)}};
// Sub-values 14 and 15 are the shape and the rate of the gamma part, the same pair that the
// quantile test below sets by hand.
const std::vector<NamedStatistic> kM10Gamma = {
    {"a", SubValueAt(14)}, {"b", SubValueAt(15)}, {"a2", SubValueSquaredAt(14)}, {"b2", SubValueSquaredAt(15)}};
// Values 0 to 2 are the three omegas, moved by kinds 16, 17 and 18. The M3Omegas case draws among
// all three kinds, since each moves a different one.
const std::vector<NamedStatistic> kM3 = {
    {"w0", ValueAt(0)}, {"w1", ValueAt(1)}, {"w2", ValueAt(2)}, {"w0sq", ValueSquaredAt(0)}};
// Standard frequencies: the first component of the three-state block and
// the last of the four-state block, which follow the binary block's
// 2 x 4 beta values.
double BlockValue(const ParamRecord *p, int block, int i) { return W(p)[p->sympiFreqIndex[block] + i]; }
// sympiFreqIndex gives the place where a block's frequencies begin. Block 0 has three states and
// block 1 four, so (1, 3) is the last frequency of the second block.
const std::vector<NamedStatistic> kBlocks = {
    {"f3a", [](const ParamRecord *p) { return BlockValue(p, 0, 0); }},
    {"f3asq", [](const ParamRecord *p) { return Sq(BlockValue(p, 0, 0)); }},
    {"f4dsq", [](const ParamRecord *p) { return Sq(BlockValue(p, 1, 3)); }},
};
// Adds the hyperparameter to a copy of the block statistics. MultistateFixed uses the blocks
// alone, because its hyperparameter is fixed at 0.3 and has nothing to sample.
std::vector<NamedStatistic> BlocksAndAlpha() {
    std::vector<NamedStatistic> s = kBlocks;
    s.push_back({"alpha", ValueAt(0)});
    s.push_back({"alphasq", ValueSquaredAt(0)});
    return s;
}
// Gives 1 or 0, so the mean over the run is the share of time spent in model m. Under the mixed
// prior in the table, whose weights add up to 1, that share should be near 0.3 for model 0.
Statistic ModelIs(int m) {
    return [m](const ParamRecord *p) { return V(p)[0] == m ? 1.0 : 0.0; };
}

const char DNA[] = "params_missing_dna.nex";
const char PROTEIN[] = "params_missing_protein.nex";
const char STANDARD[] = "params_uninformative_standard.nex";
const std::string THREE_DIVISIONS = "partition bychar = 3: 1, 2, 3;";

std::vector<SamplerCase> SamplerCases() {
    // Both ny98 and m3 put Dirichlet(1,2,3) on the category frequencies, which is why their kind
    // 19 cases share one target.
    const std::vector<std::string> ny98 = {"lset nucmodel=codon omegavar=ny98;",
                                           "prset ny98omega1pr=beta(2,3) codoncatfreqs=dirichlet(1,2,3);"};
    const std::vector<std::string> m3 = {"lset nucmodel=codon omegavar=m3;", "prset codoncatfreqs=dirichlet(1,2,3);"};
    const std::vector<std::string> m10 = {"lset nucmodel=codon omegavar=m10;"};
    // Order matters: the partition must be defined before Set can select it, and variable rates
    // need more than one division to act on.
    const std::vector<std::string> rates = {THREE_DIVISIONS, "set partition=bychar;", "prset ratepr=variable;"};
    // In SymdirWithBlocks kind 42 fills six of the eight places, so it is drawn in three steps out
    // of four. The uniform switch cases check value 1 with the window and value 0 with the
    // multiplier, and the exponential ones do the reverse, so each kind is tested on both rates.
    std::vector<SamplerCase> cases = {
        {"TratioWindow", "TratioBeta23", DNA, {"lset nst=2;", "prset tratiopr=beta(2,3);"}, PARAM_TRATIO, {0}, {}, kRatio},
        {"TratioMultiplier", "TratioBeta23", DNA, {"lset nst=2;", "prset tratiopr=beta(2,3);"}, PARAM_TRATIO, {24}, {},
         kRatio},
        {"TratioDirichlet", "TratioBeta23", DNA, {"lset nst=2;", "prset tratiopr=beta(2,3);"}, PARAM_TRATIO, {37}, {},
         kRatio},
        {"TratioFlatDirichlet", "TratioFlat", DNA, {"lset nst=2;"}, PARAM_TRATIO, {37}, {{37, 5.0}}, kRatio},
        {"TratioFlatMixed", "TratioFlat", DNA, {"lset nst=2;"}, PARAM_TRATIO, {0, 24, 37}, {{0, 10.0}, {37, 5.0}},
         kRatio},
        {"OmegaWindow", "OmegaDirichlet25", DNA, {"lset nucmodel=codon;", "prset omegapr=dirichlet(2,5);"},
         PARAM_OMEGA, {2}, {}, kRatio},
        {"OmegaMultiplier", "OmegaDirichlet25", DNA, {"lset nucmodel=codon;", "prset omegapr=dirichlet(2,5);"},
         PARAM_OMEGA, {26}, {}, kRatio},
        {"RevmatFlatWindow", "RevmatFlat", DNA, {"lset nst=6;"}, PARAM_REVMAT, {1}, {{1, 5.0}}, kRevmat},
        {"RevmatFlatMultiplier", "RevmatFlat", DNA, {"lset nst=6;"}, PARAM_REVMAT, {25}, {{25, 2.0}}, kRevmat},
        {"RevmatFlatDirichlet", "RevmatFlat", DNA, {"lset nst=6;"}, PARAM_REVMAT, {38}, {{38, 20.0}}, kRevmat},
        {"RevmatPriorMixed", "RevmatDirichlet123456", DNA,
         {"lset nst=6;", "prset revmatpr=dirichlet(1,2,3,4,5,6);"}, PARAM_REVMAT, {1, 25, 38}, {}, kRevmat},
        {"StatefreqFlat", "StatefreqFlat", DNA, {}, PARAM_STATEFREQ, {3}, {{3, 20.0}}, kFreqs},
        {"StatefreqDirichlet", "StatefreqDirichlet2345", DNA, {"prset statefreqpr=dirichlet(2,3,4,5);"},
         PARAM_STATEFREQ, {3}, {{3, 30.0}}, kFreqs},
        {"ShapeUniformWindow", "ShapeUniform", DNA, {"lset rates=gamma;"}, PARAM_SHAPE, {5}, {{5, 20.0}}, OneValue()},
        {"ShapeUniformMultiplier", "ShapeUniform", DNA, {"lset rates=gamma;"}, PARAM_SHAPE, {28}, {{28, 3.0}},
         OneValue()},
        {"ShapeExponentialWindow", "ShapeExponential2", DNA, {"lset rates=gamma;", "prset shapepr=exponential(2);"},
         PARAM_SHAPE, {5}, {}, OneValue()},
        {"ShapeExponentialMultiplier", "ShapeExponential2", DNA,
         {"lset rates=gamma;", "prset shapepr=exponential(2);"}, PARAM_SHAPE, {28}, {}, OneValue()},
        {"Pinvar", "PinvarUniform", DNA, {"lset rates=propinv;"}, PARAM_PINVAR, {6}, {{6, 0.5}}, OneValue()},
        {"Correlation", "CorrelationUniform", DNA, {"lset rates=adgamma;", "prset ratecorrpr=uniform(-0.5,0.9);"},
         PARAM_CORRELATION, {7}, {{7, 1.0}}, OneValue()},
        {"SwitchUniformWindow", "SwitchUniform", DNA, {"lset covarion=yes;"}, PARAM_SWITCHRATES, {8}, {{8, 60.0}},
         OneValue(1)},
        {"SwitchUniformMultiplier", "SwitchUniform", DNA, {"lset covarion=yes;"}, PARAM_SWITCHRATES, {29},
         {{29, 4.0}}, OneValue(0)},
        {"SwitchExponentialWindow", "SwitchExponential1", DNA, {"lset covarion=yes;", "prset covswitchpr=exponential(1);"},
         PARAM_SWITCHRATES, {8}, {{8, 2.0}}, OneValue(0)},
        {"SwitchExponentialMultiplier", "SwitchExponential1", DNA,
         {"lset covarion=yes;", "prset covswitchpr=exponential(1);"}, PARAM_SWITCHRATES, {29}, {{29, 2.0}},
         OneValue(1)},
        {"RateMultWindow", "RateMultThree", DNA, rates, PARAM_RATEMULTIPLIER, {9}, {}, kRawRates},
        {"RateMultMultiplier", "RateMultThree", DNA, rates, PARAM_RATEMULTIPLIER, {30}, {{30, 2.0}}, kRawRates},
        {"RateMultDirichlet", "RateMultThree", DNA, rates, PARAM_RATEMULTIPLIER, {39}, {{39, 5.0}}, kRawRates},
        {"Ny98Omega1", "Ny98Omega1Beta23", DNA, ny98, PARAM_OMEGA, {16}, {{16, 0.5}}, OneValue(0)},
        {"Ny98OmegaPlusExponential", "Ny98Omega3Exponential1", DNA, ny98, PARAM_OMEGA, {18}, {{18, 2.0}},
         OneValue(2)},
        {"Ny98OmegaPlusUniform", "Ny98Omega3Uniform", DNA,
         {"lset nucmodel=codon omegavar=ny98;", "prset ny98omega3pr=uniform(0.5,50);"}, PARAM_OMEGA, {18},
         {{18, 20.0}}, OneValue(2)},
        {"Ny98CatFreqs", "CatFreqsDirichlet123", DNA, ny98, PARAM_OMEGA, {19}, {{19, 10.0}}, kCatFreqs},
        {"M3Omegas", "M3Exponential", DNA, m3, PARAM_OMEGA, {16, 17, 18}, {{16, 1.0}, {17, 3.0}, {18, 10.0}}, kM3,
         400000},
        {"M3CatFreqs", "CatFreqsDirichlet123", DNA, m3, PARAM_OMEGA, {19}, {{19, 10.0}}, kCatFreqs},
        {"M10CatFreqs", "CatFreqsM10Flat", DNA, m10, PARAM_OMEGA, {19}, {{19, 5.0}}, kM10Totals},
        {"M10Beta", "M10BetaUniform", DNA, m10, PARAM_OMEGA, {40}, {{40, 3.0}}, kM10Beta, 40000},
        {"M10Gamma", "M10GammaUniform", DNA, m10, PARAM_OMEGA, {41}, {{41, 3.0}}, kM10Gamma},
        {"SymdirUniformWindow", "SymdirUniform", STANDARD, {"lset coding=all;", "exclude 2-3;", "prset symdirihyperpr=uniform(0,20);"},
         PARAM_STATEFREQ, {4}, {{4, 10.0}}, OneValue(), 40000},
        {"SymdirExponentialMultiplier", "SymdirExponential2", STANDARD,
         {"lset coding=all;", "exclude 2-3;", "prset symdirihyperpr=exponential(2);"}, PARAM_STATEFREQ, {27}, {{27, 3.0}}, OneValue(), 40000},
        {"SymdirWithBlocks", "SymdirExponential2Blocks", STANDARD, {"lset coding=all;", "prset symdirihyperpr=exponential(2);"},
         PARAM_STATEFREQ, {4, 27, 42, 42, 42, 42, 42, 42}, {{42, 10.0}}, BlocksAndAlpha(), 240000},
        {"MultistateFixed", "MultistateFixed03", STANDARD, {"lset coding=all;", "prset symdirihyperpr=fixed(0.3);"}, PARAM_STATEFREQ,
         {42}, {{42, 5.0}}, kBlocks},
        {"Aamodel", "AamodelMixed", PROTEIN,
         {"prset aamodelpr=mixed(0.3,0.2,0.1,0.1,0.05,0.05,0.05,0.05,0.05,0.05);"}, PARAM_AAMODEL, {22}, {},
         {{"m0", ModelIs(0)}, {"m1", ModelIs(1)}, {"m2", ModelIs(2)}, {"m9", ModelIs(9)}}},
    };
    return cases;
}

// WithParamInterface adds GetParam to the run-state fixture, so each case is a test of its own
// with its own setup and cleanup.
class MoveSampler : public paramsetup::RunStateTest, public testing::WithParamInterface<SamplerCase> {};

TEST_P(MoveSampler, MatchesTheTruncatedPrior) {
    const SamplerCase &c = GetParam();
    rundata::StepOutcome prepared = PrepareState(c.fixture, c.commands);
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ParamRecord *p = Param(c.paramKind);
    ASSERT_NE(p, nullptr);
    FillMoveKinds();
    // A kind is written for certain combinations of parameter and prior. Checked before sampling,
    // a wrong pairing in the table stops here with its id instead of showing up as a mean that is
    // off.
    for (int kind : c.kinds)
        ASSERT_EQ(KindAppliesTo(moveKinds[kind], p->priorComboId), 1) << "kind " << kind << " id " << p->priorComboId;
    const std::vector<std::vector<double>> series = Sample(c, p);
    const rundata::ReferenceCase &target = Target(c.target);
    for (size_t s = 0; s < c.statistics.size(); s++) {
        // The key is checked first, because the next statement indexes the line found under it.
        ASSERT_EQ(target.values.count(c.statistics[s].key), 1u) << c.statistics[s].key;
        EXPECT_TRUE(samplestats::MeanWithinMcse(series[s], target.Line(c.statistics[s].key)[0],
                                                std::string(c.name) + " " + c.statistics[s].key));
    }
}

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, MoveSampler, testing::ValuesIn(SamplerCases()),
                         [](const testing::TestParamInfo<SamplerCase> &info) { return info.param.name; });

} // namespace

namespace {

class ParamMoves : public paramsetup::RunStateTest {
  protected:
    // May be called a second time within one test once FreeRunState and FreeRunDataArrays have
    // released the first state.
    void Prepare(const std::string &fixture, const std::vector<std::string> &commands) {
        rundata::StepOutcome prepared = PrepareState(fixture, commands);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
    }
};

// A seed whose first draw lies on the given side of one half.
int SeedWithFirstDraw(bool below) {
    // Tries 1, 2, 3 and so on until a draw falls on the wanted side. The draw is made on a copy
    // because it advances the seed; the seed returned is unused, so its next draw is the one
    // tested.
    for (int seed = 1;; seed++) {
        int copy = seed;
        if ((DrawUniform(&copy) < 0.5) == below)
            return seed;
    }
}

// Takes the seed by value, so looking at the draw does not use it up for the caller.
double FirstDraw(int seed) { return DrawUniform(&seed); }

TEST(ParamMoveKinds, EveryParameterKindHasItsProposalAndTheMultistateKindComesLast) {
    // The kind table is filled from the rate and tuning cells, so these go back to their defaults
    // before the defaults are checked.
    ResetProposalSettings();
    FillMoveKinds();
    ASSERT_EQ(numMoveKinds, 43);
    // The list covers kinds that change model parameters; kinds such as 13 to 15, which change
    // topology or branch lengths, are left out.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 22, 24, 25, 26, 27, 28, 29, 30, 37, 38, 39, 40, 41, 42})
        EXPECT_NE(moveKinds[kind].propose, nullptr) << kind;
    const MoveKind &k = moveKinds[MOVE_MULTISTATE_FREQS_DIRICHLET];
    EXPECT_STREQ(k.name, "(multistate state frequencies) with Dirichlet proposal");
    EXPECT_EQ(k.rate, 1.0);
    EXPECT_EQ(k.tuning[0], 300.0);
    EXPECT_EQ(proposalTuning[42][0], 300.0);
    // The multistate kind applies to parameter ids 8, 10 and 12 only, while the loop below expects
    // the hyperparameter kinds 4 and 27 to cover 7 to 10.
    ASSERT_EQ(k.numParamIds, 3);
    EXPECT_EQ(k.paramIds[0], 8);
    EXPECT_EQ(k.paramIds[1], 10);
    EXPECT_EQ(k.paramIds[2], 12);
    // The hyperparameter moves whether or not its characters have eigen sets.
    for (int kind : {4, 27})
        for (int id = 7; id <= 10; id++)
            EXPECT_EQ(KindAppliesTo(moveKinds[kind], id), 1) << kind << " " << id;
}

TEST_F(ParamMoves, AWindowPastTheLowerBoundLandsAsFarAboveAndAFarStepFoldsBackInside) {
    Prepare(DNA, {"lset nst=2;"});
    ParamRecord *p = Param(PARAM_TRATIO);
    // A first draw below one half makes the step negative, so a start of 0.02 can be pushed past
    // the lower bound of 0.01.
    const int seed = SeedWithFirstDraw(true);
    // With u = 0.3, say, near becomes 0.2 and the step -0.04. That leads to -0.02, which reflects
    // at 0.01 to 0.02 + 0.02 = 0.04.
    const double u = FirstDraw(seed);
    // 0.02 + (u - 0.5) t = 0.01 - 0.03
    const double near[1] = {-0.04 / (u - 0.5)};
    V(p)[0] = 0.02;
    // Propose advances the seed it is given, so each call gets a fresh copy and both use the draw
    // u.
    int s = seed;
    ASSERT_EQ(Propose(0, p, &s, near).result, 0);
    EXPECT_NEAR(V(p)[0], 0.04, 1e-12);

    const double far[1] = {5000.0};
    V(p)[0] = 0.02;
    s = seed;
    ASSERT_EQ(Propose(0, p, &s, far).result, 0);
    // Repeats the folding by hand. With u = 0.3 the step ends at -999.98, which reflects to 1000,
    // then to -800, and so on; each pair of reflections brings it 199.98 closer, twice the width
    // of the range. The tolerance is wider than above because every reflection adds rounding.
    double x = 0.02 + (u - 0.5) * far[0];
    while (x < 0.01 || x > 100.0)
        x = x < 0.01 ? 2 * 0.01 - x : 2 * 100.0 - x;
    EXPECT_NEAR(V(p)[0], x, 1e-9);
}

TEST_F(ParamMoves, AFrequencyDrawBelowTheFloorIsRefusedAndLeavesTheFrequencies) {
    Prepare(DNA, {});
    ParamRecord *p = Param(PARAM_STATEFREQ);
    const std::vector<double> before(W(p), W(p) + 4);
    // Concentrations of 2.5e-5 put nearly all of a draw on one state.
    const double tiny[1] = {0.0001};
    // The seed is not reset in the loop, so the 20 tries use different draws.
    int seed = 99;
    for (int i = 0; i < 20; i++) {
        Proposed r = Propose(3, p, &seed, tiny);
        ASSERT_EQ(r.result, 0);
        // Tests the sum, so it does not matter which of the two carries the refusal.
        EXPECT_EQ(r.lnPrior + r.lnProposal, -INFINITY);
    }
    // A refused draw must leave no partly written frequencies behind, even after 20 refusals in a
    // row.
    EXPECT_EQ(std::vector<double>(W(p), W(p) + 4), before);
}

TEST_F(ParamMoves, NoRevmatMoveChangesTheFirstStoredRate) {
    Prepare(DNA, {"lset nst=6;"});
    ParamRecord *p = Param(PARAM_REVMAT);
    int seed = 5;
    // The window, multiplier and Dirichlet kinds keep one storage rule: the first rate is the unit
    // that the others are measured against.
    for (int kind : {1, 25, 38}) {
        for (int i = 0; i < 200; i++) {
            ASSERT_EQ(Propose(kind, p, &seed).result, 0);
            // Compared exactly, since not even rounding may shift the reference rate.
            ASSERT_EQ(V(p)[0], 1.0) << kind;
            for (int k = 1; k < 6; k++)
                ASSERT_TRUE(V(p)[k] >= 0.01 && V(p)[k] <= 100.0) << kind << " " << V(p)[k];
        }
    }
}

TEST_F(ParamMoves, TheRateMultiplierMovesOfTwoDivisionsChangeTheSecondRateAndKeepTheWeightedMeanAtOne) {
    Prepare(DNA, {"partition two = 2: 1, 2-3;", "set partition=two;", "prset ratepr=variable;"});
    ParamRecord *p = Param(PARAM_RATEMULTIPLIER);
    ASSERT_EQ(p->valueCount, 2);
    int seed = 17;
    for (int kind : {9, 30, 39}) {
        for (int i = 0; i < 100; i++) {
            // The raw rates follow one entry per division: with two divisions they are sub-values
            // 2 and 3, with three they begin at 3, as in kRawRates.
            const double second = W(p)[3];
            ASSERT_EQ(Propose(kind, p, &seed).result, 0);
            EXPECT_EQ(W(p)[2], 1.0) << kind;
            if (kind == 9) {
                EXPECT_NE(W(p)[3], second);
            }
            // Weights are the site counts 1 and 2.
            EXPECT_NEAR((1.0 * V(p)[0] + 2.0 * V(p)[1]) / 3.0, 1.0, 1e-12) << kind;
            // The values are the raw rates divided by one common factor, so their ratio is kept.
            // Raw rates 1 and 4 have the weighted mean (1 + 8) / 3 = 3 and become 1/3 and 4/3.
            EXPECT_NEAR(V(p)[1] / V(p)[0], W(p)[3] / W(p)[2], 1e-12) << kind;
        }
    }
}

TEST_F(ParamMoves, TheAminoAcidMoveNeverProposesTheCurrentModelAndTakesTheNewFrequencies) {
    Prepare(PROTEIN, {"prset aamodelpr=mixed;"});
    ParamRecord *p = Param(PARAM_AAMODEL);
    // The frequencies belong to a separate parameter, which the amino acid move has to write along
    // with its own value.
    const ParamRecord *freqs = Param(PARAM_STATEFREQ);
    int seed = 3;
    for (int i = 0; i < 200; i++) {
        const double old = V(p)[0];
        ASSERT_EQ(Propose(22, p, &seed).result, 0);
        ASSERT_NE(V(p)[0], old);
        const int model = static_cast<int>(V(p)[0]);
        // Model 0 has equal frequencies, 1/20 = 0.05 each, and the table is not indexed for it;
        // the other models must match their table exactly.
        const double *table = AaModelFreqs(model);
        for (int s = 0; s < 20; s++)
            ASSERT_EQ(W(freqs)[s], model == 0 ? 0.05 : table[s]) << model;
    }
}

TEST_F(ParamMoves, AGammaPairWhoseQuantilePassesOneHundredIsRefusedOnce) {
    Prepare(DNA, {"lset nucmodel=codon omegavar=m10;"});
    ParamRecord *p = Param(PARAM_OMEGA);
    // Shape 20 and rate 0.1: the 95 % quantile is near 260.
    W(p)[14] = 20.0;
    W(p)[15] = 0.1;
    // All eight omegas, the four beta ones followed by the four gamma ones, since a refusal must
    // leave both groups alone.
    const std::vector<double> before(V(p), V(p) + 8);
    // The tuning is 2 ln b, so 0.01 means factors within about half a percent. The proposed pair
    // then stays close to 20 and 0.1, and each of the tries is refused for its quantile.
    const double small[1] = {0.01};
    int seed = 8;
    for (int i = 0; i < 20; i++) {
        Proposed r = Propose(41, p, &seed, small);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.lnPrior + r.lnProposal, -INFINITY);
    }
    EXPECT_EQ(std::vector<double>(V(p), V(p) + 8), before);
    EXPECT_EQ(W(p)[14], 20.0);
    // An accepted pair rebuilds the gamma omegas: 1 plus category means
    // whose mean is shape / rate.
    W(p)[14] = 2.0;
    W(p)[15] = 1.0;
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(Propose(41, p, &seed).result, 0);
        double mean = 0.0;
        for (int k = 4; k < 8; k++)
            mean += (V(p)[k] - 1.0) / 4.0;
        // The stored gamma omegas are 1 plus a category mean, so 1 is taken off first. With four
        // equally likely categories the average of their means is the mean of the whole
        // distribution: 2 for shape 2 and rate 1.
        EXPECT_NEAR(mean, W(p)[14] / W(p)[15], 1e-9);
    }
}

TEST_F(ParamMoves, ShapeAndHyperparameterMovesRebuildTheirCategories) {
    Prepare(DNA, {"lset rates=gamma;"});
    ParamRecord *shape = Param(PARAM_SHAPE);
    int seed = 11;
    // Whatever the shape, the rate categories must average 1, so that the shape changes how rates
    // vary among sites and not the overall rate.
    for (int kind : {5, 28}) {
        for (int i = 0; i < 20; i++) {
            ASSERT_EQ(Propose(kind, shape, &seed).result, 0);
            double mean = 0.0;
            for (int k = 0; k < shape->subValueCount; k++)
                mean += W(shape)[k] / shape->subValueCount;
            EXPECT_NEAR(mean, 1.0, 1e-9) << "shape " << V(shape)[0];
        }
    }
    // The DNA state is released before the standard matrix is prepared; the record held in shape
    // is not used after this.
    FreeRunState();
    FreeRunDataArrays();
    Prepare(STANDARD, {"lset coding=all;", "prset symdirihyperpr=exponential(2);"});
    // For standard data the state frequency parameter holds the symmetric Dirichlet hyperparameter
    // as its value and the beta categories as its sub-values.
    ParamRecord *symdir = Param(PARAM_STATEFREQ);
    const int K = chainModels[0].betaCatCount;
    // With one category the mirror check would compare that category with itself.
    ASSERT_GT(K, 1);
    for (int kind : {4, 27}) {
        for (int i = 0; i < 10; i++) {
            ASSERT_EQ(Propose(kind, symdir, &seed).result, 0);
            // The categories of a symmetric beta mirror each other about 1/2.
            for (int k = 0; k < K; k++) {
                // A category is stored as a pair, the frequencies of the two states, which add up
                // to 1.
                EXPECT_NEAR(W(symdir)[2 * k] + W(symdir)[2 * k + 1], 1.0, 1e-12);
                // Category k mirrors K - 1 - k: with four categories, entry 0 pairs with entry 6
                // and entry 2 with entry 4. The tolerance is looser because two separate
                // categories are compared, not a frequency and its complement.
                EXPECT_NEAR(W(symdir)[2 * k] + W(symdir)[2 * (K - 1 - k)], 1.0, 1e-6);
            }
        }
    }
}

// Pairs a model and a move with the eigen flag expected afterwards. The node marks need no field,
// because every case expects them set throughout the tree.
struct MarkCase {
    const char *name;
    const char *fixture;
    std::vector<std::string> commands;
    int paramKind;
    int moveKind;
    int eigenStale; // what the move leaves in the division's eigen flag
};

void PrintTo(const MarkCase &c, std::ostream *os) { *os << c.name; }

class ParamMoveMarks : public ParamMoves, public testing::WithParamInterface<MarkCase> {};

TEST_P(ParamMoveMarks, EveryNodeAndTheEigenSetsWhereTheyDepend) {
    const MarkCase &c = GetParam();
    Prepare(c.fixture, c.commands);
    ParamRecord *p = Param(c.paramKind);
    ASSERT_NE(p, nullptr);
    // The tree of chain 0 in its current state, reached through the branch length parameter of the
    // first division.
    ChainTree *tree = GetChainTree(chainModels[0].brlensParam, 0, curState[0]);
    // Marks already set by the preparation would make the checks pass whatever the move did, so
    // all are cleared first.
    for (int i = 0; i < tree->nodeCount; i++)
        tree->postorder[i]->condLikeStale = tree->postorder[i]->transProbStale = 0;
    // Cleared for the same reason; the cases that expect 0 also show that the move does not set it
    // without need.
    chainModels[0].cijkStale[0][curState[0]] = 0;
    int seed = 21;
    // A refused draw marks nothing; try until one goes through.
    Proposed r{0, -INFINITY, 0.0};
    // The starting value of minus infinity lets the loop begin. It ends at the first draw that
    // goes through, or after 50 tries, and then the assertion below fails.
    for (int i = 0; i < 50 && !std::isfinite(r.lnPrior + r.lnProposal); i++)
        r = Propose(c.moveKind, p, &seed);
    ASSERT_TRUE(std::isfinite(r.lnPrior + r.lnProposal));
    for (int i = 0; i < tree->nodeCount; i++) {
        EXPECT_EQ(tree->postorder[i]->condLikeStale, 1) << i;
        EXPECT_EQ(tree->postorder[i]->transProbStale, 1) << i;
    }
    // New eigen sets are wanted only where the rate matrix itself has changed, so the expected
    // flag comes from the case.
    EXPECT_EQ(chainModels[0].cijkStale[0][curState[0]], c.eigenStale);
}

// Kind 28 appears twice on the shape: with gamma rates alone the flag stays 0, since a category's
// rate only scales the branch length, while with covarion it becomes 1, since the rate then enters
// the matrix. Excluding characters 2-3 leaves the hyperparameter without the multistate blocks, so
// that case expects 0 as well.
const MarkCase markCases[] = {
    {"Tratio", DNA, {"lset nst=2;"}, PARAM_TRATIO, 0, 1},
    {"Revmat", DNA, {"lset nst=6;"}, PARAM_REVMAT, 38, 1},
    {"Statefreq", DNA, {}, PARAM_STATEFREQ, 3, 1},
    {"Pinvar", DNA, {"lset rates=propinv;"}, PARAM_PINVAR, 6, 0},
    {"ShapeOneEigenSet", DNA, {"lset nst=6 rates=gamma;"}, PARAM_SHAPE, 28, 0},
    {"ShapeCovarion", DNA, {"lset rates=gamma covarion=yes;"}, PARAM_SHAPE, 28, 1},
    {"Switch", DNA, {"lset covarion=yes;"}, PARAM_SWITCHRATES, 29, 1},
    {"OmegaCatFreqs", DNA, {"lset nucmodel=codon omegavar=m3;"}, PARAM_OMEGA, 19, 1},
    {"Multistate", STANDARD, {"lset coding=all;", "prset symdirihyperpr=fixed(0.5);"}, PARAM_STATEFREQ, 42, 1},
    {"HyperparameterBinary", STANDARD, {"lset coding=all;", "exclude 2-3;", "prset symdirihyperpr=exponential(2);"},
     PARAM_STATEFREQ, 4, 0},
};

INSTANTIATE_TEST_SUITE_P(Moves, ParamMoveMarks, testing::ValuesIn(markCases),
                         [](const testing::TestParamInfo<MarkCase> &info) { return info.param.name; });

} // namespace
