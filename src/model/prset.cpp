/*
 * Parses the values of Prset options token by token and stores them in the records of the targeted
 * divisions. DoPrsetParm receives one token per call and passes it to a reader written for that
 * option, or to the shared distribution grammar driven by tables of PriorOption. A reader learns
 * the kind of its token from expectedTokens and leaves there the kinds that may follow, so what
 * has been read so far must outlive each call in reading or aa. Distribution words are stored as
 * soon as they are read, while most number lists are gathered and checked before they reach a
 * division. A result of 1 refuses the token, but words stored before it stay.
 */
#include "model/prset.h"

#include <cmath>
#include <cstdio>

#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "model/division_list.h"
#include "model/prset_tree_priors.h"
#include "interpreter/number_tokens.h"

namespace {

// These limits hold for the Beta parameters of Tratiopr, the Dirichlet parameters of Omegapr and
// Revmatpr, and the rate multiplier. Both ends are themselves admitted. Statefreqpr and
// Codoncatfreqs ask only for values above 0.
constexpr QrlFlt DIRICHLET_MIN = 0.0001;
constexpr QrlFlt DIRICHLET_MAX = 10000.0;
// The largest fixed value for the tratio, the omega ratio and a single Revmatpr rate.
constexpr QrlFlt RATIO_MAX = 100.0;
constexpr QrlFlt REVMAT_FIXED_MIN = 0.01;
constexpr QrlFlt SHAPE_MIN = 0.05;
constexpr QrlFlt SHAPE_MAX = 50.0;
// Typed frequencies are rounded, so their sum need not be exactly 1: 0.3333 three times gives
// 0.9999 and passes, while 0.33 three times gives 0.99 and does not.
constexpr QrlFlt FREQ_SUM_TOLERANCE = 0.001;
// At or below this value no logarithm is taken and LOG_OF_NO_PROB is stored instead, which keeps
// std::log away from 0 and from minus infinity.
constexpr QrlFlt SMALLEST_MODEL_PROB = 1e-12;
constexpr QrlFlt LOG_OF_NO_PROB = -1e9;  // ln of a model probability of 0
// One Revmatpr number x is spread as x times this constant, which rounds
// differently from x / 6 for many x; the stored priors keep that product.
constexpr QrlFlt SIXTH_OF_ONE_RATE = 0.16666666666666666;

constexpr int NUM_REVMAT_RATES = 6;
constexpr int SETTING_TEXT_SIZE = 200;

// The stage separates a name that is a distribution word from a name inside the parentheses. The
// Symdirihyperpr reader depends on it to recognise Infinity.
enum DistributionStage { STAGE_WORD, STAGE_OPEN, STAGE_LIST };

// What this Prset command has read of the prior in hand.
struct PriorReading {
    // How many numbers each division has taken since the last distribution word, which is also the
    // slot of its next number. Ratepr uses it as a flag instead: 1 once the division has its
    // parameter.
    int prsetArgCount[MAX_DIVISIONS] = {};
    DistributionStage distributionStage = STAGE_WORD;
    int minusPending = 0; // a "-" came before the next number
    // Values wait here per division until the list is full and has passed its checks, so a list
    // refused halfway never reaches the number fields of that division.
    QrlFlt pendingValues[MAX_DIVISIONS][MAX_WORD_VALUES] = {};
    // Numbers of Revmatpr and Statefreqpr wait here until ")".
    int pendingCount = 0;
    QrlFlt revmatPending[NUM_REVMAT_RATES] = {};
    QrlFlt statefreqPending[MAX_MODEL_STATES] = {};
    char optionWord[MODEL_WORD_SIZE] = ""; // the word read for the option in hand
};
// Must survive between calls, since each token of an option arrives in a call of its own.
HalfRead<PriorReading> reading;

} // namespace

// Another name for the array inside reading, not a copy, so changes made through either are seen
// by both. constinit makes the build fail if the binding could not be done before any code runs.
constinit int (&prsetArgCount)[MAX_DIVISIONS] = reading.prsetArgCount;

namespace {

// Without an Applyto list every division counts as listed; as soon as the list names one, only the
// flagged divisions do.
int IsListed(int d) { return CountApplytoParts() == 0 || applytoParts[d] == 1; }

// ---- Checks of the numbers; each prints its message and returns 1 -------

// Refuses x outside [min, max], naming what x is and the limit crossed.
int CheckBetween(QrlFlt x, QrlFlt min, QrlFlt max, const char *what) {
    if (x > max) {
        PrintMessage("%s   %s cannot be greater than %1.2lf\n", messageIndent, what, max);
        return 1;
    }
    if (x < min) {
        PrintMessage("%s   %s cannot be less than %1.2lf\n", messageIndent, what, min);
        return 1;
    }
    return 0;
}

int CheckBetaRange(QrlFlt x) { return CheckBetween(x, DIRICHLET_MIN, DIRICHLET_MAX, "Beta parameter"); }
int CheckDirichletRange(QrlFlt x) { return CheckBetween(x, DIRICHLET_MIN, DIRICHLET_MAX, "Dirichlet parameter"); }
int CheckTratio(QrlFlt x) { return CheckBetween(x, 0.0, RATIO_MAX, "Tratio"); }
int CheckOmegaRatio(QrlFlt x) { return CheckBetween(x, 0.0, RATIO_MAX, "Omega ratio"); }
int CheckRevmatFixed(QrlFlt x) { return CheckBetween(x, REVMAT_FIXED_MIN, RATIO_MAX, "Rate value"); }

// Unlike the Beta of Tratiopr this one has no upper limit, and its lower limit of 0 is itself
// refused.
int CheckNy98Beta(QrlFlt x) {
    if (x <= 0.0) {
        PrintMessage("%s   Beta parameter should be greater than 0\n", messageIndent);
        return 1;
    }
    return 0;
}

// Needs all three values, so it runs as a check of the full list. The order is strict: 0.1, 1.0,
// 2.0 passes, while 1.0, 1.0, 2.0 fails on the first comparison.
int CheckOmegaOrder(const QrlFlt *v) {
    if (v[0] >= v[1] || v[1] >= v[2]) {
        PrintMessage("%s   The three omega values must be ordered, such that omega1 < omega2 < omega3\n",
                     messageIndent);
        return 1;
    }
    return 0;
}

int CheckCodonFreqSum(const QrlFlt *v) {
    if (IsNearlyEqual(v[0] + v[1] + v[2], 1.0, FREQ_SUM_TOLERANCE) == 0) {
        PrintMessage("%s   Codon category frequencies must sum to 1\n", messageIndent);
        return 1;
    }
    return 0;
}

// The order is tested first, so the later tests need only the outer ends: an upper value of at
// most 50 and a lower value of at least 0.05 place the whole interval within the limits.
// Uniform(0.05,50) just passes.
int CheckShapeUniform(const QrlFlt *v) {
    if (CheckUniformOrder(v) != 0)
        return 1;
    if (v[1] > SHAPE_MAX) {
        PrintMessage("%s   Upper value for uniform cannot be greater than %1.2lf\n", messageIndent, SHAPE_MAX);
        return 1;
    }
    if (v[0] < SHAPE_MIN) {
        PrintMessage("%s   Lower value for uniform cannot be less than %1.2lf\n", messageIndent, SHAPE_MIN);
        return 1;
    }
    return 0;
}

int CheckShapeFixed(QrlFlt x) { return CheckBetween(x, SHAPE_MIN, SHAPE_MAX, "Shape parameter"); }

// Looks at the upper value only. Its callers run CheckUniformOrder first, so the lower value is
// then known to be below 1 as well.
int CheckUpperAtMostOne(const QrlFlt *v) {
    if (v[1] > 1.0) {
        PrintMessage("%s   Upper value for uniform should be less than or equal to 1.0\n", messageIndent);
        return 1;
    }
    return 0;
}

int CheckPinvarUniform(const QrlFlt *v) {
    if (CheckUniformOrder(v) != 0)
        return 1;
    return CheckUpperAtMostOne(v);
}

// A proportion of 1 leaves no site free to change, so the likelihood of
// any variable data would be zero.
int CheckPinvarFixed(QrlFlt x) {
    if (x < 0.0 || x >= 1.0) {
        PrintMessage("%s   Value for Pinvar should be in the interval (0, 1)\n", messageIndent);
        return 1;
    }
    return 0;
}

// Together the three tests keep the interval inside -1 to 1, both ends included, so Uniform(-1,1)
// passes.
int CheckCorrelationUniform(const QrlFlt *v) {
    if (CheckUniformOrder(v) != 0 || CheckUpperAtMostOne(v) != 0)
        return 1;
    if (v[0] < -1.0) {
        PrintMessage("%s   Lower value for uniform should be greater than or equal to -1.0\n", messageIndent);
        return 1;
    }
    return 0;
}

// Shared by the two correlation options; the option name serves only the message.
int CheckCorrelationFixed(QrlFlt x, const char *option) {
    if (x < -1.0 || x > 1.0) {
        PrintMessage("%s   Value for %s should be in the interval (-1, +1)\n", messageIndent, option);
        return 1;
    }
    return 0;
}

int CheckRatecorrFixed(QrlFlt x) { return CheckCorrelationFixed(x, "Ratecorrpr"); }
int CheckBrowncorrFixed(QrlFlt x) { return CheckCorrelationFixed(x, "Browncorrpr"); }

// ---- Resets when a word is chosen -------------------------------------

void SetNumbersToOne(DivisionModel &m, const PriorWordDescription &w) {
    // v is nullptr for a word that takes no numbers, but the count is then 0 and the loop never
    // touches it. For a word with one number per state, only the states that the division has are
    // set.
    QrlFlt *v = PriorNumbers(m, w);
    for (int i = 0; i < PriorNumberCount(w, m); i++)
        v[i] = 1.0;
}

// Every number of every word of the prior.
void ResetPriorNumbers(DivisionModel &m, int prior) {
    const PriorDescription &p = DescribePrior(prior);
    for (int i = 0; i < p.numWords; i++)
        SetNumbersToOne(m, p.words[i]);
}

// Resets the numbers of both words, not just the chosen one: choosing Fixed for Tratiopr also puts
// the Beta pair back to 1 and 1. ResetOmega does the same for Omegapr.
void ResetTratio(DivisionModel &m) { ResetPriorNumbers(m, PRIOR_TRATIO); }
void ResetOmega(DivisionModel &m) { ResetPriorNumbers(m, PRIOR_OMEGA); }
// Only the Dirichlet numbers return to 1; the Fixed rates keep their values until a new list is
// committed. The search result is used untested because the Revmatpr row of the table holds this
// word.
void ResetRevmat(DivisionModel &m) {
    SetNumbersToOne(m, *FindPriorWord(DescribePrior(PRIOR_REVMAT), "Dirichlet"));
}

// ORDER MATTERS: each option's rules follow the words of its description.
constexpr PriorOption substitutionPriors[] = {
    {PRIOR_TRATIO, "Tratiopr", "Tratiopr",
     {{"Setting Tratiopr to Beta(%1.2lf,%1.2lf)", nullptr, nullptr, CheckBetaRange, nullptr},
      {"Setting Tratiopr to Fixed(%1.2lf)", nullptr, nullptr, CheckTratio, nullptr}},
     ResetTratio, 0, 0},
    {PRIOR_OMEGA, "Omegapr", "Omegapr",
     {{"Setting Omegapr to Dirichlet(%1.2lf,%1.2lf)", nullptr, nullptr, CheckDirichletRange, nullptr},
      {"Setting Omegapr to Fixed(%1.2lf)", nullptr, nullptr, CheckOmegaRatio, nullptr}},
     ResetOmega, 0, 0},
    {PRIOR_NY98OMEGA1, "Ny98omega1pr", "Ny98omega1pr",
     {{"Setting Ny98omega1pr to Beta(%1.2lf,%1.2lf)", nullptr, nullptr, CheckNy98Beta, nullptr},
      {"Setting Ny98omega1pr to Fixed(%1.2lf)", nullptr, nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
    {PRIOR_NY98OMEGA3, "Ny98omega3pr", "Ny98omega3pr",
     {{"Setting Ny98omega3pr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Ny98omega3pr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Ny98omega3pr to Fixed(%1.2lf)", nullptr, nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
    {PRIOR_M3OMEGA, "M3omegapr", "M3omegapr",
     {{"Setting M3omegapr to Exponential", nullptr, nullptr, nullptr, nullptr},
      {"Setting M3omegapr to Fixed(%1.2lf,%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckOmegaOrder}},
     nullptr, 0, 0},
    {PRIOR_CODONCATFREQS, "Codoncatfreqs", "Omegapurpr",
     {{"Setting Codoncatfreqs prior to Dirichlet(%1.2lf,%1.2lf,%1.2lf)", nullptr, "Dirichlet", nullptr, nullptr},
      {"Setting Codoncatfreqs prior to Fixed(%1.2lf,%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckCodonFreqSum}},
     nullptr, 0, 1},
    {PRIOR_SHAPE, "Shapepr", "Shapepr",
     {{"Setting Shapepr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckShapeUniform},
      {"Setting Shapepr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Shapepr to Fixed(%1.2lf)", nullptr, nullptr, CheckShapeFixed, nullptr}},
     nullptr, 0, 0},
    {PRIOR_PINVAR, "Pinvarpr", "Pinvarpr",
     {{"Setting Pinvarpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckPinvarUniform},
      {"Setting Pinvarpr to Fixed(%1.2lf)", nullptr, nullptr, CheckPinvarFixed, nullptr}},
     nullptr, 0, 0},
    {PRIOR_RATECORR, "Ratecorrpr", "Ratecorrpr",
     {{"Setting Ratecorrpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckCorrelationUniform},
      {"Setting Ratecorrpr to Fixed(%1.2lf)", nullptr, nullptr, CheckRatecorrFixed, nullptr}},
     nullptr, 1, 0},
    {PRIOR_COVSWITCH, "Covswitchpr", "Covswitchpr",
     {{"Setting Covswitchpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Covswitchpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Covswitchpr to Fixed(%1.4lf,%1.4lf)", nullptr, nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
    {PRIOR_SYMDIRIHYPER, "Symmetricbetapr", "Symmetricbetapr",
     {{"Setting Symmetricbetapr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Symmetricbetapr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Symmetricbetapr to Fixed(%1.2lf)", nullptr, "Symmetric Dirichlet", nullptr, nullptr}},
     nullptr, 0, 0},
    {PRIOR_BROWNCORR, "Browncorrpr", "Browncorrpr",
     {{"Setting Browncorrpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckCorrelationUniform},
      {"Setting Browncorrpr to Fixed(%1.2lf)", nullptr, nullptr, CheckBrowncorrFixed, nullptr}},
     nullptr, 1, 0},
    {PRIOR_BROWNSCALE, "Brownscalepr", "Brownscalepr",
     {{"Setting Brownscalepr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Brownscalepr to Gamma Mean=%1.2lf Var=%1.2lf", nullptr, "Gamma", nullptr, nullptr},
      {"Setting Brownscalepr to Gamma Mean=<char. ave.> Var=%1.2lf",
       "Setting Brownscalepr to Gamma Mean=<char.ave.> Var=%1.2lf", "Gamma", nullptr, nullptr},
      {"Setting Brownscalepr to Fixed(%1.2lf)", nullptr, nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
};

// Runs during compilation, so a row that FitsDistributionGrammar turns down stops the build
// instead of failing while a command is read.
constexpr int FitAll() {
    for (const PriorOption &option : substitutionPriors)
        if (FitsDistributionGrammar(option) == 0)
            return 0;
    return 1;
}
static_assert(FitAll() == 1);

// Compares with the name in the prior's description, not with the names that the option keeps for
// its messages. The row that prints Symmetricbetapr is therefore found as Symdirihyperpr.
const PriorOption *FindSubstitutionPrior(const char *parmName) {
    for (const PriorOption &option : substitutionPriors)
        if (IsSameWord(DescribePrior(option.prior).name, parmName))
            return &option;
    return nullptr;
}

// ---- The shared distribution grammar -----------------------------------

const PriorWordRules &RulesOf(const PriorOption &option, const PriorWordDescription &w) {
    // The position of w among the words of the description is also the position of its rules, so w
    // must be a reference into that very array and not a copy. Fixed is the third word of Shapepr,
    // which gives index 2.
    return option.rules[&w - DescribePrior(option.prior).words];
}

// A dash is offered only where signedValues is 1. It comes as a token of its own ahead of the
// number.
int NumberMask(const PriorOption &option) {
    return TokenBit(TOK_NUMBER) | (option.signedValues == 1 ? TokenBit(TOK_DASH) : 0);
}

// v may be nullptr when the word takes no numbers, since it is read only up to numValues.
void ReportWordSetting(const PriorOption &option, const PriorWordDescription &w, int d, const QrlFlt *v) {
    int names = PriorSettingNamesDivision();
    if (option.quietWhenSeveral == 1 && names == 1)
        return;
    QrlFlt shown[MAX_WORD_VALUES] = {0.0, 0.0, 0.0};
    for (int i = 0; i < w.numValues; i++)
        shown[i] = v[i];
    const PriorWordRules &rules = RulesOf(option, w);
    // The other wording is used only when the message names a division and the rules provide one;
    // Gammamean of Brownscalepr does.
    const char *format = names == 1 && rules.settingElsewhere != nullptr ? rules.settingElsewhere : rules.setting;
    char text[SETTING_TEXT_SIZE];
    // Three numbers are always passed and the format prints as many as it has places for. printf
    // ignores arguments left over, so Fixed with one number shows only shown[0].
    std::snprintf(text, sizeof text, format, shown[0], shown[1], shown[2]);
    ReportPriorSetting(d, text);
}

// Stores the distribution word in every targeted division and prepares for its numbers. The word
// goes in before the numbers because ReadPriorValue looks up each division's rules through the
// stored word.
int ReadPriorWord(const PriorOption &option, const char *token) {
    char word[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, word) != 0) {
        PrintMessage("%s   Invalid %s argument\n", messageIndent, option.invalidName);
        return 1;
    }
    const PriorDescription &prior = DescribePrior(option.prior);
    const PriorWordDescription *w = FindPriorWord(prior, word);
    if (w == nullptr)
        return 1;
    // Counts left from an earlier option would make the new list start at a later slot, or make a
    // division look full already.
    ClearPriorArgCounts();
    reading.minusPending = 0;
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, prior.dataTypes) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        CopyWord(m.*prior.word, MODEL_WORD_SIZE, w->word);
        if (option.resetOnWord != nullptr)
            option.resetOnWord(m);
        // A word without numbers is complete here, so it is reported now. The others are reported
        // by ReadPriorValue once their list is full.
        if (w->numValues == 0)
            ReportWordSetting(option, *w, d, nullptr);
    }
    reading.distributionStage = STAGE_OPEN;
    // M3omegapr=Exponential ends the value at this point, whereas a word with numbers must go on
    // to its opening parenthesis.
    expectedTokens = w->numValues == 0 ? AFTER_VALUE : TokenBit(TOK_LPAREN);
    return 0;
}

// Gives one number to every targeted division, each at its own count. For Shapepr=Uniform(0.1,10),
// 0.1 goes to slot 0 and a comma is expected; 10 goes to slot 1, the pair passes
// CheckShapeUniform, is copied to the division and reported, and a closing parenthesis is
// expected.
int ReadPriorValue(const PriorOption &option, const char *token) {
    QrlFlt x = 0.0;
    if (ReadPriorNumber(token, &x) != 0)
        return 1;
    // The sign belongs to one number only, so it is cleared once applied.
    if (reading.minusPending == 1) {
        x = -x;
        reading.minusPending = 0;
    }
    // With no division to take it the number is dropped and the list cannot
    // go on, so the "," or ")" after it is refused.
    const PriorDescription &prior = DescribePrior(option.prior);
    int next = TokenBit(TOK_NUMBER);
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, prior.dataTypes) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        const PriorWordDescription *w = PriorWordInForce(prior, m);
        int k = prsetArgCount[d];
        // A division whose list is already full takes no more, which also keeps k inside
        // pendingValues.
        if (w == nullptr || k >= w->numValues)
            continue;
        const PriorWordRules &rules = RulesOf(option, *w);
        // Written as a negated comparison so that a value that is not a number is refused too.
        if (rules.positiveLabel != nullptr && !(x > 0.0)) {
            PrintMessage("%s   %s parameter of %s must be greater than 0\n", messageIndent, rules.positiveLabel,
                         option.shownName);
            return 1;
        }
        if (rules.checkEach != nullptr && rules.checkEach(x) != 0)
            return 1;
        reading.pendingValues[d][k] = x;
        prsetArgCount[d] = k + 1;
        if (k + 1 < w->numValues) {
            next = TokenBit(TOK_COMMA);
            continue;
        }
        // Checks such as the order of two bounds need the whole list, so they run after the last
        // number and before anything is copied to the division.
        if (rules.checkAll != nullptr && rules.checkAll(reading.pendingValues[d]) != 0)
            return 1;
        QrlFlt *field = PriorNumbers(m, *w);
        for (int i = 0; i < w->numValues; i++)
            field[i] = reading.pendingValues[d][i];
        ReportWordSetting(option, *w, d, field);
        next = TokenBit(TOK_RPAREN);
    }
    // One mask serves all divisions. They agree on it because ReadPriorWord gave each target the
    // same word and cleared all counts together.
    expectedTokens = next;
    return 0;
}

// ---- Options with grammars of their own ---------------------------------

int ReadApplytoToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_LPAREN);
        return 0;
    }
    // Noted before the call, since IsTokenKind reads expectedTokens and the list reader may have
    // replaced it by the time it returns.
    int closing = IsTokenKind(TOK_RPAREN);
    if (ReadDivisionListToken(token, applytoParts) != 0)
        return 1;
    if (closing)
        expectedTokens = AFTER_VALUE;
    return 0;
}

// Seqerror is a name without a setting: its value is refused.
int ReadSeqerrorToken(const char *) { return 1; }

// Accepts six rates, or for Dirichlet also a single number that is spread over the six. The
// numbers are kept once for all divisions and written only at the closing parenthesis.
int ReadRevmatprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME)) {
        char word[MATCHED_VALUE_SIZE];
        if (MatchArgument(token, word) != 0) {
            PrintMessage("%s   Invalid Revmatpr argument\n", messageIndent);
            return 1;
        }
        // Kept apart from the divisions so that the number tokens can choose their range check
        // without looking at any record.
        CopyWord(reading.optionWord, MODEL_WORD_SIZE, word);
        const PriorDescription &revmat = DescribePrior(PRIOR_REVMAT);
        for (int d = 0; d < ActiveDivisionBound(); d++) {
            if (IsPriorTarget(d, revmat.dataTypes) == 0)
                continue;
            CopyWord(divisionModels[d].*revmat.word, MODEL_WORD_SIZE, word);
            ResetRevmat(divisionModels[d]);
        }
        ClearPriorArgCounts();
        reading.pendingCount = 0;
        expectedTokens = TokenBit(TOK_LPAREN);
        return 0;
    }
    if (IsTokenKind(TOK_LPAREN) || IsTokenKind(TOK_COMMA)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    int dirichlet = IsSameWord(reading.optionWord, "Dirichlet");
    if (IsTokenKind(TOK_NUMBER)) {
        QrlFlt x = 0.0;
        if (ReadPriorNumber(token, &x) != 0)
            return 1;
        // The ranges differ by word: 0.0001 to 10000 for Dirichlet, 0.01 to 100 for Fixed.
        if ((dirichlet ? CheckDirichletRange(x) : CheckRevmatFixed(x)) != 0)
            return 1;
        if (reading.pendingCount >= NUM_REVMAT_RATES)  // the grammar stops at six
            return 1;
        reading.revmatPending[reading.pendingCount++] = x;
        // The list may close after one number only for Dirichlet; from the second number on it
        // must run to six. At the closing parenthesis pendingCount is therefore 1 or 6.
        if (reading.pendingCount == NUM_REVMAT_RATES)
            expectedTokens = TokenBit(TOK_RPAREN);
        else if (reading.pendingCount == 1 && dirichlet)
            expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_RPAREN);
        else
            expectedTokens = TokenBit(TOK_COMMA);
        return 0;
    }
    if (IsTokenKind(TOK_RPAREN)) {
        // With a single number each rate is a sixth of it, so Dirichlet(6) stores about 1 six
        // times. With six numbers they are taken as they stand.
        QrlFlt rates[NUM_REVMAT_RATES];
        for (int i = 0; i < NUM_REVMAT_RATES; i++)
            rates[i] = reading.pendingCount == 1 ? reading.revmatPending[0] * SIXTH_OF_ONE_RATE : reading.revmatPending[i];
        const PriorDescription &revmat = DescribePrior(PRIOR_REVMAT);
        for (int d = 0; d < ActiveDivisionBound(); d++) {
            if (IsPriorTarget(d, revmat.dataTypes) == 0)
                continue;
            DivisionModel &m = divisionModels[d];
            int fixed = IsSameWord(m.*revmat.word, "Fixed");
            QrlFlt *field = PriorNumbers(m, PRIOR_REVMAT, fixed ? "Fixed" : "Dirichlet");
            for (int i = 0; i < NUM_REVMAT_RATES; i++)
                field[i] = rates[i];
            char text[SETTING_TEXT_SIZE];
            std::snprintf(text, sizeof text,
                          fixed ? "Setting Revmatpr to Fixed(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)"
                                : "Setting Revmatpr to Dirichlet(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)",
                          field[0], field[1], field[2], field[3], field[4], field[5]);
            ReportPriorSetting(d, text);
        }
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

// v is read only when n is positive and fixedType only when n is 0, so a caller may pass nullptr
// for the one that does not apply. The line is printed in pieces because the number of frequencies
// varies.
void ReportStatefreqSetting(int d, const char *word, const QrlFlt *v, int n, const char *fixedType) {
    if (n > 0) {
        PrintMessage("%s   Setting Statefreqpr to %s(", messageIndent, word);
        for (int i = 0; i < n; i++)
            PrintMessage(i + 1 < n ? "%1.2lf," : "%1.2lf)", v[i]);
    } else {
        PrintMessage("%s   Setting Statefreqpr to Fixed(%s)", messageIndent, fixedType);
    }
    if (PriorSettingNamesDivision() == 1)
        PrintMessage(" for partition %d\n", d + 1);
    else
        PrintMessage("\n");
}

// Commits the pending numbers to division d, or refuses them and leaves
// the division's numbers and fixed type as they were.
int CommitStatefreqs(int d) {
    DivisionModel &m = divisionModels[d];
    int n = GetDataStateCount(d);
    // A division without a usable state count is passed over, not refused, so the other divisions
    // can still take the list.
    if (n < 1 || n > MAX_MODEL_STATES)
        return 0;
    if (IsSameWord(m.*DescribePrior(PRIOR_STATEFREQ).word, "Dirichlet")) {
        // Dirichlet takes either one number for all states or exactly one per state.
        if (reading.pendingCount != 1 && reading.pendingCount != n) {
            PrintMessage("%s   Found %d dirichlet parameters but expecting %d\n", messageIndent, reading.pendingCount, n);
            return 1;
        }
        QrlFlt *alpha = PriorNumbers(m, PRIOR_STATEFREQ, "Dirichlet");
        // A single number is divided among the states: Dirichlet(1) with 4 states stores 0.25 for
        // each.
        for (int i = 0; i < n; i++)
            alpha[i] = reading.pendingCount == 1 ? reading.statefreqPending[0] / n : reading.statefreqPending[i];
        m.numStatefreqprDirichlet = n;
        ReportStatefreqSetting(d, "Dirichlet", alpha, n, nullptr);
        return 0;
    }
    // An empty list under Fixed means that a name was given, and ReadStatefreqName has already
    // stored it. Only the report remains.
    if (reading.pendingCount == 0) {
        ReportStatefreqSetting(d, "Fixed", nullptr, 0, m.statefreqprFixedType);
        return 0;
    }
    if (reading.pendingCount != n) {
        PrintMessage("%s   Found %d state frequencies but expecting %d\n", messageIndent, reading.pendingCount, n);
        return 1;
    }
    // The sum is tested before the first write, so a refused list leaves the division's
    // frequencies and fixed type alone.
    QrlFlt sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += reading.statefreqPending[i];
    if (IsNearlyEqual(sum, 1.0, FREQ_SUM_TOLERANCE) == 0) {
        PrintMessage("%s   State frequencies do not sum to 1.0\n", messageIndent);
        return 1;
    }
    // Marks the typed numbers as the ones in force, in place of Equal or Empirical.
    CopyWord(m.statefreqprFixedType, MODEL_WORD_SIZE, "User");
    QrlFlt *freqs = PriorNumbers(m, PRIOR_STATEFREQ, "Fixed");
    for (int i = 0; i < n; i++)
        freqs[i] = reading.statefreqPending[i];
    ReportStatefreqSetting(d, "Fixed", freqs, n, nullptr);
    return 0;
}

// Handles both the distribution word and the names inside the parentheses. The fixed types are
// tried first, and Equal before Empirical, so a token that agrees with both becomes Equal.
int ReadStatefreqName(const char *token) {
    const char *fixedType = CompareNames(token, "Equal") != 0       ? "Equal"
                            : CompareNames(token, "Empirical") != 0 ? "Empirical"
                                                                    : nullptr;
    if (fixedType != nullptr) {
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (IsPriorTarget(d, DescribePrior(PRIOR_STATEFREQ).dataTypes) == 1)
                CopyWord(divisionModels[d].statefreqprFixedType, MODEL_WORD_SIZE, fixedType);
        expectedTokens = TokenBit(TOK_RPAREN);
        return 0;
    }
    char word[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, word) != 0) {
        PrintMessage("%s   Invalid Statefreqpr argument\n", messageIndent);
        return 1;
    }
    CopyWord(reading.optionWord, MODEL_WORD_SIZE, word);
    const PriorDescription &statefreq = DescribePrior(PRIOR_STATEFREQ);
    for (int d = 0; d < ActiveDivisionBound(); d++)
        if (IsPriorTarget(d, statefreq.dataTypes) == 1)
            CopyWord(divisionModels[d].*statefreq.word, MODEL_WORD_SIZE, word);
    ClearPriorArgCounts();
    expectedTokens = TokenBit(TOK_LPAREN);
    return 0;
}

int ReadStatefreqprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        reading.optionWord[0] = '\0';
        reading.pendingCount = 0;
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME))
        return ReadStatefreqName(token);
    if (IsTokenKind(TOK_LPAREN)) {
        reading.pendingCount = 0;
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_COMMA)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (IsTokenKind(TOK_NUMBER)) {
        QrlFlt x = 0.0;
        if (ReadPriorNumber(token, &x) != 0)
            return 1;
        // Divisions may differ in state count, so here only the array size limits the list;
        // CommitStatefreqs compares the count with each division.
        if (reading.pendingCount >= MAX_MODEL_STATES) {
            PrintMessage("%s   Statefreqpr takes at most %d numbers\n", messageIndent, MAX_MODEL_STATES);
            return 1;
        }
        if (IsSameWord(reading.optionWord, "Dirichlet") && !(x > 0.0)) {
            PrintMessage("%s   Dirichlet parameter of Statefreqpr must be greater than 0\n", messageIndent);
            return 1;
        }
        reading.statefreqPending[reading.pendingCount++] = x;
        expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_RPAREN);
        return 0;
    }
    if (IsTokenKind(TOK_RPAREN)) {
        // Each division is checked and committed in turn. If one refuses the list, the divisions
        // before it keep their new values.
        for (int d = 0; d < ActiveDivisionBound(); d++)
            if (IsPriorTarget(d, DescribePrior(PRIOR_STATEFREQ).dataTypes) == 1 && CommitStatefreqs(d) != 0)
                return 1;
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

// Symdirihyperpr takes Fixed(Infinity) besides the common forms.
int ReadSymdirihyperprToken(const char *token) {
    // The result is used untested because substitutionPriors has a row for this name.
    const PriorOption &option = *FindSubstitutionPrior("Symdirihyperpr");
    // A name inside the parentheses can only stand for a value here. The distribution word comes
    // before the list opens and goes to the shared grammar below.
    if (IsTokenKind(TOK_NAME) && reading.distributionStage == STAGE_LIST) {
        if (CompareNames(token, "Infinity") == 0) {
            expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
            return 0;
        }
        const PriorDescription &symdiri = DescribePrior(option.prior);
        for (int d = 0; d < ActiveDivisionBound(); d++) {
            if (IsPriorTarget(d, symdiri.dataTypes) == 0)
                continue;
            DivisionModel &m = divisionModels[d];
            // Only the Fixed field can hold INFINITE_SYMDIRIHYPER, so the name is refused under
            // Uniform and Exponential.
            if (!IsSameWord(m.*symdiri.word, "Fixed")) {
                PrintMessage("%s   Problem setting Symmetricbetapr\n", messageIndent);
                return 1;
            }
            *PriorNumbers(m, PRIOR_SYMDIRIHYPER, "Fixed") = INFINITE_SYMDIRIHYPER;
            ReportPriorSetting(d, "Setting Symmetricbetapr to Beta(Infinity)");
        }
        expectedTokens = TokenBit(TOK_RPAREN);
        return 0;
    }
    // Noted first because ReadDistributionToken replaces expectedTokens.
    int opening = IsTokenKind(TOK_LPAREN);
    if (ReadDistributionToken(option, token) != 0)
        return 1;
    // The shared grammar allows only a number after the parenthesis; the extra bit lets Infinity
    // through as well.
    if (opening)
        expectedTokens |= TokenBit(TOK_NAME);
    return 0;
}

// The one Dirichlet parameter of the rate multiplier of division d.
QrlFlt *RateDirichlet(int d) { return PriorNumbers(divisionModels[d], PRIOR_RATE, "Dirichlet"); }

// Unlike the other options, the list holds one number per division: with two listed divisions,
// Dirichlet(2,3) gives 2 to the first and 3 to the second. Each number is stored at once, and the
// closing parenthesis only prints the report.
int ReadRateprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME)) {
        char word[MATCHED_VALUE_SIZE];
        if (MatchArgument(token, word) != 0) {
            PrintMessage("%s   Invalid Ratepr argument\n", messageIndent);
            return 1;
        }
        int variable = IsSameWord(word, "Variable");
        ClearPriorArgCounts();
        const PriorDescription &rate = DescribePrior(PRIOR_RATE);
        for (int d = 0; d < ActiveDivisionBound(); d++) {
            if (IsPriorTarget(d, rate.dataTypes) == 0)
                continue;
            DivisionModel &m = divisionModels[d];
            CopyWord(m.*rate.word, MODEL_WORD_SIZE, variable ? "Dirichlet" : word);
            // Puts the Dirichlet parameter back to 1. Variable needs no list for this reason: it
            // is Dirichlet with every parameter at 1.
            ResetPriorNumbers(m, PRIOR_RATE);
            char text[SETTING_TEXT_SIZE];
            // Variable and Fixed are complete now and are reported here. Dirichlet still waits for
            // its numbers and is reported at the closing parenthesis.
            if (variable)
                std::snprintf(text, sizeof text, "Setting Ratepr to %s [Dirichlet(..,1,..)]", word);
            else if (IsSameWord(word, "Fixed"))
                std::snprintf(text, sizeof text, "Setting Ratepr to %s", word);
            else
                continue;
            ReportPriorSetting(d, text);
        }
        expectedTokens = IsSameWord(word, "Dirichlet") ? TokenBit(TOK_LPAREN) : AFTER_VALUE;
        return 0;
    }
    if (IsTokenKind(TOK_LPAREN) || IsTokenKind(TOK_COMMA)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (IsTokenKind(TOK_NUMBER)) {
        QrlFlt x = 0.0;
        if (ReadPriorNumber(token, &x) != 0)
            return 1;
        // The number goes to the first listed division that has none yet, so the list follows the
        // order of the divisions.
        int d = 0;
        while (d < ActiveDivisionBound() && (IsListed(d) == 0 || prsetArgCount[d] == 1))
            d++;
        if (d == ActiveDivisionBound()) {
            PrintMessage("%s   Could not find first ratemultiplier partition\n", messageIndent);
            return 1;
        }
        if (x < DIRICHLET_MIN || x > DIRICHLET_MAX) {
            PrintMessage("%s   Ratemultiplier Dirichlet parameter %lf out of range\n", messageIndent, x);
            return 1;
        }
        *RateDirichlet(d) = x;
        prsetArgCount[d] = 1;
        // A comma is required while a listed division still waits and a closing parenthesis once
        // none does, so the list can be neither too short nor too long.
        int more = 0;
        for (int e = d + 1; e < ActiveDivisionBound(); e++)
            if (IsListed(e) == 1 && prsetArgCount[e] == 0)
                more = 1;
        expectedTokens = TokenBit(more ? TOK_COMMA : TOK_RPAREN);
        return 0;
    }
    if (IsTokenKind(TOK_RPAREN)) {
        // Counts the divisions that took a number, first to place the commas between the values
        // and then to find the last division in the sentence below.
        int given = 0;
        for (int d = 0; d < ActiveDivisionBound(); d++) {
            if (prsetArgCount[d] != 1)
                continue;
            if (given == 0)
                PrintMessage("%s   Setting Ratepr to Dirichlet(%1.2f", messageIndent, *RateDirichlet(d));
            else
                PrintMessage(",%1.2f", *RateDirichlet(d));
            given++;
        }
        if (numActiveDivisions == 1) {
            PrintMessage(")\n");
        } else {
            PrintMessage(") for partition");
            if (given > 1)
                PrintMessage("s");
            // For three divisions this prints 1, 2, and 3; for two it prints 1, and 2.
            int k = 0;
            for (int d = 0; d < ActiveDivisionBound(); d++) {
                if (prsetArgCount[d] != 1)
                    continue;
                k++;
                PrintMessage(k == 1 ? " %d" : k < given ? ", %d" : ", and %d", d + 1);
            }
            PrintMessage("\n");
        }
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

// Log weights of Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev, Cprev,
// Vt and Blossum, in the order of aamodelprMixed.
constexpr int NUM_MIXED_ITEMS = NUM_FIXED_AAMODELS;

// ORDER MATTERS: a prefix takes the first model that it agrees with.
const char *const aaModelNames[] = {"Poisson", "Equalin", "Jones", "Dayhoff", "Mtrev", "Mtmam",
                                    "Wag",     "Rtrev",   "Cprev", "Vt",      "Blossum", "Gtr"};

// What has been read of one Aamodelpr value. It starts afresh at the equals sign, since a command
// given up halfway could leave a partial list behind.
struct AamodelprState {
    QrlFlt mixture[NUM_MIXED_ITEMS] = {};  // log prior probabilities
    // The items read so far and the next free slot of mixture.
    int count = 0;
    // Separates the first name, Fixed or Mixed, from the names inside the list.
    int wordRead = 0;
    int wordFixed = 0;
    int expStage = 0;  // 0 none; 1 "Exponential" read; 2 its "(" read; 3 its number read
    int minus = 0;
};
HalfRead<AamodelprState> aa;

// Reads the model name inside Fixed(...) and stores it in aamodel of each targeted division.
int ReadAamodelName(const char *token) {
    const char *model = nullptr;
    // The loop runs to the end, but the nullptr test keeps the first match.
    for (const char *name : aaModelNames)
        if (model == nullptr && CompareNames(token, name) != 0)
            model = name;
    if (model == nullptr) {
        PrintMessage("%s   Invalid amino acid model\n", messageIndent);
        return 1;
    }
    const PriorDescription &aamodel = DescribePrior(PRIOR_AAMODEL);
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, aamodel.dataTypes) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        if (!IsSameWord(m.*aamodel.word, "Fixed")) {
            PrintMessage("%s   You cannot assign an amino acid matrix for mixed models\n", messageIndent);
            return 1;
        }
        CopyWord(m.aamodel, MODEL_WORD_SIZE, model);
        char text[SETTING_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Setting Aamodelpr to Fixed(%s)", model);
        ReportPriorSetting(d, text);
    }
    expectedTokens = TokenBit(TOK_RPAREN);
    return 0;
}

// Asked before each item begins, so that writes at mixture[count] stay inside the ten slots. An
// Exponential item is tested at its name and its number is then stored without a second test.
int TooManyMixtureItems() {
    if (aa.count < NUM_MIXED_ITEMS)
        return 0;
    PrintMessage("%s   Too many arguments in Aamodelpr\n", messageIndent);
    return 1;
}

// A name has one of three meanings here: the distribution word if none has been read, a model
// under Fixed, or the word Exponential under Mixed.
int ReadAamodelprName(const char *token) {
    if (aa.wordRead == 0) {
        char word[MATCHED_VALUE_SIZE];
        if (MatchArgument(token, word) != 0) {
            PrintMessage("%s   Invalid Aamodelpr argument\n", messageIndent);
            return 1;
        }
        aa.wordRead = 1;
        aa.wordFixed = IsSameWord(word, "Fixed");
        const PriorDescription &aamodel = DescribePrior(PRIOR_AAMODEL);
        for (int d = 0; d < ActiveDivisionBound(); d++) {
            if (IsPriorTarget(d, aamodel.dataTypes) == 0)
                continue;
            CopyWord(divisionModels[d].*aamodel.word, MODEL_WORD_SIZE, word);
            // Fixed is reported later, together with its model name.
            if (aa.wordFixed == 0) {
                char text[SETTING_TEXT_SIZE];
                std::snprintf(text, sizeof text, "Setting Aamodelpr to %s", word);
                ReportPriorSetting(d, text);
            }
        }
        // Mixed may end here and leave the stored probabilities as they are, while Fixed must go
        // on to name a model.
        expectedTokens = TokenBit(TOK_LPAREN) | (aa.wordFixed ? 0 : AFTER_VALUE);
        return 0;
    }
    if (aa.wordFixed == 1)
        return ReadAamodelName(token);
    if (CompareNames(token, "Exponential") == 0) {
        PrintMessage("%s   Invalid argument \"%s\"\n", messageIndent, token);
        return 1;
    }
    if (TooManyMixtureItems() != 0)
        return 1;
    aa.expStage = 1;
    expectedTokens = TokenBit(TOK_LPAREN);
    return 0;
}

int ReadAamodelprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        aa = AamodelprState{};
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME))
        return ReadAamodelprName(token);
    if (IsTokenKind(TOK_LPAREN)) {
        // Two kinds of parenthesis arrive here. Right after Exponential it opens that item and a
        // dash is allowed, since a log probability is usually negative; otherwise it opens the
        // list itself.
        if (aa.expStage == 1) {
            aa.expStage = 2;
            expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_DASH);
        } else {
            expectedTokens = aa.wordFixed ? TokenBit(TOK_NAME) : TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
        }
        return 0;
    }
    if (IsTokenKind(TOK_DASH)) {
        aa.minus = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (IsTokenKind(TOK_COMMA)) {
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NUMBER)) {
        QrlFlt x = 0.0;
        if (ReadPriorNumber(token, &x) != 0)
            return 1;
        // An item of the form Exponential(-0.693) is stored as -0.693. The plain item 0.5 takes
        // the path below and ends at nearly the same value, ln 0.5.
        if (aa.expStage == 2) {
            // Exponential(x) gives the log prior probability itself.
            aa.mixture[aa.count++] = aa.minus == 1 ? -x : x;
            aa.minus = 0;
            aa.expStage = 3;
            expectedTokens = TokenBit(TOK_RPAREN);
            return 0;
        }
        if (TooManyMixtureItems() != 0)
            return 1;
        aa.mixture[aa.count++] = x <= SMALLEST_MODEL_PROB ? LOG_OF_NO_PROB : std::log(x);
        expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_RPAREN);
        return 0;
    }
    if (IsTokenKind(TOK_RPAREN)) {
        // This parenthesis closes only the Exponential item, so the list may go on with a comma or
        // close with another parenthesis.
        if (aa.expStage == 3) {
            aa.expStage = 0;
            expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_RPAREN);
            return 0;
        }
        if (aa.wordFixed == 0) {
            // All ten weights are required. More are refused as they arrive and fewer are refused
            // here, so a division never receives part of a list.
            if (aa.count < NUM_MIXED_ITEMS) {
                PrintMessage("%s   Too few arguments in Aamodelpr\n", messageIndent);
                return 1;
            }
            const PriorDescription &aamodel = DescribePrior(PRIOR_AAMODEL);
            for (int d = 0; d < ActiveDivisionBound(); d++) {
                if (IsPriorTarget(d, aamodel.dataTypes) == 0)
                    continue;
                DivisionModel &m = divisionModels[d];
                if (IsSameWord(m.*aamodel.word, "Fixed")) {
                    PrintMessage("%s   You cannot assign model prior probabilities for a fixed amino acid "
                                 "model\n",
                                 messageIndent);
                    return 1;
                }
                QrlFlt *mixed = PriorNumbers(m, PRIOR_AAMODEL, "Mixed");
                for (int i = 0; i < NUM_MIXED_ITEMS; i++)
                    mixed[i] = aa.mixture[i];
            }
        }
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

// Ties an option name to the function that reads all of its tokens.
struct PrsetGrammar {
    const char *parmName;
    int (*read)(const char *token);
};

// DoPrsetParm searches these before the PriorOption tables. That order matters for Symdirihyperpr,
// which has a row in both and would lose Infinity if the shared grammar took it first.
const PrsetGrammar ownGrammars[] = {
    {"Applyto", ReadApplytoToken},         {"Seqerror", ReadSeqerrorToken},
    {"Revmatpr", ReadRevmatprToken},       {"Statefreqpr", ReadStatefreqprToken},
    {"Symdirihyperpr", ReadSymdirihyperprToken}, {"Ratepr", ReadRateprToken},
    {"Aamodelpr", ReadAamodelprToken},     {"Topologypr", ReadTopologyprToken},
    {"Brlenspr", ReadBrlensprToken},       {"Sampleprob", ReadSampleprobToken},
};

} // namespace

// Tests for equality, not for a bit within a mask, so it holds only while expectedTokens is
// exactly the kind of the current token. A reader must therefore ask before it stores the mask of
// the next tokens.
int IsTokenKind(int kind) { return expectedTokens == TokenBit(kind); }

// Clears all divisions and not just the listed ones, because the Ratepr report goes by the counts
// alone.
void ClearPriorArgCounts() {
    for (int &count : prsetArgCount)
        count = 0;
}

// A target is an active division that is listed and whose data type the prior reaches. The range
// test comes first because the other two index arrays by d.
int IsPriorTarget(int d, int dataTypes) {
    if (d < 0 || d >= ActiveDivisionBound() || IsListed(d) == 0)
        return 0;
    return PriorReachesType(dataTypes, divisionModels[d].dataType);
}

// Naming the division would say nothing when there is only one and no Applyto list was given.
int PriorSettingNamesDivision() { return CountApplytoParts() != 0 || numActiveDivisions != 1; }

void ReportPriorSetting(int d, const char *text) {
    if (PriorSettingNamesDivision() == 1)
        PrintMessage("%s   %s for partition %d\n", messageIndent, text, d + 1);
    else
        PrintMessage("%s   %s\n", messageIndent, text);
}

// Prints its own message on failure, so callers simply return 1.
int ReadPriorNumber(const char *token, QrlFlt *x) {
    if (ParseRealNumber(token, x) != 0) {
        PrintMessage("%s   Could not read \"%s\" as a number\n", messageIndent, token);
        return 1;
    }
    return 0;
}

int CheckUniformOrder(const QrlFlt *v) {
    if (v[0] >= v[1]) {
        PrintMessage("%s   Lower value for uniform should be greater than upper value\n", messageIndent);
        return 1;
    }
    return 0;
}

// The grammar shared by the options in the PriorOption tables. Shapepr=Fixed(2) passes through it
// as equals sign, word, opening parenthesis, number and closing parenthesis, one call each. The
// word and the number do the storing; the other tokens only set what may come next.
int ReadDistributionToken(const PriorOption &option, const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        reading.distributionStage = STAGE_WORD;
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME))
        return ReadPriorWord(option, token);
    if (IsTokenKind(TOK_LPAREN)) {
        reading.distributionStage = STAGE_LIST;
        reading.minusPending = 0;
        expectedTokens = NumberMask(option);
        return 0;
    }
    if (IsTokenKind(TOK_DASH)) {
        reading.minusPending = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (IsTokenKind(TOK_NUMBER))
        return ReadPriorValue(option, token);
    if (IsTokenKind(TOK_COMMA)) {
        expectedTokens = NumberMask(option);
        return 0;
    }
    if (IsTokenKind(TOK_RPAREN)) {
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

// Called once for each token of an option's value. Any result of BeginModelParm other than
// MODEL_PARM_GOES_ON is handed straight back and the token is not read.
int DoPrsetParm(const char *parmName, const char *token) {
    int begun = BeginModelParm();
    if (begun != MODEL_PARM_GOES_ON)
        return begun;
    for (const PrsetGrammar &grammar : ownGrammars)
        if (IsSameWord(grammar.parmName, parmName))
            return grammar.read(token);
    // The options of this file come before the clock priors, and a name found in neither is
    // refused.
    const PriorOption *option = FindSubstitutionPrior(parmName);
    if (option == nullptr)
        option = FindClockPrior(parmName);
    if (option == nullptr)
        return 1;
    return ReadDistributionToken(*option, token);
}

// Stores nothing, since DoPrsetParm has already written each setting as its tokens came in.
int DoPrset() {
    PrintApplytoReport("prior");
    return 0;
}
