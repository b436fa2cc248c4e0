/*
 * Types plot commands into a session and checks three things: the settings they leave, the
 * messages they print and the columns they draw. Further down it calls the drawing routine
 * directly with small arrays. The command tests share the global plotSettings and matrixDefined,
 * which the fixture resets before each test, so a loop that needs defaults for each case must
 * reset them itself. The drawing tests need no fixture: Draw captures what is printed and Row
 * picks one of the fifteen plot rows out of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "summary/plot.h"
#include "summary/summary_support.h"
#include "summary/text_plot.h"

namespace {

using summarytest::Lines;

class Plot : public summarytest::SummaryTest {
  protected:
    // The columns drawn, by their titles.
    std::vector<std::string> Plotted(const std::string &out) {
        // The heading ends with a blank after the column name, so the length passed to substr
        // below is one short to drop it: the heading for pi gives "pi", not "pi ".
        const std::string title = "   Rough plot of parameter ";
        std::vector<std::string> names;
        for (const std::string &line : Lines(out))
            if (line.rfind(title, 0) == 0)
                names.push_back(line.substr(title.size(), line.size() - title.size() - 1));
        return names;
    }
};

// The settings are not reset between cases, so each case also shows that a new parameter= replaces
// the earlier name instead of adding to it. Within one command, the tokens after parameter= are
// joined until the next option: TL, {, all and } become TL{all}, and a second parameter=x leaves
// just x.
TEST_F(Plot, ParameterTokensBuildOneName) {
    struct Case {
        const char *line;
        const char *stored;
    };
    const Case cases[] = {
        {"plot parameter=pi;", "pi"},
        {"plot parameter=pi{1};", "pi{1}"},
        {"plot parameter=TL{all};", "TL{all}"},
        {"plot parameter=TL{all} parameter=x;", "x"},
        {"plot parameter=a{b{c};", "a{b{c}"},
    };
    // temp.p is the default file name, so the commands need no filename option. It holds none of
    // the named parameters, and finding nothing to plot still counts as success.
    WriteFile("temp.p", "Gen\tLnL\t\n1\t-2\t\n");
    for (const Case &c : cases) {
        session::Outcome run = session::Type(c.line);
        EXPECT_EQ(run.result, 0) << c.line << "\n" << run.out;
        EXPECT_STREQ(plotSettings.parameter, c.stored) << c.line;
        // Finding this line at position 0 proves that nothing was printed before it, so setting
        // the parameter gives no message of its own, unlike the other options.
        EXPECT_EQ(run.out.rfind("   Plotting parameters in file temp.p\n", 0), 0u) << "no message for Parameter";
    }
}

// No run1.p exists in the fresh folder, so the result is not checked: the options are stored and
// reported before the file is needed. The shortened value cons is stored and printed as the full
// word Consistentwith.
TEST_F(Plot, OptionsAreStoredWithTheirMessages) {
    session::Outcome run = session::Type("plot filename=run1.p burnin=25 match=cons;");
    EXPECT_EQ(run.out.rfind("   Setting plot filename to run1.p\n   Setting plot burnin to 25\n"
                            "   Setting plot matching to Consistentwith\n"
                            "   Plotting parameters in file run1.p\n",
                            0),
              0u)
        << run.out;
    EXPECT_STREQ(plotSettings.filename, "run1.p");
    EXPECT_EQ(plotSettings.burnin, 25);
    EXPECT_STREQ(plotSettings.match, "Consistentwith");
}

TEST_F(Plot, RefusedValuesLeaveTheSettingAsItWas) {
    const std::string name99(99, 'f');
    const std::string name100(100, 'f');
    struct Case {
        std::string line;
        std::string message;
    };
    // The limit is 99 characters. In the braced case, 98 letters and the opening brace fill the
    // field exactly, so it is the x, as character 100, that is refused.
    const Case cases[] = {
        {"plot filename=" + name100 + ";", "   The plot file name is too long: at most 99 characters are allowed"},
        {"plot parameter=" + name100 + ";",
         "   The plot parameter name is too long: at most 99 characters are allowed"},
        {"plot parameter=" + name99.substr(0, 98) + "{x};",
         "   The plot parameter name is too long: at most 99 characters are allowed"},
        {"plot burnin=1.5;", "   Invalid number \"1.5\": expecting a whole number from 0 to 2147483647"},
        {"plot burnin=99999999999;",
         "   Invalid number \"99999999999\": expecting a whole number from 0 to 2147483647"},
        {"plot match=x;", "   No valid match for argument \"x\""},
    };
    for (const Case &c : cases) {
        // Each case starts from the defaults, so the checks below can compare with fixed values
        // and a value kept from an earlier case cannot hide a change.
        ResetPlotSettings();
        session::ExpectRefused(c.line, c.message);
        EXPECT_STREQ(plotSettings.filename, "temp.p") << c.line;
        EXPECT_EQ(plotSettings.burnin, 0) << c.line;
        EXPECT_STREQ(plotSettings.match, "Perfect") << c.line;
        // A parameter name is stored token by token, so a refusal part of the way through keeps
        // what already fitted: 98 letters plus the brace. A name refused at its first token leaves
        // the default lnL.
        if (c.line.find("{x}") == std::string::npos)
            EXPECT_STREQ(plotSettings.parameter, "lnL") << c.line;
        else
            EXPECT_EQ(std::string(plotSettings.parameter), name99.substr(0, 98) + "{") << "the earlier tokens stay";
    }
    // The longest name allowed is stored whole. The file does not exist, so only the setting is
    // checked.
    session::Type("plot filename=" + name99 + ";");
    EXPECT_EQ(std::string(plotSettings.filename), name99);
}

// The typed name has 1 + 200 * 2 = 401 characters, about four times what the field holds. The
// tokens must stop being added at 99 characters, and what was stored before that must still be the
// start of the typed name.
TEST_F(Plot, AnEndlessBracedParameterStopsAtTheField) {
    std::string line = "plot parameter=a";
    for (int i = 0; i < 200; i++)
        line += "{b";
    session::Outcome run = session::Type(line + ";");
    EXPECT_EQ(run.result, 1);
    std::string stored = plotSettings.parameter;
    EXPECT_LE(stored.size(), 99u);
    EXPECT_EQ(stored.rfind("a{b{b", 0), 0u) << stored;
    EXPECT_EQ(session::HasLine(run.out, "   The plot parameter name is too long: at most 99 characters are allowed"),
              1);
}

TEST_F(Plot, NeedsAMatrix) {
    // Undoes what the fixture set up. The command must be refused both with an option and without
    // one, and burnin must stay 0, which shows that the matrix is checked before an option is
    // stored.
    matrixDefined = 0;
    session::ExpectRefused("plot burnin=3;", "   A matrix must be specified before plot can be used");
    session::ExpectRefused("plot;", "   A matrix must be specified before plot can be used");
    EXPECT_EQ(plotSettings.burnin, 0);
}

// Matching ignores case: the default lnL finds LnL, and PI finds pi. With consistentwith, one name
// has to begin the other: pi(A) and pix start with pi, and pi starts with p. The exact name pi is
// not in that expected list, and Gen is not drawn even with match=all.
TEST_F(Plot, MatchChoosesTheColumns) {
    WriteFile("m.p", "Gen\tLnL\tpi\tpi(A)\tpix\tp\tTL\t\n1\t-3\t1\t2\t3\t4\t5\t\n2\t-2\t2\t3\t4\t5\t6\t\n");
    struct Case {
        const char *line;
        std::vector<std::string> plotted;
    };
    const Case cases[] = {
        {"plot filename=m.p;", {"LnL"}},
        {"plot filename=m.p parameter=PI;", {"pi"}},
        {"plot filename=m.p parameter=pi match=consistentwith;", {"pi(A)", "pix", "p"}},
        {"plot filename=m.p match=all;", {"LnL", "pi", "pi(A)", "pix", "p", "TL"}},
    };
    for (const Case &c : cases) {
        ResetPlotSettings();
        session::Outcome run = session::Type(c.line);
        EXPECT_EQ(run.result, 0) << c.line << run.out;
        EXPECT_EQ(Plotted(run.out), c.plotted) << c.line;
    }
    // A name that matches no column gives a message but no error, and the arrays allocated for
    // reading the file must still be released.
    ResetPlotSettings();
    session::Outcome run = session::Type("plot filename=m.p parameter=kappa;");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(session::HasLine(run.out, "   Did not find any parameters matching \"kappa\" to plot"), 1) << run.out;
    summarytest::ExpectNoArraysLeft();
}

TEST_F(Plot, NeedsAGenColumn) {
    WriteFile("g.p", "Step\tLnL\t\n1\t-3\t\n");
    // Setting the name directly lets a bare plot command reach the file without going through the
    // filename option.
    std::strcpy(plotSettings.filename, "g.p");
    session::Outcome run = session::Type("plot;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(session::HasLine(run.out, "   Could not find a column labelled \"Gen\" "), 1) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Error in command \"Plot\""), 1) << run.out;
    // The failure comes after the file has been opened for reading, so this checks that the error
    // path releases the arrays too.
    summarytest::ExpectNoArraysLeft();
}

// ---------------------------------------------------------------------------
// The drawing itself.

std::vector<std::string> Draw(const std::vector<double> &x, const std::vector<double> &y, PlotRange range) {
    testing::internal::CaptureStdout();
    // The count comes from x alone, so y must have at least as many values.
    PrintTextPlot(x.data(), y.data(), static_cast<int>(x.size()), 1, range);
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    return lines;
}

// Row n of the plot (14 at the top) in the lines Draw returns.
const std::string &Row(const std::vector<std::string> &lines, int n) { return lines[2 + 14 - n]; }

// The 21 lines are a blank, the top border, fifteen rows, the axis, the tick marks, the labels and
// a last blank. Row 14 is therefore lines[2] and row 0 is lines[16].
TEST(TextPlot, Layout) {
    std::vector<std::string> lines = Draw({0, 50, 100}, {0, 1, 2}, PLOT_WITH_MARGIN);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "   +" + std::string(60, '-') + "+ 2.05");
    EXPECT_EQ(lines[17], "   +------+-----+-----+-----+-----+-----+-----+-----+-----+-----+ -0.05");
    EXPECT_EQ(lines[18], "   ^" + std::string(60, ' ') + "^");
    EXPECT_EQ(lines[19], "   0" + std::string(60, ' ') + "100");
    EXPECT_EQ(lines[20], "");
    // The smallest x goes to the first bin, the largest to the last.
    EXPECT_EQ(Row(lines, 0), "   |*" + std::string(59, ' ') + "|");
    // The range from -0.05 to 2.05 gives rows 0.14 high, so y = 1 lies 1.05 / 0.14 = 7.5 rows up,
    // in row 7. Halfway along x is bin 30 of 60.
    EXPECT_EQ(Row(lines, 7), "   |" + std::string(30, ' ') + "*" + std::string(29, ' ') + "|");
    EXPECT_EQ(Row(lines, 14), "   |" + std::string(59, ' ') + "*|");
}

// Equal values have no spread, so the margin alone makes the range: -7.35 to -7.15. The values lie
// exactly halfway, 7.5 rows up, and land in row 7. The four x values are far enough apart to give
// four separate stars.
TEST(TextPlot, EqualValuesStandInTheMiddleRow) {
    std::vector<std::string> lines = Draw({1, 2, 3, 4}, {-7.25, -7.25, -7.25, -7.25}, PLOT_WITH_MARGIN);
    EXPECT_EQ(lines[1], "   +" + std::string(60, '-') + "+ -7.15");
    EXPECT_EQ(lines[17].substr(lines[17].size() - 7), "+ -7.35");
    for (int n = 0; n < 15; n++) {
        std::string row = Row(lines, n);
        if (n == 7)
            EXPECT_EQ(std::count(row.begin(), row.end(), '*'), 4) << row;
        else
            EXPECT_EQ(row.find('*'), std::string::npos) << n;
    }
}

// With one sample the smallest and largest x are the same, so the bin cannot come from dividing by
// their distance. The star goes to bin 0 and both labels read 5.
TEST(TextPlot, ASingleRowGoesToTheFirstBin) {
    std::vector<std::string> lines = Draw({5}, {3}, PLOT_WITH_MARGIN);
    EXPECT_EQ(Row(lines, 7), "   |*" + std::string(59, ' ') + "|");
    EXPECT_EQ(lines[19], "   5" + std::string(60, ' ') + "5");
    // Without a margin the range is empty: the bottom value shows no star.
    lines = Draw({5}, {3}, PLOT_WITHOUT_MARGIN);
    for (int n = 0; n < 15; n++)
        EXPECT_EQ(Row(lines, n).find('*'), std::string::npos);
    EXPECT_EQ(lines[1], "   +" + std::string(60, '-') + "+ 3.00");
}

TEST(TextPlot, TheLargestValueStaysInTheTopRow) {
    // A range for which bottom + 15 steps falls short of the top by a rounding.
    const double bottom = -1302.7228540983451;
    const double top = -895.3584879434251;
    // Checks the premise first: if the arithmetic did not fall short here, the test would pass
    // without trying the case it is for. With the shortfall, the largest value lies just above the
    // last computed edge and would be lost if rows were chosen by those edges alone.
    ASSERT_LT(bottom + 15 * ((top - bottom) * (1.0 / 15)), top);
    std::vector<std::string> lines = Draw({0, 1}, {bottom, top}, PLOT_WITHOUT_MARGIN);
    EXPECT_EQ(Row(lines, 14), "   |" + std::string(59, ' ') + "*|");
}

TEST(TextPlot, ValuesBeyondABillionAreRanged) {
    // Both values lie below minus one billion, so a search for the maximum that started from a
    // bound such as -1e9 would never take up -2e9. The right border label shows that the true
    // maximum was found.
    std::vector<std::string> lines = Draw({1, 2}, {-3e9, -2e9}, PLOT_WITHOUT_MARGIN);
    EXPECT_EQ(lines[1], "   +" + std::string(60, '-') + "+ -2000000000.00");
    EXPECT_EQ(Row(lines, 14).substr(Row(lines, 14).size() - 2), "*|");
}

} // namespace
