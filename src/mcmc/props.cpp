/*
 * Runs an interactive menu that edits the proposals' rates and tuning values in place. DoProps
 * prints the table, reads an item number and passes it to EditItem, then starts over until the
 * user enters 0 or less or the input ends. The constant table propsItems drives both the listing
 * and the prompts, and its row order ties item n to cell n - 1 of proposalRate and proposalTuning.
 * Typed values go straight into those shared arrays and are tested only after the item's last
 * prompt, so EditItem keeps copies to put back if the input ends midway.
 */
#include "mcmc/props.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "interpreter/console.h"
#include "interpreter/output.h"
#include "mcmc/move_kinds.h"

namespace {

// 99 characters and the line feed.
constexpr size_t PROPS_LINE_BOUND = 100;

enum TuningForm { FORM_WINDOW, FORM_DIRICHLET, FORM_BETA, FORM_TUNING, FORM_EXTENSION, FORM_EXPONENTIAL };

// Indexed by TuningForm.
constexpr const char *tuningLineForms[] = {
    "%s           Sliding window size:   %1.3lf\n", "%s           Dirichlet parameter:   %1.3lf\n",
    "%s           Beta parameter:        %1.3lf\n", "%s           Tuning parameter:      %1.3lf\n",
    "%s           Extension probability: %1.3lf\n", "%s           Exponential parameter: %1.3lf\n",
};
// Also indexed by TuningForm: a new form needs its text at the same position in both tables. Each
// prompt takes messageIndent and then the old value.
constexpr const char *tuningPromptForms[] = {
    "%s      New sliding window (old = %1.3lf): ",        "%s      New dirichlet parameter (old = %1.3lf): ",
    "%s      New beta parameter (old = %1.3lf): ",        "%s      New tuning parameter (old = %1.3lf): ",
    "%s      New extension probability (old = %1.3lf): ", "%s      New exponential parameter (old = %1.3lf): ",
};

// What an entered tuning value must satisfy; the rate is always CHECK_NON_NEGATIVE.
enum ValueCheck { CHECK_NONE, CHECK_NON_NEGATIVE, CHECK_POSITIVE, CHECK_PROBABILITY };

// An item with fewer than two tunings leaves the spare array slots zero, which reads as
// FORM_WINDOW and CHECK_NONE; numTunings keeps the loops from reaching them.
struct PropsItem {
    const char *title;
    // Chosen so that the rate's answer starts in the same column as the first tuning's. For a
    // Dirichlet item, "New proposal rate" is 17 characters plus 7 blanks, and "New dirichlet
    // parameter" is 23 plus 1, both 24.
    int rateBlanks; // blanks after the rate prompt
    int numTunings;
    TuningForm lines[2];
    // Separate from lines because an item may be listed and asked for under different words: clock
    // SPR lists a beta parameter but prompts for a tuning parameter.
    TuningForm prompts[2];
    ValueCheck checks[2];
};

constexpr PropsItem Window(const char *title) {
    return {title, 2, 1, {FORM_WINDOW}, {FORM_WINDOW}, {CHECK_NON_NEGATIVE}};
}
constexpr PropsItem Beta(const char *title) { return {title, 2, 1, {FORM_BETA}, {FORM_BETA}, {CHECK_NON_NEGATIVE}}; }
// A Dirichlet parameter of 0 leaves the proposal without a density.
constexpr PropsItem Dirichlet(const char *title) {
    return {title, 7, 1, {FORM_DIRICHLET}, {FORM_DIRICHLET}, {CHECK_POSITIVE}};
}
constexpr PropsItem Tuning(const char *title) {
    return {title, 4, 1, {FORM_TUNING}, {FORM_TUNING}, {CHECK_NON_NEGATIVE}};
}
// A negative multiplier tuning mirrors the same move, so only its rate is tested.
constexpr PropsItem Multiplier(const char *title) {
    return {title, 4, 1, {FORM_TUNING}, {FORM_TUNING}, {CHECK_NONE}};
}
// With numTunings 0, EditItem asks for the rate alone and PrintMenu shows no tuning line.
constexpr PropsItem RateOnly(const char *title) { return {title, 4, 0, {}, {}, {}}; }

// ORDER MATTERS: row n - 1 is item n and edits cell n - 1.
constexpr PropsItem propsItems[NUM_PROPS_ITEMS] = {
    Window("Change tratio"),
    Window("Change revmat"),
    Window("Change omega"),
    Dirichlet("Change state frequencies"),
    Beta("Change symmetric beta parameter"),
    Window("Change gamma shape"),
    Window("Change prop. invariants"),
    Beta("Change correlation of adgamma"),
    Window("Change covarion switch rates"),
    Window("Change rate multiplier"),
    Window("Change speciation rate"),
    Window("Change extinction rate"),
    Window("Change coalescence parameter"),
    Tuning("Change topology and branch lengths with LOCAL"),
    Tuning("Change branch lengths"),
    {"Change topology with extending TBR",
     9,
     2,
     {FORM_EXTENSION, FORM_TUNING},
     {FORM_EXTENSION, FORM_TUNING},
     {CHECK_PROBABILITY, CHECK_NON_NEGATIVE}},
    Window("Change omega (-)"),
    Window("Change omega (+)"),
    Dirichlet("Change frequencies of omega categories"),
    Tuning("Change topology and branch lengths with clock LOCAL"),
    // A concentration or an exponential rate of 0 makes the draw degenerate.
    {"Change topology and branch lengths with clock SPR",
     4,
     2,
     {FORM_BETA, FORM_EXPONENTIAL},
     {FORM_TUNING, FORM_EXPONENTIAL},
     {CHECK_POSITIVE, CHECK_POSITIVE}},
    RateOnly("Change amino acid model randomly"),
    RateOnly("Change topology using NNI (parsimony model only)"),
    Multiplier("Change tratio with multiplier"),
    Multiplier("Change revmat with multiplier"),
    Multiplier("Change omega with multiplier"),
    Multiplier("Change beta with multiplier"),
    Multiplier("Change gamma shape with multiplier"),
    Multiplier("Change switch rate with multiplier"),
    Multiplier("Change rate multiplier with multiplier"),
    Multiplier("Change speciation rate with multiplier"),
    Multiplier("Change extinction rate with multiplier"),
    Multiplier("Change calibration rate with multiplier"),
    Multiplier("Change topology and brlens with NNI"),
    Multiplier("Change brlens with nodeslider"),
    Window("Change coalescence growth parameter"),
    Window("Change omega (N)"),
    Dirichlet("Change tratio dirichlet parameter"),
    Dirichlet("Change revmat dirichlet parameter"),
    Dirichlet("Change ratemultiplier dirichlet parameter"),
};

void PrintMenu() {
    PrintMessage("%s   Proposal parameters:\n\n", messageIndent);
    for (int n = 1; n <= NUM_PROPS_ITEMS; n++) {
        const PropsItem &item = propsItems[n - 1];
        PrintMessage("%s   %2d -- %s\n", messageIndent, n, item.title);
        // Three decimals are shown, so a rate of 0.0004 appears as 0.000 although the stored value
        // is unrounded.
        PrintMessage("%s           Proposal rate:         %1.3lf\n", messageIndent, proposalRate[n - 1]);
        for (int t = 0; t < item.numTunings; t++)
            PrintMessage(tuningLineForms[item.lines[t]], messageIndent, proposalTuning[n - 1][t]);
    }
    PrintMessage("\n");
}

// ANSWER_NONE means that the line gave no usable value and the caller's variable is unchanged;
// ANSWER_END means that no more input will come, so callers must stop asking.
enum Answer { ANSWER_NUMBER, ANSWER_NONE, ANSWER_END };

// One answer line; ANSWER_NONE for a line too long, with its message when
// tooLong is given.
Answer ReadAnswerLine(std::string &line, const char *tooLong) {
    ConsoleRead read = ReadConsoleLine(line, PROPS_LINE_BOUND);
    if (read == CONSOLE_END) {
        // Nothing was typed to end the prompt's line.
        PrintMessage("\n");
        return ANSWER_END;
    }
    if (read == CONSOLE_TOO_LONG) {
        // The text in tooLong must take a string and then an int: the indent and the 99 characters
        // that fit beside the line feed.
        if (tooLong != nullptr)
            PrintMessage(tooLong, messageIndent, static_cast<int>(PROPS_LINE_BOUND) - 1);
        return ANSWER_NONE;
    }
    // Here this says only that a line was read; the callers still have to convert it and may turn
    // the answer into ANSWER_NONE.
    return ANSWER_NUMBER;
}

// The item number; n keeps its value unless the line holds a number.
Answer ReadSelection(int &n) {
    std::string line;
    Answer answer = ReadAnswerLine(line, nullptr);
    if (answer != ANSWER_NUMBER)
        return answer;
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(line.c_str(), &end, 10);
    // The first test catches blank or non-numeric lines, ERANGE catches overflow of long, and the
    // int limits matter where long is wider than int. Text after the digits is ignored, so "12x"
    // selects 12.
    if (end == line.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return ANSWER_NONE;
    n = static_cast<int>(value);
    return ANSWER_NUMBER;
}

// A value of an item; x keeps its value unless the line holds a finite
// number, and a message says so unless the line was blank (Return keeps
// the old value).
Answer ReadValue(double &x) {
    std::string line;
    Answer answer =
        ReadAnswerLine(line, "%s      The answer is too long (at most %d characters); the old value stays\n");
    if (answer != ANSWER_NUMBER)
        return answer;
    char *end = nullptr;
    errno = 0;
    double value = std::strtod(line.c_str(), &end);
    // Both range tests are needed: "1e999" sets ERANGE, while "inf" and "nan" parse without an
    // error and are stopped by isfinite. As in ReadSelection, trailing text is ignored.
    if (end != line.c_str() && errno != ERANGE && std::isfinite(value)) {
        x = value;
        return ANSWER_NUMBER;
    }
    if (line.find_first_not_of(" \t\r\n") != std::string::npos)
        PrintMessage("%s      That is not a number in range; the old value stays\n", messageIndent);
    return ANSWER_NONE;
}

bool Passes(ValueCheck check, double x) {
    switch (check) {
    case CHECK_NONE:
        return true;
    case CHECK_NON_NEGATIVE:
        return x >= 0.0;
    case CHECK_POSITIVE:
        return x > 0.0;
    case CHECK_PROBABILITY:
        return x >= 0.0 && x <= 1.0;
    }
    // Reached only if check holds none of the enumerators; such a value fails.
    return false;
}

// Asks for the item's values until they pass; 1 when the input ended, with
// the item's values as they were before it was chosen.
int EditItem(int n) {
    const PropsItem &item = propsItems[n - 1];
    // References into the shared arrays, so ReadValue changes the live settings at once. The
    // copies below must therefore be taken before the first prompt.
    double &rate = proposalRate[n - 1];
    double(&tuning)[2] = proposalTuning[n - 1];
    const double oldRate = rate;
    const double oldTuning[2] = {tuning[0], tuning[1]};
    for (;;) {
        // The %*s with an empty string prints rateBlanks blanks.
        PrintMessage("%s      New proposal rate (old = %1.3lf):%*s", messageIndent, rate, item.rateBlanks, "");
        Answer answer = ReadValue(rate);
        // ANSWER_NONE does not stop the loop: pressing Return keeps that value and moves on to the
        // next prompt. Only the end of input skips the remaining prompts.
        for (int t = 0; t < item.numTunings && answer != ANSWER_END; t++) {
            PrintMessage(tuningPromptForms[item.prompts[t]], messageIndent, tuning[t]);
            answer = ReadValue(tuning[t]);
        }
        // Values typed before the input ended were never tested, so the whole item is put back,
        // including a tuning slot that it does not use.
        if (answer == ANSWER_END) {
            rate = oldRate;
            tuning[0] = oldTuning[0];
            tuning[1] = oldTuning[1];
            return 1;
        }
        // Everything is tested, whether typed now or kept from before, because a kept value may be
        // one that failed in the previous round.
        bool valid = Passes(CHECK_NON_NEGATIVE, rate);
        for (int t = 0; t < item.numTunings; t++)
            valid = valid && Passes(item.checks[t], tuning[t]);
        if (valid)
            return 0;
        // The entered values stay in place for the next round and are shown as the old ones, so
        // the user can keep the good ones with Return and retype only what failed. After a rate of
        // -1, the prompt shows old = -1.000.
        PrintMessage("%s      Invalid proposal...try again\n", messageIndent);
    }
}

} // namespace

// The outer loop prints the menu again after each completed edit, so the new values are visible;
// the inner loop repeats only the question. Each way out returns 0, including the end of input.
int DoProps() {
    for (;;) {
        PrintMenu();
        int n = 0;
        for (;;) {
            PrintMessage("%s   Select a parameter to change (1 - %d; 0 to exit): ", messageIndent, NUM_PROPS_ITEMS);
            Answer answer = ReadSelection(n);
            if (answer == ANSWER_END) {
                PrintMessage("%s   Exit props\n", messageIndent);
                return 0;
            }
            // The answer must be tested as well as n: a blank line leaves n at 0, which would
            // otherwise count as a request to exit. Numbers above the last item ask again.
            if (answer == ANSWER_NUMBER && n <= NUM_PROPS_ITEMS)
                break;
        }
        if (n == 0) {
            PrintMessage("%s   Exit props\n", messageIndent);
            return 0;
        }
        PrintMessage("%s   Change parameter %d\n", messageIndent, n);
        // A negative number passes the upper limit above, so it has to leave here, before EditItem
        // would index the tables with n - 1.
        if (n < 0)
            return 0;
        // Only the item being edited was put back; items finished earlier in this session keep
        // their new values.
        if (EditItem(n) == 1) {
            PrintMessage("%s   Exit props\n", messageIndent);
            return 0;
        }
    }
}
