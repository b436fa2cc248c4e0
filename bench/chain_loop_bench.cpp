// Generations per second of whole runs on the 54-taxon rRNA alignment under
// Jukes-Cantor with equal frequencies: the branch-length moves alone (the
// topology moves at rate 0), and every default move, with 1 and 4 chains.
// Each iteration is one Mcmc command of kGenerations generations, its
// preparation and sample files included, with the screen output off.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/execute.h"
#include "interpreter/interpreter.h"
#include "interpreter/layer_hooks.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "interpreter/tokenizer.h"
#include "mcmc/move_kinds.h"

namespace {

[[maybe_unused]] const int hooked = (RegisterLayerHooks(), 0);

constexpr int kGenerations = 2000;
// Cells of the LOCAL and extending TBR kinds (Props items 14 and 16).
constexpr int LOCAL_CELL = 13;
constexpr int EXTENDING_TBR_CELL = 15;

int Type(const std::string &line) {
    InitParmTable();
    expectedTokens = TokenBit(TOK_COMMAND);
    return InterpretLine(line.c_str());
}

// The alignment read once into a scratch folder, where the runs write.
bool ReadAlignment() {
    static bool done = false;
    if (done)
        return true;
    char pattern[] = "/tmp/quorlin_loop_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0)
        return false;
    echoToScreen = 0;
    InitParmTable();
    expectedTokens = TokenBit(TOK_COMMAND);
    std::snprintf(inputFileName, sizeof(inputFileName), "%s/fixtures/rana54.nex", QUORLIN_TEST_DIR);
    if (DoExecute() != 0)
        return false;
    done = Type("set autoclose=yes nowarnings=yes;") == 0 && Type("lset nst=1;") == 0 &&
           Type("prset statefreqpr=fixed(equal);") == 0 && Type("mcmcp filename=bench samplefreq=100;") == 0;
    return done;
}

void Run(benchmark::State &state, bool branchLengthsOnly) {
    if (!ReadAlignment()) {
        state.SkipWithError("the alignment could not be read");
        return;
    }
    const double local = proposalRate[LOCAL_CELL], tbr = proposalRate[EXTENDING_TBR_CELL];
    if (branchLengthsOnly)
        proposalRate[LOCAL_CELL] = proposalRate[EXTENDING_TBR_CELL] = 0.0;
    const std::string mcmc = "mcmc seed=17 printfreq=100000 ngen=" + std::to_string(kGenerations) +
                             " nchains=" + std::to_string(state.range(0)) + ";";
    for (auto _ : state) {
        if (Type(mcmc) != 0) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    proposalRate[LOCAL_CELL] = local;
    proposalRate[EXTENDING_TBR_CELL] = tbr;
    state.SetItemsProcessed(state.iterations() * kGenerations);
    state.counters["chains"] = static_cast<double>(state.range(0));
}

void BM_Rana54BranchLengthMoves(benchmark::State &state) { Run(state, true); }
void BM_Rana54DefaultMoves(benchmark::State &state) { Run(state, false); }

BENCHMARK(BM_Rana54BranchLengthMoves)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rana54DefaultMoves)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
