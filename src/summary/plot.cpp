/*
 * Builds the Plot settings token by token, then draws one text plot for each chosen column of a
 * parameter file against its Gen column. DoPlotParm handles one token per call: it passes the
 * token to the routine for the current option, which stores it in plotSettings and leaves in
 * expectedTokens the kinds allowed next. DoPlot then reads the file with those settings, and
 * PlotColumns works on the numRows by numColumns values in parameterValues. A parameter name may
 * span several tokens, so plotBraceOpen carries state between calls.
 */
#include "summary/plot.h"

#include <cstring>
#include <string>

#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"
#include "summary/param_file.h"
#include "summary/summary_options.h"
#include "summary/summary_settings.h"
#include "summary/text_plot.h"

// Set at "{" and reset at the next "=", so the first name of a new value replaces the old
// parameter while a name after "{" is added to it.
int plotBraceOpen = 0;

namespace {

const ParamFileCommand plotCommand = {"Plot", "plot", "%s   Plotting parameters in file %s\n",
                                      "string for reading plot file"};

// An equality test, not a mask test: a set of several allowed kinds matches none of them.
int Got(int kind) { return expectedTokens == TokenBit(kind); }

// A refused piece leaves the value as the earlier tokens built it.
int AppendToParameter(const char *text) {
    // Joined in a separate string because the field is both the source and the destination of the
    // copy.
    std::string joined = std::string(plotSettings.parameter) + text;
    return CopyToField(plotSettings.parameter, sizeof(plotSettings.parameter), joined.c_str(),
                       "plot parameter name");
}

// A name with an index arrives in pieces: for pi{1} the name stores "pi", then "{", "1" and "}"
// are each appended, giving "pi{1}".
int TakeParameter(const char *token) {
    if (Got(TOK_EQUALS)) {
        plotBraceOpen = 0;
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (Got(TOK_NAME)) {
        int refused = plotBraceOpen
                          ? AppendToParameter(token)
                          : CopyToField(plotSettings.parameter, sizeof(plotSettings.parameter), token,
                                        "plot parameter name");
        if (refused)
            return 1;
        // One mask serves a name before "{" and a name inside the braces, so both braces are
        // allowed.
        expectedTokens = TokenBit(TOK_RBRACE) | TokenBit(TOK_LBRACE) | AFTER_VALUE;
        return 0;
    }
    if (Got(TOK_LBRACE)) {
        if (AppendToParameter("{") == 1)
            return 1;
        plotBraceOpen = 1;
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_NAME);
        return 0;
    }
    if (Got(TOK_NUMBER)) {
        if (AppendToParameter(token) == 1)
            return 1;
        expectedTokens = TokenBit(TOK_RBRACE);
        return 0;
    }
    if (Got(TOK_RBRACE)) {
        if (AppendToParameter("}") == 1)
            return 1;
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

int TakeMatch(const char *token) {
    if (Got(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (!Got(TOK_NAME))
        return 1;
    char value[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, value) == 1)
        return 1;
    // The matched value is stored rather than the token, because IsChosen compares it letter for
    // letter with its two spellings.
    if (CopyToField(plotSettings.match, sizeof(plotSettings.match), value, "plot matching") == 1)
        return 1;
    PrintMessage("%s   Setting plot matching to %s\n", messageIndent, plotSettings.match);
    expectedTokens = AFTER_VALUE;
    return 0;
}

int IsChosen(const char *name) {
    if (std::strcmp(plotSettings.match, "Perfect") == 0)
        return CompareNames(name, plotSettings.parameter) == 1;
    if (std::strcmp(plotSettings.match, "Consistentwith") == 0)
        return CompareNames(name, plotSettings.parameter) == 2;
    // Under any other match setting every column is taken and the parameter name is not looked at.
    return 1;
}

// Plots every chosen column against the Gen column. 0, or 1 after a message.
int PlotColumns() {
    char name[NAME_COPY_SIZE];
    int genColumn = -1;
    // A full pass of its own, since Gen may stand after columns that are to be plotted against it.
    for (int c = 0; c < numColumns; c++) {
        int result = GetColumnName(c, name);
        if (result == 1)
            return 1;
        if (result == 0 && CompareNames(name, "Gen") == 1)
            genColumn = c;
    }
    if (genColumn < 0) {
        PrintMessage("%s   Could not find a column labelled \"Gen\" \n", messageIndent);
        return 1;
    }
    int plotted = 0;
    for (int c = 0; c < numColumns; c++) {
        if (c == genColumn)
            continue;
        int result = GetColumnName(c, name);
        if (result == 1)
            return 1;
        if (result == 2 || !IsChosen(name))
            continue;
        PrintMessage("\n");
        PrintMessage("%s   Rough plot of parameter %s \n", messageIndent, name);
        // Values lie row by row, so a column starts at its own index and repeats every numColumns:
        // with 5 columns, column 2 is at 2, 7, 12.
        PrintTextPlot(parameterValues + genColumn, parameterValues + c, numRows, numColumns, PLOT_WITH_MARGIN);
        plotted++;
    }
    // Finding nothing to plot is reported but still counts as success.
    if (plotted == 0)
        PrintMessage("%s   Did not find any parameters matching \"%s\" to plot\n", messageIndent,
                     plotSettings.parameter);
    return 0;
}

} // namespace

int DoPlotParm(const char *parmName, const char *token) {
    if (RequireMatrix(plotCommand) == 1)
        return 1;
    if (Got(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (std::strcmp(parmName, "Filename") == 0)
        return TakeFilenameOption(plotSettings.filename, "plot", token);
    if (std::strcmp(parmName, "Burnin") == 0)
        return TakeBurninOption(&plotSettings.burnin, "plot", token);
    if (std::strcmp(parmName, "Match") == 0)
        return TakeMatch(token);
    if (std::strcmp(parmName, "Parameter") == 0)
        return TakeParameter(token);
    return 1;
}

int DoPlot() {
    if (ReadParamFile(plotCommand, plotSettings.filename, plotSettings.burnin) == 1)
        return LeaveParamFileCommand(plotCommand, 1);
    // Both outcomes leave through LeaveParamFileCommand, which is handed the result.
    return LeaveParamFileCommand(plotCommand, PlotColumns());
}
