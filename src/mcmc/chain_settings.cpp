/*
 * Holds the settings of the Mcmc and Mcmcp commands and reads them from the command line token by
 * token. DoMcmcParm is called once for each token of an option and passes it to a table-driven
 * setter for whole numbers or to a setter of the option's own. On entry expectedTokens tells a
 * setter which kind of token it has been given, and the setter overwrites it with the kinds that
 * may follow. What must last between calls, such as the place in a list, is kept in reading and
 * tempListLen. A setter returns 0 to go on and 1 to refuse.
 */
#include "mcmc/chain_settings.h"

#include <climits>
#include <cstring>

#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/run_conditions.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"
#include "numerics/random_numbers.h"
#include "interpreter/number_tokens.h"

McmcSettings mcmcSettings;
int tempListLen = 0;

// Puts back every default. The seed is taken from mainSeed at this moment, so a later change of
// mainSeed does not reach it until the next reset.
void ResetMcmcSettings() {
    mcmcSettings.ngen = 1000000;
    mcmcSettings.samplefreq = 100;
    mcmcSettings.printfreq = 100;
    mcmcSettings.swapfreq = 1;
    mcmcSettings.nchains = 4;
    mcmcSettings.temp = 0.2;
    mcmcSettings.useTempList = 0;
    for (double &heat : mcmcSettings.tempList)
        heat = 1.0;
    std::strcpy(mcmcSettings.filename, "temp.out");
    mcmcSettings.burnin = 0;
    mcmcSettings.nperts = 0;
    std::strcpy(mcmcSettings.startingtree, "Random");
    mcmcSettings.savebrlens = 0;
    mcmcSettings.seed = mainSeed;
    mcmcSettings.reweight[0] = 0.0;
    mcmcSettings.reweight[1] = 0.0;
    mcmcSettings.reweight[2] = 1.0;
}

// The power to which heat index i raises the posterior. Without a list and with temp 0.2, indices
// 0 to 3 give 1, 0.833, 0.714 and 0.625, so index 0 is always unheated. With a list the user's
// number is taken as it is, even for index 0.
double GetChainHeat(int i) {
    if (mcmcSettings.useTempList == 1)
        return mcmcSettings.tempList[i];
    return 1.0 / (1.0 + i * mcmcSettings.temp);
}

int DoMcmcp() {
    if (RefuseWithoutMatrix() == 1)
        return 1;
    PrintMessage("%s   Successfully set chain parameters\n", messageIndent);
    return 0;
}

namespace {

// True only if the token's bit is the single one set. A setter must therefore test the kind before
// it writes the mask for the next token.
int Got(int kind) { return expectedTokens == TokenBit(kind); }

// The Mcmc or Mcmcp command being read.
struct ChainReading {
    // 1 between "(" and ")" of a Temp list: a number there is a heat of the
    // list, a number straight after "=" the heating parameter.
    int insideTempList = 0;
    int reweightItem = 0; // index of the next number inside Reweight=(...)
    // The numbers of a Reweight list wait here until ")" has checked them
    // all, so a list the parser cuts short leaves the settings as they were.
    double pendingReweight[3] = {};
};
// Outlives a single call because the parser hands over a list one token at a time.
HalfRead<ChainReading> reading;

// "=" asks for the value, of the given kind; true only when the token is that
// value. Otherwise *result is what the handler returns: 0 after "=", else 1.
bool IsValueToken(int kind, int *result) {
    *result = 1;
    if (Got(TOK_EQUALS)) {
        expectedTokens = TokenBit(kind);
        *result = 0;
        return false;
    }
    return Got(kind);
}

// A word of the option's value list, as IsValueToken; true once the canonical
// word is in value. A refusal follows the matcher's own message.
bool IsMatchedWord(const char *token, char *value, const char *refusal, int *result) {
    // On a false return *result is already right: 0 after "=", 1 for a token of another kind or
    // for a word that fails to match.
    if (!IsValueToken(TOK_NAME, result))
        return false;
    if (MatchArgument(token, value) == 0)
        return true;
    PrintMessage(refusal, messageIndent);
    return false;
}

// Whole numbers only: a token of digits and dots such as "1.5" or "1.2.3"
// must not be read as its leading digits.
int ReadWholeNumber(const char *token, int *value) {
    if (ParseWholeNumber(token, value) != 0) {
        PrintMessage("%s   Invalid number \"%s\": expecting a whole number from 0 to %d\n", messageIndent,
                     token, INT_MAX);
        return 1;
    }
    return 0;
}

int ReadRealNumber(const char *token, double *value) {
    if (ParseRealNumber(token, value) != 0) {
        PrintMessage("%s   Invalid number \"%s\"\n", messageIndent, token);
        return 1;
    }
    return 0;
}

// The whole-number options: bounds, their refusals and the setting message.
struct WholeOption {
    const char *name;
    // A pointer to member lets SetWholeOption store any of these options with the same code.
    int McmcSettings::*field;
    int minimum;
    const char *tooSmall; // nullptr: no lower bound besides 0
    int maximum;
    const char *tooLarge; // nullptr: no upper bound
    const char *setting;
};

// A null message is paired with a limit no int can pass: INT_MIN below or INT_MAX above. A new row
// with a tighter limit must bring its message, since SetWholeOption prints it without a null
// check.
const WholeOption wholeOptions[] = {
    {"Ngen", &McmcSettings::ngen, 1, "%s   Too few generations\n", INT_MAX, nullptr,
     "%s   Setting number of generations to %d\n"},
    {"Samplefreq", &McmcSettings::samplefreq, 1, "%s   Sampling chain too infrequently\n", INT_MAX, nullptr,
     "%s   Setting sample frequency to %d\n"},
    {"Printfreq", &McmcSettings::printfreq, 1, "%s   Printing to screen too infrequently\n", INT_MAX, nullptr,
     "%s   Setting print frequency to %d\n"},
    {"Swapfreq", &McmcSettings::swapfreq, 1, "%s   Swapping states too infrequently\n", INT_MAX, nullptr,
     "%s   Setting swap frequency to %d\n"},
    {"Nchains", &McmcSettings::nchains, 1, "%s   Too few chains (minimum of 1 chain)\n", MAX_CHAINS,
     "%s   Too many chains (maximum of %d chains)\n", "%s   Setting number of chains to %d\n"},
    {"Burnin", &McmcSettings::burnin, INT_MIN, nullptr, INT_MAX, nullptr, "%s   Setting chain burn-in to %d\n"},
    {"Nperts", &McmcSettings::nperts, INT_MIN, nullptr, INT_MAX, nullptr,
     "%s   Setting number of perturbations to start tree to %d\n"},
};

int SetWholeOption(const WholeOption &option, const char *token) {
    int result = 0;
    if (!IsValueToken(TOK_NUMBER, &result))
        return result;
    int value = 0;
    if (ReadWholeNumber(token, &value) == 1)
        return 1;
    // Both limits are checked before the store, so a refused number leaves the old setting.
    // Nchains=0 stops here, and a number above MAX_CHAINS stops at the next test.
    if (value < option.minimum) {
        PrintMessage(option.tooSmall, messageIndent);
        return 1;
    }
    if (value > option.maximum) {
        // The maximum is passed for the %d in the text, which the messages for numbers that are
        // too small do not have.
        PrintMessage(option.tooLarge, messageIndent, option.maximum);
        return 1;
    }
    mcmcSettings.*option.field = value;
    PrintMessage(option.setting, messageIndent, value);
    expectedTokens = AFTER_VALUE;
    return 0;
}

int SetSeed(const char *token) {
    int result = 0;
    if (!IsValueToken(TOK_NUMBER, &result))
        return result;
    int value = 0;
    if (ReadWholeNumber(token, &value) == 1)
        return 1;
    // Checked before the store, so a refused seed leaves the earlier one in force.
    if (IsUsableSeed(value) == 0) {
        PrintMessage("%s   The chain seed cannot be %d: choose a seed other than 0 and 2147483647\n",
                     messageIndent, value);
        return 1;
    }
    mcmcSettings.seed = value;
    PrintMessage("%s   Setting chain seed to %ld\n", messageIndent, static_cast<long>(value));
    expectedTokens = AFTER_VALUE;
    return 0;
}

int SetFilename(const char *token) {
    int result = 0;
    if (!IsValueToken(TOK_NAME, &result))
        return result;
    // The field must still hold the stem with the longest suffix of a run.
    if (CopyToField(mcmcSettings.filename, MAX_CHAIN_STEM_LENGTH + 1, token, "chain output file name") == 1)
        return 1;
    PrintMessage("%s   Setting chain output file name to \"%s.<p/bp/t>\"\n", messageIndent, mcmcSettings.filename);
    expectedTokens = AFTER_VALUE;
    return 0;
}

int SetStartingtree(const char *token) {
    int result = 0;
    char value[MATCHED_VALUE_SIZE];
    if (!IsMatchedWord(token, value, "%s   Invalid starting tree argument\n", &result))
        return result;
    std::strcpy(mcmcSettings.startingtree, value);
    PrintMessage("%s   Setting starting tree to \"%s\"\n", messageIndent, mcmcSettings.startingtree);
    expectedTokens = AFTER_VALUE;
    return 0;
}

int SetSavebrlens(const char *token) {
    int result = 0;
    char value[MATCHED_VALUE_SIZE];
    if (!IsMatchedWord(token, value, "%s   Invalid argument for saving branch lengths\n", &result))
        return result;
    // An exact comparison is enough because the matcher has already replaced the user's word with
    // the canonical one.
    if (std::strcmp(value, "Yes") == 0) {
        mcmcSettings.savebrlens = 1;
        PrintMessage("%s   Setting program to save branch length information\n", messageIndent);
    } else {
        mcmcSettings.savebrlens = 0;
        PrintMessage("%s   Setting program to not save branch lengths\n", messageIndent);
    }
    expectedTokens = AFTER_VALUE;
    return 0;
}

// Reads either Temp=x or Temp=(x,y,...). For Temp=(1,0.5) the calls are "=", "(", 1, ",", 0.5 and
// ")": the parenthesis turns insideTempList on, the two numbers go to tempList[0] and tempList[1],
// and the closing one ends the option. A number straight after "=" ends it at once.
int SetTemp(const char *token) {
    if (Got(TOK_EQUALS)) {
        // Every new Temp value starts its list at index 0 again, whatever the previous one left.
        tempListLen = 0;
        reading.insideTempList = 0;
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_LPAREN);
        return 0;
    }
    if (Got(TOK_LPAREN)) {
        mcmcSettings.useTempList = 1;
        reading.insideTempList = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (Got(TOK_NUMBER)) {
        double value = 0.0;
        if (reading.insideTempList == 0) {
            if (ReadRealNumber(token, &value) == 1)
                return 1;
            // The plain heat replaces an earlier list, whose heats would
            // otherwise still decide the chains.
            mcmcSettings.useTempList = 0;
            mcmcSettings.temp = value;
            PrintMessage("%s   Setting heating parameter to %lf\n", messageIndent, value);
            expectedTokens = AFTER_VALUE;
            return 0;
        }
        // Tested before the store, so the index stays below MAX_USER_HEATS.
        if (tempListLen >= MAX_USER_HEATS) {
            PrintMessage("%s   Too many user-defined temperatures (%d maximum)\n", messageIndent, MAX_USER_HEATS);
            return 1;
        }
        if (ReadRealNumber(token, &value) == 1)
            return 1;
        mcmcSettings.tempList[tempListLen++] = value;
        expectedTokens = TokenBit(TOK_RPAREN) | TokenBit(TOK_COMMA);
        return 0;
    }
    if (Got(TOK_COMMA)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (Got(TOK_RPAREN)) {
        reading.insideTempList = 0;
        PrintMessage("%s   Setting user-defined temperatures\n", messageIndent);
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

// Refuses a Reweight list and puts the settings back to 0, 0 and 1, not to their values before the
// command. It returns 1 so that callers can return its result directly; a null message means it
// prints nothing itself.
int FailReweight(const char *message) {
    if (message != nullptr)
        PrintMessage(message, messageIndent);
    mcmcSettings.reweight[0] = 0.0;
    mcmcSettings.reweight[1] = 0.0;
    mcmcSettings.reweight[2] = 1.0;
    return 1;
}

int SetReweightNumber(const char *token) {
    // Keeps the index inside the three-element arrays used below.
    if (reading.reweightItem < 0 || reading.reweightItem > 2)
        return FailReweight(nullptr);
    double value = 0.0;
    if (ReadRealNumber(token, &value) == 1)
        return FailReweight(nullptr);
    double *reweight = reading.pendingReweight;
    reweight[reading.reweightItem] = value;
    // The first two numbers are percentages from 0 to 100, and the third is an increment above 0
    // and at most 1. The number is already in the pending list by now, but that list reaches the
    // settings only at ")".
    if (reading.reweightItem < 2 && (value < 0.0 || value > 100.0))
        return FailReweight("%s   The reweighting parameter must be between 0 and 100\n");
    if (reading.reweightItem == 2 && (value <= 0.0 || value > 1.0))
        return FailReweight("%s   The reweighting increment must be between 0 and 1\n");
    // Can only be tested once the second number is in. (60,50) passes both range checks and is
    // refused here, because the sum is 110.
    if (reading.reweightItem == 1 && reweight[0] + reweight[1] > 100.0)
        return FailReweight("%s   The sum of the reweighting parameters cannot exceed 100 %%\n");
    // After the first number a comma must follow, after the second either a comma or ")", and
    // after the third only ")". A list thus has two or three numbers.
    const int nextMask[3] = {TokenBit(TOK_COMMA), TokenBit(TOK_RPAREN) | TokenBit(TOK_COMMA),
                             TokenBit(TOK_RPAREN)};
    expectedTokens = nextMask[reading.reweightItem];
    reading.reweightItem++;
    return 0;
}

int SetReweight(const char *token) {
    if (Got(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_LPAREN);
        return 0;
    }
    if (Got(TOK_LPAREN)) {
        reading.reweightItem = 0;
        // Two numbers keep the increment in force.
        std::memcpy(reading.pendingReweight, mcmcSettings.reweight, sizeof(reading.pendingReweight));
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (Got(TOK_NUMBER))
        return SetReweightNumber(token);
    if (Got(TOK_COMMA)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (Got(TOK_RPAREN)) {
        const double *reweight = reading.pendingReweight;
        // The sum check lets (100,0) through, since its total is not above 100; it is refused
        // here.
        if (reweight[0] >= 100.0)
            return FailReweight("%s   Cannot decrease weight of all characters\n");
        // The single place where a new list takes effect, with all three numbers at once.
        std::memcpy(mcmcSettings.reweight, reading.pendingReweight, sizeof(reading.pendingReweight));
        PrintMessage("%s   Setting reweighting parameter to (%1.2lf v, %1.2lf ^) increment = %1.2lf\n",
                     messageIndent, reweight[0], reweight[1], reweight[2]);
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

// For options that need more than a bounded whole number; each setter follows the same rules for
// its result and for expectedTokens.
struct SpecialOption {
    const char *name;
    int (*set)(const char *token);
};

const SpecialOption specialOptions[] = {
    {"Seed", SetSeed},       {"Temp", SetTemp},           {"Reweight", SetReweight},
    {"Filename", SetFilename}, {"Startingtree", SetStartingtree}, {"Savebrlens", SetSavebrlens},
};

} // namespace

// Called for each token of an option. The first call, for the option's own name, only asks for
// "="; the later ones go to the setter whose name equals parmName exactly, so parmName must be the
// full name as spelled in the tables. A name in neither table is refused.
int DoMcmcParm(const char *parmName, const char *token) {
    if (RefuseWithoutMatrix() == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    for (const WholeOption &option : wholeOptions)
        if (std::strcmp(parmName, option.name) == 0)
            return SetWholeOption(option, token);
    for (const SpecialOption &option : specialOptions)
        if (std::strcmp(parmName, option.name) == 0)
            return option.set(token);
    // The Pbf parameters are listed by the commands but take no value.
    return 1;
}
