#include "model/prset_tree_priors.h"

#include <cstdio>
#include <cstring>

#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "model/division_list.h"

namespace {

constexpr QrlFlt BRLENS_UNIFORM_MIN_LIMIT = 0.000001;
constexpr int SETTING_TEXT_SIZE = 200;


int CheckNotZero(QrlFlt x, const char *what) {
    if (x == 0.0) {
        PrintMessage("%s   %s cannot be fixed to 0.0\n", messageIndent, what);
        return 1;
    }
    return 0;
}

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

// ORDER MATTERS: each option's words are in the order of its value list.
const PriorOption clockPriors[] = {
    {"Speciationpr", "Speciationpr", "Speciationpr", PRIOR_ANY_TYPE, &DivisionModel::speciationpr, 3,
     {{"Uniform", 2, [](DivisionModel &m) { return m.speciationprUniform; },
       "Setting Speciationpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Exponential", 1, [](DivisionModel &m) { return &m.speciationprExponential; },
       "Setting Speciationpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Fixed", 1, [](DivisionModel &m) { return &m.speciationprFixed; }, "Setting Speciationpr to Fixed(%1.2lf)",
       nullptr, nullptr, CheckSpeciationFixed, nullptr}},
     nullptr, 0, 0},
    {"Extinctionpr", "Extinctionpr", "Extinctionpr", PRIOR_ANY_TYPE, &DivisionModel::extinctionpr, 3,
     {{"Uniform", 2, [](DivisionModel &m) { return m.extinctionprUniform; },
       "Setting Extinctionpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Exponential", 1, [](DivisionModel &m) { return &m.extinctionprExponential; },
       "Setting Extinctionpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Fixed", 1, [](DivisionModel &m) { return &m.extinctionprFixed; }, "Setting Extinctionpr to Fixed(%1.2lf)",
       nullptr, nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
    {"Thetapr", "Thetapr", "Thetapr", PRIOR_ANY_TYPE, &DivisionModel::thetapr, 3,
     {{"Uniform", 2, [](DivisionModel &m) { return m.thetaprUniform; }, "Setting Thetapr to Uniform(%1.2lf,%1.2lf)",
       nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Exponential", 1, [](DivisionModel &m) { return &m.thetaprExponential; },
       "Setting Thetapr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Fixed", 1, [](DivisionModel &m) { return &m.thetaprFixed; }, "Setting Thetapr to Fixed(%1.2lf)", nullptr,
       nullptr, CheckThetaFixed, nullptr}},
     nullptr, 0, 0},
    {"Growthpr", "Growthpr", "Growthpr", PRIOR_ANY_TYPE, &DivisionModel::growthpr, 3,
     {{"Uniform", 2, [](DivisionModel &m) { return m.growthprUniform; },
       "Setting Growthpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Exponential", 1, [](DivisionModel &m) { return &m.growthprExponential; },
       "Setting Growthpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Fixed", 1, [](DivisionModel &m) { return &m.growthprFixed; }, "Setting Growthpr to Fixed(%1.2lf)", nullptr,
       nullptr, nullptr, nullptr}},
     nullptr, 0, 0},
    {"Calwaitpr", "Calwaitpr", "Calwaitpr", PRIOR_ANY_TYPE, &DivisionModel::calwaitpr, 3,
     {{"Uniform", 2, [](DivisionModel &m) { return m.calwaitprUniform; },
       "Setting Calwaitpr to Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckUniformOrder},
      {"Exponential", 1, [](DivisionModel &m) { return &m.calwaitprExponential; },
       "Setting Calwaitpr to Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr},
      {"Fixed", 1, [](DivisionModel &m) { return &m.calwaitprFixed; }, "Setting Calwaitpr to Fixed(%1.2lf)",
       nullptr, nullptr, CheckCalwaitFixed, nullptr}},
     nullptr, 0, 0},
};

// The numbers after Brlenspr=Unconstrained:<word>, read by each division's
// unconstrainedpr.
const PriorOption unconstrainedBrlens = {
    "Brlenspr", "Brlenspr", "Brlenspr", PRIOR_ANY_TYPE, &DivisionModel::unconstrainedpr, 2,
    {{"Uniform", 2, [](DivisionModel &m) { return m.brlensprUniform; },
      "Setting Brlenspr to Unconstrained:Uniform(%1.2lf,%1.2lf)", nullptr, nullptr, nullptr, CheckBrlensUniform},
     {"Exponential", 1, [](DivisionModel &m) { return &m.brlensprExponential; },
      "Setting Brlenspr to Unconstrained:Exponential(%1.2lf)", nullptr, "Exponential", nullptr, nullptr}},
    nullptr, 0, 0};

// ---- Topologypr ---------------------------------------------------------

int topologyAwaitsWord = 0;  // the next name is the distribution word

// Constraint flags live in prsetArgCount while the list is read; a number
// up to constraintCount must fit both rows.
static_assert(MAX_SETS <= MAX_MODEL_CONSTRAINTS && MAX_MODEL_CONSTRAINTS <= MAX_DIVISIONS);
void MarkConstraints(int from, int to) {
    for (int k = from; k <= to; k++)
        prsetArgCount[k - 1] = 1;
}

int ReadConstraintNumber(const char *token) {
    int n = 0;
    if (ReadWholeNumberToken(token, &n) != 0) {
        PrintMessage("%s   Could not read \"%s\" as a whole number\n", messageIndent, token);
        return 1;
    }
    if (constraintCount == 0) {
        PrintMessage("%s   No constraints have been defined\n", messageIndent);
        return 1;
    }
    if (n > constraintCount) {
        PrintMessage("%s   Constraint number is too large\n", messageIndent);
        return 1;
    }
    if (n < 1) {
        PrintMessage("%s   Constraint number must be at least 1\n", messageIndent);
        return 1;
    }
    if (listFrom == -1) {
        listFrom = n;
        listSawComma = 0;
    } else if (listSawDash == 1 && listSawComma == 0) {
        MarkConstraints(listFrom, n);  // nothing when n < listFrom
        listFrom = -1;
        listSawDash = 0;
    } else if (listSawDash == 0 && listSawComma == 1) {
        MarkConstraints(listFrom, listFrom);
        listFrom = n;
        listSawComma = 0;
    }
    expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_DASH) | TokenBit(TOK_RPAREN);
    return 0;
}

int ReadConstraintName(const char *token) {
    if (listSawDash == 1) {
        PrintMessage("%s   Expecting a number\n", messageIndent);
        return 1;
    }
    int index = 0;
    if (constraintNames == nullptr || FindNameInList(token, constraintNames, &index) != 0 || index < 1 ||
        index > MAX_MODEL_CONSTRAINTS) {
        PrintMessage("%s   Could not find constraint named %s\n", messageIndent, token);
        return 1;
    }
    MarkConstraints(index, index);
    expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_RPAREN);
    return 0;
}

int ReadTopologyWord(const char *token) {
    char word[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, word) != 0) {
        PrintMessage("%s   Invalid Topologypr argument\n", messageIndent);
        return 1;
    }
    topologyAwaitsWord = 0;
    int constrained = std::strcmp(word, "Constraints") == 0;
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, PRIOR_ANY_TYPE) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        CopyPriorWord(m.topologypr, word);
        if (constrained)
            for (int &flag : m.topologyprConstraints)
                flag = 0;
        char text[SETTING_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Setting Topologypr to %s", word);
        ReportPriorSetting(d, text);
    }
    expectedTokens = constrained ? TokenBit(TOK_LPAREN) : AFTER_PRIOR_OPTION;
    return 0;
}

int CloseConstraintList() {
    if (listFrom != -1)
        MarkConstraints(listFrom, listFrom);
    listFrom = -1;
    int chosen = 0;
    for (int k = 0; k < MAX_MODEL_CONSTRAINTS; k++)
        chosen += prsetArgCount[k] == 1;
    // An empty list is stored before it is refused, so that the count
    // agrees with the flags that the word has already cleared.
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, PRIOR_ANY_TYPE) == 0)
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
    expectedTokens = AFTER_PRIOR_OPTION;
    return 0;
}

// ---- Brlenspr -----------------------------------------------------------

int brlensAwaitsWord = 0;
char brlensFamily[MODEL_WORD_SIZE];

int ReadBrlensFamily(const char *token) {
    char word[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, word) != 0) {
        PrintMessage("%s   Invalid Brlenspr argument\n", messageIndent);
        return 1;
    }
    brlensAwaitsWord = 0;
    CopyPriorWord(brlensFamily, word);
    for (int d = 0; d < ActiveDivisionBound(); d++)
        if (IsPriorTarget(d, PRIOR_ANY_TYPE) == 1)
            CopyPriorWord(divisionModels[d].brlenspr, word);
    expectedTokens = TokenBit(TOK_COLON);
    return 0;
}

// The first word of choices that the token agrees with over the shorter
// length, or nullptr.
const char *AgreeingWord(const char *token, const char *const *choices, int count) {
    for (int i = 0; i < count; i++)
        if (CompareNames(token, choices[i]) != 0)
            return choices[i];
    return nullptr;
}

int ReadBrlensSubword(const char *token) {
    static const char *const unconstrainedWords[] = {"Uniform", "Exponential"};
    static const char *const clockWords[] = {"Uniform", "Birthdeath", "Coalescence"};
    int clock = std::strcmp(brlensFamily, "Clock") == 0;
    const char *word = clock ? AgreeingWord(token, clockWords, 3) : AgreeingWord(token, unconstrainedWords, 2);
    if (word == nullptr) {
        PrintMessage("%s   Do not understand %s\n", messageIndent, token);
        return 1;
    }
    ClearPriorArgCounts();
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, PRIOR_ANY_TYPE) == 0)
            continue;
        DivisionModel &m = divisionModels[d];
        if (clock == 0) {
            CopyPriorWord(m.unconstrainedpr, word);
            continue;
        }
        CopyPriorWord(m.clockpr, word);
        char text[SETTING_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Setting Brlenspr to Clock:%s", word);
        ReportPriorSetting(d, text);
    }
    expectedTokens = clock ? AFTER_PRIOR_OPTION : TokenBit(TOK_LPAREN);
    return 0;
}

} // namespace

int ReadTopologyprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        topologyAwaitsWord = 1;
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME))
        return topologyAwaitsWord == 1 ? ReadTopologyWord(token) : ReadConstraintName(token);
    if (IsTokenKind(TOK_LPAREN)) {
        ClearPriorArgCounts();
        listFrom = -1;
        listSawDash = 0;
        listSawComma = 0;
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NUMBER))
        return ReadConstraintNumber(token);
    if (IsTokenKind(TOK_COMMA)) {
        listSawComma = 1;
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_DASH)) {
        listSawDash = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (IsTokenKind(TOK_RPAREN))
        return CloseConstraintList();
    return 1;
}

int ReadBrlensprToken(const char *token) {
    if (IsTokenKind(TOK_EQUALS)) {
        brlensAwaitsWord = 1;
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (IsTokenKind(TOK_NAME))
        return brlensAwaitsWord == 1 ? ReadBrlensFamily(token) : ReadBrlensSubword(token);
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
    if (x <= 0.0 || x > 1.0) {
        PrintMessage("%s   Invalid Sampleprob argument (should be between 0 and 1)\n", messageIndent);
        return 1;
    }
    for (int d = 0; d < ActiveDivisionBound(); d++) {
        if (IsPriorTarget(d, PRIOR_ANY_TYPE) == 0)
            continue;
        divisionModels[d].sampleprob = x;
        char text[SETTING_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Setting Sampleprob to %1.2lf", x);
        ReportPriorSetting(d, text);
    }
    expectedTokens = AFTER_PRIOR_OPTION;
    return 0;
}

const PriorOption *FindClockPrior(const char *parmName) {
    for (const PriorOption &option : clockPriors)
        if (std::strcmp(option.parmName, parmName) == 0)
            return &option;
    return nullptr;
}
