// Prior-only chains of the clock topology moves: on data missing everywhere
// the chain must sample the clock tree prior. Under the coalescent with a
// fixed theta every ranked labelled history is equally likely, so the
// ranked tree shapes and the rooted topologies have the probabilities that
// tools/make_clock_prior_reference.py counts, and the k-th lowest interior
// depth has the mean sum over j from n-k+1 to n of theta / (j (j - 1)). On
// a calibrated tree the clock-rate move joins in, and the waiting time and
// the top split's depth must follow the script's quadrature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mcmc/clock_chain.h"
#include "mcmc/clock_topology_moves.h"
#include "mcmc/prior_only_runs.h"
#include "support/sample_stats.h"
#include "support/test_support.h"

namespace {

using clockchain::MixMove;

// The reference file: "shape n text p", "topology n text p" and
// "calibrated n name value" lines.
struct Reference {
    std::map<int, std::map<std::string, double>> shapes, topologies, calibrated;
};

const Reference &ReadReference() {
    static const Reference ref = [] {
        Reference r;
        std::ifstream in(testsupport::TestDataPath("mcmc/data/clock_prior_reference.txt"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string what, key;
            int n = 0;
            double value = 0.0;
            fields >> what >> n >> key >> value;
            (what == "shape" ? r.shapes : what == "topology" ? r.topologies : r.calibrated)[n][key] = value;
        }
        return r;
    }();
    return ref;
}

struct Series {
    std::vector<double> rootDepth, lowestDepth, wait;
    std::vector<std::string> shape, topology;
    // Per move of the mixture and per sign s (up, down), at each of its
    // proposals: r when r < 1 and the interior depths' sum moves by sign
    // s, -1 when r > 1 and it moves the other way, else 0; r is the
    // Metropolis-Hastings ratio, 0 for a proposal refused outright. From
    // states of the target a proposed pair (x, x') has the law of (x', x)
    // weighted by r, so E[r; r < 1, up] = P(r > 1, down) and both series
    // have mean 0 when the ratios are right (for moves whose reverse is
    // possible wherever they are). Splitting by the direction catches
    // errors of the ratio that cancel in the sum.
    std::vector<std::vector<double>> balance[2];
};

void AddBalanceTerms(Series &s, size_t k, const clockchain::StepResult &r) {
    const double lnR = r.lnPriorRatio + r.lnProposalRatio;
    const int up = r.depthSumProposed > r.depthSumBefore, down = r.depthSumProposed < r.depthSumBefore;
    for (int sign = 0; sign < 2; sign++) {
        const int along = sign == 0 ? up : down, against = sign == 0 ? down : up;
        double term = 0.0;
        if (lnR < 0.0 && along == 1)
            term = std::exp(lnR);
        else if (lnR > 0.0 && against == 1)
            term = -1.0;
        s.balance[sign][k].push_back(term);
    }
}

// Runs the mixture for generations steps and keeps every thin-th state
// after the first twentieth.
Series RunChain(const std::vector<MixMove> &mix, int generations, int thin, int seed) {
    Series s;
    s.balance[0].resize(mix.size());
    s.balance[1].resize(mix.size());
    int failures = 0;
    for (int gen = 1; gen <= generations; gen++) {
        const size_t k = static_cast<size_t>(DrawUniform(&seed) * mix.size());
        const clockchain::StepResult r = clockchain::Step(mix[k], &seed);
        failures += r.failed;
        if (gen <= generations / 20)
            continue;
        AddBalanceTerms(s, k, r);
        if (gen % thin != 0)
            continue;
        const ChainTree *tree = clockchain::CurrentTree();
        s.rootDepth.push_back(tree->rootNode->left->depth);
        s.lowestDepth.push_back(clockchain::InteriorByDepth(tree).front()->depth);
        s.wait.push_back(1.0 / tree->calRate);
        s.shape.push_back(clockchain::RankedShape(tree));
        s.topology.push_back(clockchain::RootedTopology(tree));
    }
    EXPECT_EQ(failures, 0);
    return s;
}

std::vector<double> Indicator(const std::vector<std::string> &values, const std::string &which) {
    std::vector<double> x;
    for (const std::string &v : values)
        x.push_back(v == which ? 1.0 : 0.0);
    return x;
}

void ExpectBalancedRatios(const Series &s, const std::vector<MixMove> &mix) {
    for (size_t k = 0; k < mix.size(); k++)
        for (int sign = 0; sign < 2; sign++)
            EXPECT_TRUE(samplestats::MeanWithinMcse(s.balance[sign][k], 0.0,
                                                    std::string(sign == 0 ? "upward" : "downward") +
                                                        " ratio balance of " + moveKinds[mix[k].kind].name));
}

// Every text seen is among the expected ones, and each expected one has
// its probability within 4 standard errors.
void ExpectFrequencies(const std::vector<std::string> &values, const std::map<std::string, double> &expected,
                       const std::string &what) {
    ASSERT_FALSE(expected.empty()) << what << ": no reference numbers";
    for (const std::string &v : values)
        ASSERT_EQ(expected.count(v), 1u) << what << " " << v << " is not a tree of the reference";
    for (const auto &[text, p] : expected)
        EXPECT_TRUE(samplestats::MeanWithinMcse(Indicator(values, text), p, what + " " + text));
}

// Mean of the k-th lowest of the n - 1 coalescence depths.
double CoalescenceDepthMean(int n, int k, double theta) {
    double sum = 0.0;
    for (int j = n - k + 1; j <= n; j++)
        sum += theta / (j * (j - 1.0));
    return sum;
}

// The SPR's tunings (concentration of the ceiling draw, rate of the
// distance) when a case sets them: a rate of about one over the tree's
// height makes the truncation terms of the ratio count.
struct SprTuning {
    double concentration, rate;
};
constexpr SprTuning defaultSpr = {0.0, 0.0};
constexpr SprTuning slowSpr = {2.0, 1.0};

void SetSprTuning(const SprTuning &t) {
    if (t.rate > 0.0) {
        moveKinds[MOVE_CLOCK_SPR].tuning[0] = t.concentration;
        moveKinds[MOVE_CLOCK_SPR].tuning[1] = t.rate;
    }
}

// The root depth is the sum of independent exponential intervals with the
// distinct rates k (k - 1) / theta, k = 2..n: its distribution function at
// t is the sum over k of prod over j != k of r_j / (r_j - r_k) times
// (1 - exp(-r_k t)).
double RootDepthCdf(int n, double theta, double t) {
    double sum = 0.0;
    for (int k = 2; k <= n; k++) {
        const double rk = k * (k - 1.0) / theta;
        double weight = 1.0;
        for (int j = 2; j <= n; j++)
            if (j != k)
                weight *= (j * (j - 1.0) / theta) / (j * (j - 1.0) / theta - rk);
        sum += weight * -std::expm1(-rk * t);
    }
    return sum;
}

struct CoalescentCase {
    const char *name;
    int taxa;
    const char *theta;
    std::vector<int> kinds;
    int generations;
    SprTuning spr;
    bool fullSetOnly;
};

// The cases that only the full set runs (QUORLIN_SAMPLER_SCALE above 1).
bool SkippedInTheSuite(bool fullSetOnly) { return fullSetOnly && samplestats::SamplerScale() == 1; }
constexpr const char *fullSetNote = "in the full set only: tools/run_sampler_checks.sh clock";

void PrintTo(const CoalescentCase &c, std::ostream *os) { *os << c.name; }

class CoalescentPrior : public paramsetup::RunStateTest, public testing::WithParamInterface<CoalescentCase> {};

const CoalescentCase coalescentCases[] = {
    // With four taxa the subtrees below a LOCAL move that is not at the top
    // are tips at one depth, so only five taxa reach its order terms.
    {"LocalFourTaxa", 4, "1.0", {MOVE_CLOCK_LOCAL}, 300000, defaultSpr, false},
    {"LocalFiveTaxa", 5, "1.0", {MOVE_CLOCK_LOCAL}, 400000, defaultSpr, false},
    {"SprFourTaxa", 4, "1.0", {MOVE_CLOCK_SPR}, 200000, defaultSpr, false},
    {"SprFiveTaxa", 5, "1.0", {MOVE_CLOCK_SPR}, 300000, defaultSpr, false},
    // Paths of about 1 / lambda, where the truncation terms count.
    {"SprShortTreeFiveTaxa", 5, "0.1", {MOVE_CLOCK_SPR}, 600000, defaultSpr, false},
    {"SprSlowFiveTaxa", 5, "0.1", {MOVE_CLOCK_SPR}, 300000, slowSpr, false},
    {"BothFiveTaxa", 5, "1.0", {MOVE_CLOCK_LOCAL, MOVE_CLOCK_SPR}, 300000, defaultSpr, false},
    {"LocalSixTaxa", 6, "1.0", {MOVE_CLOCK_LOCAL}, 600000, defaultSpr, true},
    {"SprSixTaxa", 6, "1.0", {MOVE_CLOCK_SPR}, 400000, defaultSpr, true},
    {"SprSlowSixTaxa", 6, "0.3", {MOVE_CLOCK_SPR}, 400000, slowSpr, true},
    {"BothShortTreeSixTaxa", 6, "0.1", {MOVE_CLOCK_LOCAL, MOVE_CLOCK_SPR}, 400000, defaultSpr, true},
};

TEST_P(CoalescentPrior, RankedShapesTopologiesAndDepths) {
    const CoalescentCase &c = GetParam();
    if (SkippedInTheSuite(c.fullSetOnly))
        GTEST_SKIP() << fullSetNote;
    const std::string fixture = "clock_missing" + std::to_string(c.taxa) + ".nex";
    const double theta = std::stod(c.theta);
    rundata::StepOutcome prepared = clockchain::PrepareTrees(
        fixture, {std::string("prset brlenspr=clock:coalescence thetapr=fixed(") + c.theta + ");"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    ASSERT_EQ(topology->priorComboId, 41);
    SetSprTuning(c.spr);
    std::vector<MixMove> mix;
    for (int kind : c.kinds)
        mix.push_back({kind, topology});

    const Series s = RunChain(mix, c.generations * samplestats::SamplerScale(), 5, 71);
    ExpectBalancedRatios(s, mix);
    const Reference &ref = ReadReference();
    ExpectFrequencies(s.shape, ref.shapes.at(c.taxa), "ranked shape");
    if (ref.topologies.count(c.taxa) == 1)
        ExpectFrequencies(s.topology, ref.topologies.at(c.taxa), "topology");
    const double mean = CoalescenceDepthMean(c.taxa, c.taxa - 1, theta);
    EXPECT_TRUE(samplestats::MeanWithinMcse(s.rootDepth, mean, "root depth"));
    EXPECT_TRUE(samplestats::MeanWithinMcse(s.lowestDepth, CoalescenceDepthMean(c.taxa, 1, theta), "lowest depth"));
    // The spread and the tail of the root depth, through bounded indicators:
    // its squared deviations are heavy-tailed where a single move climbs
    // slowly, and their standard error with them.
    for (double t : {0.5 * mean, mean, 2.0 * mean}) {
        std::vector<double> above;
        for (double d : s.rootDepth)
            above.push_back(d > t ? 1.0 : 0.0);
        EXPECT_TRUE(samplestats::MeanWithinMcse(above, 1.0 - RootDepthCdf(c.taxa, theta, t),
                                                "root depth above " + std::to_string(t)));
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, CoalescentPrior, testing::ValuesIn(coalescentCases),
                         [](const testing::TestParamInfo<CoalescentCase> &info) { return info.param.name; });

// A calibrated tree: taxon t1 of age 0.5, the waiting time uniform on
// (0.5, 2), theta fixed. The clock-rate move changes the waiting time and
// the depths together, the topology moves the depths alone.
struct CalibratedCase {
    const char *name;
    int taxa;
    std::vector<int> kinds; // with the clock-rate move
    SprTuning spr;
    bool fullSetOnly;
};

void PrintTo(const CalibratedCase &c, std::ostream *os) { *os << c.name; }

class CalibratedPrior : public paramsetup::RunStateTest, public testing::WithParamInterface<CalibratedCase> {};

const CalibratedCase calibratedCases[] = {
    {"ThreeTaxa", 3, {MOVE_CLOCK_LOCAL, MOVE_CLOCK_SPR}, defaultSpr, false},
    // The far ends of the SPR's path include the dated tip.
    {"FourTaxaSlowSpr", 4, {MOVE_CLOCK_LOCAL, MOVE_CLOCK_SPR}, slowSpr, false},
    {"FourTaxa", 4, {MOVE_CLOCK_LOCAL, MOVE_CLOCK_SPR}, defaultSpr, true},
    {"FourTaxaLocal", 4, {MOVE_CLOCK_LOCAL}, defaultSpr, true},
    {"FourTaxaSpr", 4, {MOVE_CLOCK_SPR}, defaultSpr, true},
    {"ThreeTaxaSlowSpr", 3, {MOVE_CLOCK_SPR}, slowSpr, true},
};

TEST_P(CalibratedPrior, WaitAndRootDepthFollowTheQuadrature) {
    const CalibratedCase &c = GetParam();
    const int taxa = c.taxa;
    if (SkippedInTheSuite(c.fullSetOnly))
        GTEST_SKIP() << fullSetNote;
    const std::string fixture = "clock_missing" + std::to_string(taxa) + ".nex";
    rundata::StepOutcome prepared = clockchain::PrepareTrees(
        fixture,
        {"calibrate t1=0.5;", "prset calwaitpr=uniform(0.5,2) brlenspr=clock:coalescence thetapr=fixed(1.0);"});
    ASSERT_EQ(prepared.result, 0) << prepared.out;
    ParamRecord *topology = clockchain::FindParamOfKind(PARAM_TOPOLOGY);
    ParamRecord *brlens = clockchain::FindParamOfKind(PARAM_BRLENS);
    ASSERT_EQ(topology->priorComboId, 45);
    ASSERT_EQ(brlens->priorComboId, 55);
    SetSprTuning(c.spr);
    std::vector<MixMove> mix;
    for (int kind : c.kinds)
        mix.push_back({kind, topology});
    mix.push_back({MOVE_CLOCK_RATE_MULTIPLIER, brlens});

    const Series s = RunChain(mix, 600000 * samplestats::SamplerScale(), 20, 907);
    ExpectBalancedRatios(s, mix);
    const std::map<std::string, double> &ref = ReadReference().calibrated.at(taxa);
    EXPECT_TRUE(samplestats::MeanWithinMcse(s.wait, ref.at("wait_mean"), "waiting time"));
    EXPECT_TRUE(samplestats::MeanWithinMcse(s.rootDepth, ref.at("root_depth_mean"), "root depth"));
    std::vector<double> age, datedAtTop;
    for (size_t i = 0; i < s.wait.size(); i++)
        age.push_back(s.wait[i] * s.rootDepth[i]);
    EXPECT_TRUE(samplestats::MeanWithinMcse(age, ref.at("root_age_mean"), "root age"));
    // Taxon 0 joins at the top when it is alone on one side of it, which
    // sorts last.
    for (const std::string &t : s.topology)
        datedAtTop.push_back(t.size() > 3 && t.compare(t.size() - 3, 3, ",0)") == 0 ? 1.0 : 0.0);
    EXPECT_TRUE(samplestats::MeanWithinMcse(datedAtTop, ref.at("dated_joins_top"), "taxon 0 at the top"));
}

INSTANTIATE_TEST_SUITE_P(Trees, CalibratedPrior, testing::ValuesIn(calibratedCases),
                         [](const testing::TestParamInfo<CalibratedCase> &info) { return info.param.name; });

// The same prior through the program itself: Props leaves the two moves
// alone, Mcmc runs the chain on the missing data, and the ranked shapes and
// the root depth come from the trees of the ".t" file, read here apart from
// the program's own reader.
struct ReadNode {
    std::string text; // as the test writes a tree: tips by number from 0
    double depth;
    std::vector<double> interiorDepths;
};

// A clock tree's Newick text from pos: tips by their translate numbers,
// every branch with its length. ranks holds the interior depths of the
// whole tree, sorted, for the second pass that writes the shape.
bool ReadClockNewick(const std::string &s, size_t &pos, bool shape, const std::vector<double> &ranks, ReadNode *out) {
    if (pos >= s.size())
        return false;
    if (s[pos] == '(') {
        ReadNode a, b;
        pos++;
        if (!ReadClockNewick(s, pos, shape, ranks, &a) || pos >= s.size() || s[pos++] != ',' ||
            !ReadClockNewick(s, pos, shape, ranks, &b) || pos >= s.size() || s[pos++] != ')')
            return false;
        out->depth = 0.5 * (a.depth + b.depth);
        out->interiorDepths = a.interiorDepths;
        out->interiorDepths.insert(out->interiorDepths.end(), b.interiorDepths.begin(), b.interiorDepths.end());
        out->interiorDepths.push_back(out->depth);
        std::string l = a.text, r = b.text;
        if (r < l)
            std::swap(l, r);
        std::string rank;
        if (shape)
            rank = std::to_string(std::lower_bound(ranks.begin(), ranks.end(), out->depth - 1e-9) - ranks.begin() + 1);
        out->text = rank + "(" + l + "," + r + ")";
    } else {
        size_t end = pos;
        while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])))
            end++;
        if (end == pos)
            return false;
        out->text = shape ? "x" : std::to_string(std::stoi(s.substr(pos, end - pos)) - 1);
        out->depth = 0.0;
        pos = end;
    }
    // The branch above this node lifts the depth seen from its ancestor.
    if (pos < s.size() && s[pos] == ':') {
        size_t used = 0;
        const double length = std::stod(s.substr(pos + 1), &used);
        pos += 1 + used;
        out->depth += length;
    }
    return true;
}

class PriorOnlyClockRun : public prioronly::PriorOnlyRun {};

TEST_F(PriorOnlyClockRun, RankedShapesAndRootDepthFromTheTreeFile) {
    // Props items are the cells plus one.
    const int localItem = 20, sprItem = 21;
    Load("clock_missing4.nex", {"prset brlenspr=clock:coalescence thetapr=fixed(1.0);"}, {localItem, sprItem});
    ASSERT_FALSE(HasFatalFailure());
    const int ngen = 100000 * samplestats::SamplerScale();
    Run("ngen=" + std::to_string(ngen) + " samplefreq=10 printfreq=" + std::to_string(ngen) +
        " nchains=1 savebrlens=yes seed=4241");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(output.find("clock-constrained LOCAL"), std::string::npos) << output;
    EXPECT_NE(output.find("clock-constrained SPR"), std::string::npos) << output;

    std::ifstream in(dir / "run.t");
    std::string line;
    std::vector<std::string> shapes, topologies;
    std::vector<double> rootDepth;
    while (std::getline(in, line)) {
        const size_t eq = line.find("tree rep.");
        if (eq == std::string::npos)
            continue;
        const std::string newick = line.substr(line.find('(', eq));
        ReadNode first, second;
        size_t pos = 0;
        ASSERT_TRUE(ReadClockNewick(newick, pos, false, {}, &first)) << line;
        std::vector<double> ranks = first.interiorDepths;
        std::sort(ranks.begin(), ranks.end());
        pos = 0;
        ASSERT_TRUE(ReadClockNewick(newick, pos, true, ranks, &second)) << line;
        topologies.push_back(first.text);
        shapes.push_back(second.text);
        rootDepth.push_back(ranks.back());
    }
    ASSERT_GT(shapes.size(), 5000u);
    const size_t burn = shapes.size() / 20;
    shapes.erase(shapes.begin(), shapes.begin() + static_cast<long>(burn));
    topologies.erase(topologies.begin(), topologies.begin() + static_cast<long>(burn));
    rootDepth.erase(rootDepth.begin(), rootDepth.begin() + static_cast<long>(burn));
    const Reference &ref = ReadReference();
    ExpectFrequencies(shapes, ref.shapes.at(4), "ranked shape");
    ExpectFrequencies(topologies, ref.topologies.at(4), "topology");
    EXPECT_TRUE(samplestats::MeanWithinMcse(rootDepth, CoalescenceDepthMean(4, 3, 1.0), "root depth"));
}

} // namespace
