// Prior-only runs of the model-parameter moves through the program: data
// that tell nothing, one move kind (or one mix) enabled through Props, Mcmc,
// and the ".p" columns against the truncated priors that
// tools/make_param_move_targets.py integrates. Then runs of a real
// alignment whose move mixes differ and whose posterior means must agree.
// The full set, longer, is tools/run_sampler_checks.sh params.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/run_conditions.h"
#include "likelihood/param_records.h"
#include "likelihood/run_data_support.h"
#include "likelihood/run_state.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/move_kinds.h"
#include "mcmc/param_moves.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "prior_only_runs.h"
#include "support/sample_stats.h"

namespace {

// Checks samplers by their long-run averages: each run goes through Load, direct edits of tunings
// or model settings, then Run, and a RowStatistic turns every kept row of the sample table into
// one number of a series. The series mean is compared with a reference value within its Monte
// Carlo error. Frequencies missing from the table are collected in a global by a wrapped proposal
// instead, and the real-alignment test compares two runs with each other. Direct edits come after
// Load, which types the fixture, commands and move rates, and before Run, which uses them. An
// unknown reference name records a failure and yields an empty record.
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

// One statistic of a sample row, from the columns of the ".p" header.
using RowStatistic = std::function<double(const samplestats::ParamTable &, size_t row)>;

struct ColumnStatistic {
    const char *key; // line of the target
    RowStatistic of;
};

// A missing name is a non-fatal failure and gives column 0, so the caller goes on with a wrong
// value, but the test is already marked failed and the message names the column.
size_t ColumnIndex(const samplestats::ParamTable &t, const std::string &name) {
    for (size_t c = 0; c < t.names.size(); c++)
        if (t.names[c] == name)
            return c;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

double Cell(const samplestats::ParamTable &t, size_t row, const std::string &name) {
    return t.rows[row][ColumnIndex(t, name)];
}

// The lambdas of these factories capture by value, because they are kept in the RunCase table long
// after the arguments are gone. Power 2 gives a second moment, so a proposal that keeps the mean
// but distorts the spread still shows.
RowStatistic Column(const std::string &name, int power = 1) {
    return [name, power](const samplestats::ParamTable &t, size_t row) { return std::pow(Cell(t, row, name), power); };
}

// Column name's share of the sum of the columns named.
RowStatistic Share(const std::vector<std::string> &names, const std::string &name, int power = 1) {
    // Dividing by the sum makes the result independent of the scale of the columns: 0.5, 1.0 and
    // 1.5 give the first a share of 0.5 / 3 = 0.167. The power applies to the share, after the
    // division.
    return [names, name, power](const samplestats::ParamTable &t, size_t row) {
        double sum = 0.0;
        for (const std::string &n : names)
            sum += Cell(t, row, n);
        return std::pow(Cell(t, row, name) / sum, power);
    };
}

// Maps a ratio in (0, infinity) to a proportion in (0, 1), the scale on which the beta and
// two-part Dirichlet priors are stated; a ratio of 3 becomes 3 / 4 = 0.75.
RowStatistic RatioProportion(const std::string &name, int power = 1) {
    return [name, power](const samplestats::ParamTable &t, size_t row) {
        const double k = Cell(t, row, name);
        return std::pow(k / (1.0 + k), power);
    };
}

// An indicator, so its mean over the rows is the fraction of samples spent in model m, which
// estimates that model's probability.
RowStatistic ModelIs(int m) {
    return [m](const samplestats::ParamTable &t, size_t row) { return Cell(t, row, "aamodel") == m ? 1.0 : 0.0; };
}

// Share sums over the whole list, so all six rates must be here; leaving one out would inflate
// every share. In the statistics below, p0 is the first entry and p5 the last.
const std::vector<std::string> REVMAT = {"r(G<->T)", "r(C<->T)", "r(C<->G)", "r(A<->T)", "r(A<->G)", "r(A<->C)"};
const std::vector<std::string> MULTIPLIERS = {"m{1}", "m{2}", "m{3}"};

std::vector<ColumnStatistic> OneColumn(const std::string &name) {
    return {{"x", Column(name)}, {"x2", Column(name, 2)}};
}

// One row of the test table. The members with defaults come last and are filled by position, so a
// row that sets a later one must spell out those before it, as with nullptr for adjust.
struct RunCase {
    const char *name;
    const char *target;
    const char *fixture;
    std::vector<std::string> commands;
    // Item numbers count from 1 and are one above the cell. An empty list sets cells 0 to 39 to
    // rate 0 and leaves the higher cells, which the menu does not hold, at the rates they have.
    std::vector<int> items; // Props items at rate 1
    std::vector<ColumnStatistic> statistics;
    int chains = 1;
    int generations = 40000;
    void (*adjust)() = nullptr; // model settings no command reaches
    // A row is written every samplefreq generations, so generations / samplefreq must stay well
    // above 100, the fewest rows the test accepts; 3000 generations at 3 give about 1000.
    int samplefreq = 10;
    bool full = false;                        // left to tools/run_sampler_checks.sh params
    // Cells count from 0, unlike items: the case that enables item 6 tunes cell 5.
    std::vector<std::pair<int, double>> tunings; // cell, first tuning value
};

// Found by gtest through argument-dependent lookup; without it a failing case would be printed as
// raw bytes.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

const char DNA[] = "params_missing_dna.nex";
const char PROTEIN[] = "params_missing_protein.nex";
const char STANDARD[] = "params_uninformative_standard.nex";

// With the gamma pair fixed, the beta pair is left as the one to sample in the M10Beta case.
// Written into every division after Load, when the model commands have been typed.
void FixM10Gamma() {
    for (DivisionModel &m : divisionModels)
        std::snprintf(m.m10gammapr, sizeof(m.m10gammapr), "%s", "Fixed");
}
void FixM10Beta() {
    for (DivisionModel &m : divisionModels)
        std::snprintf(m.m10betapr, sizeof(m.m10betapr), "%s", "Fixed");
}

// Cases that share a target sample the same prior with different moves or mixes, so all must reach
// the same means whichever move does the work. Each statistic's key must be a line of the target
// its case names.
std::vector<RunCase> RunCases() {
    const std::vector<std::string> hky = {"lset nst=2;", "prset tratiopr=beta(2,3);"};
    // Under beta(2,3), before truncation, x has mean 2 / 5 = 0.4 and x2 has mean 2 * 3 / (5 * 6) =
    // 0.2.
    const std::vector<ColumnStatistic> kappa = {{"x", RatioProportion("kappa")}, {"x2", RatioProportion("kappa", 2)}};
    const std::vector<ColumnStatistic> revmat = {
        {"p0", Share(REVMAT, "r(G<->T)")}, {"p5", Share(REVMAT, "r(A<->C)")},
        {"p0sq", Share(REVMAT, "r(G<->T)", 2)}, {"p5sq", Share(REVMAT, "r(A<->C)", 2)}};
    const std::vector<ColumnStatistic> rates = {
        {"p0", Share(MULTIPLIERS, "m{1}")}, {"p1", Share(MULTIPLIERS, "m{2}")}, {"p0sq", Share(MULTIPLIERS, "m{1}", 2)}};
    const std::vector<std::string> threeRates = {"partition bychar = 3: 1, 2, 3;", "set partition=bychar;",
                                                 "prset ratepr=variable;"};
    // Under dirichlet(2,3,4,5), which sums to 14, the untruncated means are 2 / 14 = 0.143 for
    // pi(A) and 5 / 14 = 0.357 for pi(T); the square of pi(A) averages 2 * 3 / (14 * 15) = 0.029.
    // The unequal parameters would expose swapped states.
    const std::vector<ColumnStatistic> freqs = {
        {"p0", Column("pi(A)")}, {"plast", Column("pi(T)")}, {"p0sq", Column("pi(A)", 2)}};
    return {
        {"TratioWindow", "TratioBeta23", DNA, hky, {1}, kappa},
        {"TratioMultiplier", "TratioBeta23", DNA, hky, {24}, kappa},
        {"TratioDirichlet", "TratioBeta23", DNA, hky, {38}, kappa},
        {"TratioMixedFourChains", "TratioBeta23", DNA, hky, {1, 24, 38}, kappa, 4},
        {"OmegaWindow", "OmegaDirichlet25", DNA, {"lset nucmodel=codon;", "prset omegapr=dirichlet(2,5);"}, {3},
         {{"x", RatioProportion("omega")}, {"x2", RatioProportion("omega", 2)}}, 1, 1200, nullptr, 1},
        {"RevmatMixedFourChains", "RevmatDirichlet123456", DNA,
         {"lset nst=6;", "prset revmatpr=dirichlet(1,2,3,4,5,6);"}, {2, 25, 39}, revmat, 4},
        {"StatefreqDirichlet", "StatefreqDirichlet2345", DNA, {"prset statefreqpr=dirichlet(2,3,4,5);"}, {4}, freqs},
        {"ShapeExponential", "ShapeExponential2", DNA, {"lset rates=gamma;", "prset shapepr=exponential(2);"}, {6, 28},
         OneColumn("alpha")},
        {"Pinvar", "PinvarUniform", DNA, {"lset rates=propinv;"}, {7}, OneColumn("pinvar")},
        {"Correlation", "CorrelationUniform", DNA, {"lset rates=adgamma;", "prset ratecorrpr=uniform(-0.5,0.9);"},
         {8}, OneColumn("rho")},
        {"SwitchExponential", "SwitchExponential1", DNA, {"lset covarion=yes;", "prset covswitchpr=exponential(1);"},
         {9, 29}, OneColumn("s(off->on)")},
        {"RateMultMixedFourChains", "RateMultThree", DNA, threeRates, {10, 30, 40}, rates, 4},
        {"SymdirExponential", "SymdirExponential2", STANDARD,
         {"lset coding=all;", "exclude 2-3;", "prset symdirihyperpr=exponential(2);"}, {5, 27}, OneColumn("symdir"),
         1, 10000},
        {"SymdirWithBlocks", "SymdirExponential2Blocks", STANDARD,
         {"lset coding=all;", "prset symdirihyperpr=exponential(2);"}, {5}, {{"alpha", Column("symdir")},
                                                                              {"alphasq", Column("symdir", 2)}},
         1, 20000},
        {"AamodelMixed", "AamodelMixed", PROTEIN,
         {"prset aamodelpr=mixed(0.3,0.2,0.1,0.1,0.05,0.05,0.05,0.05,0.05,0.05);"}, {22},
         {{"m0", ModelIs(0)}, {"m1", ModelIs(1)}, {"m2", ModelIs(2)}, {"m9", ModelIs(9)}}, 1, 10000},
        {"TratioFlatMultiplier", "TratioFlat", DNA, {"lset nst=2;"}, {24}, kappa, 1, 40000, nullptr, 10, true},
        {"RevmatFlatWindow", "RevmatFlat", DNA, {"lset nst=6;"}, {2}, revmat, 1, 40000, nullptr, 10, true, {{1, 5.0}}},
        {"RevmatFlatDirichlet", "RevmatFlat", DNA, {"lset nst=6;"}, {39}, revmat, 1, 40000, nullptr, 10, true},
        {"RateMultWindow", "RateMultThree", DNA, threeRates, {10}, rates, 1, 40000, nullptr, 10, true},
        {"RateMultDirichlet", "RateMultThree", DNA, threeRates, {40}, rates, 1, 40000, nullptr, 10, true},
        {"ShapeUniformWindow", "ShapeUniform", DNA, {"lset rates=gamma;"}, {6}, OneColumn("alpha"), 1, 40000, nullptr,
         10, true, {{5, 20.0}}},
        {"SwitchUniformWindow", "SwitchUniform", DNA, {"lset covarion=yes;"}, {9}, OneColumn("s(on->off)"), 1, 40000,
         nullptr, 10, true, {{8, 60.0}}},
        {"SymdirUniformWindow", "SymdirUniform", STANDARD,
         {"lset coding=all;", "exclude 2-3;", "prset symdirihyperpr=uniform(0,20);"}, {5}, OneColumn("symdir"), 1,
         20000, nullptr, 10, true, {{4, 10.0}}},
        // The codon models decompose a 61-state matrix per category at every
        // generation, so their runs belong to the full checks.
        {"Ny98Omega1", "Ny98Omega1Beta23", DNA,
         {"lset nucmodel=codon omegavar=ny98;", "prset ny98omega1pr=beta(2,3) codoncatfreqs=fixed(0.2,0.5,0.3);"},
         {17}, OneColumn("omega(-)"), 1, 5000, nullptr, 5, true, {{16, 0.5}}},
        {"Ny98OmegaPlus", "Ny98Omega3Exponential1", DNA,
         {"lset nucmodel=codon omegavar=ny98;", "prset codoncatfreqs=fixed(0.2,0.5,0.3);"}, {18},
         OneColumn("omega(+)"), 1, 5000, nullptr, 5, true, {{17, 2.0}}},
        {"Ny98CatFreqs", "CatFreqsDirichlet123", DNA,
         {"lset nucmodel=codon omegavar=ny98;", "prset codoncatfreqs=dirichlet(1,2,3);"}, {19},
         {{"p0", Column("pi(-)")}, {"plast", Column("pi(+)")}, {"p0sq", Column("pi(-)", 2)}}, 1, 5000, nullptr, 5,
         true, {{18, 10.0}}},
        {"M3Omegas", "M3Exponential", DNA,
         {"lset nucmodel=codon omegavar=m3;", "prset codoncatfreqs=fixed(0.2,0.5,0.3);"}, {17, 37, 18},
         {{"w0", Column("omega(1)")}, {"w1", Column("omega(2)")}, {"w2", Column("omega(3)")}}, 1, 10000, nullptr, 5,
         true, {{16, 1.0}, {36, 3.0}, {17, 10.0}}},
        {"M10Beta", "M10BetaUniform", DNA, {"lset nucmodel=codon omegavar=m10;", "prset codoncatfreqs=fixed(0.5,0.5,0);"},
         {}, OneColumn("beta(alpha)"), 1, 3000, FixM10Gamma, 3, true, {{40, 3.0}}},
        {"M10Gamma", "M10GammaUniform", DNA,
         {"lset nucmodel=codon omegavar=m10;", "prset codoncatfreqs=fixed(0.5,0.5,0);"}, {},
         {{"a", Column("gamma(alpha)")}, {"b", Column("gamma(beta)")}}, 1, 3000, FixM10Beta, 3, true, {{41, 3.0}}},
    };
}

class PriorOnlyParams : public prioronly::PriorOnlyRun, public testing::WithParamInterface<RunCase> {};

TEST_P(PriorOnlyParams, TheColumnsFollowTheTruncatedPrior) {
    const RunCase &c = GetParam();
    // Scale 1 is the ordinary test suite; a larger scale both lengthens the runs and admits these
    // cases.
    if (c.full && samplestats::SamplerScale() == 1)
        GTEST_SKIP() << "run by tools/run_sampler_checks.sh params";
    Load(c.fixture, c.commands, c.items);
    if (c.adjust != nullptr)
        c.adjust();
    // Written straight to the table, since the blank answers Load gives to the menu keep the
    // tuning values as they are.
    for (const auto &[cell, value] : c.tunings)
        proposalTuning[cell][0] = value;
    ASSERT_EQ(SetAuxSeed(99), 0);
    const int generations = c.generations * samplestats::SamplerScale();
    // With printfreq equal to ngen, the progress output stays short however long the run.
    Run("ngen=" + std::to_string(generations) + " samplefreq=" + std::to_string(c.samplefreq) +
        " printfreq=" + std::to_string(generations) +
        " nchains=" + std::to_string(c.chains) + " seed=4711");
    // A fatal assertion inside Load or Run returns only from that helper, so the failure has to be
    // tested here before the sample file is read.
    if (HasFailure())
        return;
    const samplestats::ParamTable table = Params();
    ASSERT_GT(table.rows.size(), 100u) << output;
    // The first tenth is dropped as burn-in, so that the starting values do not weigh on the
    // means: of about 4000 rows, 400 go.
    const size_t burn = table.rows.size() / 10;
    const rundata::ReferenceCase &target = Target(c.target);
    for (const ColumnStatistic &s : c.statistics) {
        std::vector<double> series;
        for (size_t r = burn; r < table.rows.size(); r++)
            series.push_back(s.of(table, r));
        // Checked before Line is asked for the key. It also stops the test when Target found no
        // such case and returned its empty record.
        ASSERT_EQ(target.values.count(s.key), 1u) << s.key;
        EXPECT_TRUE(samplestats::MeanWithinMcse(series, target.Line(s.key)[0], std::string(c.name) + " " + s.key));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PriorOnlyParams, testing::ValuesIn(RunCases()),
                         [](const testing::TestParamInfo<RunCase> &info) { return info.param.name; });

// The multistate frequencies are no ".p" columns: the proposal of kind 42
// is wrapped to note, at each call of the cold chain, the state it starts
// from, which is the chain's state at that generation.
std::vector<std::vector<double>> noted;

int NotingMultistateProposal(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                             double *tuning) {
    // With heated chains present, only the cold one samples the target distribution, so the others
    // are not noted.
    if (chainId[chain] == 0) {
        const QrlFlt *w = ParamSubValuesAt(param, chain, curState[chain]);
        const QrlFlt *three = w + param->sympiFreqIndex[0], *four = w + param->sympiFreqIndex[1];
        // Taken before the real proposal runs, so a rejected step notes the old state again, as a
        // Markov chain average requires; noting the proposed values would not sample the prior.
        // The order of the three values is that of the keys in the test.
        noted.push_back({three[0], three[0] * three[0], four[3] * four[3]});
    }
    return ProposeMultistateFreqsDirichlet(param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

// Every other kind keeps its usual proposal, so installing this source changes nothing but the
// noting.
ProposeFn NotingSource(int kind) {
    return kind == MOVE_MULTISTATE_FREQS_DIRICHLET ? NotingMultistateProposal : KindProposal(kind);
}

class MultistateAlone : public prioronly::PriorOnlyRun {
  protected:
    // The proposal source is a global that outlives the test. Resetting it here as well covers a
    // body that ends before its own reset, which would leave later tests in the process running
    // the wrapper.
    void TearDown() override {
        kindProposalSource = KindProposal;
        prioronly::PriorOnlyRun::TearDown();
    }
};

TEST_F(MultistateAlone, TheMultistateFrequenciesAloneFollowTheirDirichletGivenAFixedHyperparameter) {
    // No item is enabled, so cells 0 to 39 have rate 0. The move under test lies at cell 42, past
    // the end of the menu, and keeps its rate. The fixed hyperparameter makes the target a plain
    // Dirichlet.
    Load(STANDARD, {"lset coding=all;", "prset symdirihyperpr=fixed(0.3);"}, {});
    proposalTuning[MOVE_MULTISTATE_FREQS_DIRICHLET][0] = 5.0;
    noted.clear();
    kindProposalSource = NotingSource;
    const int generations = 40000 * samplestats::SamplerScale();
    // The sampling interval does not affect the check, as its values come from the noted calls and
    // not from the sample file.
    Run("ngen=" + std::to_string(generations) + " samplefreq=100 printfreq=" + std::to_string(generations) +
        " nchains=1 seed=4711");
    kindProposalSource = KindProposal;
    ASSERT_GT(noted.size(), 1000u) << output;
    const rundata::ReferenceCase &target = Target("MultistateFixed03");
    const char *keys[] = {"f3a", "f3asq", "f4dsq"};
    for (size_t k = 0; k < 3; k++) {
        std::vector<double> series;
        // Drops a tenth as burn-in, then takes every fifth note, since successive states are
        // strongly correlated. With 40000 notes this leaves 36000 / 5 = 7200 values.
        for (size_t i = noted.size() / 10; i < noted.size(); i += 5)
            series.push_back(noted[i][k]);
        EXPECT_TRUE(samplestats::MeanWithinMcse(series, target.Line(keys[k])[0], keys[k]));
    }
}

// A real alignment, one seed and so one starting tree, the topology fixed:
// two mixes of moves for the same model must agree on the posterior means.
struct PosteriorMeans {
    // Both run parallel to posteriorColumns, and both are empty if the run failed.
    std::vector<double> mean, error;
};

const char *const posteriorColumns[] = {"kappa", "alpha", "pi(A)", "pi(G)", "TL"};

class RealAlignmentMixes : public prioronly::PriorOnlyRun {
  protected:
    // Loads, runs and summarises one mix, and leaves the program ready for another call in the
    // same test. The seed is the same each time, so the mixes differ in their moves alone.
    PosteriorMeans RunMix(const std::vector<int> &items) {
        const int full = samplestats::SamplerScale() > 1;
        std::vector<std::string> commands = {"lset nst=2 rates=gamma;"};
        // In the test suite a dozen taxa keep each run to a few seconds.
        if (full == 0) {
            commands.push_back("delete 13-54;");
        }
        Load("rana54.nex", commands, items);
        const int generations = 20000 * samplestats::SamplerScale();
        Run("ngen=" + std::to_string(generations) + " samplefreq=10 printfreq=" + std::to_string(generations) +
            " nchains=1 seed=2468");
        PosteriorMeans m;
        if (HasFailure())
            return m;
        const samplestats::ParamTable table = Params();
        for (const char *name : posteriorColumns) {
            // Burn-in is a fifth here, twice that of the prior-only runs: about 400 of 2000 rows.
            const std::vector<double> x = table.Column(name, table.rows.size() / 5);
            m.mean.push_back(samplestats::Mean(x));
            m.error.push_back(samplestats::McseOfMean(x));
        }
        // TearDown runs once per test but this helper twice, so the first run's arrays and data
        // must go before the next Load. The means are already in m, as the second run writes to
        // the same file names. After a failure, the early return leaves this to TearDown.
        FreeMcmcArrays();
        session::DeleteQuietly();
        return m;
    }
};

TEST_F(RealAlignmentMixes, WindowsMultipliersAndDirichletDrawsGiveOnePosterior) {
    // Items: 1 tratio window, 24 multiplier, 38 Dirichlet; 4 state
    // frequencies; 6 shape window, 28 multiplier; 15 branch-length
    // multiplier, 35 node slider.
    const PosteriorMeans a = RunMix({1, 4, 6, 15});
    // Needed because a failed run returns empty vectors: an empty a would let the loop below pass
    // without comparing anything, and an empty b would be read out of range.
    ASSERT_FALSE(HasFailure());
    const PosteriorMeans b = RunMix({24, 38, 4, 28, 15, 35});
    ASSERT_FALSE(HasFailure());
    for (size_t k = 0; k < a.mean.size(); k++) {
        // The error of a difference of two independent means is the root of the summed squares.
        // Errors of 0.03 and 0.04 combine to 0.05, which allows a gap of 0.2.
        const double tolerance = 4.0 * std::sqrt(a.error[k] * a.error[k] + b.error[k] * b.error[k]);
        EXPECT_NEAR(a.mean[k], b.mean[k], tolerance) << posteriorColumns[k];
    }
}

} // namespace
