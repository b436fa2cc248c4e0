// The Sumt command: its options, its screen report against its ".parts"
// file, the identifier line and the files' names.
#include <gtest/gtest.h>

#include <cstring>

#include "mcmc/run_stamp.h"
#include "summary/sumt_support.h"

namespace {

// Types whole Sumt commands and compares what they print, store in sumtSettings and write to
// files. The fixture loads the 17-taxon matrix and its tree file before each test, after the base
// class has cleared matrixDefined and reset the Sumt settings. Settings live in globals, so within
// one test a later command starts from what an earlier one left, and several checks rely on this.
class Sumt : public sumttest::SumtTest {
  protected:
    void SetUp() override {
        SumtTest::SetUp();
        UseMatrix("sumt_real17.nex");
        UseFixture("sumt_real17.t");
    }
    void TearDown() override {
        // The stamp is a global that ends up in the identifier line, so it is emptied here;
        // otherwise files written by a later test would carry it in place of "None Available".
        mcmcStamp[0] = '\0';
        SumtTest::TearDown();
    }
};

TEST_F(Sumt, OptionsAndTheirRefusals) {
    // The test makes no file x.t, so the result of this command is not checked, only the echoed
    // options and the stored values. "allc" is an abbreviation that selects Allcompat.
    session::Outcome run = session::Type("sumt filename=x.t burnin=12 displaygeq=0.25 contype=allc showtreeprobs=y;");
    EXPECT_EQ(session::HasLine(run.out, "   Setting sumt filename to x.t"), 1) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Setting sumt burnin to 12"), 1) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Showing partitions with probability greater than or equal to 0.250000"), 1);
    EXPECT_EQ(session::HasLine(run.out, "   Setting sumt contype to Allcompat"), 1) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Setting showtreeprobs to yes"), 1) << run.out;
    EXPECT_EQ(sumtSettings.burnin, 12);
    EXPECT_EQ(sumtSettings.showtreeprobs, 1);
    EXPECT_DOUBLE_EQ(sumtSettings.displaygeq, 0.25);
    // A contype that matches nothing keeps the old one and the line goes on.
    run = session::Type("sumt contype=strict showtreeprobs=no filename=sumt_real17.t burnin=0;");
    EXPECT_EQ(session::HasLine(run.out, "   No valid match for argument \"strict\""), 1) << run.out;
    EXPECT_STREQ(sumtSettings.contype, "Allcompat");
    EXPECT_EQ(session::HasLine(run.out, "   Setting showtreeprobs to no"), 1) << run.out;
    EXPECT_EQ(run.result, 0) << run.out;
    session::ExpectRefused("sumt showtreeprobs=maybe;", "   Invalid argument for showtreeprobs");
    session::ExpectRefused("sumt displaygeq=1.2.3;", "   Invalid number \"1.2.3\"");
    session::ExpectRefused("sumt burnin=x;", "   Expecting  <number>");
    sumttest::ExpectNoTablesLeft();
}

// The screen lists exactly the partitions of the ".parts" file with a
// frequency of at least Displaygeq, with the same numbers.
TEST_F(Sumt, TheScreenShowsThePartitionsAtOrAboveDisplaygeq) {
    session::Outcome run = session::Type("sumt filename=sumt_real17.t displaygeq=0.04;");
    ASSERT_EQ(run.result, 0) << run.out;
    std::vector<std::string> rows;
    for (const std::string &line : summarytest::Lines(testsupport::ReadWholeFile("sumt_real17.nex.parts"))) {
        if (line.empty() || line[0] == '[' || (line.rfind("   ", 0) == 0 && line.find('=') != std::string::npos) ||
            line.rfind("ID", 0) == 0)
            continue;
        rows.push_back(line);
    }
    int shown = 0;
    int hidden = 0;
    for (const std::string &row : rows) {
        int id = 0, count = 0;
        char pattern[40];
        double frequency = 0.0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%d\t%39s %d %lf", &id, pattern, &count, &frequency), 4) << row;
        // The screen row is the file row with the ID and its tab replaced by a padded prefix, so
        // the rest has to match character for character. A row starting "7", tab, "..*" is looked
        // for as "      7 -- ..*".
        std::string screen = row;
        screen.replace(0, row.find('\t') + 1, "");
        char head[32];
        std::snprintf(head, sizeof(head), "   %4d -- ", id);
        int listed = session::HasLine(run.out, head + screen);
        // The count replaces the rounded frequency in this check: 0.04 of 1000 sampled trees is
        // 40, so a partition found 40 times is listed and one found 39 times is not.
        EXPECT_EQ(listed, count >= 40 ? 1 : 0) << row;
        (listed ? shown : hidden)++;
    }
    // Both kinds must occur, or the loop would have tested just one side of the threshold.
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
}

TEST_F(Sumt, IdentifierLineAndOutputNames) {
    std::strcpy(mcmcStamp, "0123456789");
    // Set after SetUp has run the matrix, because executing a matrix names the output files after
    // it.
    std::strcpy(mcmcSettings.filename, "stem");
    session::Outcome run = session::Type("sumt filename=sumt_real17.t;");
    ASSERT_EQ(run.result, 0) << run.out;
    // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
    // means that the file begins with this text.
    EXPECT_EQ(testsupport::ReadWholeFile("stem.parts").rfind("[ID: 0123456789]\n   ID   = Partition ID number\n", 0), 0u);
    EXPECT_EQ(testsupport::ReadWholeFile("stem.con").rfind("#NEXUS\n\n[ID: 0123456789]\nbegin trees;\n", 0), 0u);
    EXPECT_EQ(testsupport::ReadWholeFile("stem.trprobs").rfind("#NEXUS\n\n[ID: 0123456789]\n[This file contains", 0),
              0u);
    // Set Nowarnings overwrites without asking.
    nowarningsFlag = 1;
    mcmcStamp[0] = '\0';
    // No filename is given, so the tree file of the previous command is read again and its three
    // outputs, still in the folder, are written over.
    run = session::Type("sumt;");
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Overwriting file \"stem.parts\""), 1) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Overwriting file \"stem.trprobs\""), 1) << run.out;
    EXPECT_EQ(testsupport::ReadWholeFile("stem.con").rfind("#NEXUS\n\n[ID: None Available]\nbegin trees;\n", 0), 0u);
}

} // namespace
