/*
 * Tests the reading of parameter files from three sides. Golden compares the whole screen output
 * of typed commands with stored texts, ParamFile looks at the stored values, names and messages,
 * and ChangedFile runs the reader's passes one by one on two different files. The reader works in
 * global arrays: a first pass finds the last block, a second counts its rows and columns, and a
 * third fills parameterValues. LeaveParamFileCommand has to follow on success and on failure
 * alike, and the helpers check afterwards that no array is left.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "summary/param_file.h"
#include "summary/summary_support.h"

namespace {

using summarytest::ExpectNoArraysLeft;

const ParamFileCommand testCommand = {"Sump", "sump", "%s   Summarizing parameters in file %s\n",
                                      "string for reading sump file"};

// Load calls the reader directly to see its values, which are gone once a typed command returns;
// the tests of failures type the command instead, so that the parser's state is covered too.
class ParamFile : public summarytest::SummaryTest {
  protected:
    // Loads a file as Sump does, keeps the values, frees everything.
    struct Loaded {
        int result;
        std::string out;
        int rows;
        int columns;
        // Row by row: the value of row r and column c is at r * columns + c. Empty when the
        // reading failed.
        std::vector<double> values;
        std::vector<std::string> names; // "" for a column without one
    };
    // The values and names are copied out before LeaveParamFileCommand, which releases the global
    // arrays they live in. Output is captured until after that call, so anything it prints is part
    // of out as well.
    Loaded Load(const std::string &name, int burnin) {
        Loaded loaded;
        testing::internal::CaptureStdout();
        loaded.result = ReadParamFile(testCommand, name.c_str(), burnin);
        loaded.rows = numRows;
        loaded.columns = numColumns;
        if (loaded.result == 0) {
            loaded.values.assign(parameterValues, parameterValues + numRows * numColumns);
            char column[NAME_COPY_SIZE];
            // A result other than 0 from GetColumnName means that the header has no name for this
            // column.
            for (int c = 0; c < numColumns; c++)
                loaded.names.push_back(GetColumnName(c, column) == 0 ? column : "");
        }
        LeaveParamFileCommand(testCommand, loaded.result);
        loaded.out = testing::internal::GetCapturedStdout();
        ExpectNoArraysLeft();
        return loaded;
    }
};

// ---------------------------------------------------------------------------
// Golden screen output of hand-made files.

class Golden : public summarytest::SummaryTest {
  protected:
    // Compares the output byte for byte, so any change of wording, spacing or number format in
    // these commands needs new golden files.
    void ExpectGolden(const std::string &fixture, const std::string &line, const std::string &golden) {
        UseFixture(fixture);
        session::Outcome run = session::Type(line);
        EXPECT_EQ(run.result, 0) << run.out;
        std::string expected = testsupport::ReadWholeFile(testsupport::TestDataPath("summary/golden/" + golden));
        // Without this check an empty golden text would accept a command that prints nothing.
        ASSERT_FALSE(expected.empty()) << golden;
        EXPECT_EQ(run.out, expected) << "golden " << golden;
        ExpectNoArraysLeft();
    }
};

TEST_F(Golden, TwoAppendedRunsAreReadFromTheLastHeader) {
    ExpectGolden("sump_two_runs.p", "sump filename=sump_two_runs.p burnin=1;", "sump_two_runs.out");
}

TEST_F(Golden, ACommentAfterTheNumbersMakesTheLineAHeader) {
    ExpectGolden("sump_comment.p", "sump filename=sump_comment.p;", "sump_comment.out");
}

TEST_F(Golden, DashesNegateTheNumberAfterThem) {
    ExpectGolden("sump_negative.p", "sump filename=sump_negative.p;", "sump_negative.out");
}

TEST_F(Golden, ARowWithAnExponentIsAHeader) {
    ExpectGolden("sump_exponent.p", "sump filename=sump_exponent.p;", "sump_exponent.out");
}

TEST_F(Golden, ALastNameWithoutItsTabLeavesItsColumnOut) {
    ExpectGolden("sump_no_trailing_tab.p", "sump filename=sump_no_trailing_tab.p;", "sump_no_trailing_tab.out");
}

TEST_F(Golden, ASampledRunWithBurnin) {
    ExpectGolden("sump_stats.p", "sump filename=sump_stats.p burnin=20;", "sump_stats_burnin20.out");
}

TEST_F(Golden, PlotOfEveryColumn) {
    ExpectGolden("sump_two_runs.p", "plot filename=sump_two_runs.p match=all;", "plot_two_runs_all.out");
}

// The output of the LF run is rewritten into what the CR LF run should print. Only the file name
// and the line about the line ends may differ; every number must stay the same.
TEST_F(Golden, CrLfFilesReadExactlyLikeLfFiles) {
    UseFixture("sump_two_runs.p");
    UseFixture("sump_two_runs_crlf.p");
    session::Outcome lf = session::Type("sump filename=sump_two_runs.p burnin=1;");
    session::Outcome crlf = session::Type("sump filename=sump_two_runs_crlf.p burnin=1;");
    std::string expected = lf.out;
    auto replaceAll = [&expected](const std::string &from, const std::string &to) {
        // The search resumes behind the inserted text, so a replacement is never searched again.
        for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
            expected.replace(at, from.size(), to);
    };
    replaceAll("sump_two_runs.p", "sump_two_runs_crlf.p");
    replaceAll("UNIX line termination", "DOS line termination");
    // If neither text had been found, expected would still equal the LF output and the comparison
    // below would not test what it claims.
    ASSERT_NE(lf.out, expected);
    EXPECT_EQ(crlf.out, expected);
}

// ---------------------------------------------------------------------------
// What the reader stores.

TEST_F(ParamFile, ValuesAndNamesOfTheLastBlock) {
    UseFixture("sump_negative.p");
    Loaded loaded = Load("sump_negative.p", 0);
    ASSERT_EQ(loaded.result, 0) << loaded.out;
    ASSERT_EQ(loaded.rows, 3);
    ASSERT_EQ(loaded.columns, 5);
    // Three rows of five values, the first being 1, -10, -0.25, 3, -4.
    const std::vector<double> expected = {1, -10.0, -0.25, 3, -4, 2, -9.5, -0.5, -1.5, 2, 3, -9.75, -0.75, 1, -2};
    EXPECT_EQ(loaded.values, expected);
    EXPECT_EQ(loaded.names, (std::vector<std::string>{"Gen", "LnL", "delta", "a", "b"}));
}

TEST_F(ParamFile, BurninCountsSampleLinesOnly) {
    // Blank lines and a comment-only line within the block are no samples.
    WriteFile("b.p", "Gen\tLnL\t\n\n1\t-5\t\n\n[note\n still note\n2\t-4\t\n3\t-3\t\n");
    Loaded loaded = Load("b.p", 0);
    ASSERT_EQ(loaded.result, 1) << loaded.out; // the comment is never closed
    WriteFile("b.p", "Gen\tLnL\t\n\n1\t-5\t\n\n\n2\t-4\t\n3\t-3\t\n");
    loaded = Load("b.p", 1);
    ASSERT_EQ(loaded.result, 0) << loaded.out;
    EXPECT_EQ(loaded.values, (std::vector<double>{2, -4, 3, -3}));
    EXPECT_EQ(session::HasLine(loaded.out, "   Of the 3 lines, 2 of them will be summarized (starting at line 6)"), 1)
        << loaded.out;
}

TEST_F(ParamFile, AFileWithoutHeaderHasNoNames) {
    WriteFile("n.p", "1 2\n3 4\n");
    Loaded loaded = Load("n.p", 0);
    ASSERT_EQ(loaded.result, 0) << loaded.out;
    EXPECT_EQ(loaded.names, (std::vector<std::string>{"", ""}));
    EXPECT_NE(loaded.out.find("   Columns 1 to 2 have no names in the header line and are left out\n"),
              std::string::npos);
    EXPECT_NE(loaded.out.find("   All 2 lines will be summarized (starting at line 1)\n"), std::string::npos);
}

TEST_F(ParamFile, MacintoshLineEndsAreSplitAtEveryCr) {
    // The text holds no LF at all, so a reader that knew only LF would see a single line.
    WriteFile("m.p", "Gen\tLnL\t\r1\t-2.5\t\r2\t-1.5\t\r");
    Loaded loaded = Load("m.p", 0);
    ASSERT_EQ(loaded.result, 0) << loaded.out;
    EXPECT_NE(loaded.out.find("   Macintosh line termination\n"), std::string::npos);
    EXPECT_EQ(loaded.values, (std::vector<double>{1, -2.5, 2, -1.5}));
}

TEST_F(ParamFile, CharactersNoTokenStartsMakeALineAHeader) {
    // The command tokenizer stops a line at such a character; here the line
    // is no sample, so no value after it is lost without a word.
    WriteFile("h.p", "Gen\tLnL\t\n1\t-2\t\n2\t-3\t\xe9\t4\t\n3\t-4\t\n");
    Loaded loaded = Load("h.p", 0);
    ASSERT_EQ(loaded.result, 0) << loaded.out;
    EXPECT_EQ(loaded.values, (std::vector<double>{3, -4}));
}

// ---------------------------------------------------------------------------
// Every failure prints its message, frees everything and restores the command.

TEST_F(ParamFile, EveryFailureSaysWhy) {
    struct Case {
        const char *name;
        std::string text; // "-": no such file
        int burnin;
        std::vector<std::string> messages;
    };
    // One character more than a name may have.
    const std::string longName(MAX_LIST_NAME_LENGTH + 1, 'x');
    const Case cases[] = {
        {"missing.p", "-", 0, {"   Could not open file \"missing.p\""}},
        {"empty.p", "", 0, {"   Unknown line termination", "   No parameters were found in file empty.p"}},
        {"header.p", "Gen\tLnL\t\n", 0, {"   No parameters were found in file header.p"}},
        {"blank.p", "\n\n", 0, {"   No parameters were found in file blank.p"}},
        {"open.p", "Gen\tLnL\t\n1\t2\t[left open\n3\t4\t\n", 0, {"   Unterminated comment in file open.p"}},
        {"few.p",
         "Gen\tLnL\t\n1\t2\t\n3\t4\t\n",
         3,
         {"   No parameters are sampled as the burnin exceeds the number of lines in last block",
          "   Try setting burnin to a number less than 2"}},
        {"all.p",
         "Gen\tLnL\t\n1\t2\t\n3\t4\t\n",
         2,
         {"   0 rows and 0 columns in each row", "   The number of rows or columns is equal to zero"}},
        {"uneven.p",
         "Gen\tLnL\t\n1\t2\t\n3\t4\t\n5\t\n",
         0,
         {"   Number of lines is not even (2 in first line and 1 in 4 line)"}},
        {"number.p", "Gen\tLnL\t\n1\t1.2.3\t\n", 0, {"   Found a number that cannot be read, \"1.2.3\" (line 2)"}},
        {"dot.p", "Gen\tLnL\t\n1\t.\t\n", 0, {"   Found a number that cannot be read, \".\" (line 2)"}},
        {"long.p",
         "Gen\t" + longName + "\t\n1\t2\t\n",
         0,
         {"   Header name 2 is too long: at most 97 characters are allowed",
          "   Error adding header to list of headers "}},
        {"bar.p",
         "Gen\tL|L\t\n1\t2\t\n",
         0,
         {"   Header name 2 holds a \"|\", which a name cannot hold", "   Error adding header to list of headers "}},
    };
    for (const Case &c : cases) {
        if (c.text != "-")
            WriteFile(c.name, c.text);
        // The file name and burnin go straight into the settings, and the command is typed without
        // options.
        std::strcpy(sumpSettings.filename, c.name);
        sumpSettings.burnin = c.burnin;
        // An indent is set first so that the empty messageIndent checked below proves that it was
        // cleared on the way out.
        SetMessageIndent(1);
        session::Outcome run = session::Type("sump;");
        EXPECT_EQ(run.result, 1) << c.name;
        for (const std::string &message : c.messages)
            EXPECT_EQ(session::HasLine(run.out, message), 1) << c.name << ": " << message << "\n" << run.out;
        // The parser's own error line follows, for the restored command.
        EXPECT_EQ(session::HasLine(run.out, "   Error in command \"Sump\""), 1) << c.name << "\n" << run.out;
        EXPECT_STREQ(messageIndent, "") << c.name;
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(curCommand, nullptr);
        EXPECT_STREQ(curCommand->name, "Sump");
        EXPECT_EQ(expectedTokens, TokenBit(TOK_COMMAND));
        ExpectNoArraysLeft();
    }
}

// Whether a folder can be opened as a file depends on the system: either the opening or the first
// read fails. The sum of 1 accepts either message, but not both and not neither.
TEST_F(ParamFile, AFolderIsReportedAsUnreadable) {
    std::filesystem::create_directory(folder / "adir");
    std::strcpy(sumpSettings.filename, "adir");
    session::Outcome run = session::Type("sump;");
    EXPECT_EQ(run.result, 1);
    int reported = session::HasLine(run.out, "   Could not open file \"adir\"") +
                   session::HasLine(run.out, "   Could not read file \"adir\"");
    EXPECT_EQ(reported, 1) << run.out;
    ExpectNoArraysLeft();
}

// A raised flag alone makes the reader believe that an array is in use. There is no memory behind
// it, so the flag is lowered right after the run, before anything else looks at it. The two halves
// cover different arrays and show that the message names the command that was typed.
TEST_F(ParamFile, TheReaderRefusesWhileItsArraysAreTaken) {
    UseFixture("sump_two_runs.p");
    allocFlags[ALLOC_LINE_BUFFER] = 1;
    session::Outcome run = session::Type("sump filename=sump_two_runs.p;");
    allocFlags[ALLOC_LINE_BUFFER] = 0;
    EXPECT_EQ(session::HasLine(run.out, "   Sump string is already allocated"), 1) << run.out;
    allocFlags[ALLOC_PARAMETER_VALUES] = 1;
    run = session::Type("plot filename=sump_two_runs.p;");
    allocFlags[ALLOC_PARAMETER_VALUES] = 0;
    EXPECT_EQ(session::HasLine(run.out, "   Plot string is already allocated"), 1) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   Error in command \"Plot\""), 1) << run.out;
}

// ---------------------------------------------------------------------------
// A file that changes between the passes.

class ChangedFile : public summarytest::SummaryTest {
  protected:
    // Counts the shape of before, then loads after with that shape.
    std::string LoadChanged(const std::string &before, const std::string &after, int *result) {
        WriteFile("before.p", before);
        WriteFile("after.p", after);
        testing::internal::CaptureStdout();
        static LineReader reader;
        FILE *first = std::fopen("before.p", "rb");
        FILE *second = std::fopen("after.p", "rb");
        *result = AllocateReaderTexts(testCommand, 200);
        SampleBlock block;
        int rows = 0;
        int columns = 0;
        if (*result == 0) {
            // Every pass starts the reader anew, so it begins at the top of the file with fresh
            // line numbers.
            StartLineReader(&reader, first);
            *result = FindLastBlock(&reader, "before.p", 0, &block);
        }
        if (*result == 0) {
            StartLineReader(&reader, first);
            *result = CheckBlockShape(&reader, "before.p", block, 0, &rows, &columns);
        }
        if (*result == 0)
            *result = AllocateParameterValues(testCommand, rows, columns);
        if (*result == 0) {
            // The block, rows and columns still describe the first file; only the text comes from
            // the second.
            StartLineReader(&reader, second);
            *result = LoadBlockValues(&reader, "after.p", block, 0);
            // The test data count 0, 1, 2, 3 across the rows, so each value must equal its index.
            for (int i = 0; *result == 0 && i < numRows * numColumns; i++)
                EXPECT_EQ(parameterValues[i], static_cast<double>(i)) << i;
        }
        LeaveParamFileCommand(testCommand, 0);
        std::fclose(first);
        std::fclose(second);
        ExpectNoArraysLeft();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ChangedFile, ThirdPassStaysWithinWhatTheSecondCounted) {
    const std::string before = "Gen\tLnL\t\n0\t1\t\n2\t3\t\n";
    struct Case {
        const char *after;
        const char *message;
    };
    const Case cases[] = {
        {"Gen\tLnL\t\n0\t1\t\n2\t3\t\n4\t5\t\n", "   File \"after.p\" changed while it was being read (line 4)"},
        {"Gen\tLnL\t\n0\t1\t\n2\t3\t9\t\n", "   File \"after.p\" changed while it was being read (line 3)"},
        {"Gen\tLnL\t\n0\t1\t\n2\t\n", "   File \"after.p\" changed while it was being read (line 3)"},
        {"Gen\tLnL\t\n0\t1\t\n", "   File \"after.p\" changed while it was being read (line 2)"},
        {"Gen\tLnL\t\n0\t1\t\n2\tthree\t\n", "   Found a line with non-digit characters (line 3)"},
        {"Gen\t\n", "   Successfully read 0 lines from last parameter block"},
    };
    for (const Case &c : cases) {
        int result = 0;
        std::string out = LoadChanged(before, c.after, &result);
        EXPECT_EQ(result, 1) << c.after;
        EXPECT_EQ(session::HasLine(out, c.message), 1) << c.after << "\n" << out;
    }
    // Starts at 1, so that the 0 expected below can only come from the run. The unchanged file
    // must pass, or the refusals above would prove nothing.
    int result = 1;
    std::string out = LoadChanged(before, before, &result);
    EXPECT_EQ(result, 0) << out;
}

TEST_F(ChangedFile, ALineLongerThanMeasuredIsRefused) {
    WriteFile("grown.p", "Gen\tLnL\t\n1\t2\t\n" + std::string(300, '1') + "\n");
    testing::internal::CaptureStdout();
    static LineReader reader;
    FILE *file = std::fopen("grown.p", "rb");
    // The texts are sized for lines of 20 characters. The first two lines fit, and the third, with
    // 300 digits, must be refused by the first pass already.
    int result = AllocateReaderTexts(testCommand, 20);
    SampleBlock block;
    if (result == 0) {
        StartLineReader(&reader, file);
        result = FindLastBlock(&reader, "grown.p", 0, &block);
    }
    LeaveParamFileCommand(testCommand, 0);
    std::fclose(file);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(session::HasLine(out, "   A line of file \"grown.p\" is longer than when the file was measured"), 1)
        << out;
}

} // namespace
