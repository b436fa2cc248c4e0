/*
 * Runs the coupled chains from allocation to the final report. RunMcmcLoop prepares the arrays and
 * starting values, then in each generation steps every chain once, tries a heat swap, and handles
 * progress, the continuation question and sampling, in that order. Each chain has two copies of
 * its state, and curState says which one is current; a proposal is made in the other copy, so a
 * rejection only flips the index back. curLnL and curLnPr belong to the slot, while chainId gives
 * the slot's heat, with 0 for the cold chain.
 */
#include "mcmc/chain_loop.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interpreter/console.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "interpreter/yes_no_question.h"
#include "likelihood/chain_ln_like.h"
#include "likelihood/chain_model.h"
#include "likelihood/cond_likes.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "mcmc/chain_settings.h"
#include "mcmc/heat_swaps.h"
#include "mcmc/moves.h"
#include "mcmc/priors.h"
#include "mcmc/sample_files.h"
#include "numerics/random_numbers.h"

QrlFlt *curLnL = nullptr;
QrlFlt *curLnPr = nullptr;
void (*runTreeFilesHook)(int treesPerChain) = nullptr;

namespace {

// AllocRunArrays takes these two entries by index, so an entry added here needs its own allocation
// call there.
const HeapArray loopArrays[] = {HEAP_ARRAY(curLnL, ALLOC_CUR_LN_L), HEAP_ARRAY(curLnPr, ALLOC_CUR_LN_PR)};

constexpr double BEST_START = -1.0e8;
constexpr int SCALER_INTERVAL = 20;
constexpr size_t ANSWER_CHARS = 19;
constexpr size_t NUMBER_CHARS = 99;
constexpr double CHECK_TOLERANCE = 1e-8;

// With the messages of the run's own arrays, which differ from the
// registry's.
int AllocLoopArray(const HeapArray &array, size_t count) {
    if (allocFlags[array.flag] == 1) {
        PrintMessage("%s   %s is already allocated\n", messageIndent, array.name);
        return 1;
    }
    return AllocFlaggedArray(array, count);
}

const HeapArray *ChainIdArray() {
    for (const HeapArray &a : RunStateArrays())
        if (a.flag == ALLOC_CHAIN_ID)
            return &a;
    return nullptr;
}

// swapInfo comes last, after the three arrays of one entry per chain; the first failure ends the
// sequence.
int AllocRunArrays() {
    const size_t n = static_cast<size_t>(numRunChains);
    const HeapArray *ids = ChainIdArray();
    if (AllocLoopArray(loopArrays[0], n) == 1 || AllocLoopArray(loopArrays[1], n) == 1 || ids == nullptr ||
        AllocLoopArray(*ids, n) == 1)
        return 1;
    return AllocSwapInfo();
}

// The chance of accepting a log ratio: 1 for 0 or more, else e to that power. For example lnR =
// -0.5 gives about 0.607, and anything below -100 gives 0 without calling exp.
double AcceptanceProbability(double lnR) {
    // NaN falls to the rejection with the very unlikely ones.
    if (!(lnR >= -100.0))
        return 0.0;
    return lnR > 0.0 ? 1.0 : std::exp(lnR);
}

// Fills curLnL and curLnPr, from which StepChain takes its differences and running sums.
// Everything is marked for update before ChainLnLike, so that no value left from earlier is
// reused. A starting likelihood that is infinite or NaN ends the run here, because no later ratio
// could be formed from it.
int InitialValues() {
    InitChainIds();
    PrintMessage("%s   Initial log likelihoods:\n", messageIndent);
    MarkScalerNodes();
    MarkAllDivisionsForUpdate();
    for (int i = 0; i < numRunChains; i++) {
        MarkChainTreesForUpdate(i);
        curLnL[i] = ChainLnLike(i);
        PrintMessage("%s      Chain %d -- %.6lf\n", messageIndent, i + 1, curLnL[i]);
        if (!std::isfinite(curLnL[i])) {
            PrintMessage("%s   The starting state of chain %d has no finite log likelihood\n", messageIndent, i + 1);
            return 1;
        }
        if (CalcLnPrior(i, &curLnPr[i]) == 1)
            return 1;
    }
    return 0;
}

// One proposal in slot i; 1 when the move failed.
int StepChain(int i, int *seed, int *lastMove, double *best) {
    // From here to the decision curState[i] names the copy that the move changes, and the other
    // copy keeps the old state. Every way out after this must pass CloseProposalChecks.
    OpenProposal(i);
    const int m = PickMove(seed);
    lastMove[i] = m;
    Move &move = moves[m];
    double lnPriorRatio = 0.0, lnProposalRatio = 0.0;
    MarkParamDivisionsForUpdate(move.param);
    if (move.propose(move.param, i, seed, &lnPriorRatio, &lnProposalRatio, move.tuning) == 1) {
        PrintMessage("%s   Error in move %s\n", messageIndent, move.name);
        CloseProposalChecks(i);
        return 1;
    }
    const QrlFlt lnL = ChainLnLike(i);
    CloseProposalChecks(i);
    const double h = GetChainHeat(chainId[i]);
    // The heat flattens likelihood and prior alike, but not the proposal ratio, which corrects for
    // the move itself. With h = 0.5, a likelihood gain of -4, a prior ratio of 1 and a proposal
    // ratio of 0.2, lnR is -2 + 0.5 + 0.2 = -1.3. A prior ratio of minus infinity makes lnR minus
    // infinity too, and the proposal is rejected.
    const double lnR = h * (lnL - curLnL[i]) + h * lnPriorRatio + lnProposalRatio;
    const double probability = AcceptanceProbability(lnR);
    // The cold chain is known by its heat index, not by its slot, so the counts follow it wherever
    // the heat 0 is held.
    const int cold = chainId[i] == 0;
    if (cold)
        move.tryCount++;
    // Drawn whatever the probability, so the stream does not depend on it.
    const double u = DrawUniform(seed);
    if (u < probability) {
        if (cold)
            move.acceptCount++;
        curLnL[i] = lnL;
        // The prior is kept as a running sum of the moves' ratios, so a wrong ratio stays in it;
        // CheckRunningValues looks for such drift.
        curLnPr[i] += lnPriorRatio;
    } else {
        // Back to the untouched copy; curLnL and curLnPr still describe it.
        curState[i] ^= 1;
    }
    if (cold && curLnL[i] > *best)
        *best = curLnL[i];
    return 0;
}

void PrintReport(double seconds, double cpuSeconds, double best) {
    const int one = numRunChains == 1;
    PrintMessage("\n");
    PrintMessage("%s   Chain completed in %1.0f seconds\n", messageIndent, seconds);
    PrintMessage("%s   Chain used %1.2f seconds of CPU time\n", messageIndent, cpuSeconds);
    PrintMessage(one ? "%s   Likelihood of best state was %1.2lf\n"
                     : "%s   Likelihood of best state for \"cold\" chain was %1.2lf\n",
                 messageIndent, best);
    PrintMessage(one ? "%s   Acceptance rates for the moves:\n"
                     : "%s   Acceptance rates for the moves in the \"cold\" chain:\n",
                 messageIndent);
    PrintMessage("%s      With prob.  Chain accepted changes to\n", messageIndent);
    for (int i = 0; i < numMoves; i++) {
        const Move &m = moves[i];
        if (m.tryCount > 0)
            PrintMessage("%s       %6.2f %%   param. %d %s\n", messageIndent,
                         100.0 * m.acceptCount / static_cast<double>(m.tryCount), m.param->paramIndex + 1, m.name);
        else
            PrintMessage("%s      not tried   param. %d %s\n", messageIndent, m.param->paramIndex + 1, m.name);
    }
    PrintSwapStatistics();
}

int Stop() {
    CloseSampleFiles();
    return 1;
}

int Near(double running, double fresh) {
    const double scale = std::fabs(fresh) > 1.0 ? std::fabs(fresh) : 1.0;
    return std::fabs(running - fresh) <= CHECK_TOLERANCE * scale;
}

// Reads the extension number as "%d" would, with its range checked: 1 when
// the line held a number that fits an int, 2 when it held one too large or
// too small, 0 when it held none.
int ReadGenerationCount(const std::string &line, long long *value) {
    const char *start = line.c_str();
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(start, &end, 10);
    if (end == start)
        return 0;
    *value = v;
    // "3000000000" fits a long long but not an int and gives 2, while "12abc" gives 1 with the
    // value 12, since text after the digits is ignored.
    return errno == ERANGE || v > INT_MAX || v < INT_MIN ? 2 : 1;
}

} // namespace

void InitChainIds() {
    for (int i = 0; i < numRunChains; i++)
        chainId[i] = i;
}

int AskExtendChain() {
    PrintMessage("\n");
    PrintMessage("%s   Continue with chain? (yes/no): ", messageIndent);
    int more = 0;
    if (ReadYesNoAnswer("%s   Enter Yes or No: ", ANSWER_CHARS) == 1) {
        // Computed in long long. With ngen at 1000000, room is 2146483647, the largest addition
        // whose sum still fits an int.
        const long long room = static_cast<long long>(INT_MAX) - mcmcSettings.ngen;
        PrintMessage("%s      Additional number of generations: ", messageIndent);
        for (;;) {
            std::string line;
            const ConsoleRead read = ReadConsoleLine(line, NUMBER_CHARS);
            if (read == CONSOLE_END)
                break;
            // Starts from 0, so a line without a number passes both checks below and leaves the
            // loop with nothing added.
            long long value = more;
            const int got = read == CONSOLE_LINE ? ReadGenerationCount(line, &value) : 0;
            if (got == 1 && value < 0) {
                PrintMessage("%s      Number must be greater than or equal to 0: ", messageIndent);
                continue;
            }
            if (got == 2 || value > room) {
                PrintMessage("%s      A run has at most %d generations; the number must be at most %lld: ",
                             messageIndent, INT_MAX, room);
                continue;
            }
            if (got == 1)
                more = static_cast<int>(value);
            break;
        }
    }
    PrintMessage("\n");
    return more;
}

void PrintChainProgress(int gen, std::time_t now, std::time_t start) {
    if (gen == 1) {
        PrintMessage("\n");
        PrintMessage("%s   Chain results:\n\n", messageIndent);
    }
    PrintMessage("%s   %4d -- ", messageIndent, gen);
    if (numRunChains == 1) {
        PrintMessage("%1.3lf ", curLnL[0]);
    } else {
        for (int i = 0; i < numRunChains; i++)
            PrintMessage(chainId[i] == 0 ? "[%1.3lf] " : "(%1.3lf) ", curLnL[i]);
    }
    if (gen > 1) {
        // Averages over all generations so far. If 100 of 1000 generations took 50 seconds, 0.5 *
        // 900 = 450 seconds are left, printed as 0:07:30.
        const double perGeneration = std::difftime(now, start) / gen;
        const double left = perGeneration * (static_cast<double>(mcmcSettings.ngen) - gen);
        // A slow run of very many generations would pass what an int holds.
        const int t = left < static_cast<double>(INT_MAX) ? static_cast<int>(left) : INT_MAX;
        PrintMessage("-- %d:", t / 3600);
        const int minutes = (t % 3600) / 60, seconds = t % 60;
        PrintMessage(minutes > 9 ? "%d:" : "0%d:", minutes);
        PrintMessage(seconds > 9 ? "%d" : "0%d", seconds);
    }
    PrintMessage("\n");
    std::fflush(stdout);
}

int CheckRunningValues(const int *lastMove) {
    for (int i = 0; i < numRunChains; i++) {
        // Opens the spare copy as a proposal would, but no move follows: the same state is
        // evaluated again with everything marked stale.
        OpenProposal(i);
        MarkAllDivisionsForUpdate();
        MarkChainTreesForUpdate(i);
        // The eigen systems too, so a move that left one stale shows.
        for (int d = 0; d < numActiveDivisions; d++)
            chainModels[d].cijkStale[i][curState[i]] = 1;
        const QrlFlt lnL = ChainLnLike(i);
        QrlFlt lnPrior = 0.0;
        const int priorFailed = CalcLnPrior(i, &lnPrior);
        CloseProposalChecks(i);
        // Always flips back before comparing, so the chain goes on from its running copy whatever
        // the result.
        curState[i] ^= 1;
        const char *move = lastMove[i] >= 0 && lastMove[i] < numMoves ? moves[lastMove[i]].name : "(none)";
        if (!Near(curLnL[i], lnL)) {
            PrintMessage("%s   The log likelihood of chain %d is %.12g, but %.12g recomputed from scratch; "
                         "the last move was %s\n",
                         messageIndent, i + 1, curLnL[i], lnL, move);
            return 1;
        }
        if (priorFailed == 1 || !Near(curLnPr[i], lnPrior)) {
            PrintMessage("%s   The log prior of chain %d is %.12g, but %.12g recomputed from scratch; "
                         "the last move was %s\n",
                         messageIndent, i + 1, curLnPr[i], lnPrior, move);
            return 1;
        }
    }
    return 0;
}

int RunMcmcLoop(int *seed) {
    // The file pointers are globals, so they are cleared first and none keeps a value from an
    // earlier run.
    pFile = nullptr;
    for (int k = 0; k < MAX_SAMPLE_TREE_FILES; k++)
        tFiles[k] = calFiles[k] = nullptr;
    if (runTreeFilesHook != nullptr)
        runTreeFilesHook(treeCount);
    if (AllocRunArrays() == 1 || InitialValues() == 1)
        return 1;
    // Opened only once the starting values are known to be usable; the failures above return
    // without closing files because none is open yet.
    if (OpenSampleFiles() == 1)
        return 1;

    double best = BEST_START;
    std::time_t start = std::time(nullptr);
    const std::clock_t cpuStart = std::clock();
    int a = 0, b = 1;
    std::vector<int> lastMove(static_cast<size_t>(numRunChains), -1);
    // The counter is wider than ngen because ngen may be INT_MAX, where an int would overflow on
    // the last increment. The limit is read again on each pass, so an extension granted below
    // lengthens this same loop.
    for (long long g = 1; g <= mcmcSettings.ngen; g++) {
        const int gen = static_cast<int>(g);
        if (gen % SCALER_INTERVAL == 0)
            MarkScalerNodes();
        // The pair is picked before the chains step and swapped after they have all stepped, so
        // the swap sees their new likelihoods.
        if (numRunChains > 1)
            PickSwapPair(&a, &b, gen);
        for (int i = 0; i < numRunChains; i++)
            if (StepChain(i, seed, lastMove.data(), &best) == 1)
                return Stop();
        if (numRunChains > 1)
            TrySwapStates(a, b, seed, gen);
#ifndef NDEBUG
        if (gen % CONSISTENCY_CHECK_INTERVAL == 0 && CheckRunningValues(lastMove.data()) == 1)
            return Stop();
#endif
        if (gen == 1 || gen % mcmcSettings.printfreq == 0)
            PrintChainProgress(gen, std::time(nullptr), start);
        // Must come before the sampling test, which treats gen == ngen as the last generation.
        // With ngen 1000 and samplefreq 300, an extension by 500 means that 1000 is no longer
        // sampled, but 1500 is.
        if (gen == mcmcSettings.ngen && autocloseFlag == 0) {
            const std::time_t asked = std::time(nullptr);
            mcmcSettings.ngen += AskExtendChain();
            // Moves the start on by the time spent waiting for the answer, so neither the time
            // left nor the final report counts it.
            start += std::time(nullptr) - asked;
        }
        if ((gen == 1 || gen == mcmcSettings.ngen || gen % mcmcSettings.samplefreq == 0) && WriteSample(gen) == 1)
            return Stop();
    }
    const std::time_t end = std::time(nullptr);
    const std::clock_t cpuEnd = std::clock();
    CloseSampleFiles();
    const double cpuMilliseconds = 1000.0 * static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC;
    PrintReport(std::difftime(end, start), cpuMilliseconds * 0.001, best);
    return 0;
}

void FreeChainLoopArrays() {
    FreeHeapArrays(loopArrays);
    FreeHeapArrays(SwapInfoArrays());
}
