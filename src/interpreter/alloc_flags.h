// One flag per long-lived heap array of every subsystem: set while the array
// exists, so a second allocation is refused and Quit can report leftovers.
// Scratch arrays that a routine allocates and frees itself have none.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

// ORDER MATTERS: the index of each flag is the number that Quit reports.
// Where one flag guards several arrays, the comment names them all.
enum AllocFlag : int {
    ALLOC_MATRIX,                // 0
    ALLOC_CHAR_COUNT,            // 1
    ALLOC_EXECUTE_BUFFER,        // 2  line buffer of the file being executed
    ALLOC_CHAR_SET,              // 3
    ALLOC_PARTITION_ID,          // 4
    ALLOC_NUM_STATES,            // 5
    ALLOC_CHAR_TYPE,             // 6
    ALLOC_CHAR_SET_NAMES,        // 7
    ALLOC_TAXA_NAMES,            // 8
    ALLOC_TEMP_SET,              // 9
    ALLOC_PARTITION_NAMES,       // 10
    ALLOC_EXCLUDED_CHARS,        // 11
    ALLOC_EXCLUDED_TAXA,         // 12
    ALLOC_MISSAMBIG_CHARS,       // 13
    ALLOC_TAXA_SET,              // 14
    ALLOC_TAXA_SET_NAMES,        // 15
    ALLOC_CTYPE,                 // 16
    ALLOC_CONSTRAINTS,           // 17
    ALLOC_CONSTRAINT_NAMES,      // 18
    ALLOC_USER_NODES,            // 19
    ALLOC_SUMT_NODES,            // 20
    ALLOC_TREE_LINE_BUFFER,      // 21
    ALLOC_UNASSIGNED_22,         // 22
    ALLOC_TREE_BITS,             // 23 treeBits, treePartIds, treePartLengths
    ALLOC_TREE_PARTS_FOUND,      // 24
    ALLOC_NUM_FOUND_OF_THIS_PART, // 25 with the per-file counts
    ALLOC_A_BRLENS,              // 26
    ALLOC_A_OLD_BRLENS,          // 27
    ALLOC_UNASSIGNED_28,         // 28
    ALLOC_S_BRLENS,              // 29
    ALLOC_CON_NODES,             // 30
    ALLOC_OUTGROUP_PARTITION,    // 31
    ALLOC_TRANS_FROM,            // 32
    ALLOC_TRANS_TO,              // 33
    ALLOC_UNASSIGNED_34,         // 34
    ALLOC_UNASSIGNED_35,         // 35
    ALLOC_UNASSIGNED_36,         // 36
    ALLOC_CUR_LN_L,              // 37
    ALLOC_CUR_LN_PR,             // 38
    ALLOC_CHAIN_ID,              // 39
    ALLOC_PARAMS,                // 40 params, relevantParts
    ALLOC_UNASSIGNED_41,         // 41
    ALLOC_UNASSIGNED_42,         // 42
    ALLOC_UNASSIGNED_43,         // 43
    ALLOC_LOCAL_TAXON_NAMES,     // 44
    ALLOC_PARS_MATRIX,           // 45
    ALLOC_TERM_STATE,            // 46
    ALLOC_IS_PART_AMBIG,         // 47
    ALLOC_TERM_COND_LIKES,       // 48
    ALLOC_COMP_MATRIX,           // 49
    ALLOC_NUM_SITES_OF_PAT,      // 50
    ALLOC_COMP_COL_POS,          // 51
    ALLOC_COMP_CHAR_POS,         // 52
    ALLOC_ORIG_CHAR,             // 53
    ALLOC_CHAIN_COND_LIKES,      // 54 chainCondLikes, nodeCondLikeSlots, nodeCondLikes
    ALLOC_UNASSIGNED_55,         // 55
    ALLOC_PARAM_VALUES,          // 56
    ALLOC_CHAIN_TREES,           // 57 chainTrees, chainTreeNodes, postorderSpace, linkedBrlensSpace
    ALLOC_MOVES,                 // 58
    ALLOC_LN_SCALERS,            // 59 siteLnScalerStore, siteLnScalers, nodeLnScalerStore, nodeLnScalers
    ALLOC_INV_COND_LIKES,        // 60
    ALLOC_TRANS_PROBS,           // 61 transProbStore, transProbs
    ALLOC_PRE_LIKES,             // 62
    ALLOC_CIJKS,                 // 63 cijkStore, cijks
    ALLOC_CHAR_ID,               // 64
    ALLOC_BIG_BREAK_AFTER,       // 65
    ALLOC_PAIRS_ID,              // 66
    ALLOC_SITE_JUMP,             // 67
    ALLOC_MARKOV_TIS,            // 68 the matrices of markovTis and their scratch matrix
    ALLOC_RATE_PROBS,            // 69 rateProbStore, rateProbs
    ALLOC_STD_TYPE,              // 70 stdType with stdStates, stdTransProbPos, stdFreqPos
    ALLOC_TAXA_FOUND,            // 71
    ALLOC_FULL_TREE_PART_IDS,    // 72 fullTreePartIds, numOfThisFullTree
    ALLOC_PART_ORIG_ORDER,       // 73
    ALLOC_PRUNED_TAXA,           // 74 prunedTaxa, absentTaxa
    ALLOC_LINE_BUFFER,           // 75 lineBuffer, headerLine, headerNames of the parameter-file reader
    ALLOC_PARAMETER_VALUES,      // 76
    ALLOC_SWAP_INFO,             // 77
    ALLOC_SYMPI_INDEX,           // 78
    ALLOC_POS_SEL_PROBS,         // 79
    ALLOC_PARS_STATE_SETS,       // 80 parsStateSets, parsSetSlots, nodeParsSets, parsNodeLengthStore
    ALLOC_UNASSIGNED_81,         // 81
    ALLOC_TAXA_AGES,             // 82
    ALLOC_LOCAL_TAXON_AGES,      // 83
    ALLOC_FULL_COMP_TREE_PARTS,  // 84 fullCompTreePartIds1/2, fullCompTreePartLengths1/2
    ALLOC_TREE_DISTANCES,        // 85 the three distance arrays of Comparetree
    NUM_ALLOC_FLAGS
};
static_assert(NUM_ALLOC_FLAGS == 86, "the allocation table has 86 flags; Quit reports them by index");

extern int allocFlags[NUM_ALLOC_FLAGS];

// A long-lived heap array: where its pointer lives, the size of its
// elements, its flag and its name as the allocation messages give it.
struct HeapArray {
    const char *name;
    AllocFlag flag;
    size_t elementSize;
    void *(*get)();
    void (*set)(void *);
};

template <typename T, T **Slot> struct HeapSlot {
    static void *Get() { return *Slot; }
    static void Set(void *p) { *Slot = static_cast<T *>(p); }
};

// The table row of the global pointer var, guarded by flag.
#define HEAP_ARRAY(var, flag)                                                                             \
    HeapArray {                                                                                            \
        #var, flag, sizeof(*var), &HeapSlot<std::remove_pointer_t<decltype(var)>, &var>::Get,             \
            &HeapSlot<std::remove_pointer_t<decltype(var)>, &var>::Set                                     \
    }

// Allocates count zeroed elements for the array and sets its flag. Refuses
// while the flag is still set ("<name> not free in <routine>") and reports a
// failed allocation with the byte count. Returns 0 or 1.
int AllocHeapArray(const HeapArray &array, size_t count, const char *routine);
// The allocation alone, for callers that word their own refusal of a set
// flag: zeroed elements, the flag set, a failure reported with the byte
// count. Returns 0 or 1.
int AllocFlaggedArray(const HeapArray &array, size_t count);

// Frees every array of the group whose flag is set, sets its pointer to
// nullptr and clears the flags afterwards, so arrays that share a flag go
// together. Clear flags are skipped: any point of a failed setup, and a
// second call, are safe. Returns the number of arrays freed.
int FreeHeapArrays(std::span<const HeapArray> group);
