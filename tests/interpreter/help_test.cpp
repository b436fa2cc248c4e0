// Help pages, the command summary and the command reference file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "interpreter/command_table.h"
#include "interpreter/help.h"
#include "interpreter/interpreter.h"
#include "interpreter/log.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/set_report.h"
#include "interpreter/startup.h"
#include "mcmc/chain_settings.h"
#include "model/division_model.h"
#include "summary/summary_settings.h"
#include "support/session.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The tests type Help lines through the parser, split the captured output into lines and compare
// them with lines built here to the same fixed width of 81 characters. The pages read global
// settings records, so a test changes a record and looks for the new value on the next page. SetUp
// puts the defaults back and may also be called in the middle of a test. The Manual tests add a
// temporary folder and a session log, and check that writing the reference file gives the log
// globals back unchanged.
const std::string rule = "   " + std::string(75, '-') + "   ";
// The width is that of the rule: 3 spaces, 75 dashes and 3 spaces.
const std::string emptyLine(81, ' ');

// Text of 81 characters or more comes back as it is. The size test also keeps the unsigned
// subtraction from wrapping round.
std::string Padded(const std::string &text) {
    return text.size() < 81 ? text + std::string(81 - text.size(), ' ') : text;
}

std::vector<std::string> Lines(const std::string &text) { return testsupport::SplitLines(text); }

// The match is on the whole line, trailing spaces included, so callers pass padded text for fixed
// lines.
int HasLine(const std::string &out, const std::string &line) {
    for (const std::string &l : Lines(out))
        if (l == line)
            return 1;
    return 0;
}

std::string Lower(std::string text) {
    // Going through unsigned char keeps a byte above 127 from turning into a negative number where
    // char is signed.
    for (char &c : text)
        c = static_cast<char>(ToLowerChar(static_cast<unsigned char>(c)));
    return text;
}

// A row of a table of current values, built from the column widths.
std::string Row(const std::string &name, size_t nameWidth, const std::string &options, size_t optionsWidth,
                const std::string &value) {
    // A name or option text must not be longer than its column, or the unsigned difference wraps
    // and the string constructor throws. With widths 16 and 22 the value starts after 3 + 16 + 22
    // = 41 characters.
    std::string line = "   " + name + std::string(nameWidth - name.size(), ' ') + options +
                       std::string(optionsWidth - options.size(), ' ') + value;
    // A value that runs past 81 characters leaves the row longer, just as on the page.
    return Padded(line);
}

// The records of the command table with listed 1, in table order, by
// group: commands of the prompt and commands of a NEXUS block.
const std::vector<std::string> promptCommands = {
    "About",     "Acknowledgments", "Charset",  "Charstat",  "Citations",  "Comparetree", "Ctype",
    "Databreaks", "Delete",         "Deroot",   "Disclaimer", "Exclude",   "Execute",     "Help",
    "Include",   "Link",            "Log",      "Lset",      "Manual",     "Mcmc",        "Mcmcp",
    "Outgroup",  "Pairs",           "Partition", "Plot",     "Prset",      "Props",       "Quit",
    "Report",    "Restore",         "Root",     "Set",       "Showmatrix", "Showmodel",   "Showtree",
    "Sump",      "Sumt",            "Taxastat", "Taxset",    "Unlink",     "Usertree",    "Version"};
const std::vector<std::string> blockCommands = {"Begin", "Dimensions", "End", "Format",
                                                "Matrix", "Translate", "Tree"};
// The pages that end with a table of current values.
const std::set<std::string> tablePages = {"Comparetree", "Lset", "Manual", "Mcmc", "Mcmcp",
                                          "Plot",        "Prset", "Report", "Sump", "Sumt"};

class Help : public testing::Test {
  protected:
    // The parameter table is set up before the startup state. Stdout is captured around the latter
    // so that its output does not mix with a test's own, and the parser is reset last so that each
    // test begins at a fresh command.
    void SetUp() override {
        InitParmTable();
        testing::internal::CaptureStdout();
        InitStartupState();
        testing::internal::GetCapturedStdout();
        session::ResetParser();
    }
    void TearDown() override { session::DeleteQuietly(); }

    // What one typed line prints, closed by the ";" that the console adds.
    static std::string Typed(const std::string &line) { return session::Type({line + ";"}).out; }
};

// Expected lines come in two kinds, told apart by length: fixed lines have 81 characters and must
// match whole, while command rows are stored as indent and name alone and match as a prefix.
TEST_F(Help, SummaryListsTheListedRecordsInTheirTwoGroups) {
    std::vector<std::string> lines = Lines(Typed("help"));
    std::vector<std::string> expected = {rule, Padded("   Commands that are available from the command"),
                                         Padded("   line or from a Quorlin block include:"), emptyLine};
    for (const std::string &name : promptCommands)
        expected.push_back("   " + name);
    expected.insert(expected.end(), {emptyLine, Padded("   Commands that should be in a NEXUS file (data"),
                                     Padded("   block or trees block) include:"), emptyLine});
    for (const std::string &name : blockCommands)
        expected.push_back("   " + name);
    expected.insert(expected.end(),
                    {emptyLine, Padded("   Note that this program supports the use of the shortest unambiguous"),
                     Padded("   spelling of the above commands (e.g., \"exe\" instead of \"execute\")."), rule});
    // The sizes must agree before the loop indexes both vectors with the same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); i++) {
        if (expected[i].size() == 81) {
            EXPECT_EQ(lines[i], expected[i]) << i;
            continue;
        }
        // A command row: the name padded to the longest name, then its
        // description.
        ASSERT_EQ(lines[i].compare(0, expected[i].size(), expected[i]), 0) << lines[i];
        // The name column has 15 places, the length of "Acknowledgments". The search starts just
        // after the name, so for "About" it covers the last ten places, which must be blank.
        EXPECT_EQ(lines[i].substr(3, 15).find_first_not_of(' ', expected[i].size() - 3), std::string::npos);
        // 3 for the indent and 15 for the name put the separator at position 18.
        EXPECT_EQ(lines[i].compare(18, 4, " -- "), 0) << lines[i];
    }
    EXPECT_TRUE(HasLine(Typed("help"), "   About           -- Describes the program"));
    EXPECT_TRUE(HasLine(Typed("help"), "   Mcmcp           -- Sets the parameters of a chain (without starting analysis)"));
    EXPECT_TRUE(HasLine(Typed("help"), "   Tree            -- Defines a tree from MCMC analysis"));
}

// Every record from 1 to 51 through the parser: Calibrate has no page, every
// other record has its page and nothing else is printed.
TEST_F(Help, EveryRecordGetsItsPageWithTheFixedGeometry) {
    // The loop starts at 1, so record 0 is not asked for.
    for (int i = 1; i < NUM_COMMANDS; i++) {
        const std::string name = commandTable[i].name;
        SCOPED_TRACE(name);
        std::string out = Typed("help " + name);
        if (name == "Calibrate") {
            EXPECT_EQ(out, "   Problem getting help for command \"Calibrate\"\n");
            continue;
        }
        std::vector<std::string> lines = Lines(out);
        // Without this, the fixed indexes below and the look at the last line but one could run
        // outside the vector.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], rule);
        EXPECT_EQ(lines[1], Padded("   " + name));
        EXPECT_EQ(lines[2], emptyLine);
        // The pages of Lset and Prset end with a table per division, closed by dashes and a blank
        // line, where the others end with the rule.
        const int perDivision = name == "Lset" || name == "Prset";
        if (perDivision) {
            EXPECT_EQ(lines.back(), emptyLine);
            EXPECT_EQ(lines[lines.size() - 2], Padded("   " + std::string(66, '-')));
        } else {
            EXPECT_EQ(lines.back(), rule);
        }
        int hasTable = 0;
        for (const std::string &line : lines) {
            // Both the start of the header and its last column title are required, so a line of
            // prose that mentions one of them does not count as a table.
            if (line.rfind("   Parameter ", 0) == 0 && line.find("Current Setting") != std::string::npos)
                hasTable = 1;
            EXPECT_EQ(line.compare(0, 3, "   "), 0) << "[" << line << "]";
            for (char c : line)
                EXPECT_TRUE(c >= ' ' && c <= '~') << "[" << line << "]";
            // Under the defaults only one value is wider than its column.
            if (line.size() != 81) {
                // The columns take 3 + 17 + 29 = 49 characters and the value 34, which makes 83,
                // two over the width.
                EXPECT_EQ(line, "   Revmatpr         Dirichlet/Fixed              Dirichlet(1.0,1.0,1.0,1.0,1.0,1.0)");
            }
        }
        EXPECT_EQ(hasTable, tablePages.count(name) == 1 ? 1 : 0);
        // The page is all that Help prints: no summary follows it.
        EXPECT_EQ(out.find("Commands that are available"), std::string::npos);
        // Help looks up its argument in the same table as the parser, and that lookup must not
        // move the parser's pointer away from record 20.
        EXPECT_EQ(curCommand, &commandTable[20]) << "the command being parsed stays Help";
    }
}

// A page explains every option that its command takes; the rows of a
// table name their option too, but the explanation alone must do it.
TEST_F(Help, EveryPageExplainsTheOptionsOfItsCommand) {
    // Names no user types: the wildcard, the matrix rows, and parameters
    // that a command accepts without a setting behind them.
    const std::set<std::string> unexplained = {WILDCARD_PARM_NAME, "MatrixInfo", "Seqerror", "Pbf",
                                               "Pbfinitburnin", "Pbfsamplefreq", "Pbfsampletime",
                                               "Pbfsampleburnin"};
    // Calibrate is passed over because it has no page to search.
    for (int i = 1; i < NUM_COMMANDS; i++) {
        const CommandDef &command = commandTable[i];
        if (std::strcmp(command.name, "Calibrate") == 0)
            continue;
        SCOPED_TRACE(command.name);
        // Page and option names are both lowered, so the way a page capitalises an option does not
        // matter.
        std::string page = Lower(Typed(std::string("help ") + command.name));
        size_t tableAt = page.find("current setting");
        // With a table, the text is cut at the line break before the header row. Without one,
        // tableAt is npos and substr returns the whole page.
        std::string explanation = page.substr(0, tableAt == std::string::npos ? tableAt : page.rfind('\n', tableAt));
        for (int p = 0; p < command.numParms; p++) {
            // parmIndex holds positions in the shared parmTable, so the name takes two steps to
            // reach.
            const char *parm = parmTable[command.parmIndex[p]].name;
            if (unexplained.count(parm) == 0) {
                EXPECT_NE(explanation.find(Lower(parm)), std::string::npos) << parm;
            }
        }
    }
    for (const char *name : {"Translate", "Tree"}) {
        std::vector<std::string> lines = Lines(Typed(std::string("help ") + name));
        EXPECT_EQ(lines, (std::vector<std::string>{rule, Padded(std::string("   ") + name), emptyLine,
                                                   Padded("   To be completed."), rule}));
    }
}

// The dashes span both columns plus the 15 characters of "Current Setting": 16 + 25 + 15 = 56 for
// Sump. Prset is the exception, with 66 dashes where its columns would give 61.
TEST_F(Help, TablesUseTheColumnsOfTheirCommand) {
    struct Layout {
        const char *command;
        size_t nameWidth;
        size_t optionsWidth;
        int dashes;
        const char *firstRow;
        const char *firstOptions;
    };
    const Layout layouts[] = {
        {"Plot", 16, 29, 60, "Filename", "<name>"},       {"Sump", 16, 25, 56, "Filename", "<name>"},
        {"Sumt", 16, 25, 56, "Filename", "<name>"},       {"Comparetree", 16, 25, 56, "Filename1", "<name>"},
        {"Report", 16, 25, 56, "Tratio", "Ratio/Dir"},    {"Manual", 16, 25, 56, "Filename", "<name>"},
        {"Mcmc", 16, 22, 53, "Seed", "<number>"},         {"Mcmcp", 16, 22, 53, "Seed", "<number>"},
        {"Lset", 13, 38, 66, "Nucmodel", "4by4/Doublet/Codon"},
        {"Prset", 17, 29, 66, "Tratiopr", "Beta/Fixed"},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.command);
        std::vector<std::string> lines = Lines(Typed(std::string("help ") + layout.command));
        std::string header = Row("Parameter", layout.nameWidth, "Options", layout.optionsWidth, "Current Setting");
        size_t at = 0;
        // If no line matches, at ends equal to the size and the assertion below stops the test
        // before anything is indexed.
        while (at < lines.size() && lines[at] != header)
            at++;
        ASSERT_LT(at + 2, lines.size());
        EXPECT_EQ(lines[at - 1], emptyLine);
        EXPECT_EQ(lines[at + 1], Padded("   " + std::string(layout.dashes, '-')));
        // The comparison stops where the value begins, since this test is about the columns and
        // the values differ from command to command.
        EXPECT_EQ(lines[at + 2].substr(0, 3 + layout.nameWidth + layout.optionsWidth),
                  Row(layout.firstRow, layout.nameWidth, layout.firstOptions, layout.optionsWidth, "")
                      .substr(0, 3 + layout.nameWidth + layout.optionsWidth));
    }
}

// Each case changes one setting in its record and names the row that must
// show it on the next page.
TEST_F(Help, PagesShowTheSettingsInForce) {
    struct Case {
        const char *command;
        std::function<void()> change;
        std::string row;
    };
    // The rows also fix the number formats: a temp of 0.5 shows six decimals, a displaygeq of
    // 0.256 is rounded to 0.26, and the Mcmc file name gets ".<p/t>" added. An empty name stands
    // for a continuation row, as with the code option of Lset, whose choices take more than one
    // row.
    const Case cases[] = {
        {"Mcmc", [] { mcmcSettings.ngen = 12345; }, Row("Ngen", 16, "<number>", 22, "12345")},
        {"Mcmcp", [] { mcmcSettings.seed = 987654; }, Row("Seed", 16, "<number>", 22, "987654")},
        {"Mcmc", [] { mcmcSettings.temp = 0.5; }, Row("Temp", 16, "<number>", 22, "0.500000")},
        {"Mcmc", [] { std::strcpy(mcmcSettings.filename, "run1"); },
         Row("Filename", 16, "<name>", 22, "run1.<p/t>")},
        {"Mcmc",
         [] {
             // Both values share one row, each with two decimals and its own mark.
             mcmcSettings.reweight[0] = 10;
             mcmcSettings.reweight[1] = 20.5;
         },
         Row("Reweight", 16, "<number>,<number>", 22, "10.00 v 20.50 ^")},
        {"Mcmc", [] { std::strcpy(mcmcSettings.startingtree, "User"); },
         Row("Startingtree", 16, "Random/User", 22, "User")},
        {"Mcmc", [] { mcmcSettings.savebrlens = 1; }, Row("Savebrlens", 16, "Yes/No", 22, "Yes")},
        {"Sump", [] { std::strcpy(sumpSettings.filename, "a.p"); }, Row("Filename", 16, "<name>", 25, "a.p")},
        {"Sump", [] { sumpSettings.burnin = 7; }, Row("Burnin", 16, "<number>", 25, "7")},
        {"Sumt", [] { sumtSettings.displaygeq = 0.256; }, Row("Displaygeq", 16, "<number>", 25, "0.26")},
        {"Sumt", [] { std::strcpy(sumtSettings.contype, "Allcompat"); },
         Row("Contype", 16, "Halfcompat/Allcompat", 25, "Allcompat")},
        {"Sumt", [] { sumtSettings.showtreeprobs = 1; }, Row("Showtreeprobs", 16, "Yes/No", 25, "Yes")},
        {"Comparetree", [] { std::strcpy(comparetreeSettings.outputname, "cmp"); },
         Row("Outputname", 16, "<name>", 25, "cmp")},
        {"Plot", [] { std::strcpy(plotSettings.match, "All"); },
         Row("Match", 16, "Perfect/Consistentwith/All", 29, "All")},
        {"Plot", [] { std::strcpy(plotSettings.parameter, "pi{A}"); },
         Row("Parameter", 16, "<name>", 29, "pi{A}")},
        {"Report", [] { std::strcpy(reportSettings.ratemult, "Dir"); },
         Row("Ratemult", 16, "Scaled/Ratio/Dir", 25, "Dir")},
        {"Manual", [] { std::strcpy(manualPath, "ref.txt"); }, Row("Filename", 16, "<name>", 25, "ref.txt")},
        {"Log", [] { std::strcpy(logPath, "mine.log"); }, Padded("                     file is \"mine.log\").")},
        {"Lset", [] { std::strcpy(divisionModels[0].code, "Ciliates"); },
         Row("", 13, "Yeast/Ciliates/Metmt", 38, "Ciliates")},
        {"Lset", [] { divisionModels[0].ngammacat = 8; }, Row("Ngammacat", 13, "<number>", 38, "8")},
        {"Prset",
         [] {
             // The flags count from 0 and the page from 1, so entries 1 and 4 are shown as 2 and
             // 5.
             std::strcpy(divisionModels[0].topologypr, "Constraints");
             divisionModels[0].topologyprConstraints[1] = 1;
             divisionModels[0].topologyprConstraints[4] = 1;
         },
         Row("Topologypr", 17, "Uniform/Constraints", 29, "Constraints(2,5)")},
        {"Prset",
         [] {
             // Two settings make one value: the kind of branch length prior, a colon, and the
             // clock prior that belongs to it.
             std::strcpy(divisionModels[0].brlenspr, "Clock");
             std::strcpy(divisionModels[0].clockpr, "Birthdeath");
         },
         Row("Brlenspr", 17, "Unconstrained/Clock", 29, "Clock:Birthdeath")},
        {"Prset",
         [] {
             // Only the upper bound is changed, so the 0.0 in the row is the default lower bound.
             // The word Unconstrained comes from the default of brlenspr.
             std::strcpy(divisionModels[0].unconstrainedpr, "Uniform");
             divisionModels[0].brlensprUniform[1] = 5.0;
         },
         Row("Brlenspr", 17, "Unconstrained/Clock", 29, "Unconstrained:Uni(0.0,5.0)")},
        {"Prset", [] { divisionModels[0].symdirihyperprFixed = 2.0; },
         Row("Symmetricbetapr", 17, "Uniform/Exponential/Fixed", 29, "Fixed(2.0)")},
        {"Prset", [] { std::strcpy(divisionModels[0].symdirihyperpr, "Exponential"); },
         Row("Symmetricbetapr", 17, "Uniform/Exponential/Fixed", 29, "Exponential(2.0)")},
        {"Prset",
         [] {
             // The single number is shown between dots.
             std::strcpy(divisionModels[0].ratepr, "Dirichlet");
             divisionModels[0].rateprDirichlet = 2.5;
         },
         Row("Ratepr", 17, "Fixed/Variable=Dirichlet", 29, "Dirichlet(...,2.5,...)")},
        {"Prset", [] { std::strcpy(divisionModels[0].aamodelpr, "Mixed"); },
         Row("Aamodelpr", 17, "Fixed/Mixed", 29, "Mixed")},
        {"Prset", [] { std::strcpy(divisionModels[0].m3omegapr, "Fixed"); },
         Row("M3omegapr", 17, "Exponential/Fixed", 29, "Fixed(0.1,1.0,2.0)")},
        {"Prset",
         [] {
             // Entry 0 keeps its default of 1.0, which shows that both numbers are read from the
             // record.
             std::strcpy(divisionModels[0].covswitchpr, "Fixed");
             divisionModels[0].covswitchprFixed[1] = 3.0;
         },
         Row("Covswitchpr", 17, "Uniform/Exponential/Fixed", 29, "Fixed(1.0,3.0)")},
        {"Prset", [] { std::strcpy(divisionModels[0].shapepr, "Exponential"); },
         Row("Shapepr", 17, "Uniform/Exponential/Fixed", 29, "Exponential(2.0)")},
        {"Prset", [] { divisionModels[0].sampleprob = 0.25; },
         Row("Sampleprob", 17, "<number>", 29, "0.25")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // A row that was there already would make the check after the change prove nothing, so
        // each case needs a value other than the default.
        EXPECT_FALSE(HasLine(Typed(std::string("help ") + c.command), c.row)) << "shown before the change";
        c.change();
        EXPECT_TRUE(HasLine(Typed(std::string("help ") + c.command), c.row)) << Typed(std::string("help ") + c.command);
        // This puts the defaults back, because the next case may use the same record and expects
        // its row to be absent.
        SetUp();
    }
}

// The row comes to 41 + 89 + 6 = 136 characters.
TEST_F(Help, AValueWiderThanItsColumnLengthensOnlyItsRow) {
    std::string stem(89, 'x');
    std::strcpy(mcmcSettings.filename, stem.c_str());
    std::vector<std::string> lines = Lines(Typed("help mcmc"));
    int wide = 0;
    for (const std::string &line : lines) {
        if (line.size() == 81)
            continue;
        wide++;
        EXPECT_EQ(line, "   Filename        <name>                " + stem + ".<p/t>");
    }
    // Exactly one line may differ from 81. A column that grew with the value would shift or
    // lengthen other rows too.
    EXPECT_EQ(wide, 1);
}

// Applyto limits each change to one division, so a page that showed the same record three times
// would fail.
TEST_F(Help, LsetAndPrsetShowOneTablePerDivision) {
    ASSERT_EQ(session::ExecuteFixture("model_dna3.nex").result, 0);
    session::Type({"lset applyto=(2) nst=6;", "prset applyto=(3) pinvarpr=fixed(0.3);"});
    std::string lset = Typed("help lset");
    std::string prset = Typed("help prset");
    for (int d = 1; d <= 3; d++) {
        EXPECT_TRUE(HasLine(lset, Padded("   Model settings for partition " + std::to_string(d) + ":")));
        EXPECT_TRUE(HasLine(prset, Padded("   Model settings for partition " + std::to_string(d) + ":")));
    }
    // With three divisions there is no fourth heading, nor the one for defaults.
    EXPECT_FALSE(HasLine(lset, Padded("   Model settings for partition 4:")));
    EXPECT_FALSE(HasLine(lset, Padded("   Default model settings:")));
    // Division 2 alone has six rates, division 3 alone a fixed proportion.
    std::vector<std::string> nst;
    // The prefix takes in the options column, so it picks rows of the table and not other lines
    // that start with the name.
    for (const std::string &line : Lines(lset))
        if (line.rfind("   Nst          1/2/6", 0) == 0)
            nst.push_back(line);
    // The vector keeps the order of the page, so this also checks that the tables follow the order
    // of the divisions.
    EXPECT_EQ(nst, (std::vector<std::string>{Row("Nst", 13, "1/2/6", 38, "1"), Row("Nst", 13, "1/2/6", 38, "6"),
                                             Row("Nst", 13, "1/2/6", 38, "1")}));
    std::vector<std::string> pinvar;
    for (const std::string &line : Lines(prset))
        if (line.rfind("   Pinvarpr         Uniform/Fixed", 0) == 0)
            pinvar.push_back(line);
    // The size is asserted because the next lines index the vector; entry 2 belongs to division 3.
    ASSERT_EQ(pinvar.size(), 3u);
    EXPECT_EQ(pinvar[2], Row("Pinvarpr", 17, "Uniform/Fixed", 29, "Fixed(0.3)"));
    EXPECT_EQ(pinvar[0], Row("Pinvarpr", 17, "Uniform/Fixed", 29, "Uniform(0.0,1.0)"));
}

// Executing a data file derives the other names from its path: ".p" for Sump and Plot, ".t" for
// Sumt and Comparetree. Mcmc takes the bare path, and its page adds ".<p/t>".
TEST_F(Help, SummaryPagesShowTheNamesThatTheDataFileSets) {
    std::string path = testsupport::FixturePath("data_dna.nex");
    ASSERT_EQ(session::ExecuteFixture("data_dna.nex").result, 0);
    EXPECT_TRUE(HasLine(Typed("help sump"), Row("Filename", 16, "<name>", 25, path + ".p")));
    EXPECT_TRUE(HasLine(Typed("help plot"), Row("Filename", 16, "<name>", 29, path + ".p")));
    EXPECT_TRUE(HasLine(Typed("help sumt"), Row("Filename", 16, "<name>", 25, path + ".t")));
    EXPECT_TRUE(HasLine(Typed("help comparetree"), Row("Filename2", 16, "<name>", 25, path + ".t")));
    EXPECT_TRUE(HasLine(Typed("help mcmc"), Row("Filename", 16, "<name>", 22, path + ".<p/t>")));
}

// A full name wins over longer names that begin with it, so "mcmc" gives Mcmc although Mcmcp
// matches too, while "mcm" fits both and is refused. Constraint and Calibrate are found here
// although the summary does not list them.
TEST_F(Help, NamesAreFoundByTheParsersPrefixRule) {
    struct Case {
        const char *typed;
        std::string firstLines; // what the output begins with
    };
    const Case cases[] = {
        {"help exe", rule + "\n" + Padded("   Execute") + "\n"},
        {"help EXECUTE", rule + "\n" + Padded("   Execute") + "\n"},
        {"help mcmc", rule + "\n" + Padded("   Mcmc") + "\n"},
        {"help mcmcp", rule + "\n" + Padded("   Mcmcp") + "\n"},
        {"help constraint", rule + "\n" + Padded("   Constraint") + "\n"},
        {"help calib", "   Problem getting help for command \"Calibrate\"\n"},
        {"help c", "   Ambiguous command \"c\"\n"},
        {"help mcm", "   Ambiguous command \"mcm\"\n"},
        {"help zebra", "   Could not find command \"zebra\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        std::string out = Typed(c.typed);
        // Only the beginning is compared, as the rest of a page is checked elsewhere. Output
        // shorter than expected compares unequal, so it fails as it should.
        EXPECT_EQ(out.compare(0, c.firstLines.size(), c.firstLines), 0) << out.substr(0, 200);
    }
    // A failed lookup stops the line: no summary follows.
    EXPECT_EQ(Typed("help zebra"), "   Could not find command \"zebra\"\n");
    // A second name is refused by the parser after the page.
    std::string twice = Typed("help quit quit");
    // The page is printed before the parser meets the second name, so the message comes after a
    // full page.
    EXPECT_TRUE(HasLine(twice, "   Expecting  ;"));
    // The page's flag does not outlive the command, even one cut short.
    EXPECT_NE(Typed("help").find("Commands that are available"), std::string::npos);
    Typed("help quit");
    EXPECT_NE(Typed("help").find("Commands that are available"), std::string::npos);
}

// The caller supplies the buffer, and the same one is used twice, so the shorter "No" must be
// ended properly over the old "Yes".
TEST(YesNo, FlagBecomesItsWord) {
    char text[YES_NO_TEXT_SIZE];
    YesNoText(1, text);
    EXPECT_STREQ(text, "Yes");
    YesNoText(0, text);
    EXPECT_STREQ(text, "No");
}

// ---- The command reference ----

class Manual : public Help {
  protected:
    // The process number in the folder name keeps test programs running side by side apart. The
    // folder is emptied first because a reference file left over there would be refused as
    // existing.
    void SetUp() override {
        Help::SetUp();
        dir_ = fs::path(testing::TempDir()) / ("quorlin-manual-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // A test that stops early may leave the log open, so it is closed here before its folder is
    // removed. The log globals go back to no log and screen output on, or later tests would
    // inherit them.
    void TearDown() override {
        if (logFile != nullptr)
            std::fclose(logFile);
        logFile = nullptr;
        logEnabled = 0;
        echoToScreen = 1;
        fs::remove_all(dir_);
        Help::TearDown();
    }
    std::string Path(const std::string &name) const { return (dir_ / name).string(); }
    // Opening with "w" empties the file, so a test that calls this again starts with an empty log.
    // The assertion leaves this function alone, not the test that called it.
    void StartLog() {
        logFile = std::fopen(Path("session.log").c_str(), "w");
        ASSERT_NE(logFile, nullptr);
        logEnabled = 1;
    }
    // DoManual is called directly, not through the parser, so the path is whatever manualPath
    // holds. The output goes through a pointer to leave the return value for the result.
    static int ManualWithOutput(std::string *out) {
        testing::internal::CaptureStdout();
        int result = DoManual();
        *out = testing::internal::GetCapturedStdout();
        return result;
    }

    fs::path dir_;
};

TEST_F(Manual, WritesTheReferenceAndLeavesTheLogAsItWas) {
    StartLog();
    // The pointer is kept because the same open stream has to come back, not merely a log that is
    // switched on.
    FILE *sessionLog = logFile;
    std::string path = Path("ref.txt");
    std::strcpy(manualPath, path.c_str());
    std::string out;
    ASSERT_EQ(ManualWithOutput(&out), 0);
    EXPECT_EQ(out, "   Producing command reference file \"" + path + "\"\n"
                   "   Successfully produced command reference file \"" + path + "\"\n");
    EXPECT_EQ(logEnabled, 1);
    EXPECT_EQ(logFile, sessionLog);
    EXPECT_EQ(echoToScreen, 1);
    // Text still held in the stream's buffer would be missing from the file when it is read next.
    std::fflush(logFile);
    EXPECT_EQ(testsupport::ReadWholeFile(Path("session.log")), out) << "the log holds nothing of the reference";

    std::string text = testsupport::ReadWholeFile(path);
    std::vector<std::string> lines = Lines(text);
    const std::string title = "Command Reference for Quorlin ver. " + std::string(programVersion) + ", Serial Version";
    // The title is centred by half of the room left in 70 characters, after a base indent of 6. A
    // title of 50 characters leaves 20 and gets 16 spaces.
    const size_t free = 70 - title.size();
    const std::string stars = "   " + std::string(75, '*') + "   ";
    // The box is as wide as the rule: 3 + 1 + 73 + 1 + 3 = 81.
    const std::string boxBlank = "   *" + std::string(73, ' ') + "*   ";
    std::vector<std::string> head = {emptyLine, emptyLine, emptyLine, emptyLine,
                                     Padded(std::string(6 + free / 2, ' ') + title), emptyLine};
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), head);
    // The seventh line, at index 6, is left out of both comparisons. The nine lines compared here
    // are indexes 7 to 15, so the summary starts at 16. The box title is cut at 77 characters to
    // make room for the closing star.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 16),
              (std::vector<std::string>{emptyLine, emptyLine, emptyLine, stars, boxBlank,
                                        Padded("   *  1. Command summary").substr(0, 77) + "*   ", boxBlank, stars,
                                        emptyLine}));
    EXPECT_EQ(lines[16], rule) << "the summary follows the first box";
    for (const char *box : {"   *  2. Quorlin commands", "   *  3. 'Data' or 'tree' block commands (in #NEXUS file)"})
        EXPECT_NE(text.find(emptyLine + "\n" + stars + "\n" + boxBlank + "\n" + Padded(box).substr(0, 77) + "*   \n"),
                  std::string::npos)
            << box;

    // The page of every listed command, the prompt's group first, each once.
    size_t at = text.find("2. Quorlin commands");
    // Each search starts from the page found before it, so a page in the wrong order is not found.
    // Starting at the heading of the second box skips the summary.
    std::vector<std::string> order = promptCommands;
    order.insert(order.end(), blockCommands.begin(), blockCommands.end());
    for (const std::string &name : order) {
        // Rule, name and blank line together mark the top of a page; the name alone also occurs in
        // the summary and in explanations.
        std::string pageHead = rule + "\n" + Padded("   " + name) + "\n" + emptyLine + "\n";
        size_t found = text.find(pageHead, at);
        ASSERT_NE(found, std::string::npos) << name;
        EXPECT_EQ(text.find(pageHead, found + 1), std::string::npos) << name;
        if (name == "Begin") {
            // Begin is the first of the block commands, so its place after the third heading
            // settles it for the pages that follow. A heading that is absent gives npos, the
            // largest value, and fails as well.
            EXPECT_GT(found, text.find("3. 'Data' or 'tree' block commands"));
        }
        at = found;
    }
    for (const char *unlisted : {"Calibrate", "Constraint"})
        EXPECT_EQ(text.find(rule + "\n" + Padded(std::string("   ") + unlisted) + "\n"), std::string::npos);
    // Every line is a fixed line but the summary rows and the one value
    // wider than its column.
    for (const std::string &line : lines)
        if (line.size() != 81) {
            // Summary rows are not padded, so they are known by the separator at position 18.
            EXPECT_TRUE(line.find(" -- ") == 18 ||
                        line == "   Revmatpr         Dirichlet/Fixed              Dirichlet(1.0,1.0,1.0,1.0,1.0,1.0)")
                << "[" << line << "]";
        }
}

// The second run meets the file that the first one wrote, and must return 1 and leave its text as
// it was.
TEST_F(Manual, NeverOverwritesAFile) {
    std::string path = Path("ref.txt");
    std::strcpy(manualPath, path.c_str());
    std::string out;
    ASSERT_EQ(ManualWithOutput(&out), 0);
    std::string first = testsupport::ReadWholeFile(path);
    ASSERT_EQ(ManualWithOutput(&out), 1);
    EXPECT_EQ(out, "   File \"" + path + "\" already exists \n");
    EXPECT_EQ(testsupport::ReadWholeFile(path), first);

    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before DoManual looks for it.
    std::ofstream(Path("mine.txt")) << "my own notes\n";
    std::strcpy(manualPath, Path("mine.txt").c_str());
    ASSERT_EQ(ManualWithOutput(&out), 1);
    EXPECT_EQ(testsupport::ReadWholeFile(Path("mine.txt")), "my own notes\n");
}

TEST_F(Manual, AFileThatCannotBeOpenedKeepsTheLogGoing) {
    // An ordinary file is put where the second path needs a folder. The first path has no folder
    // at all, so both get past the test for an existing file and fail on opening.
    std::ofstream(Path("plain")) << "x";
    for (const std::string &path : {Path("no-such-folder/ref.txt"), Path("plain/ref.txt")}) {
        SCOPED_TRACE(path);
        StartLog();
        FILE *sessionLog = logFile;
        std::strcpy(manualPath, path.c_str());
        std::string out;
        EXPECT_EQ(ManualWithOutput(&out), 1);
        EXPECT_EQ(out, "   Could not open file for writing\n");
        EXPECT_EQ(logEnabled, 1);
        EXPECT_EQ(logFile, sessionLog);
        EXPECT_EQ(echoToScreen, 1);
        testing::internal::CaptureStdout();
        // A message printed afterwards must reach the screen and the log, which shows that the
        // channel works and not only that its variables look right.
        PrintMessage("after\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
        // The log is still open at this point, so the comparison relies on messages being flushed
        // as they are printed.
        EXPECT_EQ(testsupport::ReadWholeFile(Path("session.log")), out + "after\n");
        std::fclose(logFile);
        // The null keeps TearDown from closing the same stream a second time.
        logFile = nullptr;
    }
}

// A file that takes no writes (a stream opened for reading) fails the
// reference, and the log channel comes back all the same.
TEST_F(Manual, AFileThatCannotBeWrittenGivesTheLogChannelBack) {
    std::ofstream(Path("readonly.txt")) << "";
    // The run without a log matters as well: the channel must come back switched off, with a null
    // stream, and not simply be turned on.
    for (int logging : {0, 1}) {
        SCOPED_TRACE(logging);
        if (logging == 1)
            StartLog();
        FILE *sessionLog = logFile;
        std::strcpy(manualPath, Path("readonly.txt").c_str());
        // Writing to a stream opened for reading fails on any system, whatever rights the user
        // has, so the error path does not depend on file permissions.
        FILE *file = std::fopen(manualPath, "r");
        ASSERT_NE(file, nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(WriteCommandReference(file), 1);
        std::string out = testing::internal::GetCapturedStdout();
        // The message is printed after the channel is given back, so it appears on the screen and,
        // in the second run, in the session log.
        EXPECT_EQ(out, "   Could not write command reference file \"" + Path("readonly.txt") + "\"\n");
        EXPECT_EQ(logEnabled, logging);
        EXPECT_EQ(logFile, sessionLog);
        EXPECT_EQ(echoToScreen, 1);
        if (logging == 1) {
            EXPECT_EQ(testsupport::ReadWholeFile(Path("session.log")), out);
        }
    }
}

// The option is stored as soon as it is parsed, before the command itself runs.
TEST_F(Manual, FilenameOptionSetsThePathAndRefusesOneTooLong) {
    // Without the closing ";" the file itself is not written.
    session::Type({"manual filename=commands.txt"});
    EXPECT_STREQ(manualPath, "commands.txt");
    // One character more than the limit of 99, so the test sits right on the boundary.
    std::string tooLong(100, 'a');
    std::string out = session::Type({"manual filename=" + tooLong}).out;
    EXPECT_TRUE(HasLine(out, "   The command reference file name is too long: at most 99 characters are allowed"));
    // The refused name must not replace or partly overwrite the one set before.
    EXPECT_STREQ(manualPath, "commands.txt");
    EXPECT_TRUE(HasLine(Typed("help manual"), Row("Filename", 16, "<name>", 25, "commands.txt")));
}

} // namespace
