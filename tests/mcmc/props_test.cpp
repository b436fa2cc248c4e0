// The Props menu, driven through standard input: what each item shows and
// asks, which cells its answers reach, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "interpreter/output.h"
#include "mcmc/move_kinds.h"
#include "mcmc/props.h"

namespace {

// A copy of the proposal tables, indexed by cell, which is the menu item's number minus 1.
struct Cells {
    std::vector<double> rate;
    std::vector<double> tuning0;
    std::vector<double> tuning1;
};

// Copies the numbers out of the global tables, so a snapshot keeps its values while DoProps edits
// the originals.
Cells Snapshot() {
    Cells c;
    for (int i = 0; i < NUM_PROPOSAL_CELLS; i++) {
        c.rate.push_back(proposalRate[i]);
        c.tuning0.push_back(proposalTuning[i][0]);
        c.tuning1.push_back(proposalTuning[i][1]);
    }
    return c;
}

// Drives DoProps with typed text and compares the global tables with the defaults saved before
// each test. The tables outlive a test, so they are reset both before and after it.
class Props : public testing::Test {
  protected:
    void SetUp() override {
        SetMessageIndent(0);
        ResetProposalSettings();
        // Must follow the reset, or edits left by earlier code would be taken as defaults.
        defaults = Snapshot();
    }
    void TearDown() override { ResetProposalSettings(); }

    // Runs Props on the typed text; the result must be 0.
    std::string Run(const std::string &typed) {
        // The process id keeps test processes that run at the same time from overwriting each
        // other's input.
        std::string path =
            (std::filesystem::temp_directory_path() / ("quorlin_props_input_" + std::to_string(getpid()))).string();
        {
            // The enclosing block closes the stream, and so flushes the text to disk, before stdin
            // opens the file.
            std::ofstream out(path, std::ios::binary);
            out << typed;
        }
        // Reopening stdin gives each run a fresh stream, so unread answers or an end-of-file state
        // from an earlier run do not carry over.
        EXPECT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
        testing::internal::CaptureStdout();
        int result = DoProps();
        std::string out = testing::internal::GetCapturedStdout();
        // stdin still has the file open; on POSIX systems removing the name does not disturb the
        // open stream.
        std::filesystem::remove(path);
        EXPECT_EQ(result, 0);
        return out;
    }

    // Every cell but the item's keeps its default.
    void ExpectOthersUnchanged(int item) {
        // Items count from 1, so the skipped index is item - 1. Passing 0 skips index -1, which
        // matches no cell, and so checks the whole table.
        Cells now = Snapshot();
        for (int i = 0; i < NUM_PROPOSAL_CELLS; i++) {
            if (i == item - 1)
                continue;
            SCOPED_TRACE(i);
            EXPECT_EQ(now.rate[i], defaults.rate[i]);
            EXPECT_EQ(now.tuning0[i], defaults.tuning0[i]);
            EXPECT_EQ(now.tuning1[i], defaults.tuning1[i]);
        }
    }

    Cells defaults;
};

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string &text, const std::string &piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

const char SELECT[] = "   Select a parameter to change (1 - 40; 0 to exit): ";
const char INVALID[] = "      Invalid proposal...try again\n";

// The items as the menu defines them: title, value-line labels and the
// words of the prompts after the rate prompt, with the rate prompt's blanks.
struct ItemForm {
    const char *title;
    // Labels and prompt words are kept apart because they can differ: item 21 shows "Beta
    // parameter" in the menu but asks for a "tuning parameter".
    std::vector<const char *> lines;
    std::vector<const char *> prompts;
    // Number of blanks between the colon of the rate prompt and the answer; it varies by item and
    // is part of the compared text.
    int rateBlanks;
};

// These five forms are shared by many items. Their title is null until Titled supplies one, so
// they must not be printed as they stand.
const ItemForm W = {nullptr, {"Sliding window size:   "}, {"sliding window"}, 2};
const ItemForm B = {nullptr, {"Beta parameter:        "}, {"beta parameter"}, 2};
const ItemForm D = {nullptr, {"Dirichlet parameter:   "}, {"dirichlet parameter"}, 7};
const ItemForm T = {nullptr, {"Tuning parameter:      "}, {"tuning parameter"}, 4};
const ItemForm N = {nullptr, {}, {}, 4};

// Takes the form by value, so setting the title leaves the shared form untouched.
ItemForm Titled(const char *title, ItemForm form) {
    form.title = title;
    return form;
}

// The position in the list is the item number minus 1, so the entries must stay in menu order:
// "Change state frequencies" is fourth and therefore item 4.
const std::vector<ItemForm> &Items() {
    static const std::vector<ItemForm> items = {
        Titled("Change tratio", W),
        Titled("Change revmat", W),
        Titled("Change omega", W),
        Titled("Change state frequencies", D),
        Titled("Change symmetric beta parameter", B),
        Titled("Change gamma shape", W),
        Titled("Change prop. invariants", W),
        Titled("Change correlation of adgamma", B),
        Titled("Change covarion switch rates", W),
        Titled("Change rate multiplier", W),
        Titled("Change speciation rate", W),
        Titled("Change extinction rate", W),
        Titled("Change coalescence parameter", W),
        Titled("Change topology and branch lengths with LOCAL", T),
        Titled("Change branch lengths", T),
        {"Change topology with extending TBR",
         {"Extension probability: ", "Tuning parameter:      "},
         {"extension probability", "tuning parameter"},
         9},
        Titled("Change omega (-)", W),
        Titled("Change omega (+)", W),
        Titled("Change frequencies of omega categories", D),
        Titled("Change topology and branch lengths with clock LOCAL", T),
        {"Change topology and branch lengths with clock SPR",
         {"Beta parameter:        ", "Exponential parameter: "},
         {"tuning parameter", "exponential parameter"},
         4},
        Titled("Change amino acid model randomly", N),
        Titled("Change topology using NNI (parsimony model only)", N),
        Titled("Change tratio with multiplier", T),
        Titled("Change revmat with multiplier", T),
        Titled("Change omega with multiplier", T),
        Titled("Change beta with multiplier", T),
        Titled("Change gamma shape with multiplier", T),
        Titled("Change switch rate with multiplier", T),
        Titled("Change rate multiplier with multiplier", T),
        Titled("Change speciation rate with multiplier", T),
        Titled("Change extinction rate with multiplier", T),
        Titled("Change calibration rate with multiplier", T),
        Titled("Change topology and brlens with NNI", T),
        Titled("Change brlens with nodeslider", T),
        Titled("Change coalescence growth parameter", W),
        Titled("Change omega (N)", W),
        Titled("Change tratio dirichlet parameter", D),
        Titled("Change revmat dirichlet parameter", D),
        Titled("Change ratemultiplier dirichlet parameter", D),
    };
    return items;
}

// Serves both for expected output and for typed answers. A typed value reaches the table unchanged
// only if three decimals hold it, as with 1.25 written as 1.250.
std::string Fixed3(double x) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f", x);
    return text;
}

// Builds the text the menu should print for one item, with the number right-aligned in two
// columns. The tunings must hold at least as many values as the item has value lines; extra ones
// are ignored.
std::string MenuBlock(int item, double rate, const std::vector<double> &tunings) {
    const ItemForm &form = Items()[item - 1];
    char heading[120];
    std::snprintf(heading, sizeof(heading), "   %2d -- %s\n", item, form.title);
    std::string block = heading;
    block += "           Proposal rate:         " + Fixed3(rate) + "\n";
    for (size_t t = 0; t < form.lines.size(); t++)
        block += std::string("           ") + form.lines[t] + Fixed3(tunings[t]) + "\n";
    return block;
}

TEST_F(Props, DefaultMenuShowsTheResetValues) {
    std::string out = Run("0\n");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the heading and item 1.
    ASSERT_EQ(out.rfind("   Proposal parameters:\n\n    1 -- Change tratio\n", 0), 0u) << out;
    // Defaults of the cells, multiplier tunings shown as 2 ln b.
    EXPECT_NE(out.find(MenuBlock(1, 1.0, {1.0})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(2, 0.0, {1.0})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(4, 1.0, {300.0})), std::string::npos);
    // Text is compared after rounding to three decimals: 2 ln 1.1 = 0.1906 appears as 0.191, and 2
    // ln 1.6 for item 16 as 0.940.
    EXPECT_NE(out.find(MenuBlock(14, 15.0, {2 * std::log(1.1)})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(16, 3.0, {0.5, 2 * std::log(1.6)})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(21, 15.0, {10.0, 10.0})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(22, 1.0, {})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(34, 15.0, {2 * std::log(1.05)})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(37, 1.0, {0.5})), std::string::npos);
    EXPECT_NE(out.find(MenuBlock(40, 1.0, {50.0})), std::string::npos);
    // Joins the last block, the blank line, the prompt and the farewell in one search, which
    // proves that nothing is printed between them.
    EXPECT_NE(out.find(MenuBlock(40, 1.0, {50.0}) + "\n" + SELECT + "   Exit props\n"), std::string::npos);
    // Each heading holds one such dash, so the count equals the number of items shown.
    EXPECT_EQ(Count(out, " -- "), NUM_PROPS_ITEMS);
    // With item 0 this checks the whole table: leaving at once changes nothing.
    ExpectOthersUnchanged(0);
}

TEST_F(Props, EachItemSetsItsCellAndTheNextMenuShowsIt) {
    for (int item = 1; item <= NUM_PROPS_ITEMS; item++) {
        SCOPED_TRACE(item);
        ResetProposalSettings();
        const ItemForm &form = Items()[item - 1];
        // Each item gets its own rate, so a value stored in another item's cell is noticed. A
        // quarter is exact in binary and in three decimals, which allows the exact comparisons
        // below.
        const double rate = item + 0.25;
        const std::vector<double> tunings = {0.5, 0.75};
        // For item 16 the typed lines become 16, 16.250, 0.500, 0.750 and the closing 0; an item
        // without tunings, such as 22, gets only its rate.
        std::string typed = std::to_string(item) + "\n" + Fixed3(rate) + "\n";
        for (size_t t = 0; t < form.prompts.size(); t++)
            typed += Fixed3(tunings[t]) + "\n";
        std::string out = Run(typed + "0\n");

        // Answers come from a file and are not echoed, so consecutive prompts appear on one output
        // line with no line end between them.
        std::string asked = std::string(SELECT) + "   Change parameter " + std::to_string(item) + "\n" +
                            "      New proposal rate (old = " + Fixed3(defaults.rate[item - 1]) +
                            "):" + std::string(form.rateBlanks, ' ');
        const double olds[2] = {defaults.tuning0[item - 1], defaults.tuning1[item - 1]};
        for (size_t t = 0; t < form.prompts.size(); t++)
            asked += std::string("      New ") + form.prompts[t] + " (old = " + Fixed3(olds[t]) + "): ";
        // The heading must follow the last prompt directly, so a message printed in between would
        // fail the search.
        asked += "   Proposal parameters:\n";
        EXPECT_NE(out.find(asked), std::string::npos) << out;

        std::vector<double> shown(tunings.begin(), tunings.begin() + form.lines.size());
        // The first heading sits at position 0, so searching from 1 finds the second menu. The new
        // values must appear from there on, not merely in the first one.
        size_t second = out.find("   Proposal parameters:", 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_NE(out.find(MenuBlock(item, rate, shown), second), std::string::npos) << out;

        EXPECT_EQ(proposalRate[item - 1], rate);
        // A tuning the item does not ask for must keep its default; only items with two prompts
        // may change the second one.
        EXPECT_EQ(proposalTuning[item - 1][0], form.prompts.size() > 0 ? 0.5 : defaults.tuning0[item - 1]);
        EXPECT_EQ(proposalTuning[item - 1][1], form.prompts.size() > 1 ? 0.75 : defaults.tuning1[item - 1]);
        ExpectOthersUnchanged(item);
        EXPECT_EQ(Count(out, INVALID), 0);
    }
}

TEST_F(Props, TheNextRunsMoveKindsTakeTheEditedCells) {
    // Reads as item, rate, tunings: 39 gets 2 and 7; 40 gets 3 and 8; 16 gets 4, 1.0 and 0.3; 21
    // gets 5, 6 and 9; 37 gets 0.5 and 2.5; 22 gets only the rate 0. The final 0 leaves the menu.
    Run("39\n2\n7\n40\n3\n8\n16\n4\n1.0\n0.3\n21\n5\n6\n9\n37\n0.5\n2.5\n22\n0\n0\n");
    // Has to run after the edits, since the checks below read the move kinds and not the edited
    // tables.
    FillMoveKinds();
    // Kind and its cell from the kind table: kind 38 is the revmat Dirichlet
    // proposal, 39 the rate-multiplier one, 15 the extending TBR, 21 the
    // clock SPR, 17 omega 2 (cell 36), 22 the amino acid model.
    EXPECT_EQ(moveKinds[38].rate, 2.0);
    EXPECT_EQ(moveKinds[38].tuning[0], 7.0);
    EXPECT_EQ(moveKinds[39].rate, 3.0);
    EXPECT_EQ(moveKinds[39].tuning[0], 8.0);
    EXPECT_EQ(moveKinds[15].rate, 4.0);
    EXPECT_EQ(moveKinds[15].tuning[0], 1.0);
    EXPECT_EQ(moveKinds[15].tuning[1], 0.3);
    EXPECT_EQ(moveKinds[21].rate, 5.0);
    EXPECT_EQ(moveKinds[21].tuning[0], 6.0);
    EXPECT_EQ(moveKinds[21].tuning[1], 9.0);
    EXPECT_EQ(moveKinds[17].rate, 0.5);
    EXPECT_EQ(moveKinds[17].tuning[0], 2.5);
    EXPECT_EQ(moveKinds[22].rate, 0.0);
}

// A refused item starts over at its rate prompt, so the answers of a case hold one full round for
// each refusal plus the accepted round.
TEST_F(Props, RefusedValuesAskTheItemAgain) {
    struct Case {
        int item;
        const char *answers; // after the item's number; the menu is then left with 0
        int refusals;
        double rate, tuning0, tuning1;
    };
    // Values are tested after the item's last prompt, so a bad rate still uses up the answer that
    // follows. In the first case -1 and 1 are read and refused, then 2 and 0.5 are stored.
    const Case cases[] = {
        {1, "-1\n1\n2\n0.5\n", 1, 2.0, 0.5, 1.0},
        {10, "1\n-0.5\n1\n0.25\n", 1, 1.0, 0.25, 1.0},
        // A multiplier's negative tuning mirrors the move; only its rate is tested.
        {30, "1\n-0.5\n", 0, 1.0, -0.5, 1.0},
        {30, "-1\n-0.5\n2\n-0.5\n", 1, 2.0, -0.5, 1.0},
        {16, "1\n1.5\n0.2\n1\n1.0\n0.2\n", 1, 1.0, 1.0, 0.2},
        {16, "1\n0.5\n-0.2\n1\n0\n0\n", 1, 1.0, 0.0, 0.0},
        // The Dirichlet parameters and both values of the clock SPR refuse 0.
        {4, "0\n0\n0\n5\n", 1, 0.0, 5.0, 1.0},
        {19, "1\n0\n1\n-2\n1\n2\n", 2, 1.0, 2.0, 1.0},
        {38, "1\n0\n1\n0.01\n", 1, 1.0, 0.01, 1.0},
        {39, "1\n0\n1\n3\n", 1, 1.0, 3.0, 1.0},
        {40, "1\n0\n1\n3\n", 1, 1.0, 3.0, 1.0},
        {21, "1\n0\n2\n1\n2\n0\n1\n2\n3\n", 2, 1.0, 2.0, 3.0},
        {22, "-0.001\n0\n", 1, 0.0, 1.0, 1.0},
        // Other items take a tuning of 0.
        {14, "0\n0\n", 0, 0.0, 0.0, 1.0},
        {5, "0\n0\n", 0, 0.0, 0.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + ": " + c.answers);
        // Cells edited by the previous case would otherwise show up as differences from the
        // defaults.
        ResetProposalSettings();
        std::string out = Run(std::to_string(c.item) + "\n" + c.answers + "0\n");
        EXPECT_EQ(Count(out, INVALID), c.refusals) << out;
        // One menu opens the run and one follows the accepted round; a refusal asks again without
        // printing the menu.
        EXPECT_EQ(Count(out, "   Proposal parameters:\n"), 2);
        EXPECT_EQ(proposalRate[c.item - 1], c.rate);
        EXPECT_EQ(proposalTuning[c.item - 1][0], c.tuning0);
        // Only items 16 and 21 ask for a second tuning. For the others the table's last number is
        // not read and the default must remain.
        EXPECT_EQ(proposalTuning[c.item - 1][1], c.item == 16 || c.item == 21 ? c.tuning1 : defaults.tuning1[c.item - 1]);
        ExpectOthersUnchanged(c.item);
    }
}

TEST_F(Props, AnswerWithoutUsableNumberKeepsTheOldValue) {
    const std::string notNumber = "      That is not a number in range; the old value stays\n";
    struct Case {
        // The answer as typed, with its line end.
        const char *answer;
        // Messages expected for one prompt; the answer is given to two, so the check doubles it.
        int messages;
    };
    // Blank lines keep the old value silently. Words, nan, infinities and numbers outside the
    // range of a double, too large like 1e999 or too small like 1e-999, keep it with a message.
    const Case cases[] = {
        {"\n", 0},     {"   \n", 0},   {"abc\n", 1},   {"nan\n", 1},
        {"inf\n", 1},  {"-inf\n", 1},  {"1e999\n", 1}, {"1e-999\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        ResetProposalSettings();
        // The rate prompt and the window prompt of item 1 both get the answer.
        std::string out = Run(std::string("1\n") + c.answer + c.answer + "0\n");
        EXPECT_EQ(Count(out, notNumber), 2 * c.messages) << out;
        // The values kept are the valid defaults, so the item is accepted and never asked again.
        EXPECT_EQ(Count(out, INVALID), 0);
        EXPECT_EQ(proposalRate[0], defaults.rate[0]);
        EXPECT_EQ(proposalTuning[0][0], defaults.tuning0[0]);
    }
    ResetProposalSettings();
    // A number followed by other text converts as far as it goes.
    Run("1\n2.5abc\n 0.75 0.9\n0\n");
    EXPECT_EQ(proposalRate[0], 2.5);
    // The leading blank is skipped and the 0.9 is dropped with the rest of its line; it does not
    // answer the next prompt.
    EXPECT_EQ(proposalTuning[0][0], 0.75);
    ResetProposalSettings();
    // The whole overlong line must be discarded: if its tail were left unread, it would answer the
    // window prompt in place of the 3.
    std::string out = Run("1\n" + std::string(150, '7') + "\n3\n0\n");
    EXPECT_EQ(Count(out, "      The answer is too long (at most 99 characters); the old value stays\n"), 1) << out;
    EXPECT_EQ(proposalRate[0], defaults.rate[0]);
    EXPECT_EQ(proposalTuning[0][0], 3.0);
    // A window of exactly 99 characters and its line end is a number.
    ResetProposalSettings();
    // 98 zeros and a 4 make 99 characters with the value 4; the empty line after them keeps the
    // window.
    Run("1\n" + std::string(98, '0') + "4\n\n0\n");
    EXPECT_EQ(proposalRate[0], 4.0);
}

TEST_F(Props, SelectionPrompt) {
    // Numbers above 40 and lines without a number ask again without the menu.
    std::string out = Run("41\n\nabc\n99999999999\n0\n");
    // Four unusable answers and the final 0 make five prompts. 99999999999 does not fit a 32-bit
    // int and still must not select an item.
    EXPECT_EQ(Count(out, SELECT), 5);
    EXPECT_EQ(Count(out, "   Proposal parameters:\n"), 1);
    EXPECT_NE(out.find(std::string(SELECT) + "   Exit props\n"), std::string::npos);
    ExpectOthersUnchanged(0);

    // A negative number names itself and leaves.
    out = Run("-3\n1\n");
    EXPECT_NE(out.find(std::string(SELECT) + "   Change parameter -3\n"), std::string::npos) << out;
    // The 1 typed after -3 is never used, as no rate prompt appears.
    EXPECT_EQ(out.find("New proposal rate"), std::string::npos);
    EXPECT_EQ(out.find("Exit props"), std::string::npos);
    ExpectOthersUnchanged(0);
}

TEST_F(Props, EndOfInputAtTheSelectionKeepsTheChanges) {
    std::string out = Run("1\n2\n3\n");
    // No typed line end closes the prompt when input runs out, so a line end comes before the
    // farewell.
    EXPECT_NE(out.find(std::string(SELECT) + "\n   Exit props\n"), std::string::npos) << out;
    EXPECT_EQ(proposalRate[0], 2.0);
    EXPECT_EQ(proposalTuning[0][0], 3.0);
    ExpectOthersUnchanged(1);
}

// Input that stops inside an item undoes that item alone, while items finished earlier keep their
// new values.
TEST_F(Props, EndOfInputAtAnItemRestoresThatItem) {
    // Each text first completes item 1 with 2 and 3, then stops item 16 at a different point. In
    // the last one -1, 2 and 2 are refused, and 0.5 answers the new rate prompt before the input
    // ends.
    const char *typed[] = {
        "1\n2\n3\n16\n",                  // at the rate prompt
        "1\n2\n3\n16\n0.5\n",             // at the extension probability
        "1\n2\n3\n16\n0.5\n0.9\n",        // at the last tuning
        "1\n2\n3\n16\n-1\n2\n2\n0.5\n", // after a refusal stored the refused values
    };
    for (const char *t : typed) {
        SCOPED_TRACE(t);
        ResetProposalSettings();
        std::string out = Run(t);
        // Every prompt ends in a blank; the line end after it ends the prompt line.
        const std::string last = " \n   Exit props\n";
        // Guards the subtraction below, which would wrap around for a shorter output because sizes
        // are unsigned.
        ASSERT_GE(out.size(), last.size());
        EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;
        // Index 15 is item 16. In the last text the defaults must return even though refused
        // values had been stored in between.
        EXPECT_EQ(proposalRate[15], defaults.rate[15]);
        EXPECT_EQ(proposalTuning[15][0], defaults.tuning0[15]);
        EXPECT_EQ(proposalTuning[15][1], defaults.tuning1[15]);
        EXPECT_EQ(proposalRate[0], 2.0);
        EXPECT_EQ(proposalTuning[0][0], 3.0);
    }
}

} // namespace
