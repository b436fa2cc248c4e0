// The likelihood engine's hot path. A full pass: every branch's transition
// probabilities and every node's conditional likelihoods stale, the eigen
// system current, rescaling where MarkScalerNodes marks, and the root sum.
// A one-branch update: the matrices of one tip's branch and the nodes on
// its path to the root. For 4 states (GTR+G4 on the 17-taxon alignment), 20
// states (WAG+G4 on the 37-taxon alignment) and 61 states (a codon model
// with one omega on the codon alignment), for restriction sites and
// 5-state standard characters (gamma rates, Coding=Variable), and on random
// data of 64 taxa and 1,000 patterns. tools/bench_vs_iqtree.sh compares the
// DNA, protein, restriction and standard full passes with iqtree2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/layer_hooks.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "likelihood/aa_models.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_ln_like.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/codon_checks.h"
#include "likelihood/dummy_patterns.h"
#include "likelihood/like_functions.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/reweight_chars.h"
#include "likelihood/run_data_arrays.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"
#include "likelihood/starting_values.h"
#include "likelihood/state_copy.h"
#include "likelihood/std_char_types.h"
#include "likelihood/term_states.h"
#include "model/param_numbers.h"

namespace {

// Times ChainLnLike on runs set up through the program's own command interpreter. A case is a
// function returning a Data record; Load executes its matrix, types its tree and model commands,
// and Prepare builds the run and evaluates it once. FullPass, FullPassNewRateMatrix and OneBranch
// then differ in what they mark stale before each timed evaluation. The whole run lives in global
// state, so one case is loaded at a time and each benchmark finishes with EndRun, also when
// loading failed. The initializer below registers the layer hooks during static initialization,
// ahead of any command.
[[maybe_unused]] const int registered = (RegisterLayerHooks(), 0);

// Puts the interpreter's globals back to the state between commands: a command name expected, no
// comment or block open, no current command or parameter. Execute needs this before it reads a
// file, since a file that failed halfway could leave a block open for the next case.
void ResetParser() {
    expectedTokens = TokenBit(TOK_COMMAND);
    commentOpen = foreignBlockOpen = dataBlockOpen = ownBlockOpen = 0;
    curCommand = nullptr;
    curParam = nullptr;
}

// DoExecute takes no argument, so the path travels through the global inputFileName. A path longer
// than that buffer would be cut off by snprintf.
int Execute(const std::string &path) {
    InitParmTable();
    ResetParser();
    std::snprintf(inputFileName, sizeof(inputFileName), "%s", path.c_str());
    return DoExecute();
}

// Runs one line as if it had been typed at the prompt; callers take any result other than 0 as
// failure. Unlike Execute it leaves the block flags alone and only makes the parser expect a
// command.
int Type(const std::string &line) {
    InitParmTable();
    expectedTokens = TokenBit(TOK_COMMAND);
    return InterpretLine(line.c_str());
}

// Joins the lines without a separator, so a tree spread over several lines becomes one command
// line. A file that can't be opened gives an empty string.
std::string ReadJoined(const std::string &path) {
    std::ifstream in(path);
    std::string text, line;
    while (std::getline(in, line))
        text += line;
    return text;
}

// The preparation steps of a run, in the order of the Mcmc command.
int Prepare(bool userTree) {
    // One chain, numbered 0, is all the benchmarks evaluate. The starting tree is the typed one or
    // a random one, with no perturbations applied to it.
    numRunChains = 1;
    runStartingTree = userTree ? START_USER_TREE : START_RANDOM_TREE;
    runStartPerturbations = 0;
    // The seed is fixed and passed by address, so FillTreeParams carries on from wherever
    // FillNormalParams left it. Swapping the two calls would change the numbers each one sees.
    int seed = 17;
    const double noReweighting[3] = {0.0, 0.0, 0.0};
    AssignParamNumbers();
    // The steps run from left to right and stop at the first that returns 1. The order matters
    // because later steps build on the results of earlier ones; what was allocated before a
    // failure is left for EndRun to free.
    if (CheckCodonDoubletChars() == 1 || CountChainTaxaAndChars() == 1 || CompressData() == 1 ||
        AddDummyChars() == 1 || ClassifyStdChars() == 1 || LoadAminoAcidModels() == 1 || SetChainParams() == 1 ||
        FillNormalParams(&seed) == 1 || FillTreeParams(&seed) == 1 || ChooseLikeFunctions() == 1 ||
        ReweightChars(1, noReweighting, hasAdgamma) == 1 || CreateParsMatrix() == 1 || SetupTermState() == 1 ||
        InitTermCondLikes() == 1 || InitInvCondLikes() == 1 || InitChainCondLikes() == 1)
        return 1;
    // Everything is marked stale so that this first evaluation fills all the matrices and
    // conditional likelihoods. OneBranch relies on that when it clears the flags and reuses the
    // stored values.
    MarkScalerNodes();
    MarkAllDivisionsForUpdate();
    MarkChainTreesForUpdate(0);
    // An infinite or NaN log likelihood counts as a failed preparation, so a broken setup is
    // reported instead of timed.
    return std::isfinite(ChainLnLike(0)) ? 0 : 1;
}

// Also called after a failed Load, when only part of the run may exist. The matrix goes too, so
// the next case starts by reading its own.
void EndRun() {
    FreeLikeStorage();
    FreeRunState();
    FreeRunDataArrays();
    DeleteMatrix();
    ResetParser();
}

std::string DataPath(const std::string &name) { return std::string(QUORLIN_TEST_DIR) + "/likelihood/data/lnl/" + name; }

// A matrix of random sequences (sense codons for a codon model).
std::string WriteRandomMatrix(const std::string &type, int taxa, int sites) {
    // The file name depends on the type alone, so a call with other dimensions overwrites the
    // earlier file of that type.
    static const char *const aminoAcids = "ARNDCQEGHILKMFPSTWYV";
    std::string path = "/tmp/quorlin_like_bench_" + type + ".nex";
    std::ofstream out(path);
    // The fixed seed, with a generator whose output the C++ standard defines, gives the same
    // matrix on every run and machine.
    std::mt19937 rng(11);
    // For codons, sites counts triplets while nchar counts nucleotides: 1,000 sites are written as
    // nchar=3000 with datatype dna.
    out << "#NEXUS\nbegin data;\ndimensions ntax=" << taxa << " nchar=" << (type == "codon" ? 3 * sites : sites)
        << ";\nformat datatype=" << (type == "codon" ? "dna" : type) << ";\nmatrix\n";
    for (int t = 0; t < taxa; t++) {
        out << "t" << t << " ";
        for (int s = 0; s < sites; s++) {
            if (type == "protein") {
                out << aminoAcids[rng() % 20];
            } else if (type == "restriction") {
                out << "01"[rng() % 2];
            } else if (type == "standard") {
                out << "01234"[rng() % 5];
            } else if (type == "codon") {
                std::string codon;
                // Draws the triplet again when it is one of the three stop codons of the universal
                // code, which leaves the 61 sense codons equally likely.
                do {
                    codon.clear();
                    for (int k = 0; k < 3; k++)
                        codon += "ACGT"[rng() % 4];
                } while (codon == "TAA" || codon == "TAG" || codon == "TGA");
                out << codon;
            } else {
                out << "ACGT"[rng() % 4];
            }
        }
        out << "\n";
    }
    out << ";\nend;\n";
    // The stream is closed as the function returns, so the file is complete before Load reads it.
    return path;
}

struct Data {
    std::string matrix;   // path of the NEXUS file
    std::string tree;     // path of a Newick file, or "" for a random tree
    std::string commands; // the model with its fixed values
};

// Returns 0 when the run is ready. The matrix is read first, then the tree and the model are set,
// and Prepare comes last because it builds the run from all of these settings.
int Load(const Data &d) {
    echoToScreen = 0;
    if (Execute(d.matrix) != 0)
        return 1;
    // No semicolon is added here, unlike in the model strings, so the one ending the Newick text
    // has to end the command.
    if (!d.tree.empty() && Type("usertree = " + ReadJoined(d.tree)) != 0)
        return 1;
    if (Type(d.commands) != 0)
        return 1;
    return Prepare(!d.tree.empty());
}

const char *const gtrG4 =
    "lset nst=6 rates=gamma ngammacat=4; prset statefreqpr=fixed(0.1,0.2,0.3,0.4) revmatpr=fixed(1,2,3,4,5,6) "
    "shapepr=fixed(0.5);";
const char *const wagG4 = "lset rates=gamma ngammacat=4; prset aamodelpr=fixed(wag) shapepr=fixed(0.5);";
const char *const codonOneOmega = "lset nucmodel=codon nst=2 code=universal omegavar=equal rates=equal; "
                                  "prset statefreqpr=fixed(equal) tratiopr=fixed(2) omegapr=fixed(0.4);";
const char *const covarionGtrG4 = "lset nst=6 covarion=yes rates=gamma ngammacat=4; prset "
                                  "statefreqpr=fixed(0.1,0.2,0.3,0.4) revmatpr=fixed(1,2,3,4,5,6) "
                                  "covswitchpr=fixed(0.6,0.4) shapepr=fixed(0.5);";
const char *const covarionWagG4 = "lset covarion=yes rates=gamma ngammacat=4; prset aamodelpr=fixed(wag) "
                                  "covswitchpr=fixed(0.6,0.4) shapepr=fixed(0.5);";
// Three omega classes, 0.05, 0.8 and 3.5, with frequencies 0.5, 0.3 and 0.2; the mean omega is
// 0.025 + 0.24 + 0.7 = 0.965.
const char *const codonM3 = "lset nucmodel=codon nst=2 code=universal omegavar=m3; prset statefreqpr=fixed(equal) "
                            "tratiopr=fixed(2) m3omegapr=fixed(0.05,0.8,3.5) codoncatfreqs=fixed(0.5,0.3,0.2);";

const char *const binaryG4 = "lset rates=gamma ngammacat=4 coding=variable; "
                             "prset statefreqpr=fixed(0.35,0.65) shapepr=fixed(0.7);";
const char *const mkG4 = "lset rates=gamma ngammacat=4 coding=variable; prset shapepr=fixed(0.7);";

// The cases are functions, not constants, so that a random matrix is written only when its
// benchmark runs.
Data Dna17() { return {DataPath("dna17.nex"), DataPath("dna17.tre"), gtrG4}; }
Data Aa37() { return {DataPath("aa37.nex"), DataPath("aa37.tre"), wagG4}; }
Data Codon7() { return {DataPath("codon7.nex"), DataPath("codon7.tre"), codonOneOmega}; }
Data Dna17Covarion() { return {DataPath("dna17.nex"), DataPath("dna17.tre"), covarionGtrG4}; }
Data Aa37Covarion() { return {DataPath("aa37.nex"), DataPath("aa37.tre"), covarionWagG4}; }
Data Codon7M3() { return {DataPath("codon7.nex"), DataPath("codon7.tre"), codonM3}; }
Data Bin12() { return {DataPath("bin12.nex"), DataPath("bin12.tre"), binaryG4}; }
// Matrix and tree have different file stems here; the tree must still name the taxa of std5.nex.
Data Std5() { return {DataPath("std5.nex"), DataPath("std12.tre"), mkG4}; }
Data Sim64Dna() { return {WriteRandomMatrix("dna", 64, 1000), "", gtrG4}; }
Data Sim64Aa() { return {WriteRandomMatrix("protein", 64, 1000), "", wagG4}; }
// A random binary column of 64 taxa is constant with a chance of only 1 in 2^63, so this data fits
// coding=variable.
Data Sim64Binary() { return {WriteRandomMatrix("restriction", 64, 1000), "", binaryG4}; }
Data Sim64Std5() { return {WriteRandomMatrix("standard", 64, 1000), "", mkG4}; }
Data Sim64Codon() { return {WriteRandomMatrix("codon", 64, 1000), "", codonOneOmega}; }
Data Sim64DnaCovarion() { return {WriteRandomMatrix("dna", 64, 1000), "", covarionGtrG4}; }
Data Sim64CodonM3() { return {WriteRandomMatrix("codon", 64, 1000), "", codonM3}; }

// Reads the globals of the loaded run, so it has to be called before EndRun.
void Counters(benchmark::State &state) {
    state.counters["patterns"] = numPatterns;
    state.counters["taxa"] = numChainTaxa;
}

void FullPass(benchmark::State &state, Data (*data)()) {
    if (Load(data()) != 0) {
        state.SkipWithError("the run could not be prepared");
        EndRun();
        return;
    }
    QrlFlt lnL = 0.0;
    for (auto _ : state) {
        // Marked afresh in every iteration, so that none can reuse what the one before it
        // computed.
        MarkAllDivisionsForUpdate();
        MarkChainTreesForUpdate(0);
        lnL = ChainLnLike(0);
        benchmark::DoNotOptimize(lnL);
    }
    Counters(state);
    state.counters["lnL"] = lnL;
    EndRun();
}

// A full pass that first rebuilds the eigen sets, as every evaluation of a
// program that estimates the rate matrix does; tools/bench_vs_iqtree.sh sets
// M3 timed this way beside codeml's evaluations. Beside it the covarion
// models (GTR+G4, 8 states; WAG+G4, 40) and M3 with 3 omega categories in
// the ordinary passes.
void FullPassNewRateMatrix(benchmark::State &state, Data (*data)()) {
    if (Load(data()) != 0) {
        state.SkipWithError("the run could not be prepared");
        EndRun();
        return;
    }
    QrlFlt lnL = 0.0;
    for (auto _ : state) {
        // Marks the eigen set of chain 0 in its current state, the one ChainLnLike(0) evaluates,
        // for every division.
        for (int d = 0; d < numActiveDivisions; d++)
            chainModels[d].cijkStale[0][curState[0]] = 1;
        MarkAllDivisionsForUpdate();
        MarkChainTreesForUpdate(0);
        lnL = ChainLnLike(0);
        benchmark::DoNotOptimize(lnL);
    }
    Counters(state);
    state.counters["lnL"] = lnL;
    EndRun();
}

// The tip with the longest path to the root: the most work of one branch.
NodeRec *DeepestTip(ChainTree *tree) {
    NodeRec *best = nullptr;
    int most = -1;
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *p = tree->postorder[i];
        // Skips interior nodes, which have a left child, and the root, which has no ancestor.
        if (p->left != nullptr || p->ancestor == nullptr)
            continue;
        // Counts the branches up to the root: a tip with two interior nodes between it and the
        // root has depth 3. On a tie the strict comparison below keeps the tip that comes first in
        // postorder.
        int depth = 0;
        for (NodeRec *q = p; q->ancestor != nullptr; q = q->ancestor)
            depth++;
        if (depth > most) {
            most = depth;
            best = p;
        }
    }
    return best;
}

void OneBranch(benchmark::State &state, Data (*data)()) {
    if (Load(data()) != 0) {
        state.SkipWithError("the run could not be prepared");
        EndRun();
        return;
    }
    ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
    NodeRec *tip = DeepestTip(tree);
    // The stale flags of the first pass stay until a proposal copies the
    // tree; here only the path is set each time, and cleared after.
    auto mark = [tip](int stale) {
        tip->transProbStale = stale;
        // Stops before the root, whose own flag is left alone. A tip at depth 3 thus gets two
        // nodes marked, and a tip directly below the root gets none.
        for (NodeRec *q = tip->ancestor; q->ancestor != nullptr; q = q->ancestor)
            q->condLikeStale = stale;
    };
    // Prepare has just computed every node, so clearing all the flags declares those values
    // current and leaves the marked path as the only work.
    for (int i = 0; i < tree->nodeCount; i++)
        tree->postorder[i]->condLikeStale = tree->postorder[i]->transProbStale = 0;
    QrlFlt lnL = 0.0;
    for (auto _ : state) {
        // The division flags are needed besides the path's: they cover the whole division, while
        // the node flags limit the work within it.
        MarkAllDivisionsForUpdate();
        mark(1);
        lnL = ChainLnLike(0);
        mark(0);
        benchmark::DoNotOptimize(lnL);
    }
    Counters(state);
    EndRun();
}

// The second argument only names the case in the report; the third is the Data function passed to
// the benchmark.
BENCHMARK_CAPTURE(FullPass, Dna17Gtr, Dna17)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Aa37Wag, Aa37)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Codon7, Codon7)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Sim64Dna4, Sim64Dna)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Sim64Aa20, Sim64Aa)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Sim64Codon61, Sim64Codon)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Dna17CovarionGtr, Dna17Covarion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Aa37CovarionWag, Aa37Covarion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Codon7M3, Codon7M3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Sim64Covarion8, Sim64DnaCovarion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Sim64CodonM3, Sim64CodonM3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPassNewRateMatrix, Codon7M3, Codon7M3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPassNewRateMatrix, Sim64CodonM3, Sim64CodonM3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Bin12Binary, Bin12)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Std5Mk, Std5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Sim64Binary, Sim64Binary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullPass, Sim64Std5, Sim64Std5)->Unit(benchmark::kMicrosecond);
// Each name below also appears among the full passes, so the two times show what share of a pass
// one branch costs.
BENCHMARK_CAPTURE(OneBranch, Dna17Gtr, Dna17)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Aa37Wag, Aa37)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Codon7, Codon7)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Sim64Dna4, Sim64Dna)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Sim64Aa20, Sim64Aa)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Sim64Codon61, Sim64Codon)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Dna17CovarionGtr, Dna17Covarion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Codon7M3, Codon7M3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Sim64Covarion8, Sim64DnaCovarion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Sim64CodonM3, Sim64CodonM3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Sim64Binary, Sim64Binary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneBranch, Sim64Std5, Sim64Std5)->Unit(benchmark::kMicrosecond);

} // namespace
