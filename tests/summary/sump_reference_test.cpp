// Sump and Plot against the summaries that tools/make_sump_reference.py
// computed with numpy from the numbers of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "summary/summary_support.h"

namespace {

using summarytest::Lines;

// One sump run and what it should print. The numbers stay as text because they are compared with
// the printed digits, not as values with a tolerance.
struct SumpCase {
    std::string file;
    int burnin = 0;
    std::vector<std::string> rows;     // N, SAMPLE_LINES
    std::vector<std::string> marginal; // ARITHMETIC, HARMONIC, LEFT_OUT
    // Each entry is a whole table row split into words, with the parameter name first.
    std::vector<std::vector<std::string>> stats;
    // Each entry is the column name followed by its ten model probabilities.
    std::vector<std::vector<std::string>> aaModels;
};

struct PlotCase {
    std::string file;
    int burnin = 0;
    std::string column;
    // Chooses the command that makes the drawing: plot when true, sump when false.
    bool margin = false;
    std::vector<std::string> lines;
};

// Splitting at blanks makes the comparison of table rows independent of column padding. An empty
// line gives an empty list, so ReadReference skips such lines before it takes the first word.
std::vector<std::string> Words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Appends to both lists. The rows, marginal, stat and aamodel lines belong to the latest case
// line, so one must come before them. A file that cannot be opened leaves both lists empty, which
// SetUp turns into a failure.
void ReadReference(std::vector<SumpCase> *sumps, std::vector<PlotCase> *plots) {
    std::ifstream in(testsupport::TestDataPath("summary/data/sump_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> words = Words(line);
        const std::string &key = words[0];
        std::vector<std::string> rest(words.begin() + 1, words.end());
        if (key == "case") {
            sumps->push_back({rest[0], std::stoi(rest[1]), {}, {}, {}, {}});
        } else if (key == "rows") {
            sumps->back().rows = rest;
        } else if (key == "marginal") {
            sumps->back().marginal = rest;
        } else if (key == "stat") {
            sumps->back().stats.push_back(rest);
        } else if (key == "aamodel") {
            sumps->back().aaModels.push_back(rest);
        } else if (key == "plot") {
            PlotCase plot{rest[0], std::stoi(rest[1]), rest[2], rest[3] == "margin", {}};
            // Drawing lines are taken raw up to the line "end", because their blanks matter. They
            // do not pass through the filter above, so empty lines inside a drawing are kept.
            while (std::getline(in, line) && line != "end")
                plot.lines.push_back(line);
            plots->push_back(plot);
        }
    }
}

// The lines after the first line equal to start.
std::vector<std::string> LinesAfter(const std::vector<std::string> &lines, const std::string &start, size_t count) {
    auto at = std::find(lines.begin(), lines.end(), start);
    // The distance to the end includes the start line itself, so it must be greater than count.
    // With 6 lines and the start at index 3, the distance is 3 and at most 2 lines can be
    // returned. Too few lines give an empty result, which fails the callers' size checks.
    if (at == lines.end() || static_cast<size_t>(lines.end() - at) <= count)
        return {};
    return std::vector<std::string>(at + 1, at + 1 + count);
}

class Reference : public summarytest::SummaryTest {
  protected:
    // The base SetUp comes first because it makes the folder and resets the settings. The two
    // assertions matter because the tests loop over these lists and would pass without checking
    // anything if they were empty.
    void SetUp() override {
        SummaryTest::SetUp();
        ReadReference(&sumps, &plots);
        ASSERT_FALSE(sumps.empty());
        ASSERT_FALSE(plots.empty());
    }
    // The fixture is copied into the current folder so that the bare file name finds it. File and
    // burnin are both typed each time, so nothing carries over from an earlier case.
    std::vector<std::string> RunSump(const std::string &file, int burnin) {
        UseFixture(file);
        session::Outcome run =
            session::Type("sump filename=" + file + " burnin=" + std::to_string(burnin) + ";");
        EXPECT_EQ(run.result, 0) << run.out;
        return Lines(run.out);
    }
    std::vector<SumpCase> sumps;
    std::vector<PlotCase> plots;
};

TEST_F(Reference, SumpStatisticsEqualNumpyAtThePrintedPrecision) {
    for (const SumpCase &c : sumps) {
        SCOPED_TRACE(c.file + " burnin " + std::to_string(c.burnin));
        std::vector<std::string> out = RunSump(c.file, c.burnin);
        std::string based = "   (Based on a total of " + c.rows[0] + " samples out of a total of " + c.rows[1] +
                            " samples recorded)";
        EXPECT_NE(std::find(out.begin(), out.end(), based), out.end());

        // The third marginal field is "1" when samples were left out of an estimate. Both estimate
        // lines then end in a star, and the note must appear exactly in that case.
        std::string star = c.marginal[2] == "1" ? " *" : "";
        std::vector<std::string> marginal = {
            "   Estimated marginal likelihood = " + c.marginal[0] + " (arithmetic mean)" + star,
            "                                 = " + c.marginal[1] + " (harmonic mean)" + star};
        // Searching for the two lines as a sequence also checks that they stand directly under
        // each other.
        auto at = std::search(out.begin(), out.end(), marginal.begin(), marginal.end());
        EXPECT_NE(at, out.end()) << marginal[0];
        auto note = std::find(out.begin(), out.end(), "   * Note that these estimates may be unreliable because ");
        EXPECT_EQ(note != out.end(), c.marginal[2] == "1");

        auto header = std::find_if(out.begin(), out.end(),
                                   [](const std::string &line) { return line.rfind("   Parameter ", 0) == 0; });
        ASSERT_NE(header, out.end());
        // Makes sure that the rows and the rule after them exist before they are read. The first
        // row is two lines below the header.
        ASSERT_LT(header + 2 + c.stats.size(), out.end());
        for (size_t i = 0; i < c.stats.size(); i++)
            EXPECT_EQ(Words(*(header + 2 + i)), c.stats[i]);
        EXPECT_EQ((header + 2 + c.stats.size())->rfind("   -----", 0), 0u) << "no other rows";

        for (const std::vector<std::string> &model : c.aaModels) {
            std::string name = model[0];
            // Takes the partitions from between the braces: Aamodel{3} gives "3".
            std::string heading = "   Amino acid model probabilities for partition(s) " +
                                  name.substr(name.find('{') + 1, name.find('}') - name.find('{') - 1) + ":";
            // Fourteen lines are four of table heading and ten models, so the probabilities begin
            // at table[4]. Only the last word of each is compared, as the first is the model's
            // name.
            std::vector<std::string> table = LinesAfter(out, heading, 14);
            ASSERT_EQ(table.size(), 14u) << heading;
            for (int k = 0; k < 10; k++)
                EXPECT_EQ(Words(table[4 + k]).back(), model[1 + k]) << table[4 + k];
        }
    }
}

TEST_F(Reference, PlotsEqualTheReferenceDrawing) {
    // The last line of explanation before sump's plot. The comparison is exact, so the trailing
    // blanks are needed.
    const std::string lastTextLine = "   during a MCMC analysis.                                           ";
    for (const PlotCase &c : plots) {
        SCOPED_TRACE(c.file + " burnin " + std::to_string(c.burnin) + " " + c.column);
        std::vector<std::string> drawn;
        if (c.margin) {
            UseFixture(c.file);
            session::Outcome run = session::Type("plot filename=" + c.file + " burnin=" +
                                                 std::to_string(c.burnin) + " parameter=" + c.column + ";");
            EXPECT_EQ(run.result, 0) << run.out;
            // One line more than the drawing is fetched, because a blank line stands between the
            // heading and the top border. It is checked on its own below.
            drawn = LinesAfter(Lines(run.out), "   Rough plot of parameter " + c.column + " ", c.lines.size() + 1);
        } else {
            drawn = LinesAfter(RunSump(c.file, c.burnin), lastTextLine, c.lines.size() + 1);
        }
        ASSERT_EQ(drawn.size(), c.lines.size() + 1);
        EXPECT_EQ(drawn[0], "");
        EXPECT_EQ(std::vector<std::string>(drawn.begin() + 1, drawn.end()), c.lines);
    }
}

} // namespace
