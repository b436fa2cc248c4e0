/*
 * Reads the values of the Prset options for topology, branch lengths and the clock tree, one token
 * per call. A reader tests expectedTokens to learn the kind of the token in hand, acts on it, and
 * sets expectedTokens to the kinds that may follow; a return of 1 refuses the token. What must
 * survive between calls sits in reading and in prsetArgCount, so the tokens have to arrive in
 * written order, starting with "=". Accepted words and values go straight into the entries of
 * divisionModels that IsPriorTarget selects. Priors with numbers in parentheses are mostly data
 * here: tables of messages and checks that ReadDistributionToken works through.
 */
#include "model/prset_tree_priors.h"

#include <cstdio>

#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "model/division_list.h"

namespace {

// Largest lower bound still taken as zero: 0.000001 passes CheckBrlensUniform, 0.00001 is refused.
constexpr QrlFlt BRLENS_UNIFORM_MIN_LIMIT = 0.000001;
constexpr int SETTING_TEXT_SIZE = 200;


// Follows the convention of the checks in PriorWordRules, where 1 means refused. The comparison is
// exact, so a tiny value such as 1e-9 passes.
int CheckNotZero(QrlFlt x, const char *what) {
    if (x == 0.0) {
        PrintMessage("%s   %s cannot be fixed to 0.0\n", messageIndent, what);
        return 1;
    }
    return 0;
}

// A checkEach function receives the number alone, so each of these wrappers supplies the name that
// the message needs. Extinctionpr and Growthpr have no such check in their Fixed rules, which lets
// Fixed(0) through for them.
int CheckSpeciationFixed(QrlFlt x) { return CheckNotZero(x, "Speciation rate"); }
int CheckThetaFixed(QrlFlt x) { return CheckNotZero(x, "Theta"); }
int CheckCalwaitFixed(QrlFlt x) { return CheckNotZero(x, "Clock waiting time"); }

// The moves treat the upper bound as the longest branch allowed and the
// lower one as (nearly) 0.
int CheckBrlensUniform(const QrlFlt *v) {
    if (v[0] > BRLENS_UNIFORM_MIN_LIMIT) {
        PrintMessage("%s   Lower value for uniform must equal 0.0\n", messageIndent);
        return 1;
    }
    return CheckUniformOrder(v);
}

// ORDER MATTERS: each option's rules follow the words of its description.
constexpr PriorOption clockPriors[] = {
    {PRIOR_SPECIATION, "Speciationpr", "Speciationpr",
     {{"Setting Speciationpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Speciationpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Speciationpr to Fixed(%1.2lf)", nullptr, nullptr, CheckSpeciationFixed, nullptr}},
     nullptr, 0, 0},
    {PRIOR_EXTINCTION, "Extinctionpr", "Extinctionpr",
     {{"Setting Extinctionpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Extinctionpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Extinctionpr to Fixed(%1.2lf)", nullptr, nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
    {PRIOR_THETA, "Thetapr", "Thetapr",
     {{"Setting Thetapr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Thetapr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Thetapr to Fixed(%1.2lf)", nullptr, nullptr, CheckThetaFixed, nullptr}},
     nullptr, 0, 0},
    {PRIOR_GROWTH, "Growthpr", "Growthpr",
     {{"Setting Growthpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Growthpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Growthpr to Fixed(%1.2lf)", nullptr, nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
    {PRIOR_CALWAIT, "Calwaitpr", "Calwaitpr",
     {{"Setting Calwaitpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Setting Calwaitpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Setting Calwaitpr to Fixed(%1.2lf)", nullptr, nullptr, CheckCalwaitFixed, nullptr}},
     nullptr, 0, 0},
};

// The numbers after Brlenspr=Unconstrained:<word>, read by each division's
// unconstrainedpr.
constexpr PriorOption unconstrainedBrlens = {
    PRIOR_UNCONSTRAINED_BRLENS, "Brlenspr", "Brlenspr",
    {{"Setting Brlenspr to Unconstrained:Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckBrlensUniform},
     {"Setting Brlenspr to Unconstrained:Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr}},
    nullptr, 0, 0};

// Runs at compile time through the assertion below. A table entry whose rules do not match the
// words of its description in number, or whose word takes more than MAX_WORD_VALUES numbers, stops
// the build instead of misreading a command. A new table outside clockPriors must be added here to
// be checked.
constexpr int FitAll() {
    for (const PriorOption &option : clockPriors)
        if (FitsDistributionGrammar(option) == 0)
            return 0;
    return FitsDistributionGrammar(unconstrainedBrlens);
}
static_assert(FitAll() == 1);

// What this Prset command has read of Topologypr and Brlenspr.
struct TreePriorReading {
    // Needed because constraint names inside the parentheses are names too; the token kind alone
    // cannot tell them from the distribution word.
    int topologyAwaitsWord = 0; // the next name is the distribution word
    int brlensAwaitsWord = 0;
    // The word before the colon, kept because it decides which words are valid after the colon.
    char brlensFamily[MODEL_WORD_SIZE] = "";
};
HalfRead<TreePriorReading> reading;

// ---- Topologypr ---------------------------------------------------------

// Constraint flags live in prsetArgCount while the list is read; a number
// up to constraintCount must fit both rows.
static_assert(MAX_SETS <= MAX_MODEL_CONSTRAINTS && MAX_MODEL_CONSTRAINTS <= MAX_DIVISIONS);

// A function, so that the count is fetched when it is asked for and not frozen when constraintList
// is initialised.
int ConstraintCount() { return constraintCount; }

// Turns a name into its position, counted from 1, and marks the flag one lower: the third
// constraint sets flags[2]. Naming a constraint twice sets the same flag again, so it still counts
// once.
int ReadConstraintName(const char *token, int *flags) {
    // A dash has opened a range, and a range can only end in a number.
    if (listSawDash == 1) {
        PrintMessage("%s   Expecting a number\n", messageIndent);
        return 1;
    }
    int index = 0;
    // The index is checked against the row size as well, since it is used to write into flags.
    if (constraintNames == nullptr || FindNameInList(token, constraintNames, &index) != 0 || index < 1 ||
        index > MAX_MODEL_CONSTRAINTS) {
        PrintMessage("%s   Could not find constraint named %s\n", messageIndent, token);
        return 1;
    }
    flags[index - 1] = 1;
    // A dash is not offered after a name, so a name cannot start a range either.
    expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_RPAREN);
    return 0;
}

const NumberListKind constraintList = {ConstraintCount,
                                       "No constraints have been defined",
                                       "Could not read \"%s\" as a whole number",
                                       "Constraint number must be at least 1",
                                       "Constraint number is too large",
                                       ReadConstraintName,
                                       TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME)};

int ReadTopologyWord(const char *token) {
    char word[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, word) != 0) {
        PrintMessage("%s   Invalid Topologypr argument\n", messageIndent);
        return 1;
    }
    // From here on, names belong to the constraint list and must reach ReadNumberListToken.
    reading.topologyAwaitsWord = 0;
    int constrained = IsSameWord(word, "Constraints");
    const PriorDescription &topology = DescribePrior(PRIOR_TOPOLOGY);
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, topology.dataTypes) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        CopyWord(m.*topology.word, MODEL_WORD_SIZE, word);
        // Only Constraints clears the stored flags; choosing Uniform leaves the earlier ones in
        // place beside the new word.
        if (constrained)
            for (int &flag : m.topologyprConstraints)
                flag = 0;
        char text[SETTING_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Setting Topologypr to %s", word);
        ReportPriorSetting(d, text);
    }
    expectedTokens = constrained ? TokenBit(TOK_LPAREN) : AFTER_VALUE;
    return 0;
}

// Copies the finished list into every target division. After Constraints(1,3) entries 0 and 2 of
// prsetArgCount are 1, so chosen is 2 and each target gets those two flags and that count.
int CloseConstraintList() {
    int chosen = 0;
    for (int k = 0; k < MAX_MODEL_CONSTRAINTS; k++)
        chosen += prsetArgCount[k] == 1;
    // An empty list is stored before it is refused, so that the count
    // agrees with the flags that the word has already cleared.
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, DescribePrior(PRIOR_TOPOLOGY).dataTypes) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        for (int k = 0; k < MAX_MODEL_CONSTRAINTS; k++)
            m.topologyprConstraints[k] = prsetArgCount[k] == 1;
        m.numTopologyprConstraints = chosen;
    }
    if (chosen == 0) {
        PrintMessage("%s   No constraints have been defined\n", messageIndent);
        return 1;
    }
    expectedTokens = AFTER_VALUE;
    return 0;
}

// ---- Brlenspr -----------------------------------------------------------

int ReadBrlensFamily(const char *token) {
    char word[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, word) != 0) {
        PrintMessage("%s   Invalid Brlenspr argument\n", messageIndent);
        return 1;
    }
    reading.brlensAwaitsWord = 0;
    // With this copy ReadBrlensSubword need not look for a target division to learn the family.
    CopyWord(reading.brlensFamily, MODEL_WORD_SIZE, word);
    const PriorDescription &brlens = DescribePrior(PRIOR_BRLENS);
    // Nothing is reported yet, because the setting is complete only after the word behind the
    // colon, or after its numbers.
    for (int d = 0; d < ActiveDivisionBound(); d++)
        if (IsPriorTarget(d, brlens.dataTypes) == 1)
            CopyWord(divisionModels[d].*brlens.word, MODEL_WORD_SIZE, word);
    expectedTokens = TokenBit(TOK_COLON);
    return 0;
}

// The first word of choices that the token agrees with over the shorter
// length, or nullptr.
const char *AgreeingWord(const char *token, const char *const *choices, int count) {
    // Agreement works both ways: "Birth" gives Birthdeath and "Uniformly" gives Uniform. The words
    // within each list used here start with different letters, so their order does not affect the
    // choice.
    for (int i = 0; i < count; i++)
        if (CompareNames(token, choices[i]) != 0)
            return choices[i];
    return nullptr;
}

int ReadBrlensSubword(const char *token) {
    static const char *const unconstrainedWords[] = {"Uniform", "Exponential"};
    static const char *const clockWords[] = {"Uniform", "Birthdeath", "Coalescence"};
    // Any family other than Clock is handled as unconstrained.
    int clock = IsSameWord(reading.brlensFamily, "Clock");
    // The counts must match the lengths of the two arrays above.
    const char *word = clock ? AgreeingWord(token, clockWords, 3) : AgreeingWord(token, unconstrainedWords, 2);
    if (word == nullptr) {
        PrintMessage("%s   Do not understand %s\n", messageIndent, token);
        return 1;
    }
    // This word is read outside the distribution grammar, so the count of numbers received has to
    // be reset here before ReadDistributionToken takes over at "(". Counts left from an earlier
    // prior would otherwise be taken as numbers of this one.
    ClearPriorArgCounts();
    const PriorDescription &form = DescribePrior(clock ? PRIOR_CLOCK_BRLENS : PRIOR_UNCONSTRAINED_BRLENS);
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, form.dataTypes) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        CopyWord(m.*form.word, MODEL_WORD_SIZE, word);
        // The message for an unconstrained form includes its numbers, so it comes from the rules
        // in unconstrainedBrlens.
        if (clock == 0)
            continue;
        char text[SETTING_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Setting Brlenspr to Clock:%s", word);
        ReportPriorSetting(d, text);
    }
    // Clock forms take no numbers and end here, whereas unconstrained ones go on to their
    // parentheses.
    expectedTokens = clock ? AFTER_VALUE : TokenBit(TOK_LPAREN);
    return 0;
}

} // namespace

int ReadTopologyprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        reading.topologyAwaitsWord = 1;
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME) && reading.topologyAwaitsWord == 1)
        return ReadTopologyWord(token);
    // Must be noted before the call below, which moves expectedTokens on to the next token.
    int closing = IsTokenKind(TOK_RPAREN);
    if (ReadNumberListToken(token, prsetArgCount, constraintList) != 0)
        return 1;
    return closing ? CloseConstraintList() : 0;
}

// For Unconstrained:Exponential(10), "=" raises brlensAwaitsWord, the first name goes to
// ReadBrlensFamily, which lowers it, and the second name therefore goes to ReadBrlensSubword. The
// parentheses and the 10 fall through to the distribution grammar.
int ReadBrlensprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        reading.brlensAwaitsWord = 1;
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME))
        return reading.brlensAwaitsWord == 1 ? ReadBrlensFamily(token) : ReadBrlensSubword(token);
    if (IsTokenKind(TOK_COLON)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    // Only the unconstrained forms reach "(": the clock forms end at their word.
    return ReadDistributionToken(unconstrainedBrlens, token);
}

int ReadSampleprobToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    QrlFlt x = 0.0;
    if (ReadPriorNumber(token, &x) != 0)
        return 1;
    // The range is open at 0 and closed at 1: exactly 1 is accepted, exactly 0 is not.
    if (x <= 0.0 || x > 1.0) {
        PrintMessage("%s   Invalid Sampleprob argument (should be between 0 and 1)\n", messageIndent);
        return 1;
    }
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, PRIOR_ANY_TYPE) == 0)
            continue;
        divisionModels[d].sampleprob = x;
        char text[SETTING_TEXT_SIZE];
        // Only the message is rounded; 0.004 is shown as 0.00 but stored in full.
        std::snprintf(text, sizeof text, "Setting Sampleprob to %1.2lf", x);
        ReportPriorSetting(d, text);
    }
    expectedTokens = AFTER_VALUE;
    return 0;
}

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// does not own it.
const PriorOption *FindClockPrior(const char *parmName) {
    for (const PriorOption &option : clockPriors)
        if (IsSameWord(DescribePrior(option.prior).name, parmName))
            return &option;
    return nullptr;
}
