/*
 * Runs the text page commands, captures what they print and checks it line by line. PageLines
 * turns a handler's output into lines, and rule and Padded build the expected ones for a frame 81
 * characters wide. One test applies the layout rules to every page in the table, and the others
 * look for particular content on the version, about and citation pages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/startup.h"
#include "interpreter/text_pages.h"
#include "support/test_support.h"

namespace {

// The handler's return value goes out through result, which must not be null, because the function
// itself returns the lines.
std::vector<std::string> PageLines(int (*handler)(), int *result) {
    testing::internal::CaptureStdout();
    *result = handler();
    return testsupport::SplitLines(testing::internal::GetCapturedStdout());
}

struct Page {
    const char *title;
    int (*handler)();
};

const Page pages[] = {
    {"About the program", DoAbout}, {"Acknowledgments", DoAcknowledgments}, {"Citations", DoCitations},
    {"Disclaimer", DoDisclaimer},   {"Version", DoVersion},
};

// Three blanks, 75 dashes and three blanks make the full 81 characters.
const std::string rule = "   " + std::string(75, '-') + "   ";

// The text may be at most 81 characters long; anything longer would wrap the unsigned subtraction
// and make the string constructor throw.
std::string Padded(const std::string &text) { return text + std::string(81 - text.size(), ' '); }

TEST(TextPages, EveryLineKeepsTheFramedLayout) {
    // A line that shows the version is wider than the others by the length of the version less
    // two.
    const size_t versionExtra = std::strlen(programVersion) - 2;
    for (const Page &page : pages) {
        int result = -1;
        std::vector<std::string> lines = PageLines(page.handler, &result);
        SCOPED_TRACE(page.title);
        EXPECT_EQ(result, 0);
        // A fatal check, since the lines below are read by index: rule, title, blank line, at
        // least one line of text, rule.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines.front(), rule);
        EXPECT_EQ(lines[1], Padded(std::string("   ") + page.title));
        EXPECT_EQ(lines[2], std::string(81, ' '));
        EXPECT_EQ(lines.back(), rule);
        for (const std::string &line : lines) {
            const bool holdsVersion = line.find(programVersion) != std::string::npos;
            // Text column of 75 after a margin of three, blanks to the end.
            const size_t width = 81 + (holdsVersion ? versionExtra : 0);
            EXPECT_EQ(line.size(), width) << "[" << line << "]";
            EXPECT_EQ(line.compare(0, 3, "   "), 0) << "[" << line << "]";
            // Without this guard a line shorter than width - 3 would make compare throw, ending
            // the test before the remaining lines are reported.
            if (line.size() == width) {
                EXPECT_EQ(line.compare(width - 3, 3, "   "), 0) << "[" << line << "]";
            }
            for (char c : line)
                EXPECT_TRUE(c >= ' ' && c <= '~') << "[" << line << "]";
        }
    }
}

TEST(TextPages, VersionPageShowsTheProgramVersion) {
    int result = -1;
    std::vector<std::string> lines = PageLines(DoVersion, &result);
    ASSERT_EQ(lines.size(), 5u);
    // The text is 17 characters long and gets 67 blanks, 84 in all. That is 81 plus the 3 extra
    // that the five characters of "3.0B4" bring under the layout rule above.
    EXPECT_EQ(lines[3], "   Quorlin v3.0B4" + std::string(81 - 14, ' '));
}

TEST(TextPages, AboutStatesTheFormulaAndTheVersion) {
    int result = -1;
    std::vector<std::string> lines = PageLines(DoAbout, &result);
    int formula = 0, version = 0;
    for (const std::string &line : lines) {
        // Each comparison adds 0 or 1, so the totals prove that the line appears exactly once, not
        // merely that it is there.
        formula += line == Padded("      Pr[Ti | X] = Pr[X | Ti] X Pr[Ti] / Pr[X]");
        version += line.find("Quorlin v3.0B4") != std::string::npos;
    }
    EXPECT_EQ(formula, 1);
    EXPECT_EQ(version, 1);
}

TEST(TextPages, ProgramIsCitedWithoutAPublication) {
    // The program and its parallel version are cited by name alone: no
    // year, journal or pages on their entries.
    int result = -1;
    std::vector<std::string> lines = PageLines(DoCitations, &result);
    int programEntries = 0;
    for (const std::string &line : lines) {
        // Comparing with 0 asks for lines that begin with this text, so a mention further along a
        // line is passed over.
        if (line.find("      The Quorlin authors. Quorlin") != 0)
            continue;
        programEntries++;
        EXPECT_EQ(line.find_first_of("0123456789"), std::string::npos) << line;
    }
    EXPECT_EQ(programEntries, 2);
}

} // namespace
