/*
 * Reads the Lset options and stores each value as soon as it is read. A table describes every
 * option: which data types it suits, which record field it fills and how its value is typed. The
 * token handler finds the row, the value is checked, and one routine writes it to the target
 * divisions and refreshes whatever depends on it. The targets come from the shared Applyto list,
 * so that list affects only the options read after it.
 */
#include "model/lset.h"

#include <cstring>

#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "model/division_list.h"
#include "model/division_model.h"
#include "model/genetic_codes.h"

namespace {

// Gives each data type one bit, so a set of types fits in an int: DNA 1 and RNA 2 give 2 | 4 = 6.
// A type of -1 must not get here, as a negative shift is undefined.
constexpr int TypeBit(int dataType) { return 1 << dataType; }
constexpr int NUCLEOTIDE = TypeBit(DATA_DNA) | TypeBit(DATA_RNA);
constexpr int BINARY_AND_STANDARD = TypeBit(DATA_RESTRICTION) | TypeBit(DATA_STANDARD);
constexpr int DISCRETE = NUCLEOTIDE | TypeBit(DATA_PROTEIN) | BINARY_AND_STANDARD;
constexpr int EVERY_TYPE = DISCRETE | TypeBit(DATA_CONTINUOUS);
constexpr int ADGAMMA_TYPES = NUCLEOTIDE | TypeBit(DATA_PROTEIN);

// Ngammacat and Nbetacat take 2 to 19; their message names 20 as the bound.
constexpr int MIN_CATEGORIES = 2;
constexpr int MAX_CATEGORIES = 19;
constexpr int SHOWN_CATEGORY_BOUND = 20;

using WordField = char (DivisionModel::*)[MODEL_WORD_SIZE];
using CountField = int DivisionModel::*;

// One row per option that stores a value; Applyto is handled apart.
struct LsetOption {
    // Exactly one of word and count is set in each row; that choice selects both the reader and
    // the way the value is stored. Matching uses parmName, while shownName appears only in
    // messages.
    const char *parmName;
    const char *shownName; // as the setting messages name it
    int dataTypes;         // TypeBit mask of the divisions it applies to
    WordField word;        // nullptr for the number options
    CountField count;      // nullptr for the word options
    int numberToken;       // the word is typed as a number (Nst)
    const char *failure;   // after a refused value; nullptr: none of its own
};

const LsetOption lsetOptions[] = {
    {"Nucmodel", "Nucmodel", NUCLEOTIDE, &DivisionModel::nucmodel, nullptr, 0, "Invalid DNA substitution model"},
    {"Nst", "Nst", NUCLEOTIDE, &DivisionModel::nst, nullptr, 1, "Invalid Nst argument"},
    {"Aamodel", "Aamodel", TypeBit(DATA_PROTEIN), &DivisionModel::aamodel, nullptr, 0, "Invalid Aamodel argument"},
    {"Parsmodel", "Parsmodel", EVERY_TYPE, &DivisionModel::parsmodel, nullptr, 0,
     "Invalid argument for using (so-called) parsimony model"},
    {"Omegavar", "Omegavar", NUCLEOTIDE, &DivisionModel::omegavar, nullptr, 0, "Invalid omega variation argument"},
    {"Code", "Code", NUCLEOTIDE, &DivisionModel::code, nullptr, 0, "Invalid genetic code argument"},
    {"Coding", "Coding", BINARY_AND_STANDARD, &DivisionModel::coding, nullptr, 0,
     "Invalid argument for missing patterns"},
    {"Ngammacat", "Ngammacat", DISCRETE, nullptr, &DivisionModel::ngammacat, 0, nullptr},
    {"Rates", "Rates", DISCRETE, &DivisionModel::rates, nullptr, 0, "Invalid Rates argument"},
    {"Covarion", "Covarion", NUCLEOTIDE | TypeBit(DATA_PROTEIN), &DivisionModel::covarion, nullptr, 0, nullptr},
    {"Nbetacat", "Nbetacat", BINARY_AND_STANDARD, nullptr, &DivisionModel::nbetacat, 0, nullptr},
    {"Augment", "Augmentdata", DISCRETE, &DivisionModel::augment, nullptr, 0, "Invalid argument for data augmentation"},
};

// A null result makes DoLsetParm fail, so a new option needs a row here as well as a field in the
// record.
const LsetOption *FindOption(const char *parmName) {
    for (const LsetOption &option : lsetOptions)
        if (std::strcmp(option.parmName, parmName) == 0)
            return &option;
    return nullptr;
}

// Tells whether a division can use the option with this value. The range test comes first to keep
// unset types out of the shift. Adgamma is narrower than Rates itself: a standard division takes
// other Rates words but not this one.
int DivisionTakes(const LsetOption &option, const DivisionModel &m, const char *word) {
    if (m.dataType < 0 || m.dataType > DATA_CONTINUOUS || (option.dataTypes & TypeBit(m.dataType)) == 0)
        return 0;
    // word is null for number options; the field test comes first, so strcmp never sees it.
    if (option.word == &DivisionModel::rates && std::strcmp(word, "Adgamma") == 0)
        return (ADGAMMA_TYPES & TypeBit(m.dataType)) != 0;
    return 1;
}

// A new nucleotide model has states of its own, so its frequency prior
// goes back to the default.
void ResetStateFreqPrior(DivisionModel &m) {
    CopyWord(m.statefreqpr, MODEL_WORD_SIZE, "Dirichlet");
    CopyWord(m.statefreqprFixedType, MODEL_WORD_SIZE, "Equal");
    // Goes through the whole array, not just the current states, because the count may grow, for
    // example from 4 to 61.
    for (int i = 0; i < MAX_MODEL_STATES; i++) {
        m.statefreqprFixed[i] = 0.0;
        m.statefreqprDirichlet[i] = 1.0;
    }
}

// Stores the value (word, or number when word is nullptr) in every target
// division and reports each change.
void ApplyOption(const LsetOption &option, const char *word, int number) {
    // No list means that every active division is a target.
    int listed = CountApplytoParts();
    // The partition number is left out of the messages only when there is no list and just one
    // division is active.
    int namePartition = listed != 0 || numActiveDivisions != 1;
    int anySet = 0;
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (listed != 0 && applytoParts[d] != 1)
            continue;
        DivisionModel &m = divisionModels[d];
        // Unsuitable divisions are passed over silently. If none is suitable, nothing is stored or
        // printed, and the value still counts as read.
        if (DivisionTakes(option, m, word) == 0)
            continue;
        anySet = 1;
        if (option.word != nullptr) {
            // The word must be stored before the refresh below, since GetDataStateCount and
            // BuildCodonTables read it from the record.
            CopyWord(m.*option.word, MODEL_WORD_SIZE, word);
            // Runs even when the same model is set again, so that too discards the division's
            // frequency prior.
            if (option.word == &DivisionModel::nucmodel) {
                m.dataStateCount = GetDataStateCount(d);
                ResetStateFreqPrior(m);
            } else if (option.word == &DivisionModel::code) {
                // The tables are rebuilt under any nucleotide model, so they are ready if a codon
                // model is chosen later; for a 4by4 division the state count stays 4.
                BuildCodonTables(d);
                m.dataStateCount = GetDataStateCount(d);
            }
            if (namePartition)
                PrintMessage("%s   Setting %s to %s for partition %d\n", messageIndent, option.shownName, word, d + 1);
            else
                PrintMessage("%s   Setting %s to %s\n", messageIndent, option.shownName, word);
        } else {
            m.*option.count = number;
            if (namePartition)
                PrintMessage("%s   Setting %s to %d for partition %d\n", messageIndent, option.shownName, number,
                             d + 1);
            else
                PrintMessage("%s   Setting %s to %d\n", messageIndent, option.shownName, number);
        }
    }
    // Printed once after the loop, however many divisions changed.
    if (anySet == 1 && option.word == &DivisionModel::nucmodel)
        PrintMessage("%s   Set state frequency prior to default\n", messageIndent);
}

// What gets stored is the word MatchArgument delivers, not the token as typed. A row without a
// failure text adds no message here but still returns 1.
int ReadWordValue(const LsetOption &option, const char *token) {
    char word[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, word) != 0) {
        if (option.failure != nullptr)
            PrintMessage("%s   %s\n", messageIndent, option.failure);
        return 1;
    }
    ApplyOption(option, word, 0);
    return 0;
}

// Nothing is stored unless the token is a whole number and within range: 2 and 19 pass, while 1
// and 20 are refused.
int ReadCountValue(const LsetOption &option, const char *token) {
    int number = 0;
    if (ReadWholeNumberToken(token, &number) != 0) {
        PrintMessage("%s   Could not read \"%s\" as a whole number\n", messageIndent, token);
        return 1;
    }
    if (number < MIN_CATEGORIES || number > MAX_CATEGORIES) {
        PrintMessage("%s   Invalid %s argument (should be between %d and %d)\n", messageIndent, option.shownName,
                     MIN_CATEGORIES, SHOWN_CATEGORY_BOUND);
        return 1;
    }
    ApplyOption(option, nullptr, number);
    return 0;
}

} // namespace

// Called once per token of an option. It uses expectedTokens to tell the equals sign from the
// value and sets what may follow.
int DoLsetParm(const char *parmName, const char *token) {
    // Any result other than MODEL_PARM_GOES_ON ends the call and is passed on unchanged.
    int begun = BeginModelParm();
    if (begun != MODEL_PARM_GOES_ON)
        return begun;

    if (std::strcmp(parmName, "Applyto") == 0) {
        if (expectedTokens == TokenBit(TOK_EQUALS)) {
            expectedTokens = TokenBit(TOK_LPAREN);
            return 0;
        }
        // Must be noted before the list reader runs, because only the closing parenthesis lets
        // another option follow.
        int wasClosing = expectedTokens == TokenBit(TOK_RPAREN);
        if (ReadDivisionListToken(token, applytoParts) != 0)
            return 1;
        if (wasClosing)
            expectedTokens = AFTER_VALUE;
        return 0;
    }

    const LsetOption *option = FindOption(parmName);
    if (option == nullptr)
        return 1;
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        // Nst asks for a number token although it is stored as a word, so both the field kind and
        // the flag are tested.
        int numberValue = option->count != nullptr || option->numberToken == 1;
        expectedTokens = TokenBit(numberValue ? TOK_NUMBER : TOK_NAME);
        return 0;
    }
    int result = option->word != nullptr ? ReadWordValue(*option, token) : ReadCountValue(*option, token);
    // A refused value leaves expectedTokens as it was.
    if (result == 0)
        expectedTokens = AFTER_VALUE;
    return result;
}

// All values were stored during reading, so only the report is left to do.
int DoLset() {
    PrintApplytoReport("likelihood");
    return 0;
}
