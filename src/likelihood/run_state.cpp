/*
 * Defines the run's shared state and the arithmetic that finds a chain's part of it. Values and
 * trees are laid out in rows numbered state + 2 * chain, so the two copies of a chain lie side by
 * side. AllocRunArrays sets up a group completely or not at all, and FreeRunState later releases
 * what the flags mark as allocated.
 */
#include "likelihood/run_state.h"

#include <cstdint>
#include <cstdlib>

#include "interpreter/output.h"

int numRunChains = 1;
int runStartingTree = START_RANDOM_TREE;
int runStartPerturbations = 0;
int runTratioReport = TRATIO_REPORT_RATIO;

int *chainId = nullptr;

int hasAdgamma = 0;
int hasOmegaCats = 0;

int paramCount = 0;
ParamRecord *params = nullptr;
int *relevantParts = nullptr;
char *paramColumnText = nullptr;

QrlFlt *paramValues = nullptr;
int paramValueBlockSize = 0;
int *sympiIndex = nullptr;
int sympiTotal = 0;

int treeCount = 0;
int calibratedTreeCount = 0;
ChainTree *chainTrees = nullptr;
NodeRec *chainTreeNodes = nullptr;
NodeRec **postorderSpace = nullptr;
ParamRecord **linkedBrlensSpace = nullptr;

QrlFlt *ParamValuesAt(const ParamRecord *param, int chain, int state) {
    // Chain 1 in state 1 is row 3, so with a block size of 10 the values start 30 past valuesBase.
    // The cast makes the product wider than int.
    return param->valuesBase + static_cast<ptrdiff_t>(state + 2 * chain) * paramValueBlockSize;
}

QrlFlt *ParamSubValuesAt(const ParamRecord *param, int chain, int state) {
    return param->subValuesBase + static_cast<ptrdiff_t>(state + 2 * chain) * paramValueBlockSize;
}

ChainTree *GetChainTree(const ParamRecord *param, int chain, int state) {
    return GetChainTreeByIndex(param->treeSlot, chain, state);
}

ChainTree *GetChainTreeByIndex(int treeSlot, int chain, int state) {
    // With treeCount 3, slot 1 of chain 2 in state 0 is tree 4 * 3 + 1 = 13.
    return &chainTrees[static_cast<ptrdiff_t>(state + 2 * chain) * treeCount + treeSlot];
}

int AllocRunArrays(std::span<const RunArray> group, const char *notFreeMessage, const char *failedMessage) {
    // All flags are tested before the first allocation, so a refusal leaves existing arrays
    // untouched.
    for (const RunArray &a : group) {
        if (allocFlags[a.array.flag] == 1) {
            PrintMessage(notFreeMessage, messageIndent);
            return 1;
        }
    }
    size_t done = 0;
    for (; done < group.size(); done++) {
        const HeapArray &a = group[done].array;
        // calloc(0, n) may give nullptr, which would read as a failure.
        size_t elements = group[done].count > 0 ? group[done].count : 1;
        // The division catches a size that would overflow when multiplied, and treats it as a
        // failed allocation.
        void *p = elements <= SIZE_MAX / a.elementSize ? std::calloc(elements, a.elementSize) : nullptr;
        if (p == nullptr)
            break;
        a.set(p);
    }
    if (done < group.size()) {
        for (size_t i = 0; i < done; i++) {
            std::free(group[i].array.get());
            group[i].array.set(nullptr);
        }
        PrintMessage(failedMessage, messageIndent);
        return 1;
    }
    // Flags are set only once the whole group exists, so a flag shared by several arrays never
    // vouches for a partial set.
    for (const RunArray &a : group)
        allocFlags[a.array.flag] = 1;
    return 0;
}

std::span<const HeapArray> RunStateArrays() {
    // Static, because the returned span refers to this table after the call ends.
    static const HeapArray arrays[] = {
        HEAP_ARRAY(chainId, ALLOC_CHAIN_ID),
        HEAP_ARRAY(paramValues, ALLOC_PARAM_VALUES),
        HEAP_ARRAY(params, ALLOC_PARAMS),
        HEAP_ARRAY(relevantParts, ALLOC_PARAMS),
        HEAP_ARRAY(paramColumnText, ALLOC_PARAMS),
        HEAP_ARRAY(chainTrees, ALLOC_CHAIN_TREES),
        HEAP_ARRAY(linkedBrlensSpace, ALLOC_CHAIN_TREES),
        HEAP_ARRAY(chainTreeNodes, ALLOC_CHAIN_TREES),
        HEAP_ARRAY(postorderSpace, ALLOC_CHAIN_TREES),
        HEAP_ARRAY(sympiIndex, ALLOC_SYMPI_INDEX),
    };
    return arrays;
}

void FreeRunState() {
    FreeHeapArrays(RunStateArrays());
    // The counts go to 0 with the arrays they measure; the run settings and the model feature
    // flags keep their values.
    paramCount = paramValueBlockSize = sympiTotal = treeCount = calibratedTreeCount = 0;
}
