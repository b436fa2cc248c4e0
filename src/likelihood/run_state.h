// The one home of a run's state: the parameter records and their values,
// the chains' trees and the per-chain flags. Every chain holds two copies
// of its state, reached as (chain, state); curState names the current one.
// The arrays are allocated through the allocation registry and freed
// together by FreeRunState.
#pragma once

#include <cstddef>
#include <span>

#include "interpreter/alloc_flags.h"
#include "interpreter/tree_node.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_records.h"
#include "numerics/qrl_float.h"

// What the run takes from the chain settings and the report settings. The
// sampler copies them here before it prepares the run, since the chain
// state lies below both.
extern int numRunChains;
// ORDER MATTERS: code k is word k of the Startingtree value list.
enum StartingTreeCode : int { START_RANDOM_TREE, START_USER_TREE };
extern int runStartingTree;        // StartingTreeCode
extern int runStartPerturbations;  // Nperts
// ORDER MATTERS: code k is word k of the Report Tratio value list.
enum TratioReportCode : int { TRATIO_REPORT_RATIO, TRATIO_REPORT_DIR };
extern int runTratioReport;        // TratioReportCode: the Tratio columns

// Per chain slot: the heat index it holds (allocated by the chain loop,
// flag ALLOC_CHAIN_ID). The current state copy of each slot is curState
// (chain_model.h), which the chain model records reset.
extern int *chainId;

// Model features of the run that choose likelihood functions.
extern int hasAdgamma;    // some division has an autocorrelated gamma
extern int hasOmegaCats;  // some division has omega categories

// Parameter records (flag ALLOC_PARAMS for all three arrays). The column
// names of every record lie in one text block.
extern int paramCount;
extern ParamRecord *params;
extern int *relevantParts;
extern char *paramColumnText;

// Values: row (chain, state) holds every parameter's values and then its
// derived values, parameter after parameter (flag ALLOC_PARAM_VALUES).
extern QrlFlt *paramValues;
extern int paramValueBlockSize;
// Frequency positions, state counts and ordering codes of the multistate
// standard characters with frequencies of their own: three blocks of
// sympiTotal entries (flag ALLOC_SYMPI_INDEX).
extern int *sympiIndex;
extern int sympiTotal;

// Trees (flag ALLOC_CHAIN_TREES for all four arrays): the tree of (chain,
// state, slot) is chainTrees[(state + 2 chain) treeCount + slot].
extern int treeCount;
extern int calibratedTreeCount;
extern ChainTree *chainTrees;
extern NodeRec *chainTreeNodes;
extern NodeRec **postorderSpace;
extern ParamRecord **linkedBrlensSpace;

// The parameter's values and derived values in (chain, state).
QrlFlt *ParamValuesAt(const ParamRecord *param, int chain, int state);
QrlFlt *ParamSubValuesAt(const ParamRecord *param, int chain, int state);

// The tree of a branch-length or topology parameter in (chain, state), and
// the tree of a slot.
ChainTree *GetChainTree(const ParamRecord *param, int chain, int state);
ChainTree *GetChainTreeByIndex(int treeSlot, int chain, int state);

// One array of a group that shares an allocation flag, with its size.
struct RunArray {
    HeapArray array;
    size_t count;
};

// Allocates every array of the group zeroed and sets their flag. With the
// flag still set it prints notFreeMessage; when an allocation fails it frees
// the others and prints failedMessage (both take messageIndent). 0 or 1.
int AllocRunArrays(std::span<const RunArray> group, const char *notFreeMessage, const char *failedMessage);

// chainId, paramValues, params with relevantParts and the column names,
// the four tree arrays and sympiIndex, as one group of the registry.
std::span<const HeapArray> RunStateArrays();

// Frees every array of the group whose flag is set and clears the pointers
// and counts, so it may run at any point of a failed setup and more than
// once.
void FreeRunState();
