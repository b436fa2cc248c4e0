// Runs on a real alignment of 54 taxa with gaps and missing data (JC, equal
// frequencies, branch-length moves only): the sample files in their format,
// the progress and the report, the same files again from the same seeds,
// and the files read by outside readers (tools/check_sample_files.py).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "interpreter/run_conditions.h"
#include "mcmc/move_kinds.h"
#include "summary/consensus_support.h"
#include "support/sample_stats.h"
#include "support/session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int NGEN = 2000;
constexpr int SAMPLEFREQ = 100;

// Props cells of the topology moves that apply to an unconstrained tree:
// LOCAL and the extending TBR.
constexpr int LOCAL_CELL = 13;
constexpr int EXTENDING_TBR_CELL = 15;

// The taxon names of the fixture's matrix, read from its rows.
std::vector<std::string> FixtureTaxa() {
    std::ifstream in(testsupport::FixturePath("rana54.nex"));
    std::vector<std::string> names;
    std::string line;
    bool inMatrix = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "matrix") {
            inMatrix = true;
        } else if (first == ";") {
            inMatrix = false;
        } else if (inMatrix && !first.empty()) {
            names.push_back(first);
        }
    }
    return names;
}

std::vector<std::string> Lines(const std::string &text) { return testsupport::SplitLines(text); }

// The files without their stamp lines.
std::string WithoutStamps(const std::string &text) {
    std::string out;
    for (const std::string &line : Lines(text))
        if (line.rfind("[ID: ", 0) != 0)
            out += line + "\n";
    return out;
}

class RealDataRun : public testing::Test {
  protected:
    fs::path dir;
    fs::path saved;

    void SetUp() override {
        saved = fs::current_path();
        dir = fs::temp_directory_path() / ("quorlin_sample_runs_" + std::to_string(getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        session::Type("set autoclose=no;");
        session::DeleteQuietly();
        ResetProposalSettings();
        fs::current_path(saved);
        fs::remove_all(dir);
    }

    // One run of the fixture under JC with branch-length moves only.
    session::Outcome Run(const std::string &stem, int chains, int seed, int savebrlens = 1) {
        session::Outcome read = session::ExecuteFixture("rana54.nex");
        EXPECT_EQ(read.result, 0) << read.out;
        session::Type({"set autoclose=yes;", "lset nst=1 rates=equal;", "prset statefreqpr=fixed(equal);"});
        proposalRate[LOCAL_CELL] = proposalRate[EXTENDING_TBR_CELL] = 0.0;
        const std::string mcmc = "mcmc ngen=" + std::to_string(NGEN * samplestats::SamplerScale()) +
                                 " samplefreq=" + std::to_string(SAMPLEFREQ) + " printfreq=500 nchains=" +
                                 std::to_string(chains) + " seed=" + std::to_string(seed) +
                                 " savebrlens=" + (savebrlens == 1 ? "yes" : "no") + " filename=" + stem + ";";
        session::Outcome run = session::Type(mcmc);
        EXPECT_EQ(run.result, 0) << run.out;
        return run;
    }
};

// The stamp, the header and one row of the tree length per sample; the
// tree file's block with the translate table of the 54 taxa and one
// resolved tree of every taxon per sample; progress and the report.
TEST_F(RealDataRun, FourChainsWriteTheFilesInTheirFormatAndReport) {
    const session::Outcome run = Run("four", 4, 7);
    const int ngen = NGEN * samplestats::SamplerScale();
    for (const char *line : {"   Chain results:", "   Acceptance rates for the moves in the \"cold\" chain:",
                             "      With prob.  Chain accepted changes to", "   State exchange information:"})
        EXPECT_EQ(session::HasLine(run.out, line), 1) << line << "\n" << run.out;
    EXPECT_NE(run.out.find("\n      1 -- "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n   " + std::to_string(ngen) + " -- "), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\n +[0-9.]+ %   param\. \d+ \(branch lengths\) with multiplier\n)")))
        << run.out;

    const std::vector<std::string> p = Lines(testsupport::ReadWholeFile("four.p"));
    const int samples = ngen / SAMPLEFREQ + 1;
    ASSERT_EQ(static_cast<int>(p.size()), samples + 2);
    EXPECT_TRUE(std::regex_match(p[0], std::regex(R"(\[ID: \d{10}\])"))) << p[0];
    EXPECT_EQ(p[1], "Gen\tLnL\tTL\t");
    const std::regex row(R"((\d+)\t-\d+\.\d{3}\t\d+\.\d{3}\t)");
    for (int k = 0; k < samples; k++) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(p[static_cast<size_t>(k) + 2], m, row)) << p[static_cast<size_t>(k) + 2];
        EXPECT_EQ(std::stoi(m[1]), k == 0 ? 1 : k * SAMPLEFREQ);
    }

    const std::vector<std::string> t = Lines(testsupport::ReadWholeFile("four.t"));
    const std::vector<std::string> taxa = FixtureTaxa();
    ASSERT_EQ(taxa.size(), 54u);
    ASSERT_EQ(t.size(), 4 + taxa.size() + static_cast<size_t>(samples) + 1);
    EXPECT_EQ(t[0], "#NEXUS");
    EXPECT_EQ(t[1], p[0]);
    EXPECT_EQ(t[2], "begin trees;");
    EXPECT_EQ(t[3], "   translate");
    for (size_t k = 0; k < taxa.size(); k++) {
        char expected[160];
        std::snprintf(expected, sizeof(expected), "      %2d %s%s", static_cast<int>(k + 1), taxa[k].c_str(),
                      k + 1 == taxa.size() ? ";" : ",");
        EXPECT_EQ(t[4 + k], expected);
    }
    const std::regex tip(R"(([(,])(\d+):\d+\.\d{6})");
    for (int k = 0; k < samples; k++) {
        const std::string &line = t[4 + taxa.size() + static_cast<size_t>(k)];
        const std::string head = "   tree rep." + std::to_string(k == 0 ? 1 : k * SAMPLEFREQ) + " = (";
        ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
        ASSERT_EQ(line.back(), ';');
        // Every taxon once, 2n - 3 lengths, n - 2 pairs of brackets, and
        // the bottom of the unrooted tree a trifurcation.
        std::vector<int> seen(taxa.size() + 1, 0);
        for (std::sregex_iterator it(line.begin(), line.end(), tip), end; it != end; ++it)
            seen[static_cast<size_t>(std::stoi((*it)[2]))]++;
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), 54) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ':'), 2 * 54 - 3);
        EXPECT_EQ(std::count(line.begin(), line.end(), '('), 54 - 2);
        EXPECT_EQ(std::count(line.begin(), line.end(), ')'), 54 - 2);
    }
    EXPECT_EQ(t.back(), "end;");
}

// The same seeds give the same files: one chain apart from the stamp, four
// chains with auxSeed (the stamp and the swap pairs) set alike.
TEST_F(RealDataRun, TheSameSeedsGiveTheSameFiles) {
    Run("one_a", 1, 11);
    Run("one_b", 1, 11);
    for (const char *suffix : {".p", ".t"}) {
        SCOPED_TRACE(suffix);
        const std::string a = testsupport::ReadWholeFile(std::string("one_a") + suffix);
        const std::string b = testsupport::ReadWholeFile(std::string("one_b") + suffix);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(WithoutStamps(a), WithoutStamps(b));
        EXPECT_EQ(a.size(), b.size());
    }
    ASSERT_EQ(SetAuxSeed(4242), 0);
    Run("four_a", 4, 11);
    ASSERT_EQ(SetAuxSeed(4242), 0);
    Run("four_b", 4, 11);
    for (const char *suffix : {".p", ".t"}) {
        SCOPED_TRACE(suffix);
        const std::string a = testsupport::ReadWholeFile(std::string("four_a") + suffix);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, testsupport::ReadWholeFile(std::string("four_b") + suffix));
    }
    // Another chain seed gives other samples.
    Run("four_c", 4, 12);
    EXPECT_NE(WithoutStamps(testsupport::ReadWholeFile("four_a.p")), WithoutStamps(testsupport::ReadWholeFile("four_c.p")));
}

// numpy, dendropy and Biopython read the files of a run with lengths and
// of one without, and agree with the run on every tree.
TEST_F(RealDataRun, OutsideReadersReadTheFiles) {
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the files are not read by outside readers";
    Run("lengths", 4, 3);
    Run("bare", 1, 5, 0);
    fs::copy_file(testsupport::FixturePath("rana54.nex"), "rana54.nex");
    const std::string tool = std::string(QUORLIN_TEST_DIR) + "/../tools/check_sample_files.py";
    for (const char *stem : {"lengths", "bare"}) {
        SCOPED_TRACE(stem);
        const std::string command = "/usr/bin/python3 " + tool + " rana54.nex " + stem + ".p " + stem + ".t" +
                                    (std::string(stem) == "lengths" ? " --lengths" : "") + " > check.out 2>&1";
        const int status = std::system(command.c_str());
        const std::string said = testsupport::ReadWholeFile("check.out");
        ASSERT_TRUE(WIFEXITED(status)) << said;
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << said;
        EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    }
}

} // namespace

namespace {

// ---- Sump, Sumt and Comparetree on the files of two real runs ---------------

// What tools/make_run_summary_reference.py computes from two runs' files.
struct RunSummaryReference {
    int trees = 0;
    std::map<std::string, std::pair<int, double>> splits;   // count, mean length
    std::map<std::string, std::pair<double, double>> con;   // support, mean length
    std::map<std::string, int> topologies;                  // non-trivial splits joined by ";"
    int comparedTrees[2] = {0, 0};
    std::map<std::string, std::pair<int, int>> compare;     // counts in the two files
    std::map<std::string, std::vector<double>> sump;        // mean, variance, lower, upper, median
};

RunSummaryReference LoadRunSummaryReference(const std::string &path) {
    RunSummaryReference ref;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, names;
        fields >> kind;
        if (kind == "trees") {
            fields >> ref.trees;
        } else if (kind == "split") {
            int count = 0;
            double length = 0.0;
            fields >> names >> count >> length;
            ref.splits[names] = {count, length};
        } else if (kind == "con") {
            double support = 0.0, length = 0.0;
            fields >> names >> support >> length;
            ref.con[names] = {support, length};
        } else if (kind == "topology") {
            int count = 0;
            fields >> count;
            std::getline(fields >> std::ws, names);
            ref.topologies[names] = count;
        } else if (kind == "compare_trees") {
            fields >> ref.comparedTrees[0] >> ref.comparedTrees[1];
        } else if (kind == "compare") {
            int a = 0, b = 0;
            fields >> names >> a >> b;
            ref.compare[names] = {a, b};
        } else if (kind == "sump") {
            std::vector<double> values(5);
            fields >> names >> values[0] >> values[1] >> values[2] >> values[3] >> values[4];
            ref.sump[names] = values;
        }
    }
    return ref;
}

// The taxa on the side of a ".*" pattern that does not hold the first.
std::string PatternNames(const std::string &pattern, const std::vector<std::string> &taxa) {
    const char other = pattern[0] == '*' ? '.' : '*';
    std::string names;
    for (size_t k = 0; k < pattern.size() && k < taxa.size(); k++)
        if (pattern[k] == other)
            names += (names.empty() ? "" : ",") + taxa[k];
    return names;
}

// The summaries of a session (its screen output, Sumt's files under stem)
// against a reference of the same files.
void ExpectSummariesAsReference(const std::string &screen, const std::string &stem,
                                const RunSummaryReference &ref, const std::vector<std::string> &taxa) {
    ASSERT_GT(ref.trees, 0);
    // Sump: the five values of every column, printed with six decimals.
    const std::regex sumpRow(R"(\n   (\S+) +(-?[0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+)  (?=\n))");
    int sumpRows = 0;
    for (std::sregex_iterator it(screen.begin(), screen.end(), sumpRow), end; it != end; ++it) {
        const std::string name = (*it)[1];
        ASSERT_EQ(ref.sump.count(name), 1u) << name;
        for (int k = 0; k < 5; k++)
            EXPECT_NEAR(std::stod((*it)[k + 2]), ref.sump.at(name)[static_cast<size_t>(k)], 5e-7 + 1e-9)
                << name << " value " << k;
        sumpRows++;
    }
    EXPECT_EQ(sumpRows, static_cast<int>(ref.sump.size())) << screen;

    // Sumt's partition table: every split with its count and mean length.
    const std::regex partRow(R"(^ *\d+\t([.*]+) +(\d+) +([0-9.]+) +([0-9.]+) \()");
    int parts = 0;
    for (const std::string &line : Lines(testsupport::ReadWholeFile(stem + ".parts"))) {
        std::smatch m;
        if (!std::regex_search(line, m, partRow))
            continue;
        const std::string names = PatternNames(m[1], taxa);
        SCOPED_TRACE(names);
        ASSERT_EQ(ref.splits.count(names), 1u) << line;
        EXPECT_EQ(std::stoi(m[2]), ref.splits.at(names).first);
        EXPECT_NEAR(std::stod(m[3]), ref.splits.at(names).first / static_cast<double>(ref.trees), 0.0005 + 1e-9);
        EXPECT_NEAR(std::stod(m[4]), ref.splits.at(names).second, 0.0005 + 1e-9);
        parts++;
    }
    EXPECT_EQ(parts, static_cast<int>(ref.splits.size()));

    // The majority-rule consensus: sumtrees' splits, supports at two
    // decimals, mean lengths to 1e-6.
    const std::vector<std::string> con = contest::TreeTexts(testsupport::ReadWholeFile(stem + ".con"), "tree con_50_majrule = ");
    ASSERT_EQ(con.size(), 2u);
    contest::NewickSplits withSupport(con[0], taxa[0], taxa);
    EXPECT_EQ(withSupport.splits.size(), ref.con.size()) << con[0];
    for (const auto &[names, expected] : ref.con) {
        SCOPED_TRACE(names);
        ASSERT_EQ(withSupport.splits.count(names), 1u) << con[0];
        EXPECT_NEAR(withSupport.splits[names].support, expected.first, 0.005 + 1e-9);
        EXPECT_NEAR(withSupport.splits[names].length, expected.second, 1e-6);
    }

    // Tree probabilities: every topology with its share of the trees.
    std::map<std::string, std::string> numbers;
    for (size_t k = 0; k < taxa.size(); k++)
        numbers[std::to_string(k + 1)] = taxa[k];
    const std::string trprobs = testsupport::ReadWholeFile(stem + ".trprobs");
    const std::vector<std::string> trees = contest::TreeTexts(trprobs, "tree tree_");
    EXPECT_EQ(trees.size(), ref.topologies.size());
    const std::regex weight(R"(\[p = ([0-9.]+), P = ([0-9.]+)\] = \[&W ([0-9.]+)\])");
    std::vector<double> weights;
    for (std::sregex_iterator it(trprobs.begin(), trprobs.end(), weight), end; it != end; ++it)
        weights.push_back(std::stod((*it)[3]));
    ASSERT_EQ(weights.size(), trees.size());
    for (size_t k = 0; k < trees.size(); k++) {
        contest::NewickSplits topology(trees[k], taxa[0], taxa, numbers);
        std::vector<std::string> inner;
        for (const auto &[names, branch] : topology.splits)
            if (names.find(',') != std::string::npos && std::count(names.begin(), names.end(), ',') + 2 < static_cast<long>(taxa.size()))
                inner.push_back(names);
        std::sort(inner.begin(), inner.end());
        std::string key;
        for (const std::string &names : inner)
            key += (key.empty() ? "" : ";") + names;
        ASSERT_EQ(ref.topologies.count(key), 1u) << trees[k];
        EXPECT_NEAR(weights[k], ref.topologies.at(key) / static_cast<double>(ref.trees), 1e-6) << trees[k];
    }

    // Comparetree: every split with its count in each file, those found in
    // at least 5 % of the trees of both files listed (Displaygeq).
    const std::regex compareRow(R"(\n +\d+ -- ([.*]+) +(\d+) +(\d+) +[0-9.]+ +[0-9.]+(?=\n))");
    const size_t from = screen.find("Summarizing trees in file", screen.find("comparetree"));
    int compared = 0;
    for (std::sregex_iterator it(screen.begin() + static_cast<long>(from == std::string::npos ? 0 : from), screen.end(),
                                 compareRow),
         end;
         it != end; ++it) {
        const std::string names = PatternNames((*it)[1], taxa);
        SCOPED_TRACE(names);
        ASSERT_EQ(ref.compare.count(names), 1u);
        EXPECT_EQ(std::stoi((*it)[2]), ref.compare.at(names).first);
        EXPECT_EQ(std::stoi((*it)[3]), ref.compare.at(names).second);
        compared++;
    }
    int listed = 0;
    for (const auto &[names, counts] : ref.compare)
        listed += (counts.first + counts.second) >= 0.05 * (ref.comparedTrees[0] + ref.comparedTrees[1]);
    EXPECT_EQ(compared, listed);
}

std::vector<std::string> Vertebrates() {
    return {"LngfishAu", "LngfishSA", "LngfishAf", "Frog",  "Turtle", "Sphenodon", "Lizard", "Crocodile", "Bird",
            "Human",     "Seal",      "Cow",       "Whale", "Mouse",  "Rat",       "Platypus", "Opossum"};
}

// The summaries in one session of the committed files of two real runs
// (tools/make_run_summary_reference.py), against that script's reference.
TEST_F(RealDataRun, SummariesOfTwoRealRunsEqualTheReference) {
    for (const char *name : {"mcmc_v17_a.p", "mcmc_v17_a.t", "mcmc_v17_b.t"})
        fs::copy_file(testsupport::FixturePath(name), name);
    session::Outcome read = session::ExecuteFixture("run_vertebrates17.nex");
    ASSERT_EQ(read.result, 0) << read.out;
    const session::Outcome run =
        session::Type({"set nowarnings=yes;", "mcmcp filename=summ;", "sump filename=mcmc_v17_a.p burnin=30;",
                       "sumt filename=mcmc_v17_a.t burnin=30;",
                       "comparetree filename1=mcmc_v17_a.t filename2=mcmc_v17_b.t burnin=30;"});
    ASSERT_EQ(run.result, 0) << run.out;
    ExpectSummariesAsReference(run.out, "summ",
                               LoadRunSummaryReference(testsupport::TestDataPath("mcmc/data/run_summaries_reference.txt")),
                               Vertebrates());
    session::Type("set nowarnings=no;");
}

// Two runs, then Sump, Sumt and Comparetree on their own files in the same
// session, checked against numpy, dendropy and sumtrees on those files.
TEST_F(RealDataRun, TwoRunsThenTheirSummariesInOneSession) {
    session::Outcome read = session::ExecuteFixture("run_vertebrates17.nex");
    ASSERT_EQ(read.result, 0) << read.out;
    session::Outcome runs = session::Type(
        {"set autoclose=yes nowarnings=yes;", "lset nst=2 rates=gamma;",
         "mcmc ngen=3000 nchains=1 samplefreq=20 printfreq=1000 seed=7 savebrlens=yes filename=runa;",
         "mcmc seed=8 filename=runb;"});
    ASSERT_EQ(runs.result, 0) << runs.out;
    const session::Outcome summaries =
        session::Type({"sump filename=runa.p burnin=30;", "sumt filename=runa.t burnin=30;",
                       "comparetree filename1=runa.t filename2=runb.t burnin=30;"});
    session::Type("set nowarnings=no;");
    ASSERT_EQ(summaries.result, 0) << summaries.out;
    for (const char *made : {"runb.parts", "runb.con", "runb.trprobs"})
        EXPECT_TRUE(fs::exists(made)) << made;
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the summaries are not checked against outside tools";
    const std::string tool = std::string(QUORLIN_TEST_DIR) + "/../tools/make_run_summary_reference.py";
    const int status = std::system(("cd " + dir.string() + " && /usr/bin/python3 " + tool +
                                    " runa.p runa.t runb.t 30 live_reference.txt > reference.out 2>&1")
                                       .c_str());
    const std::string said = testsupport::ReadWholeFile("reference.out");
    ASSERT_TRUE(WIFEXITED(status)) << said;
    if (WEXITSTATUS(status) != 0 && said.find("No module named") != std::string::npos)
        GTEST_SKIP() << "Debian's numpy and dendropy are needed: " << said;
    ASSERT_EQ(WEXITSTATUS(status), 0) << said;
    ExpectSummariesAsReference(summaries.out, "runb", LoadRunSummaryReference("live_reference.txt"), Vertebrates());
}

} // namespace
