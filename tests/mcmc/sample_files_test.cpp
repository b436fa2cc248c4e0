// The sample files of a run: their names, the overwrite questions, the
// parameter-file and tree-file texts of prepared runs whose state the tests
// fill by hand, the Newick forms, the tree length and the probabilities of
// positive selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_setup.h"
#include "mcmc/chain_loop.h"
#include "mcmc/chain_settings.h"
#include "mcmc/run_stamp.h"
#include "mcmc/sample_files.h"
#include "model/link_table.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const char STAMP[] = "0123456789";

std::string ReadFile(const fs::path &path) { return testsupport::ReadWholeFile(path.string()); }

void WriteFile(const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Standard input read from text, as the console questions read it.
void TypeInput(const fs::path &path, const std::string &text) {
    WriteFile(path, text);
    ASSERT_NE(std::freopen(path.string().c_str(), "rb", stdin), nullptr);
}

// A fresh folder for the files of one test, the stem inside it, the stamp
// of a run and the log likelihoods of its chains.
class SampleFiles : public likesetup::LikeRunTest {
  protected:
    fs::path dir;
    QrlFlt lnL[4] = {-1234.56789, -2.0, -3.0, -4.0};
    int ids[4] = {0, 1, 2, 3};

    void SetUp() override {
        dir = fs::temp_directory_path() / ("quorlin_samples_" + std::to_string(getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetStem("abc");
        std::snprintf(mcmcStamp, sizeof(mcmcStamp), "%s", STAMP);
        mcmcSettings.savebrlens = 1;
        mcmcSettings.ngen = 10;
        nowarningsFlag = 0;
        curLnL = lnL;
        chainId = ids;
        SetMessageIndent(0);
    }
    void TearDown() override {
        CloseSampleFiles();
        curLnL = nullptr;
        chainId = nullptr;
        treeCount = calibratedTreeCount = 0;
        nowarningsFlag = 0;
        runTratioReport = TRATIO_REPORT_RATIO;
        ResetReportSettings();
        ResetMcmcSettings();
        mcmcStamp[0] = '\0';
        likesetup::LikeRunTest::TearDown();
        fs::remove_all(dir);
    }

    // A prepared run; the data block has reset the chain settings, so the
    // test's own follow.
    void Prepare(const std::string &fixture, const std::vector<std::string> &commands, int chains = 1) {
        rundata::StepOutcome prepared = likesetup::PrepareRun(fixture, commands, chains);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        SetStem("abc");
        mcmcSettings.savebrlens = 1;
        mcmcSettings.ngen = 10;
    }

    void SetStem(const std::string &name) {
        std::snprintf(mcmcSettings.filename, sizeof(mcmcSettings.filename), "%s", (dir / name).string().c_str());
    }
    fs::path File(const std::string &suffix) const { return dir / ("abc" + suffix); }

    // Opens the files of the prepared run without questions, writes the
    // samples of the generations given and closes them.
    void WriteSamples(const std::vector<int> &gens) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(OpenSampleFiles(), 0);
        for (int gen : gens)
            ASSERT_EQ(WriteSample(gen), 0);
        CloseSampleFiles();
        testing::internal::GetCapturedStdout();
    }

    // The data lines of the parameter file after its stamp.
    std::string ParamLines() {
        const std::string text = ReadFile(File(".p"));
        const std::string head = std::string("[ID: ") + STAMP + "]\n";
        EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
        return text.substr(head.size());
    }
};


ParamRecord *FirstParam(int kind) {
    for (int i = 0; i < paramCount; i++)
        if (params[i].kind == kind)
            return &params[i];
    return nullptr;
}

void SetValues(int kind, const std::vector<double> &values, int chain = 0) {
    ParamRecord *p = FirstParam(kind);
    ASSERT_NE(p, nullptr) << kind;
    ASSERT_LE(static_cast<int>(values.size()), p->valueCount);
    for (size_t k = 0; k < values.size(); k++)
        ParamValuesAt(p, chain, curState[chain])[k] = values[k];
}

void SetSubValues(int kind, const std::vector<double> &values, int chain = 0) {
    ParamRecord *p = FirstParam(kind);
    ASSERT_NE(p, nullptr) << kind;
    ASSERT_LE(static_cast<int>(values.size()), p->subValueCount);
    for (size_t k = 0; k < values.size(); k++)
        ParamSubValuesAt(p, chain, curState[chain])[k] = values[k];
}

const char SIX_TREE[] = "usertree = ((alpha:0.1,beta:0.2):0.05,(gamma:0.3,delta:0.4):0.15,(epsilon:0.5,zeta:0.6):0.25);";

// ---- names ---------------------------------------------------------------

TEST_F(SampleFiles, NamesFollowTheStemAndTheNumberOfTrees) {
    SetStem("abc");
    const std::string stem = (dir / "abc").string();
    EXPECT_EQ(ParamFileName(), stem + ".p");
    EXPECT_EQ(TreeFileName(0, 1), stem + ".t");
    EXPECT_EQ(TreeFileName(0, 2), stem + ".tree1.t");
    EXPECT_EQ(TreeFileName(1, 2), stem + ".tree2.t");
    EXPECT_EQ(CalTreeFileName(0, 1), stem + ".cal");
    EXPECT_EQ(CalTreeFileName(29, 30), stem + ".cal30.cal");
}

// The longest stem a setting takes leaves room for the longest suffix, and
// a field without its NUL gives a stem of the field's length, never more.
TEST_F(SampleFiles, LongStemsNeverRunPastTheirField) {
    const std::string longest(MAX_CHAIN_STEM_LENGTH, 's');
    std::snprintf(mcmcSettings.filename, sizeof(mcmcSettings.filename), "%s", longest.c_str());
    EXPECT_EQ(CalTreeFileName(29, 30), longest + ".cal30.cal");
    EXPECT_LT(CalTreeFileName(29, 30).size(), static_cast<size_t>(CHAIN_NAME_SIZE));
    std::memset(mcmcSettings.filename, 'x', sizeof(mcmcSettings.filename));
    EXPECT_EQ(ParamFileName(), std::string(CHAIN_NAME_SIZE, 'x') + ".p");
    EXPECT_EQ(TreeFileName(1, 2), std::string(CHAIN_NAME_SIZE, 'x') + ".tree2.t");
}

// ---- the overwrite questions ----------------------------------------------

struct OverwriteCase {
    const char *name;
    int existing;         // 1: both files exist before the run
    int nowarnings;
    const char *typed;
    const char *printed;  // with <t> and <p> for the two names
    int treeKept, paramKept; // 1: the old text stays (appended to)
};

std::string Expand(std::string text, const std::string &t, const std::string &p) {
    for (size_t at = 0; (at = text.find("<t>", at)) != std::string::npos;)
        text.replace(at, 3, t);
    for (size_t at = 0; (at = text.find("<p>", at)) != std::string::npos;)
        text.replace(at, 3, p);
    return text;
}

TEST_F(SampleFiles, OverwriteQuestionsAppendUnlessTheAnswerIsYes) {
    const char *tQuestion = "\n   File \"<t>\" already exists\n   Overwrite information in this file (yes/no): ";
    const std::string pQuestion = "   File \"<p>\" already exists\n   Overwrite information in this file (yes/no): ";
    const OverwriteCase cases[] = {
        {"new files", 0, 0, "", "", 0, 0},
        {"yes to both", 1, 0, "yes\nY\n", "", 0, 0},
        {"no to both", 1, 0, "no\nn\n", "", 1, 1},
        {"retry then yes, no", 1, 0, "maybe\nyES\nNo\n", "", 0, 1},
        {"end of input", 1, 0, "", "", 1, 1},
        {"nowarnings", 1, 1, "no\n", "", 0, 0},
    };
    const std::string expected[] = {
        "",
        std::string(tQuestion) + "   Overwriting file \"<t>\"\n\n" + pQuestion + "   Overwriting file \"<p>\"\n\n",
        std::string(tQuestion) + "   Appending to file \"<t>\"\n\n" + pQuestion + "   Appending to file \"<p>\"\n\n",
        std::string(tQuestion) + "   Enter Yes or No:    Overwriting file \"<t>\"\n\n" + pQuestion +
            "   Appending to file \"<p>\"\n\n",
        std::string(tQuestion) + "   Appending to file \"<t>\"\n\n" + pQuestion + "   Appending to file \"<p>\"\n\n",
        "   Overwriting file \"<t>\"\n   Overwriting file \"<p>\"\n",
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const OverwriteCase &c = cases[i];
        SCOPED_TRACE(c.name);
        fs::remove(File(".t"));
        fs::remove(File(".p"));
        if (c.existing == 1) {
            WriteFile(File(".t"), "old trees\n");
            WriteFile(File(".p"), "old values\n");
        }
        TypeInput(dir / "typed", c.typed);
        treeCount = 1;
        calibratedTreeCount = 0;
        nowarningsFlag = c.nowarnings;
        testing::internal::CaptureStdout();
        ASSERT_EQ(OpenSampleFiles(), 0);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, Expand(expected[i], File(".t").string(), File(".p").string()));
        ASSERT_NE(tFiles[0], nullptr);
        ASSERT_NE(pFile, nullptr);
        CloseSampleFiles();
        EXPECT_EQ(ReadFile(File(".t")), c.treeKept == 1 ? "old trees\n" : "#NEXUS\n");
        EXPECT_EQ(ReadFile(File(".p")), c.paramKept == 1 ? "old values\n" : "");
    }
}

// Only the question of the parameter file may stand first; then it too
// begins with an empty line.
TEST_F(SampleFiles, TheParameterFileAloneAskedStartsWithAnEmptyLine) {
    WriteFile(File(".p"), "old\n");
    TypeInput(dir / "typed", "yes\n");
    treeCount = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(OpenSampleFiles(), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "\n   File \"" + File(".p").string() +
                           "\" already exists\n   Overwrite information in this file (yes/no):    Overwriting file \"" +
                           File(".p").string() + "\"\n\n");
}

// A file that cannot be opened closes those opened before it.
TEST_F(SampleFiles, AFileThatCannotBeOpenedClosesTheOthers) {
    fs::create_directories(File(".p")); // a folder cannot be opened as a file
    treeCount = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenSampleFiles(), 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("   Could not open file \"" + File(".p").string() + "\"\n"), std::string::npos) << printed;
    EXPECT_EQ(pFile, nullptr);
    EXPECT_EQ(tFiles[0], nullptr);
    EXPECT_EQ(tFiles[1], nullptr);
    EXPECT_EQ(ReadFile(File(".tree1.t")), "#NEXUS\n");
}

// ---- the Newick forms and the tree length ---------------------------------

void Link(NodeRec *parent, NodeRec *left, NodeRec *right) {
    parent->left = left;
    parent->right = right;
    left->ancestor = parent;
    if (right != nullptr)
        right->ancestor = parent;
}

// Tips 0-3 (0 the root tip), interior 4 = (1,2) and 5 = (4,3) below the
// root: branch lengths 0.1 to 0.5 in that order, 0.5 to the root tip.
struct UnrootedFour {
    runsetup::TreeStore store{4, 0};
    UnrootedFour() {
        NodeRec *n = store.nodes.data();
        for (int i = 0; i < 6; i++) {
            n[i].memoryPos = i;
            n[i].number = i;
        }
        Link(&n[4], &n[1], &n[2]);
        Link(&n[5], &n[4], &n[3]);
        Link(&n[0], &n[5], nullptr);
        n[0].ancestor = nullptr;
        n[5].ancestor = &n[0];
        const double lengths[] = {0.0, 0.1, 0.2, 0.4, 0.3, 0.5};
        for (int i = 0; i < 6; i++)
            n[i].brlen = lengths[i];
        NodeRec *order[] = {&n[1], &n[2], &n[4], &n[3], &n[5], &n[0]};
        for (int i = 0; i < 6; i++)
            store.tree.postorder[i] = order[i];
        store.tree.rootNode = &n[0];
    }
};

// Tips 0-2 at depth 0, interior 3 = (0,1) at depth 0.2, top split 4 =
// (3,2) at depth 0.5, extra root 5.
struct RootedThree {
    runsetup::TreeStore store{3, 1, 1};
    RootedThree() {
        NodeRec *n = store.nodes.data();
        for (int i = 0; i < 6; i++) {
            n[i].memoryPos = i;
            n[i].number = i;
        }
        Link(&n[3], &n[0], &n[1]);
        Link(&n[4], &n[3], &n[2]);
        Link(&n[5], &n[4], nullptr);
        const double lengths[] = {0.2, 0.2, 0.5, 0.3, 7.0, 0.0};
        const double depths[] = {0.0, 0.0, 0.0, 0.2, 0.5, 0.5};
        for (int i = 0; i < 6; i++) {
            n[i].brlen = lengths[i];
            n[i].depth = depths[i];
        }
        NodeRec *order[] = {&n[0], &n[1], &n[3], &n[2], &n[4], &n[5]};
        for (int i = 0; i < 6; i++)
            store.tree.postorder[i] = order[i];
        store.tree.rootNode = &n[5];
        store.tree.calRate = 0.5;
    }
};

TEST(SampleNewick, TreesAreWrittenFromTheRootsChild) {
    UnrootedFour u;
    EXPECT_EQ(WriteNewickNumbered(&u.store.tree, 1), "((2:0.100000,3:0.200000):0.300000,4:0.400000,1:0.500000)");
    EXPECT_EQ(WriteNewickNumbered(&u.store.tree, 0), "((2,3),4,1)");
    RootedThree r;
    EXPECT_EQ(WriteNewickNumbered(&r.store.tree, 1), "((1:0.200000,2:0.200000):0.300000,3:0.500000)");
    EXPECT_EQ(WriteNewickNumbered(&r.store.tree, 0), "((1,2),3)");
    // Ages: the depths divided by the clock rate.
    EXPECT_EQ(WriteNewickScaled(&r.store.tree), "((1:0.000000,2:0.000000):0.400000,3:0.000000)");
}

// A caterpillar of many taxa is written without a deep recursion.
TEST(SampleNewick, ACaterpillarOfManyTaxa) {
    const int n = 20000;
    runsetup::TreeStore store{n, 0};
    NodeRec *nodes = store.nodes.data();
    for (int i = 0; i < 2 * n - 2; i++) {
        nodes[i].memoryPos = i;
        nodes[i].number = i;
    }
    // Interior n + k joins the interior below it (or tip 1) with tip k + 2.
    NodeRec *below = &nodes[1];
    for (int k = 0; k < n - 2; k++) {
        Link(&nodes[n + k], below, &nodes[k + 2]);
        below = &nodes[n + k];
    }
    Link(&nodes[0], below, nullptr);
    store.tree.rootNode = &nodes[0];
    const std::string text = WriteNewickNumbered(&store.tree, 0);
    EXPECT_EQ(text.substr(0, n - 2), std::string(n - 2, '('));
    EXPECT_EQ(text.substr(n - 2, 7), "2,3),4)");
    EXPECT_EQ(text.substr(text.size() - 9), ",20000,1)");
}

struct OneTreeRun {
    ChainTree *savedTrees = chainTrees;
    int savedCount = treeCount;
    int savedState = curState[0];
    ParamRecord param{};
    explicit OneTreeRun(ChainTree *tree) {
        chainTrees = tree;
        treeCount = 1;
        curState[0] = 0;
        param.kind = PARAM_BRLENS;
        param.priorComboId = PRIOR_COMBO_UNCONSTRAINED_BRLENS;
    }
    ~OneTreeRun() {
        chainTrees = savedTrees;
        treeCount = savedCount;
        curState[0] = savedState;
    }
};

TEST(SampleTreeLength, EveryBranchButTheOneAboveTheTopSplit) {
    UnrootedFour u;
    {
        OneTreeRun run(&u.store.tree);
        EXPECT_DOUBLE_EQ(SumTreeLength(&run.param, 0), 1.5);
    }
    RootedThree r;
    OneTreeRun run(&r.store.tree);
    EXPECT_DOUBLE_EQ(SumTreeLength(&run.param, 0), 1.2);
}

// Under parsimony the tree length is the sum of the divisions' parsimony
// lengths in the chain's current state.
TEST(SampleTreeLength, ParsimonyLengthsOfTheCurrentState) {
    int divs[] = {0, 2};
    ParamRecord p{};
    p.kind = PARAM_BRLENS;
    p.priorComboId = PRIOR_COMBO_PARSIMONY_BRLENS;
    p.relevantDivs = divs;
    p.relevantDivCount = 2;
    const int saved = curState[1];
    curState[1] = 1;
    chainModels[0].parsLength[1][1] = 3.0;
    chainModels[2].parsLength[1][1] = 4.5;
    chainModels[0].parsLength[1][0] = 100.0;
    chainModels[1].parsLength[1][1] = 100.0;
    EXPECT_DOUBLE_EQ(SumTreeLength(&p, 1), 7.5);
    curState[1] = saved;
    chainModels[0].parsLength[1][1] = chainModels[2].parsLength[1][1] = 0.0;
    chainModels[0].parsLength[1][0] = chainModels[1].parsLength[1][1] = 0.0;
}

} // namespace

namespace {

// ---- the parameter file -------------------------------------------------

const char GTR_HEADER[] = "Gen\tLnL\tTL\tr(G<->T)\tr(C<->T)\tr(C<->G)\tr(A<->T)\tr(A<->G)\tr(A<->C)\tpi(A)\tpi(C)\tpi(G)\tpi("
                          "T)\talpha\t\n";

TEST_F(SampleFiles, TheParameterFileHoldsTheHeaderAndOneLinePerSample) {
    Prepare("run_dna.nex", {SIX_TREE, "lset nst=6 rates=gamma;"});
    SetValues(PARAM_REVMAT, {1, 2, 3, 4, 5, 6});
    SetSubValues(PARAM_STATEFREQ, {0.1, 0.2, 0.3, 0.4});
    SetValues(PARAM_SHAPE, {0.5});
    treeCount = 1;
    WriteSamples({1, 5});
    // The tree length is the sum of the user tree's nine lengths.
    const std::string values = "1.000000\t2.000000\t3.000000\t4.000000\t5.000000\t6.000000\t0.100000\t0.200000\t0."
                               "300000\t0.400000\t0.500000\t\n";
    EXPECT_EQ(ParamLines(), std::string(GTR_HEADER) + "1\t-1234.568\t2.550\t" + values + "5\t-1234.568\t2.550\t" + values);
}

// The Report forms: rates as proportions of their sum, the
// transition/transversion ratio as two proportions.
TEST_F(SampleFiles, ReportFormsOfTheRatesAndTheRatio) {
    Prepare("run_dna.nex", {SIX_TREE, "lset nst=6;", "prset statefreqpr=fixed(equal);", "report revmat=dir;"});
    std::snprintf(reportSettings.revmat, sizeof(reportSettings.revmat), "Dir");
    SetValues(PARAM_REVMAT, {1, 2, 3, 4, 5, 6});
    WriteSamples({1});
    EXPECT_EQ(ParamLines(), "Gen\tLnL\tTL\tr(G<->T)\tr(C<->T)\tr(C<->G)\tr(A<->T)\tr(A<->G)\tr(A<->C)\t\n"
                            "1\t-1234.568\t2.550\t0.047619\t0.095238\t0.142857\t0.190476\t0.238095\t0.285714\t\n");
    likesetup::EndRun();

    for (int dir = 0; dir < 2; dir++) {
        SCOPED_TRACE(dir);
        fs::remove(File(".p"));
        runTratioReport = dir == 1 ? TRATIO_REPORT_DIR : TRATIO_REPORT_RATIO;
        Prepare("run_dna.nex", {SIX_TREE, "lset nst=2;", "prset statefreqpr=fixed(equal);"});
        SetValues(PARAM_TRATIO, {3.0});
        WriteSamples({1});
        EXPECT_EQ(ParamLines(), dir == 1 ? "Gen\tLnL\tTL\tti\ttv\t\n1\t-1234.568\t2.550\t0.750000\t0.250000\t\n"
                                         : "Gen\tLnL\tTL\tkappa\t\n1\t-1234.568\t2.550\t3.000000\t\n");
        likesetup::EndRun();
    }
}

// Rate multipliers print the scaled multipliers, the raw rates or the raw
// rates as proportions; several divisions give suffixes.
TEST_F(SampleFiles, RateMultiplierFormsAndDivisionSuffixes) {
    const struct {
        const char *form;
        const char *values;
    } forms[] = {{"Scaled", "0.500000\t1.500000\t"}, {"Ratio", "1.000000\t3.000000\t"}, {"Dir", "0.250000\t0.750000\t"}};
    for (const auto &f : forms) {
        SCOPED_TRACE(f.form);
        fs::remove(File(".p"));
        Prepare("run_dna.nex", {SIX_TREE, "charset one = 1-12;", "partition two = 2: one, 13-24;", "set partition = two;",
                                "prset applyto=(all) ratepr=variable statefreqpr=fixed(equal);"});
        std::snprintf(reportSettings.ratemult, sizeof(reportSettings.ratemult), "%s", f.form);
        SetValues(PARAM_RATEMULTIPLIER, {0.5, 1.5});
        SetSubValues(PARAM_RATEMULTIPLIER, {12, 12, 1, 3, 1, 1});
        WriteSamples({1});
        EXPECT_EQ(ParamLines(), std::string("Gen\tLnL\tTL{all}\tm{1}\tm{2}\t\n1\t-1234.568\t2.550\t") + f.values + "\n");
        likesetup::EndRun();
    }
}

// The sample is the cold chain's, whichever slot holds it.
TEST_F(SampleFiles, TheSampleIsTheColdChainsWhereverItStands) {
    Prepare("run_dna.nex", {SIX_TREE, "lset nst=6;", "prset statefreqpr=fixed(equal);"}, 2);
    ids[0] = 1;
    ids[1] = 0;
    SetValues(PARAM_REVMAT, {1, 1, 1, 1, 1, 1}, 0);
    SetValues(PARAM_REVMAT, {2, 2, 2, 2, 2, 7}, 1);
    GetChainTreeByIndex(0, 1, curState[1])->rootNode->left->brlen += 1.0;
    WriteSamples({1});
    EXPECT_EQ(ParamLines(), "Gen\tLnL\tTL\tr(G<->T)\tr(C<->T)\tr(C<->G)\tr(A<->T)\tr(A<->G)\tr(A<->C)\t\n"
                            "1\t-2.000\t3.550\t2.000000\t2.000000\t2.000000\t2.000000\t2.000000\t7.000000\t\n");
}

// ---- the tree file ----------------------------------------------------------

// The translate table numbers the kept taxa as the tips; the block ends at
// the last generation.
TEST_F(SampleFiles, TheTreeFileHoldsTheTranslateTableAndOneTreePerSample) {
    Prepare("run_dna.nex", {SIX_TREE, "delete beta;",
                            "lset nst=1;", "prset statefreqpr=fixed(equal);"});
    WriteSamples({1, 5, 10});
    const ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
    const std::string newick = WriteNewickNumbered(tree, 1);
    EXPECT_EQ(ReadFile(File(".t")), std::string("#NEXUS\n[ID: ") + STAMP +
                                         "]\nbegin trees;\n   translate\n"
                                         "       1 alpha,\n       2 gamma,\n       3 delta,\n       4 epsilon,\n"
                                         "       5 zeta;\n"
                                         "   tree rep.1 = " + newick + ";\n   tree rep.5 = " + newick +
                                         ";\n   tree rep.10 = " + newick + ";\nend;\n");
    // Five tips, four interior nodes, each with its length.
    EXPECT_EQ(std::count(newick.begin(), newick.end(), ':'), 7);
    // Without beta, alpha's branch joins the one below the pair.
    for (const char *tip : {"1:0.150000", "2:0.300000", "3:0.400000", "4:0.500000", "5:0.600000"})
        EXPECT_NE(newick.find(tip), std::string::npos) << tip << " in " << newick;
    EXPECT_EQ(ParamLines(), "Gen\tLnL\tTL\t\n1\t-1234.568\t2.350\t\n5\t-1234.568\t2.350\t\n10\t-1234.568\t2.350\t\n");
}

TEST_F(SampleFiles, WithoutBranchLengthsATreeIsNumbersAndBrackets) {
    Prepare("run_dna.nex", {SIX_TREE, "lset nst=1;", "prset statefreqpr=fixed(equal);"});
    mcmcSettings.savebrlens = 0;
    WriteSamples({1});
    const std::string text = ReadFile(File(".t"));
    const size_t at = text.find("   tree rep.1 = ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at + 16, text.find('\n', at) - at - 16);
    EXPECT_EQ(line.find_first_not_of("0123456789(),;"), std::string::npos) << line;
    EXPECT_EQ(text.find("end;"), std::string::npos);
}

// Answering no appends a second run to both files, the tree file without a
// second "#NEXUS".
TEST_F(SampleFiles, ASecondRunAnsweredNoIsAppended) {
    Prepare("run_dna.nex", {SIX_TREE, "lset nst=1;", "prset statefreqpr=fixed(equal);"});
    mcmcSettings.ngen = 2;
    WriteSamples({1, 2});
    TypeInput(dir / "typed", "no\nno\n");
    WriteSamples({1, 2});
    const std::string trees = ReadFile(File(".t"));
    const std::string newick = WriteNewickNumbered(GetChainTreeByIndex(0, 0, curState[0]), 1);
    const std::string block = std::string("[ID: ") + STAMP +
                              "]\nbegin trees;\n   translate\n       1 alpha,\n       2 beta,\n       3 gamma,\n"
                              "       4 delta,\n       5 epsilon,\n       6 zeta;\n   tree rep.1 = " + newick +
                              ";\n   tree rep.2 = " + newick + ";\nend;\n";
    EXPECT_EQ(trees, "#NEXUS\n" + block + block);
    const std::string run = std::string("[ID: ") + STAMP + "]\nGen\tLnL\tTL\t\n1\t-1234.568\t2.550\t\n2\t-1234.568\t2.550\t\n";
    EXPECT_EQ(ReadFile(File(".p")), run + run);
}

// A sample that does not reach its file stops the run with a message.
TEST_F(SampleFiles, AFailedWriteIsReported) {
    Prepare("run_dna.nex", {SIX_TREE, "lset nst=1;", "prset statefreqpr=fixed(equal);"});
    WriteFile(File(".p"), "");
    FILE *readOnly = std::fopen(File(".p").string().c_str(), "r");
    ASSERT_NE(readOnly, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(PrintStates(1, 0, readOnly), 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("   Could not write to file"), std::string::npos) << printed;
    std::fclose(readOnly);
}

} // namespace

namespace {

// ---- probabilities of positive selection -------------------------------

// Per omega category a conditional likelihood equal in every state, so
// that Lk is that value; the probability is then a closed form.
struct SelectionCase {
    double cl[3];
    double probability; // with omegas 0.1, 1.0, 3.0 and frequencies 0.2, 0.3, 0.5
};
const SelectionCase SELECTION_CASES[] = {
    {{1, 1, 1}, 0.5},
    {{1, 1, 0}, 0.0},
    {{1, 2, 3}, 1.5 / 2.3},
    {{0, 0, 0}, 0.0},
};

class Selection : public SampleFiles {
  protected:
    void PrepareCodons(const std::vector<std::string> &extra) {
        std::vector<std::string> commands = {"usertree = (c1:0.1,c2:0.2,(c3:0.3,c4:0.4):0.5);",
                                             "lset nucmodel=codon omegavar=m3;", "prset statefreqpr=fixed(equal);"};
        commands.insert(commands.end(), extra.begin(), extra.end());
        Prepare("run_codon.nex", commands);
        ChainModel &m = chainModels[0];
        ASSERT_EQ(m.omegaCatCount, 3);
        SetValues(PARAM_OMEGA, {0.1, 1.0, 3.0});
        SetSubValues(PARAM_OMEGA, {0.2, 0.3, 0.5});
        node = GetChainTreeByIndex(0, 0, curState[0])->rootNode->left;
        QrlFlt *cl = CondLikesAt(node, 0, 0);
        const int s = m.modelStateCount;
        for (int i = 0; i < m.patternCount; i++)
            for (int k = 0; k < 3; k++)
                for (int j = 0; j < s; j++)
                    cl[(static_cast<size_t>(i) * 3 + k) * s + j] = SELECTION_CASES[i % 4].cl[k];
    }
    const NodeRec *node = nullptr;
};

TEST_F(Selection, TheShareOfTheCategoriesWithOmegaAboveOne) {
    PrepareCodons({});
    std::vector<double> probs(static_cast<size_t>(numPatterns), -1.0);
    posSelProbs = probs.data();
    CalcPosSelProbs(node, 0, 0);
    posSelProbs = nullptr;
    const ChainModel &m = chainModels[0];
    ASSERT_GE(m.patternCount, 3);
    for (int i = 0; i < m.patternCount; i++)
        EXPECT_NEAR(probs[static_cast<size_t>(m.firstPattern + i)], SELECTION_CASES[i % 4].probability, 1e-12) << i;

    // Two categories above 1: their share together.
    SetValues(PARAM_OMEGA, {0.5, 2.0, 3.0});
    posSelProbs = probs.data();
    CalcPosSelProbs(node, 0, 0);
    posSelProbs = nullptr;
    EXPECT_NEAR(probs[static_cast<size_t>(m.firstPattern + 2)], 2.1 / 2.3, 1e-12);
}

// One column per codon, named by its three characters; the characters of
// an excluded codon have no pattern and no column.
TEST_F(Selection, OneColumnPerCodonAndNoneForExcludedOnes) {
    for (int excluded = 0; excluded < 2; excluded++) {
        SCOPED_TRACE(excluded);
        fs::remove(File(".p"));
        PrepareCodons(excluded == 1 ? std::vector<std::string>{"exclude 4-6;"} : std::vector<std::string>{});
        ASSERT_EQ(hasOmegaCats, 1);
        WriteSamples({1});
        std::string header = "Gen\tLnL\tTL\tomega(1)\tomega(2)\tomega(3)\tpi(1)\tpi(2)\tpi(3)\t";
        std::string row = "1\t-1234.568\t1.500\t0.100000\t1.000000\t3.000000\t0.200000\t0.300000\t0.500000\t";
        for (int codon = 0; codon < 6; codon++) {
            if (excluded == 1 && codon == 1)
                continue;
            header += "pr+(" + std::to_string(3 * codon + 1) + "," + std::to_string(3 * codon + 2) + "," +
                      std::to_string(3 * codon + 3) + ")\t";
            const int pattern = compCharPos[3 * codon] - chainModels[0].firstPattern;
            char value[32];
            std::snprintf(value, sizeof(value), "%lf\t", SELECTION_CASES[pattern % 4].probability);
            row += value;
        }
        EXPECT_EQ(ParamLines(), header + "\n" + row + "\n");
        EXPECT_EQ(allocFlags[ALLOC_POS_SEL_PROBS], 0);
        likesetup::EndRun();
    }
}

} // namespace

namespace {

// With the likelihood's own conditional likelihoods: every category above
// 1 gives 1, none gives 0, a mixture something between.
TEST_F(Selection, TheLikelihoodsOwnValuesGiveProbabilitiesOfTheMixture) {
    const struct {
        std::vector<double> omegas;
        const char *low, *high; // bounds of every column's value
    } cases[] = {{{1.5, 1.5, 1.5}, "1.000000", "1.000000"},
                 {{0.2, 0.6, 1.0}, "0.000000", "0.000000"},
                 {{0.1, 1.0, 3.0}, "0.000001", "0.999999"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.omegas[0]);
        fs::remove(File(".p"));
        PrepareCodons({});
        SetValues(PARAM_OMEGA, c.omegas);
        ASSERT_TRUE(std::isfinite(likesetup::FullLnLike(0)));
        WriteSamples({1});
        const std::vector<std::string> lines = testsupport::SplitLines(ParamLines());
        ASSERT_EQ(lines.size(), 2u);
        std::vector<std::string> fields;
        std::istringstream row(lines[1]);
        for (std::string f; std::getline(row, f, '\t');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 9u + 6u);
        for (size_t k = 9; k < fields.size(); k++) {
            EXPECT_GE(std::stod(fields[k]), std::stod(c.low)) << lines[1];
            EXPECT_LE(std::stod(fields[k]), std::stod(c.high)) << lines[1];
        }
        likesetup::EndRun();
    }
}

} // namespace
