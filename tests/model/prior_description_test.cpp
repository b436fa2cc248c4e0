#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/command_table.h"
#include "model/division_model.h"
#include "model/prior_description.h"
#include "model/prset.h"

namespace {

std::vector<std::string> ValueList(const char *values) {
    std::vector<std::string> words;
    std::stringstream list(values);
    std::string word;
    while (std::getline(list, word, '|'))
        if (!word.empty())
            words.push_back(word);
    return words;
}

const ParmDef *PrsetParameter(const char *name) {
    for (const ParmDef &parm : parmTable)
        if (parm.name != nullptr && parm.handler == DoPrsetParm && std::strcmp(parm.name, name) == 0)
            return &parm;
    return nullptr;
}

std::vector<std::string> DescribedWords(const PriorDescription &prior) {
    std::vector<std::string> words;
    for (int i = 0; i < prior.numWords; i++)
        words.push_back(prior.words[i].word);
    return words;
}

// The words that Prset matches come from the parameter table; a word the
// description lacks, or one in another place, would be read into no field
// or into the wrong one.
TEST(PriorDescription, WordsAreThoseOfTheValueLists) {
    InitParmTable();
    int checked = 0;
    for (const PriorDescription &prior : priorDescriptions) {
        if (prior.name == nullptr || FindPriorDescription(prior.name) != &prior)
            continue;
        SCOPED_TRACE(prior.name);
        const ParmDef *parm = PrsetParameter(prior.name);
        ASSERT_NE(parm, nullptr);
        std::vector<std::string> expected = ValueList(parm->values);
        if (std::strcmp(prior.name, "Ratepr") == 0)
            expected.erase(expected.begin());  // Variable is stored as Dirichlet
        EXPECT_EQ(DescribedWords(prior), expected);
        checked++;
    }
    EXPECT_EQ(checked, NUM_PRIORS - 4);  // all but the M10 priors and the two Brlenspr forms
}

// A word field or a number field named twice would let two priors, or two
// words of one prior, overwrite each other's settings.
TEST(PriorDescription, EveryFieldIsDescribedOnce) {
    DivisionModel &m = divisionModels[0];
    std::set<const char *> wordFields;
    std::set<const QrlFlt *> numberFields;
    int words = 0;
    int withNumbers = 0;
    for (const PriorDescription &prior : priorDescriptions) {
        wordFields.insert(m.*prior.word);
        for (int i = 0; i < prior.numWords; i++) {
            words++;
            const QrlFlt *v = PriorNumbers(m, prior.words[i]);
            EXPECT_EQ(v == nullptr, prior.words[i].numValues == 0) << prior.words[i].word;
            if (v != nullptr) {
                numberFields.insert(v);
                withNumbers++;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(wordFields.size()), NUM_PRIORS);
    EXPECT_EQ(static_cast<int>(numberFields.size()), withNumbers);
    EXPECT_GT(words, withNumbers);
}

// The sameness rules and the model report find nothing for a stored word
// that the description lacks, so every default must be described.
TEST(PriorDescription, DefaultsAreDescribedWords) {
    ResetDivisionModels();
    const DivisionModel &m = divisionModels[0];
    for (int prior = 0; prior < NUM_PRIORS; prior++) {
        if (prior == PRIOR_CALWAIT)
            continue;  // empty until first set
        const PriorDescription &p = DescribePrior(prior);
        EXPECT_NE(PriorWordInForce(p, m), nullptr) << (m.*p.word);
    }
    EXPECT_EQ(*PriorNumbers(m, PRIOR_SYMDIRIHYPER, "Fixed"), INFINITE_SYMDIRIHYPER);
}

TEST(PriorDescription, NumberCounts) {
    DivisionModel m = divisionModels[0];
    struct Row {
        int prior;
        const char *word;
        int stateCount;
        int count;
    } rows[] = {
        {PRIOR_REVMAT, "Fixed", 4, 6},         {PRIOR_AAMODEL, "Mixed", 20, NUM_FIXED_AAMODELS},
        {PRIOR_AAMODEL, "Fixed", 20, 0},       {PRIOR_STATEFREQ, "Dirichlet", 61, 61},
        {PRIOR_STATEFREQ, "Fixed", -1, 0},     {PRIOR_STATEFREQ, "Fixed", 500, MAX_MODEL_STATES},
        {PRIOR_BROWNSCALE, "Gammamean", 0, 1}, {PRIOR_COVSWITCH, "Fixed", 4, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.word);
        m.dataStateCount = row.stateCount;
        const PriorWordDescription *w = FindPriorWord(DescribePrior(row.prior), row.word);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(PriorNumberCount(*w, m), row.count);
    }
    EXPECT_EQ(FindPriorWord(DescribePrior(PRIOR_RATE), "Variable"), nullptr);
    EXPECT_EQ(PriorNumbers(m, PRIOR_TRATIO, "Uniform"), nullptr);
}

} // namespace
