/*
 * Finds rows of the priorDescriptions table and the numbers that their words own inside a
 * DivisionModel. A row is found by option name or by id, a word by its exact spelling, and the
 * word's accessor then yields the address of the field in the record itself. Writing through a
 * non-const result therefore changes the division. A failed search gives nullptr, which callers
 * must rule out first.
 */
#include "model/prior_description.h"

#include <cstring>

// Three rows carry the name Brlenspr, so a search by name reaches only the first of them, the
// family word.
const PriorDescription *FindPriorDescription(const char *parmName) {
    for (const PriorDescription &d : priorDescriptions)
        if (d.name != nullptr && std::strcmp(d.name, parmName) == 0)
            return &d;
    return nullptr;
}

const PriorWordDescription *FindPriorWord(const PriorDescription &prior, const char *word) {
    for (int i = 0; i < prior.numWords; i++)
        if (std::strcmp(prior.words[i].word, word) == 0)
            return &prior.words[i];
    return nullptr;
}

const PriorWordDescription *PriorWordInForce(const PriorDescription &prior, const DivisionModel &m) {
    return FindPriorWord(prior, m.*prior.word);
}

int PriorNumberCount(const PriorWordDescription &w, const DivisionModel &m) {
    if (w.numValues != PRIOR_NUMBERS_PER_STATE)
        return w.numValues;
    if (m.dataStateCount < 0)
        return 0;
    // Held to the array length, so that loops over the count stay inside the per-state fields.
    return m.dataStateCount > MAX_MODEL_STATES ? MAX_MODEL_STATES : m.dataStateCount;
}

const QrlFlt *PriorNumbers(const DivisionModel &m, const PriorWordDescription &w) {
    return w.values == nullptr ? nullptr : w.values(m);
}

QrlFlt *PriorNumbers(DivisionModel &m, const PriorWordDescription &w) {
    // The record is writable here, so its numbers are too.
    return const_cast<QrlFlt *>(PriorNumbers(static_cast<const DivisionModel &>(m), w));
}

const QrlFlt *PriorNumbers(const DivisionModel &m, int prior, const char *word) {
    const PriorWordDescription *w = FindPriorWord(DescribePrior(prior), word);
    return w == nullptr ? nullptr : PriorNumbers(m, *w);
}

QrlFlt *PriorNumbers(DivisionModel &m, int prior, const char *word) {
    const PriorWordDescription *w = FindPriorWord(DescribePrior(prior), word);
    return w == nullptr ? nullptr : PriorNumbers(m, *w);
}

int PriorReachesType(int dataTypes, int dataType) {
    if (dataTypes == PRIOR_ANY_TYPE)
        return 1;
    // The range test comes first because shifting by a negative count is undefined.
    return dataType >= 0 && dataType <= DATA_CONTINUOUS && (dataTypes & PriorTypeBit(dataType)) != 0;
}
