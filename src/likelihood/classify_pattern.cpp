#include "likelihood/classify_pattern.h"

#include <unordered_set>
#include <vector>

#include "interpreter/shared_limits.h"
#include "interpreter/state_codes.h"

namespace {

// Capped counts of the states over the cells resolved so far: per state
// 0, 1 or 2 (two or more), packed in base 3.
using CountCode = int;

int CappedCount(CountCode code, int state) {
    for (int i = 0; i < state; i++)
        code /= 3;
    return code % 3;
}

CountCode AddOne(CountCode code, int state) {
    int power = 1;
    for (int i = 0; i < state; i++)
        power *= 3;
    return CappedCount(code, state) < 2 ? code + power : code;
}

// The informative rule on counts of single cells: states seen at least
// twice, and for an ordered character the states seen once between the
// smallest and the largest state seen.
int IsInformativeCount(const int *counts, int ordered) {
    int minState = -1, maxState = -1;
    for (int j = 0; j < NUM_CLASSIFIED_STATES; j++) {
        if (counts[j] == 0)
            continue;
        if (minState < 0)
            minState = j;
        maxState = j;
    }
    int count = 0;
    for (int j = 0; j < NUM_CLASSIFIED_STATES; j++) {
        if (counts[j] > 1)
            count++;
        else if (ordered == 1 && counts[j] == 1 && j != minState && j != maxState)
            count++;
    }
    return count > 1 ? 1 : 0;
}

int IsInformativeCode(CountCode code, int ordered) {
    int counts[NUM_CLASSIFIED_STATES];
    for (int j = 0; j < NUM_CLASSIFIED_STATES; j++)
        counts[j] = CappedCount(code, j);
    return IsInformativeCount(counts, ordered);
}

// Partly ambiguous cells may hide an informative column: it is informative
// when some resolution of them (each cell taken as one of its states) is.
// Counts capped at two decide the rule, so the search runs over at most
// 3^10 count vectors and ends as soon as one resolution is informative.
int SomeResolutionInformative(const int *singleCounts, const std::vector<int> &ambiguous, int ordered) {
    CountCode start = 0;
    for (int j = NUM_CLASSIFIED_STATES - 1; j >= 0; j--)
        start = start * 3 + (singleCounts[j] > 2 ? 2 : singleCounts[j]);
    std::unordered_set<CountCode> reached{start};
    for (int cell : ambiguous) {
        std::unordered_set<CountCode> next;
        for (CountCode code : reached)
            for (int j = 0; j < NUM_CLASSIFIED_STATES; j++)
                if (((cell >> j) & 1) != 0) {
                    CountCode grown = AddOne(code, j);
                    if (IsInformativeCode(grown, ordered) == 1)
                        return 1;
                    next.insert(grown);
                }
        reached.swap(next);
    }
    return 0;
}

} // namespace

void ClassifyPattern(const PatternColumn &col, PatternClass *cls) {
    cls->variable = 1;
    cls->informative = 1;
    for (int j = 0; j < NUM_CLASSIFIED_STATES; j++)
        cls->stateInAll[j] = 0;

    int observed = 0;
    int containing[NUM_CLASSIFIED_STATES] = {};
    int single[NUM_CLASSIFIED_STATES] = {};
    std::vector<int> ambiguous;
    for (int r = 0; r < col.rows; r++) {
        const int cell = col.base[r * col.rowLength + col.column];
        // The missing and gap codes have 8 and 9 bits: test for them first.
        if (cell == MISSING_CODE || cell == GAP_CODE)
            continue;
        const int bits = CountBits(cell);
        if (bits >= cls->numStates)
            continue;
        observed++;
        if (bits > 1)
            ambiguous.push_back(cell);
        for (int j = 0; j < NUM_CLASSIFIED_STATES; j++) {
            if (((cell >> j) & 1) == 0)
                continue;
            containing[j]++;
            if (bits == 1)
                single[j]++;
        }
    }

    for (int j = 0; j < NUM_CLASSIFIED_STATES; j++) {
        if (containing[j] == observed) {
            cls->stateInAll[j] = 1;
            cls->variable = 0;
            cls->informative = 0;
        }
    }
    // Restriction sites take the same test: under Coding=Informative their
    // singletons are among the patterns conditioned away, so an observed one
    // must not stay as data.
    if (cls->variable == 0)
        return;

    const int ordered = cls->ctype == 1 ? 1 : 0;
    if (IsInformativeCount(single, ordered) == 1)
        return;
    cls->informative = ambiguous.empty() ? 0 : SomeResolutionInformative(single, ambiguous, ordered);
}
