/*
 * Reads sampled parameters into the table parameterValues and prints a plot, marginal-likelihood
 * estimates and summary tables from it. DoSumpParm takes the file name and burn-in; DoSump loads
 * the rows and hands over to SummarizeColumns. The plot must come first, because the sort then
 * orders each column on its own and a row no longer belongs to one sample. The likelihood
 * estimates and credible limits need sorted columns, so they follow the sort. The steps share the
 * table and its dimensions numRows and numColumns.
 */
#include "summary/sump.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "summary/param_file.h"
#include "summary/sort_doubles.h"
#include "summary/summary_options.h"
#include "summary/summary_settings.h"
#include "summary/text_plot.h"

namespace {

const ParamFileCommand sumpCommand = {"Sump", "sump", "%s   Summarizing parameters in file %s\n",
                                      "string for reading sump file"};

constexpr int MIN_NAME_WIDTH = 9;
// More slots than the models printed; the range test in PrintAaModelTable keeps every index below
// this size.
constexpr int AA_MODEL_SLOTS = 20;

const char *const burninText[] = {
    "Below is a rough plot of the generation (x-axis) versus the log   ",
    "probability of observing the data (y-axis).  You can use this     ",
    "graph to determine what the burn-in for your analysis should be.  ",
    "When the log probability starts to plateau you may be at station- ",
    "arity. Sample trees and parameters after the log probability      ",
    "plateaus. Of course, this is not a guarantee that you are at      ",
    "stationarity. When possible, run multiple chains starting from    ",
    "random trees; if the inferences you make for independent chains   ",
    "are the same, this is reasonable evidence that the chains have    ",
    "converged. Remember that the burn in is the number of samples     ",
    "to discard. There are a total of ngen / samplefreq samples taken  ",
    "during a MCMC analysis.                                           ",
};

// ORDER MATTERS: the sampler writes the model's index.
const char *const aaModelLines[] = {
    "%s   Poisson      %1.3lf\n", "%s   Jones        %1.3lf\n", "%s   Dayhoff      %1.3lf\n",
    "%s   Mtrev        %1.3lf\n", "%s   Mtmam        %1.3lf\n", "%s   Wag          %1.3lf\n",
    "%s   Rtrev        %1.3lf\n", "%s   Cprev        %1.3lf\n", "%s   Vt           %1.3lf\n",
    "%s   Blossum      %1.3lf\n",
};

// A named column of the file; columns without a name are left out.
struct Column {
    // Position within a row of the table, which differs from the position in the vector once an
    // unnamed column has been left out.
    int index;
    std::string name;
};

int IsGenName(const std::string &name) { return CompareNames(name.c_str(), "Gen") == 1; }
int IsLnLName(const std::string &name) { return CompareNames(name.c_str(), "lnL") == 1; }
// "Aamodel" or a name that begins with it, as the sampler writes Aamodel{1,2};
// a name that is only the start of "Aamodel" ("a", "Aa") is an ordinary column.
int IsAaModelName(const std::string &name) {
    return CompareNames(name.c_str(), "Aamodel") != 0 && name.size() >= std::strlen("Aamodel");
}

// The rows lie one after another in a single array: with 5 columns, row 2 and column 3 give
// element 13. The casts keep the product from overflowing an int in a large table.
double Value(int row, int column) {
    return parameterValues[static_cast<size_t>(row) * static_cast<size_t>(numColumns) + column];
}

int CollectColumns(std::vector<Column> *columns) {
    char name[NAME_COPY_SIZE];
    for (int c = 0; c < numColumns; c++) {
        // A result of 1 ends the collection as a failure and 0 adds the name; any other result
        // leaves the column out.
        int result = GetColumnName(c, name);
        if (result == 1)
            return 1;
        if (result == 0)
            columns->push_back({c, name});
    }
    return 0;
}

void PrintBurninPlot(int genColumn, int lnLColumn) {
    PrintMessage("\n");
    for (const char *line : burninText)
        PrintMessage("%s   %s\n", messageIndent, line);
    // Each pointer starts at row 0 of its column, and numColumns is the step from one sample to
    // the next. Gen and lnL must still be in file order here, or the points would pair values of
    // different samples.
    PrintTextPlot(parameterValues + genColumn, parameterValues + lnLColumn, numRows, numColumns,
                  PLOT_WITHOUT_MARGIN);
}

void PrintMarginalLikelihood(int column) {
    double arithmetic = 0.0;
    double harmonic = 0.0;
    // Needs the column sorted. A result of 1 means that at least one sample was too far from the
    // largest value to enter a mean, which selects the starred lines and their note.
    int leftOut = GetColumnStats(column, &arithmetic, &harmonic, STATS_MARGINAL_LIKELIHOOD);
    PrintMessage("\n");
    if (leftOut == 0) {
        PrintMessage("%s   Estimated marginal likelihood = %1.2lf (arithmetic mean)\n", messageIndent, arithmetic);
        PrintMessage("%s                                 = %1.2lf (harmonic mean)\n\n", messageIndent, harmonic);
        return;
    }
    PrintMessage("%s   Estimated marginal likelihood = %1.2lf (arithmetic mean) *\n", messageIndent, arithmetic);
    PrintMessage("%s                                 = %1.2lf (harmonic mean) *\n\n", messageIndent, harmonic);
    PrintMessage("%s   * Note that these estimates may be unreliable because \n", messageIndent);
    PrintMessage("%s     some extreme values were excluded\n\n", messageIndent);
}

// One value of the table: blanks line up integer parts of up to three
// characters, sign included, then the value and two blanks.
void AppendTableValue(std::string *line, double value) {
    char text[400]; // the longest "%0.6lf" of a double has 317 characters
    std::snprintf(text, sizeof(text), "%0.6lf", value);
    // Counts the characters before the point: 3.5 has one and gets two blanks, -3.5 has two and
    // gets one, 123.4 has three and gets none.
    size_t before = std::strcspn(text, ".");
    if (before == 1)
        *line += "  ";
    else if (before == 2)
        *line += " ";
    *line += text;
    *line += "  ";
}

// The fixed dashes fit a name column of MIN_NAME_WIDTH. A smaller width must not be passed, as the
// negative difference would become a huge string length.
void PrintTableRule(int width) {
    PrintMessage("%s   ---------%s----------------------------------------------------------\n", messageIndent,
                 std::string(width - MIN_NAME_WIDTH, '-').c_str());
}

void PrintSummaryTable(const std::vector<Column> &columns, int width) {
    const std::string pad(width - MIN_NAME_WIDTH, ' ');
    PrintMessage("%s   Model parameter summaries:\n\n", messageIndent);
    PrintMessage("%s   (Based on a total of %d samples out of a total of %d samples recorded)\n\n", messageIndent,
                 numRows, numSampleLines);
    PrintMessage("%s            %s                           95%% Cred. Interval\n", messageIndent, pad.c_str());
    PrintMessage("%s            %s                          --------------------\n", messageIndent, pad.c_str());
    PrintMessage("%s   Parameter%s    Mean      Variance      Lower       Upper      Median\n", messageIndent,
                 pad.c_str());
    PrintTableRule(width);
    for (const Column &column : columns) {
        // Gen only counts generations, lnL has its own estimates, and an amino acid model is an
        // index whose mean would say nothing.
        if (IsGenName(column.name) || IsLnLName(column.name) || IsAaModelName(column.name))
            continue;
        double mean = 0.0;
        double variance = 0.0;
        GetColumnStats(column.index, &mean, &variance, STATS_MEAN_VARIANCE);
        std::string line = column.name + std::string(width - column.name.size(), ' ');
        AppendTableValue(&line, mean);
        AppendTableValue(&line, variance);
        // The limits and the median are read straight from the sorted column at a truncated row
        // number, without interpolation. With 10 rows the products 0.25, 9.75 and 5 pick rows 0, 9
        // and 5.
        AppendTableValue(&line, Value(static_cast<int>(numRows * 0.025), column.index));
        AppendTableValue(&line, Value(static_cast<int>(numRows * 0.975), column.index));
        AppendTableValue(&line, Value(static_cast<int>(numRows * 0.5), column.index));
        PrintMessage("%s   %s\n", messageIndent, line.c_str());
    }
    PrintTableRule(width);
}

void PrintAaModelTable(const Column &column) {
    PrintMessage("\n\n");
    // Takes the partition list from between the braces: in "Aamodel{1,2}" they stand at 7 and 11,
    // so the three characters from 8 on give "1,2". Without a closing brace the general title is
    // printed.
    size_t open = column.name.find('{');
    size_t close = open == std::string::npos ? std::string::npos : column.name.find('}', open + 1);
    if (close == std::string::npos || CompareNames(column.name.c_str(), "Aamodel") == 1)
        PrintMessage("%s   Amino acid model probabilities:\n\n", messageIndent);
    else
        PrintMessage("%s   Amino acid model probabilities for partition(s) %s:\n\n", messageIndent,
                     column.name.substr(open + 1, close - open - 1).c_str());
    int counts[AA_MODEL_SLOTS] = {};
    for (int r = 0; r < numRows; r++) {
        double value = Value(r, column.index);
        // Tested before the conversion, which is undefined out of range.
        if (value >= 0.0 && value < AA_MODEL_SLOTS)
            counts[static_cast<int>(value)]++;
    }
    PrintMessage("%s              Posterior\n", messageIndent);
    PrintMessage("%s   Model     Probability\n", messageIndent);
    PrintMessage("%s   -------------------\n", messageIndent);
    // Divides by all rows, so a sample whose value names none of these models makes the shares add
    // up to less than 1. With 30 of 120 samples at index 2, Dayhoff gets 0.250.
    for (int i = 0; i < static_cast<int>(sizeof(aaModelLines) / sizeof(aaModelLines[0])); i++)
        PrintMessage(aaModelLines[i], messageIndent, static_cast<double>(counts[i]) / numRows);
    PrintMessage("%s   -------------------\n", messageIndent);
}

int SummarizeColumns() {
    std::vector<Column> columns;
    if (CollectColumns(&columns) == 1)
        return 1;
    // Starts at the length of the heading "Parameter" and grows to the longest name, so the
    // padding in PrintSummaryTable is never negative.
    int width = MIN_NAME_WIDTH;
    // -1 stands for a column not found; if a name occurs twice, the last one is plotted.
    int genColumn = -1;
    int lnLColumn = -1;
    for (const Column &column : columns) {
        if (static_cast<int>(column.name.size()) > width)
            width = static_cast<int>(column.name.size());
        if (IsGenName(column.name))
            genColumn = column.index;
        if (IsLnLName(column.name))
            lnLColumn = column.index;
    }
    // Without a log-likelihood column there is nothing to plot against Gen.
    if (genColumn >= 0 && lnLColumn >= 0)
        PrintBurninPlot(genColumn, lnLColumn);
    // From here on a row mixes values of different samples, so nothing that compares two columns
    // may come later.
    if (SortParameterColumns() == 1)
        return 1;
    for (const Column &column : columns)
        if (IsLnLName(column.name))
            PrintMarginalLikelihood(column.index);
    PrintSummaryTable(columns, width);
    for (const Column &column : columns)
        if (IsAaModelName(column.name))
            PrintAaModelTable(column);
    return 0;
}

} // namespace

// Needs at least one row in either mode, since row 0 or the last row is read before any loop.
int GetColumnStats(int column, double *first, double *second, int mode) {
    int n = numRows;
    if (mode == STATS_MEAN_VARIANCE) {
        double mean = Value(0, column);
        double squares = 0.0;
        // Updates the mean and the sum of squared deviations one value at a time, which avoids
        // subtracting two large sums. For 1, 2, 6 the mean goes 1, 1.5, 3 and squares goes 0, 0.5,
        // 14, so the variance is 14 / 2 = 7. The mean must change between the two factors of the
        // product.
        for (int k = 2; k <= n; k++) {
            double x = Value(k - 1, column);
            double d = x - mean;
            mean += d / k;
            squares += d * (x - mean);
        }
        *first = mean;
        *second = n > 1 ? squares / (n - 1) : 0.0;
        return 0;
    }
    // The last row is the largest value only because the column is sorted.
    double largest = Value(n - 1, column);
    double arithmetic = 0.0;
    double harmonic = 0.0;
    int arithmeticKept = 0;
    int harmonicKept = 0;
    // The values are logarithms, so they are scaled by the largest before exp and the scale is
    // added back after log; exp of a raw log-likelihood of -5000 would be 0. For -12 and -10, the
    // arithmetic mean of 0.135 and 1 gives about -10.57, and the harmonic one, from 7.389 and 1,
    // about -11.43.
    for (int r = 0; r < n; r++) {
        double x = Value(r, column);
        if (x - largest >= -100.0) {
            double v = std::exp(x - largest);
            arithmetic = arithmeticKept == 0 ? v : arithmetic + (v - arithmetic) / (arithmeticKept + 1);
            arithmeticKept++;
        }
        // The harmonic mean is driven by the lowest values, so its cut is tighter: a value 50
        // below the largest still enters the arithmetic mean but not this one, and the result
        // becomes 1.
        if (largest - x <= 40.0 && largest - x >= -100.0) {
            double v = std::exp(largest - x);
            harmonic = harmonicKept == 0 ? v : harmonic + (v - harmonic) / (harmonicKept + 1);
            harmonicKept++;
        }
    }
    *first = largest + std::log(arithmetic);
    *second = largest - std::log(harmonic);
    return arithmeticKept < n || harmonicKept < n ? 1 : 0;
}

int SortParameterColumns() {
    // The nothrow form returns null when memory runs out, so the failure ends in a message and a 1
    // instead of an exception.
    std::unique_ptr<double[]> tempParamValues(new (std::nothrow) double[numRows]);
    if (tempParamValues == nullptr) {
        PrintMessage("%s   Problem allocating tempParamValues\n", messageIndent);
        return 1;
    }
    for (int c = 0; c < numColumns; c++) {
        // The values of a column lie numColumns apart, while SortDoubleArray wants them side by
        // side; hence the copy out and back.
        for (int r = 0; r < numRows; r++)
            tempParamValues[r] = Value(r, c);
        SortDoubleArray(tempParamValues.get(), numRows);
        for (int r = 0; r < numRows; r++)
            parameterValues[static_cast<size_t>(r) * static_cast<size_t>(numColumns) + c] = tempParamValues[r];
    }
    return 0;
}

int DoSumpParm(const char *parmName, const char *token) {
    if (RequireMatrix(sumpCommand) == 1)
        return 1;
    // One option takes three calls: for "Burnin=100" the name sets TOK_EQUALS here, then
    // TakeBurninOption gets the "=" and, in the last call, the 100.
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (std::strcmp(parmName, "Filename") == 0)
        return TakeFilenameOption(sumpSettings.filename, "sump", token);
    if (std::strcmp(parmName, "Burnin") == 0)
        return TakeBurninOption(&sumpSettings.burnin, "sump", token);
    return 1;
}

// Success and failure both leave through LeaveParamFileCommand, which receives the status; a new
// early return must do the same.
int DoSump() {
    if (ReadParamFile(sumpCommand, sumpSettings.filename, sumpSettings.burnin) == 1)
        return LeaveParamFileCommand(sumpCommand, 1);
    return LeaveParamFileCommand(sumpCommand, SummarizeColumns());
}
