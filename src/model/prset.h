// The Prset command: the prior distributions of every model parameter,
// stored per division. This file holds the command frame, the grammar of
// distributions shared by every prior and the substitution-model priors;
// the tree, branch-length and clock priors are in prset_tree_priors.
#pragma once

#include "interpreter/tokenizer.h"
#include "model/division_model.h"
#include "model/prior_description.h"

// Parameter handler of every Prset option; sets expectedTokens for the
// next token. Returns 0 or 1.
int DoPrsetParm(const char *parmName, const char *token);

// Command handler at ";": prints which divisions the priors went to.
int DoPrset();

// Per division, how many numbers of the current prior it has received;
// cleared whenever a distribution word is read. Ratepr uses the entries as
// "has its value" flags and Topologypr as the flags of constraints 1 to 30.
extern int (&prsetArgCount)[MAX_DIVISIONS]; // half-read state (parser_state.h)

// How Prset reads one distribution word: its setting message and the
// checks of its numbers. A check prints its message and returns 1.
struct PriorWordRules {
    const char *setting;          // setting message, a format of the values
    const char *settingElsewhere; // nullptr: setting + " for partition %d"
    const char *positiveLabel;    // nullptr, or each value must be above 0
    int (*checkEach)(QrlFlt x);   // on every number as it arrives
    int (*checkAll)(const QrlFlt *v);  // on all numbers at the last one
};

// A prior written Word(x,y,...). Its words, fields and data types are
// those of its description; the rules follow the description's words.
struct PriorOption {
    int prior;                // PriorId
    const char *shownName;    // names the prior in the positivity messages
    const char *invalidName;  // "Invalid %s argument"
    PriorWordRules rules[MAX_PRIOR_WORDS];
    void (*resetOnWord)(DivisionModel &m);  // nullptr: numbers kept
    int signedValues;         // a "-" may come before each number
    int quietWhenSeveral;     // no setting message with several divisions
};

// The most numbers that a word read by the distribution grammar takes.
constexpr int MAX_WORD_VALUES = 3;

// 1 when every word of option has its rules and takes at most
// MAX_WORD_VALUES numbers; the option tables check it as they compile.
constexpr int FitsDistributionGrammar(const PriorOption &option) {
    const PriorDescription &prior = DescribePrior(option.prior);
    for (int i = 0; i < MAX_PRIOR_WORDS; i++) {
        int described = i < prior.numWords;
        if (described != (option.rules[i].setting != nullptr))
            return 0;
        if (described && (prior.words[i].numValues < 0 || prior.words[i].numValues > MAX_WORD_VALUES))
            return 0;
    }
    return 1;
}

// Helpers shared by the option grammars of both files.
int IsTokenKind(int kind);           // 1 when expectedTokens is that kind alone
void ClearPriorArgCounts();

// 1 when division d (0-based) is named by the Applyto list in force (every
// division when the list is empty) and its data type is in dataTypes.
int IsPriorTarget(int d, int dataTypes);

// Prints "Setting ..." text for division d, naming the division when a
// list is in force or there are several divisions.
void ReportPriorSetting(int d, const char *text);

// 1 when the setting messages name the division.
int PriorSettingNamesDivision();

// Converts a number token in full into *x; a token that does not convert
// to a finite number is refused with a message. Returns 0 or 1.
int ReadPriorNumber(const char *token, QrlFlt *x);

// Prints the uniform-order message and returns 1 when lower is not below
// upper; the check that every uniform prior makes.
int CheckUniformOrder(const QrlFlt *v);

// Feeds one token of option into the distribution grammar: "=", the word,
// "(", the numbers with their "," and ")". Returns 0 or 1.
int ReadDistributionToken(const PriorOption &option, const char *token);
