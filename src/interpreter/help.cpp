/*
 * Prints help pages, the command summary and tables of current settings, either as normal messages
 * or into a command reference file. For Help, the parameter handler prints a page as soon as a
 * name is read, and DoHelp at the semicolon prints the summary if no name came. For Manual, the
 * handler stores the path and DoManual opens the file; the same page printers then write into it
 * because the log channel is pointed there for a time. Tables read the global settings at the
 * moment of printing, so they show what earlier commands have set.
 */
#include "interpreter/help.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/help_pages.h"
#include "interpreter/interpreter.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/set_report.h"
#include "interpreter/startup.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"
#include "mcmc/chain_settings.h"
#include "model/division_list.h"
#include "model/division_model.h"
#include "model/prior_description.h"
#include "summary/summary_settings.h"

char manualPath[MANUAL_PATH_SIZE] = "";

namespace {

// The Help command being read.
struct HelpReading {
    int pageShown = 0; // a command's page was printed, so no summary follows
};
HalfRead<HelpReading> helpReading;

// ---- Lines of a page ----

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The buffer cuts a result after 255 characters, so file names and other text of open length are
// joined as std::string instead of being passed through here.
std::string Format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Pads a line to the page width; a value wider than its room keeps the
// line longer instead of being cut.
void PrintLine(std::string line) {
    if (line.size() < HELP_LINE_WIDTH)
        line.append(HELP_LINE_WIDTH - line.size(), ' ');
    line += '\n';
    // The line goes in as an argument, not as the format, so a percent sign in a help text or file
    // name is printed as it stands.
    PrintMessage("%s", line.c_str());
}

void PrintTextLine(const std::string &text) { PrintLine("   " + text); }
void PrintEmptyLine() { PrintLine(""); }
void PrintRule() { PrintTextLine(std::string(HELP_TEXT_COLUMN, '-')); }

// Text as wide as its column or wider comes back unchanged with no blank after it, so a column
// must be wider than its longest entry to keep the next one apart.
std::string Padded(const std::string &text, size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// ---- Tables of current values ----

struct TableLayout {
    size_t nameWidth;
    size_t optionsWidth;
    int dashes;
};

// In this layout and the next three the dashes end with the heading "Current Setting": 16 + 29 +
// 15 characters = 60 here. The Prset rule runs 5 further, 66 against 17 + 29 + 15 = 61.
constexpr TableLayout plotLayout = {16, 29, 60};
constexpr TableLayout summaryLayout = {16, 25, 56}; // Sump, Sumt, Comparetree, Report, Manual
constexpr TableLayout mcmcLayout = {16, 22, 53};
constexpr TableLayout lsetLayout = {13, 38, 66};
constexpr TableLayout prsetLayout = {17, 29, 66};

struct TableRow {
    const char *name;
    const char *options;
    std::string value;
};

// The value comes last so that a long one pushes nothing aside; for Plot it starts after 3 + 16 +
// 29 = 48 characters.
void PrintRow(const TableLayout &layout, const std::string &name, const std::string &options,
              const std::string &value) {
    PrintLine("   " + Padded(name, layout.nameWidth) + Padded(options, layout.optionsWidth) + value);
}

void PrintDashes(const TableLayout &layout) { PrintTextLine(std::string(layout.dashes, '-')); }

void PrintTable(const TableLayout &layout, std::initializer_list<TableRow> rows) {
    PrintRow(layout, "Parameter", "Options", "Current Setting");
    PrintDashes(layout);
    for (const TableRow &row : rows)
        PrintRow(layout, row.name, row.options, row.value);
    PrintDashes(layout);
}

std::string Number(int value) { return Format("%d", value); }

void PrintPlotTable() {
    PrintTable(plotLayout, {{"Filename", "<name>", plotSettings.filename},
                            {"Burnin", "<number>", Number(plotSettings.burnin)},
                            {"Parameter", "<name>", plotSettings.parameter},
                            {"Match", "Perfect/Consistentwith/All", plotSettings.match}});
}

void PrintSumpTable() {
    PrintTable(summaryLayout,
               {{"Filename", "<name>", sumpSettings.filename}, {"Burnin", "<number>", Number(sumpSettings.burnin)}});
}

void PrintSumtTable() {
    char yesNo[YES_NO_TEXT_SIZE];
    YesNoText(sumtSettings.showtreeprobs, yesNo);
    PrintTable(summaryLayout, {{"Filename", "<name>", sumtSettings.filename},
                               {"Burnin", "<number>", Number(sumtSettings.burnin)},
                               {"Displaygeq", "<number>", Format("%1.2lf", sumtSettings.displaygeq)},
                               {"Contype", "Halfcompat/Allcompat", sumtSettings.contype},
                               {"Showtreeprobs", "Yes/No", yesNo}});
}

void PrintComparetreeTable() {
    PrintTable(summaryLayout, {{"Filename1", "<name>", comparetreeSettings.filename1},
                               {"Filename2", "<name>", comparetreeSettings.filename2},
                               {"Outputname", "<name>", comparetreeSettings.outputname},
                               {"Burnin", "<number>", Number(comparetreeSettings.burnin)}});
}

void PrintReportTable() {
    PrintTable(summaryLayout, {{"Tratio", "Ratio/Dir", reportSettings.tratio},
                               {"Revmat", "Ratio/Dir", reportSettings.revmat},
                               {"Ratemult", "Scaled/Ratio/Dir", reportSettings.ratemult}});
}

void PrintManualTable() { PrintTable(summaryLayout, {{"Filename", "<name>", manualPath}}); }

void PrintMcmcTable() {
    const McmcSettings &s = mcmcSettings;
    char yesNo[YES_NO_TEXT_SIZE];
    YesNoText(s.savebrlens, yesNo);
    // The cast makes the argument match "%ld" whatever integer type the seed has. Reweight puts
    // two numbers into one cell, so 0 and 5.5 show as "0.00 v 5.50 ^". The suffix after the file
    // name is added for display only.
    PrintTable(mcmcLayout, {{"Seed", "<number>", Format("%ld", static_cast<long>(s.seed))},
                            {"Ngen", "<number>", Number(s.ngen)},
                            {"Samplefreq", "<number>", Number(s.samplefreq)},
                            {"Swapfreq", "<number>", Number(s.swapfreq)},
                            {"Printfreq", "<number>", Number(s.printfreq)},
                            {"Nchains", "<number>", Number(s.nchains)},
                            {"Temp", "<number>", Format("%1.6lf", s.temp)},
                            {"Reweight", "<number>,<number>",
                             Format("%1.2lf v %1.2lf ^", s.reweight[0], s.reweight[1])},
                            {"Filename", "<name>", std::string(s.filename) + ".<p/t>"},
                            {"Burnin", "<number>", Number(s.burnin)},
                            {"Startingtree", "Random/User", s.startingtree},
                            {"Nperts", "<number>", Number(s.nperts)},
                            {"Savebrlens", "Yes/No", yesNo}});
}

// The divisions of the partition in force, or the first record alone as
// the defaults while no partition is in force.
void PrintDivisionTables(const TableLayout &layout, void (*printRows)(const DivisionModel &)) {
    int count = ActiveDivisionBound();
    // A count of 0 still means one pass, over record 0 with the default heading; a count of 3
    // prints records 0 to 2 as partitions 1 to 3.
    for (int d = 0; d < (count == 0 ? 1 : count); d++) {
        PrintTextLine(count == 0 ? std::string("Default model settings:")
                                 : Format("Model settings for partition %d:", d + 1));
        PrintEmptyLine();
        PrintRow(layout, "Parameter", "Options", "Current Setting");
        PrintDashes(layout);
        printRows(divisionModels[d]);
        PrintDashes(layout);
        PrintEmptyLine();
    }
}

void PrintLsetRows(const DivisionModel &m) {
    const TableLayout &l = lsetLayout;
    PrintRow(l, "Nucmodel", "4by4/Doublet/Codon", m.nucmodel);
    PrintRow(l, "Nst", "1/2/6", m.nst);
    // The choices take 28 + 20 = 48 characters, more than the 38 of the column, so they go over
    // two rows and the value stands in the second, which has no name. Coding below is split for
    // the same reason.
    PrintRow(l, "Code", "Universal/Vertmt/Mycoplasma/", "");
    PrintRow(l, "", "Yeast/Ciliates/Metmt", m.code);
    PrintRow(l, "Rates", "Equal/Gamma/Propinv/Invgamma/Adgamma", m.rates);
    PrintRow(l, "Ngammacat", "<number>", Number(m.ngammacat));
    PrintRow(l, "Nbetacat", "<number>", Number(m.nbetacat));
    PrintRow(l, "Omegavar", "Equal/Ny98/M3", m.omegavar);
    PrintRow(l, "Covarion", "No/Yes", m.covarion);
    PrintRow(l, "Coding", "All/Variable/Noabsencesites/", "");
    PrintRow(l, "", "Nopresencesites", m.coding);
    PrintRow(l, "Parsmodel", "No/Yes", m.parsmodel);
}

void PrintLsetTables() { PrintDivisionTables(lsetLayout, PrintLsetRows); }

std::string Parameters(const QrlFlt *values, int count) {
    std::string text = "(";
    for (int i = 0; i < count; i++)
        text += Format(i == 0 ? "%1.1lf" : ",%1.1lf", values[i]);
    return text + ")";
}

// The word of the prior in force with the numbers of that word.
std::string PriorText(const DivisionModel &m, int prior) {
    const PriorDescription &p = DescribePrior(prior);
    // Without a description for the word, or when the word takes no numbers, the word is shown
    // alone and no parentheses appear.
    const PriorWordDescription *w = PriorWordInForce(p, m);
    if (w == nullptr || w->numValues == 0)
        return m.*p.word;
    return m.*p.word + Parameters(PriorNumbers(m, *w), PriorNumberCount(*w, m));
}

std::string SymmetricBetaPrior(const DivisionModel &m) {
    // A fixed value equal to INFINITE_SYMDIRIHYPER is a marker and not a number to show, so it is
    // caught before PriorText would print it. The word is tested first because the number read
    // belongs to "Fixed".
    if (std::strcmp(m.symdirihyperpr, "Fixed") == 0 &&
        *PriorNumbers(m, PRIOR_SYMDIRIHYPER, "Fixed") == INFINITE_SYMDIRIHYPER)
        return std::string(m.symdirihyperpr) + "(Infinity)";
    return PriorText(m, PRIOR_SYMDIRIHYPER);
}

std::string TopologyPrior(const DivisionModel &m) {
    std::string text = m.topologypr;
    if (std::strcmp(m.topologypr, "Constraints") != 0)
        return text;
    std::string numbers;
    // Flags count from 0 but constraints are shown from 1: flags set at 0 and 2 give
    // "Constraints(1,3)", and no flag set gives "Constraints()".
    for (int c = 0; c < MAX_MODEL_CONSTRAINTS; c++)
        if (m.topologyprConstraints[c] == 1)
            numbers += (numbers.empty() ? "" : ",") + Number(c + 1);
    return text + "(" + numbers + ")";
}

std::string BrlensPrior(const DivisionModel &m) {
    std::string text = std::string(m.brlenspr) + ":";
    // A clock prior ends here with the word in clockpr, and the unconstrained numbers are not
    // looked up.
    if (std::strcmp(m.brlenspr, "Clock") == 0)
        return text + m.clockpr;
    const QrlFlt *v = PriorNumbers(m, PRIOR_UNCONSTRAINED_BRLENS, m.unconstrainedpr);
    if (std::strcmp(m.unconstrainedpr, "Exponential") == 0)
        return text + Format("Exp(%1.1lf)", v[0]);
    if (std::strcmp(m.unconstrainedpr, "Uniform") == 0)
        return text + Format("Uni(%1.1lf,%1.1lf)", v[0], v[1]);
    return text;
}

void PrintPrsetRows(const DivisionModel &m) {
    const TableLayout &l = prsetLayout;
    const char *const threeForms = "Uniform/Exponential/Fixed";
    PrintRow(l, "Tratiopr", "Beta/Fixed", PriorText(m, PRIOR_TRATIO));
    PrintRow(l, "Revmatpr", "Dirichlet/Fixed", PriorText(m, PRIOR_REVMAT));
    // A fixed model is shown by name in parentheses; under another word the stored aamodel has no
    // bearing on the cell and is left out.
    PrintRow(l, "Aamodelpr", "Fixed/Mixed",
             std::strcmp(m.aamodelpr, "Fixed") == 0 ? std::string(m.aamodelpr) + "(" + m.aamodel + ")"
                                                     : std::string(m.aamodelpr));
    PrintRow(l, "Omegapr", "Dirichlet/Fixed", PriorText(m, PRIOR_OMEGA));
    PrintRow(l, "Ny98omega1pr", "Beta/Fixed", PriorText(m, PRIOR_NY98OMEGA1));
    PrintRow(l, "Ny98omega3pr", threeForms, PriorText(m, PRIOR_NY98OMEGA3));
    PrintRow(l, "M3omegapr", "Exponential/Fixed", PriorText(m, PRIOR_M3OMEGA));
    PrintRow(l, "Codoncatfreqs", "Dirichlet/Fixed", PriorText(m, PRIOR_CODONCATFREQS));
    PrintRow(l, "Statefreqpr", "Dirichlet/Fixed", m.statefreqpr);
    PrintRow(l, "Ratepr", "Fixed/Variable=Dirichlet",
             std::strcmp(m.ratepr, "Dirichlet") == 0
                 ? std::string(m.ratepr) + Format("(...,%1.1lf,...)", *PriorNumbers(m, PRIOR_RATE, "Dirichlet"))
                 : std::string(m.ratepr));
    PrintRow(l, "Shapepr", threeForms, PriorText(m, PRIOR_SHAPE));
    PrintRow(l, "Ratecorrpr", "Uniform/Fixed", PriorText(m, PRIOR_RATECORR));
    PrintRow(l, "Pinvarpr", "Uniform/Fixed", PriorText(m, PRIOR_PINVAR));
    PrintRow(l, "Covswitchpr", threeForms, PriorText(m, PRIOR_COVSWITCH));
    PrintRow(l, "Symmetricbetapr", threeForms, SymmetricBetaPrior(m));
    PrintRow(l, "Topologypr", "Uniform/Constraints", TopologyPrior(m));
    PrintRow(l, "Brlenspr", "Unconstrained/Clock", BrlensPrior(m));
    PrintRow(l, "Speciationpr", threeForms, PriorText(m, PRIOR_SPECIATION));
    PrintRow(l, "Extinctionpr", threeForms, PriorText(m, PRIOR_EXTINCTION));
    PrintRow(l, "Sampleprob", "<number>", Format("%1.2lf", m.sampleprob));
    PrintRow(l, "Thetapr", threeForms, PriorText(m, PRIOR_THETA));
}

void PrintPrsetTables() { PrintDivisionTables(prsetLayout, PrintPrsetRows); }

// The pages that end with a table of current values. The per-division
// tables of Lset and Prset close their own pages.
struct OptionTable {
    const char *command;
    void (*print)();
    // 1 makes PrintCommandHelp stop right after print, without the empty line and closing rule
    // that pages with other tables get.
    int perDivision;
};

// Names must match the command table's spelling letter for letter, as FindOptionTable compares
// with case. A command without an entry gets a page that has no table.
const OptionTable optionTables[] = {
    {"Comparetree", PrintComparetreeTable, 0},
    {"Lset", PrintLsetTables, 1},
    {"Manual", PrintManualTable, 0},
    {"Mcmc", PrintMcmcTable, 0},
    {"Mcmcp", PrintMcmcTable, 0},
    {"Plot", PrintPlotTable, 0},
    {"Prset", PrintPrsetTables, 1},
    {"Report", PrintReportTable, 0},
    {"Sump", PrintSumpTable, 0},
    {"Sumt", PrintSumtTable, 0},
};

const OptionTable *FindOptionTable(const char *command) {
    for (const OptionTable &table : optionTables)
        if (std::strcmp(table.command, command) == 0)
            return &table;
    return nullptr;
}

void PrintExplanation(const HelpText &text) {
    for (size_t i = 0; i < text.numLines; i++) {
        std::string line = text.lines[i];
        // The first "%s" of a line gives way to the text from valueOf; a second one would stay. It
        // is replaced by hand because the line does not serve as a format string.
        size_t at = line.find("%s");
        if (at != std::string::npos && text.valueOf != nullptr)
            line.replace(at, 2, text.valueOf());
        PrintTextLine(line);
    }
}

void PrintSummaryGroup(int blockCommand, size_t longest) {
    // Entry 0 is passed over here, as it is when names are measured and when reference pages are
    // written.
    for (int i = 1; i < NUM_COMMANDS; i++) {
        const CommandDef &command = commandTable[i];
        if (command.blockCommand != blockCommand || command.listed != 1)
            continue;
        // Sent straight to PrintMessage, so unlike the page lines these are not padded to 81
        // characters; the blanks after the name line up the dashes.
        PrintMessage("   %s -- %s\n", Padded(command.name, longest).c_str(), command.description);
    }
}

// ---- The command reference ----

// Lends the log channel to the command reference and gives it back when
// it goes out of scope, so that no way out keeps the channel borrowed.
class BorrowedLogChannel {
public:
    // The old values are saved in the initializers, before the body overwrites them. Echo goes off
    // so that the pages do not also fill the screen.
    explicit BorrowedLogChannel(std::FILE *file)
        : savedLogEnabled(logEnabled), savedLogFile(logFile), savedEcho(echoToScreen) {
        echoToScreen = 0;
        logEnabled = 1;
        logFile = file;
    }
    // Restores the three globals but leaves the borrowed file open; closing it is up to
    // WriteCommandReference.
    ~BorrowedLogChannel() {
        logEnabled = savedLogEnabled;
        logFile = savedLogFile;
        echoToScreen = savedEcho;
    }
    BorrowedLogChannel(const BorrowedLogChannel &) = delete;
    BorrowedLogChannel &operator=(const BorrowedLogChannel &) = delete;

private:
    int savedLogEnabled;
    std::FILE *savedLogFile;
    int savedEcho;
};

constexpr size_t TITLE_FIELD_WIDTH = 70;
constexpr size_t TITLE_MARGIN = 6;

// Centred in the title field after a margin of six; the right margin is
// one blank shorter, so the line keeps the page width.
void PrintCentredLine(const std::string &text) {
    // size_t cannot go below zero, so a title over 70 characters must take the 0 branch instead of
    // a huge wrapped difference.
    size_t free = text.size() < TITLE_FIELD_WIDTH ? TITLE_FIELD_WIDTH - text.size() : 0;
    // The 19 characters of "The Quorlin authors" leave 51 free, so 6 + 25 = 31 blanks come first.
    PrintLine(std::string(TITLE_MARGIN + free / 2, ' ') + text);
}

void PrintStarRule() { PrintTextLine(std::string(HELP_TEXT_COLUMN, '*')); }
void PrintBoxLine(const std::string &text) {
    PrintTextLine("*" + Padded(text, HELP_TEXT_COLUMN - 2) + "*");
}

void PrintBox(const char *title) {
    PrintStarRule();
    PrintBoxLine("");
    PrintBoxLine(std::string("  ") + title);
    PrintBoxLine("");
    PrintStarRule();
    PrintEmptyLine();
}

enum ReferenceResult { REFERENCE_WRITTEN, REFERENCE_NO_SUMMARY, REFERENCE_NO_PAGE };

int PrintReferencePages(int blockCommand) {
    for (int i = 1; i < NUM_COMMANDS; i++) {
        const CommandDef &command = commandTable[i];
        // The tests run from left to right, so a page is printed only for a listed command of the
        // wanted group. The first one without a page ends the loop with 1.
        if (command.blockCommand == blockCommand && command.listed == 1 && PrintCommandHelp(command.name) == 1)
            return 1;
    }
    return 0;
}

ReferenceResult PrintReference() {
    for (int i = 0; i < 4; i++)
        PrintEmptyLine();
    PrintCentredLine(std::string("Command Reference for Quorlin ver. ") + programVersion + ", Serial Version");
    PrintEmptyLine();
    PrintCentredLine("The Quorlin authors");
    for (int i = 0; i < 3; i++)
        PrintEmptyLine();
    PrintBox("1. Command summary");
    if (PrintCommandSummary() != 0)
        return REFERENCE_NO_SUMMARY;
    PrintEmptyLine();
    PrintBox("2. Quorlin commands");
    if (PrintReferencePages(0) != 0)
        return REFERENCE_NO_PAGE;
    PrintEmptyLine();
    PrintBox("3. 'Data' or 'tree' block commands (in #NEXUS file)");
    if (PrintReferencePages(1) != 0)
        return REFERENCE_NO_PAGE;
    return REFERENCE_WRITTEN;
}

} // namespace

// text must have room for 4 bytes, "Yes" and its terminator, as strcpy does not check.
void YesNoText(int flag, char *text) { std::strcpy(text, flag == 1 ? "Yes" : "No"); }

int PrintCommandSummary() {
    // Measured over both groups and over unlisted commands too, so one width lines up the dashes
    // in both parts of the summary.
    size_t longest = 0;
    for (int i = 1; i < NUM_COMMANDS; i++)
        if (std::strlen(commandTable[i].name) > longest)
            longest = std::strlen(commandTable[i].name);
    PrintRule();
    PrintTextLine("Commands that are available from the command");
    PrintTextLine("line or from a Quorlin block include:");
    PrintEmptyLine();
    PrintSummaryGroup(0, longest);
    PrintEmptyLine();
    PrintTextLine("Commands that should be in a NEXUS file (data");
    PrintTextLine("block or trees block) include:");
    PrintEmptyLine();
    PrintSummaryGroup(1, longest);
    PrintEmptyLine();
    PrintTextLine("Note that this program supports the use of the shortest unambiguous");
    PrintTextLine("spelling of the above commands (e.g., \"exe\" instead of \"execute\").");
    PrintRule();
    return 0;
}

int PrintCommandHelp(const char *name) {
    // Looked up before anything is printed, so a command without a page leaves no half page
    // behind.
    const HelpText *text = FindHelpText(name);
    if (text == nullptr)
        return 1;
    const OptionTable *table = FindOptionTable(name);
    PrintRule();
    PrintTextLine(name);
    PrintEmptyLine();
    PrintExplanation(*text);
    if (table != nullptr) {
        PrintEmptyLine();
        table->print();
        if (table->perDivision == 1)
            return 0;
        PrintEmptyLine();
    }
    PrintRule();
    return 0;
}

int DoHelp() {
    if (helpReading.pageShown == 0)
        PrintCommandSummary();
    return 0;
}

int DoHelpParm(const char *, const char *token) {
    // GrammarStep narrows the mask to the kind of token it hands over, so a test for equality is
    // enough here.
    if (expectedTokens != TokenBit(TOK_NAME))
        return 1;
    // The lookup rule is the parser's own, but the command being parsed
    // stays Help.
    const CommandDef *parsedCommand = curCommand;
    int count = 0;
    int notFound = LookUpCommand(token, &count);
    const CommandDef *found = curCommand;
    // LookUpCommand writes its match into curCommand. Left there, the semicolon of "help quit;"
    // would run the Quit command itself, so the old pointer is put back, after a failed lookup
    // too.
    curCommand = parsedCommand;
    if (notFound != 0) {
        if (count == 0)
            PrintMessage("%s   Could not find command \"%s\"\n", messageIndent, token);
        else
            PrintMessage("%s   Ambiguous command \"%s\"\n", messageIndent, token);
        return 1;
    }
    // A missing page is reported but is not an error: the command goes on, and pageShown keeps
    // DoHelp from printing the summary.
    if (PrintCommandHelp(found->name) == 1)
        PrintMessage("%s   Problem getting help for command \"%s\"\n", messageIndent, found->name);
    expectedTokens = TokenBit(TOK_SEMICOLON);
    helpReading.pageShown = 1;
    return 0;
}

// Called three times for "filename=x": with the parameter, with the equals sign and with the name.
// Each call sets the mask for the token that follows.
int DoManualParm(const char *parmName, const char *token) {
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (std::strcmp(parmName, "Filename") != 0) {
        PrintMessage("%s   Unknown parameter in Manual\n", messageIndent);
        return 1;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NAME)) {
        if (CopyToField(manualPath, sizeof(manualPath), token, "command reference file name") == 1)
            return 1;
        expectedTokens = TokenBit(TOK_SEMICOLON);
        return 0;
    }
    return 1;
}

int WriteCommandReference(std::FILE *file) {
    ReferenceResult result = REFERENCE_WRITTEN;
    int writeFailed = 0;
    {
        BorrowedLogChannel borrowed(file);
        result = PrintReference();
        // Buffered text may reach the file only at the flush, and ferror remembers errors from
        // earlier writes, so both are asked.
        writeFailed = std::fflush(file) != 0 || std::ferror(file) != 0;
    }
    // Runs after the borrowing has ended, so the log channel no longer refers to the file being
    // closed. fclose is called whatever failed before, and |= keeps an earlier failure.
    writeFailed |= std::fclose(file) != 0;
    // Said only now: while the channel was borrowed the file would have
    // swallowed the message.
    if (result == REFERENCE_NO_SUMMARY)
        PrintMessage("%s   Could not produce command reference summary\n", messageIndent);
    if (result != REFERENCE_WRITTEN || writeFailed != 0) {
        PrintMessage("%s   Could not write command reference file \"%s\"\n", messageIndent, manualPath);
        return 1;
    }
    return 0;
}

int DoManual() {
    // A file that exists but cannot be read passes this test; the "wx" open below then fails and
    // the message is about opening for writing.
    std::FILE *existing = std::fopen(manualPath, "r");
    if (existing != nullptr) {
        std::fclose(existing);
        PrintMessage("%s   File \"%s\" already exists \n", messageIndent, manualPath);
        return 1;
    }
    // "x": a file that appeared since the test above is still not replaced.
    std::FILE *file = std::fopen(manualPath, "wx");
    if (file == nullptr) {
        PrintMessage("%s   Could not open file for writing\n", messageIndent);
        return 1;
    }
    PrintMessage("%s   Producing command reference file \"%s\"\n", messageIndent, manualPath);
    // The file is closed in there on success and failure alike, so no fclose belongs here.
    if (WriteCommandReference(file) == 1)
        return 1;
    PrintMessage("%s   Successfully produced command reference file \"%s\"\n", messageIndent, manualPath);
    return 0;
}
