/*
 * Gives every pattern of the standard divisions a class, made of an ordering and a state count,
 * and derives from the classes an offset to its transition matrices. ClassifyStdChars counts the
 * patterns, cuts one allocation into four arrays and hands each division its slices;
 * ClassifyStdPattern then settles the patterns one by one, and PlaceTransProbs turns the collected
 * class flags into offsets. With equal state frequencies, the order of the blocks must agree with
 * the order in which FillTransProbsStandard writes them. The patternFreqPos slices are assigned
 * here but not filled.
 */
#include "likelihood/std_char_types.h"

#include <cstring>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/chain_model.h"
#include "likelihood/site_patterns.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/param_numbers.h"
#include "model/prior_description.h"

int *stdType = nullptr;
int *stdStates = nullptr;
int *stdTransProbPos = nullptr;
int *stdFreqPos = nullptr;

namespace {

constexpr int ORDERING_UNORDERED = 0;
constexpr int ORDERING_ORDERED = 1;
constexpr int ORDERING_DOLLO = 2;
constexpr int ORDERING_IRREVERSIBLE = 3;
constexpr int MAX_ORDERED_STATES = 6;

// The symmetric Dirichlet fixed at infinity: equal frequencies, so the
// binary characters need no beta categories.
int HasInfiniteSymDiri(const DivisionModel &m) {
    return std::strcmp(m.symdirihyperpr, "Fixed") == 0 && IsNearlyEqual(m.symdirihyperprFixed, INFINITE_SYMDIRIHYPER, 0.00001) == 1;
}

// Ordering and state count of pattern p; 1 after a refusal.
int ClassifyStdPattern(int p, int d, int *ordering, int *states) {
    // A negative origChar entry has no character to look up, so ctype and numStates are not
    // indexed with it.
    if (origChar[p] < 0) {
        *ordering = ORDERING_UNORDERED;
        *states = 2;
        return 0;
    }
    *ordering = ctype[origChar[p]];
    *states = numStates[origChar[p]];
    // The caller indexes hasUnordered with states - 2, so 0 or 1 must become 2 here.
    if (*states < 2) {
        PrintMessage("%s   WARNING: Compressed character %d of division %d has less than two observed\n",
                     messageIndent, p, d + 1);
        PrintMessage("%s            states; it will be assumed to have two states.\n", messageIndent);
        *states = 2;
    }
    if (*states > MAX_ORDERED_STATES && *ordering != ORDERING_UNORDERED) {
        PrintMessage("%s   Only unordered model supported for characters with more than 6 states\n", messageIndent);
        return 1;
    }
    // With two states there is only one step to take, so order makes no difference. The pattern
    // joins the binary class, and hasOrdered, indexed with states - 3, is not reached with 2.
    if (*ordering == ORDERING_ORDERED && *states == 2)
        *ordering = ORDERING_UNORDERED;
    if (*ordering == ORDERING_IRREVERSIBLE) {
        PrintMessage("%s   Irreversible model not yet supported\n", messageIndent);
        return 1;
    }
    // No transition model serves Dollo characters: they would point past
    // the division's matrices.
    if (*ordering == ORDERING_DOLLO) {
        PrintMessage("%s   Dollo model not yet supported\n", messageIndent);
        return 1;
    }
    return 0;
}

// Matrices lie in one block per class: unordered 2 states (beta x gamma
// matrices of 2 x 2), unordered 3 to 10 states, ordered 3 to 6 states
// (gamma matrices of s x s each); every pattern points at its class's block.
void PlaceTransProbs(const ChainModel &cm) {
    const int n = cm.patternCount;
    const int g = cm.gammaCatCount;
    for (int i = 0; i < n; i++)
        cm.patternTransProbPos[i] = 0;
    // Each pass adds a block's size to the patterns that lie behind it. With 4 gamma categories,
    // one beta category and the classes unordered 2, unordered 3 and ordered 3, the offsets are 0,
    // 2 x 2 x 4 = 16 and 16 + 3 x 3 x 4 = 52.
    for (int s = 2; s <= 10; s++) {
        if (cm.hasUnordered[s - 2] == 0)
            continue;
        for (int i = 0; i < n; i++)
            if (cm.patternOrdering[i] != ORDERING_UNORDERED || cm.patternStates[i] > s)
                cm.patternTransProbPos[i] += s * s * g;
    }
    for (int s = 3; s <= MAX_ORDERED_STATES; s++) {
        if (cm.hasOrdered[s - 3] == 0)
            continue;
        for (int i = 0; i < n; i++)
            if (cm.patternOrdering[i] == ORDERING_ORDERED && cm.patternStates[i] > s)
                cm.patternTransProbPos[i] += s * s * g;
    }
    // The first loop counted the binary block for one beta category; the others are added here.
    // With 5 beta and 4 gamma categories the unordered 3-state block moves from 16 to 16 + 4 x 4 x
    // 4 = 80.
    if (cm.betaCatCount > 1 && cm.hasUnordered[0] == 1)
        for (int i = 0; i < n; i++)
            if (cm.patternStates[i] > 2)
                cm.patternTransProbPos[i] += (cm.betaCatCount - 1) * g * 4;
}

} // namespace

int ClassifyStdChars() {
    int total = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &cm = chainModels[d];
        std::memset(cm.hasUnordered, 0, sizeof(cm.hasUnordered));
        std::memset(cm.hasOrdered, 0, sizeof(cm.hasOrdered));
        std::memset(cm.hasIrreversible, 0, sizeof(cm.hasIrreversible));
        if (divisionModels[d].dataType == DATA_STANDARD)
            total += cm.patternCount;
    }
    if (total == 0)
        return 0;
    if (AllocHeapArray(HEAP_ARRAY(stdType, ALLOC_STD_TYPE), 4 * static_cast<size_t>(total), "CompressData") == 1)
        return 1;
    // These three point into the allocation held by stdType, so they become invalid when it is
    // released.
    stdStates = stdType + total;
    stdTransProbPos = stdType + 2 * total;
    stdFreqPos = stdType + 3 * total;

    int offset = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        const DivisionModel &m = divisionModels[d];
        if (m.dataType != DATA_STANDARD)
            continue;
        ChainModel &cm = chainModels[d];
        cm.patternOrdering = stdType + offset;
        cm.patternStates = stdStates + offset;
        cm.patternTransProbPos = stdTransProbPos + offset;
        cm.patternFreqPos = stdFreqPos + offset;
        cm.betaCatCount = HasInfiniteSymDiri(m) ? 1 : m.nbetacat;
        cm.gammaCatCount = paramNumbers[PARAM_SHAPE][d] > 0 ? m.ngammacat : 1;

        for (int i = 0; i < cm.patternCount; i++) {
            int ordering = 0, states = 0;
            if (ClassifyStdPattern(cm.firstPattern + i, d, &ordering, &states) == 1)
                return 1;
            cm.patternOrdering[i] = ordering;
            cm.patternStates[i] = states;
            if (ordering == ORDERING_UNORDERED)
                cm.hasUnordered[states - 2] = 1;
            else
                cm.hasOrdered[states - 3] = 1;
        }
        // Needs the flags of the whole division: a class found later would still shift the blocks
        // behind it.
        PlaceTransProbs(cm);
        offset += cm.patternCount;
    }
    return 0;
}
