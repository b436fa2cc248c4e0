/*
 * Compares the trees of two files: how often each taxon bipartition occurs in either, and how far
 * apart the trees are. DoComparetreeParm stores the options token by token; DoComparetree then
 * reads both files into shared summary tables, sorts and compacts the partitions, opens the two
 * output files, reports partition frequencies and a plot, and measures tree distances. The order
 * matters, since the reports divide by sample counts that ReadBothFiles has checked and write to
 * files that must already be open. Success and failure both end in LeaveComparetree, which
 * releases the tables, arrays and files.
 */
#include "summary/comparetree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"
#include "numerics/random_numbers.h"
#include "summary/partition_tables.h"
#include "summary/sample_tree.h"
#include "summary/summary_options.h"
#include "summary/summary_outputs.h"
#include "summary/summary_settings.h"
#include "summary/text_plot.h"
#include "summary/tree_file.h"
#include "summary/trees_block.h"

// Both are opened through OpenComparetreeOutputs and are set back to null by CloseFile, so null
// means that there is nothing to close.
FILE *compPartsFile = nullptr;
FILE *distsFile = nullptr;

namespace {

constexpr const char COMPARETREE_NO_MATRIX[] = "%s   A matrix must be specified before comparetree can be used\n";
// Both sizes include the frame. They also serve as the cell counts given to FrequencyCell, so a
// point can land on the frame itself.
constexpr int PLOT_COLUMNS = 80;
constexpr int PLOT_LINES = 40;
// The printed means multiply the sums by 0.001, which is 1 / RANDOM_PAIRS; the two must change
// together.
constexpr int RANDOM_PAIRS = 1000;

const TreeFileCommand fileCommands[2] = {{"Comparetree", "comparetree", " for file 1", 1},
                                         {"Comparetree", "comparetree", " for file 2", 0}};

double *rfDistances = nullptr;
double *lengthDistances = nullptr;
double *scaledDistances = nullptr;

// The three arrays share one allocation flag, so they are allocated and released as a group.
const HeapArray distanceGroup[] = {HEAP_ARRAY(rfDistances, ALLOC_TREE_DISTANCES),
                                   HEAP_ARRAY(lengthDistances, ALLOC_TREE_DISTANCES),
                                   HEAP_ARRAY(scaledDistances, ALLOC_TREE_DISTANCES)};

const char *const explanation[] = {
    "%s   General explanation:                                                          \n",
    nullptr,
    "%s   A taxon bibartition is specified by removing a branch, thereby divid-         \n",
    "%s   ing the species into those to the left and those to the right of the          \n",
    "%s   branch. Here, taxa to one side of the removed branch are denoted \".\"        \n",
    "%s   and those to the other side are denoted \"*\". The output includes the        \n",
    "%s   bipartition number (sorted from highest to lowest probability), bi-           \n",
    "%s   partition (e.g., ...**..), number of times the bipartition was ob-            \n",
    "%s   served in the first tree file, the number of times the bipartition was,       \n",
    "%s   observed in the second tree file, the proportion of the time the bipartition  \n",
    "%s   was found in the first tree file, and the proportion of the time the bi-      \n",
    "%s   partition was found in the second tree file.                                  \n",
    nullptr,
    "%s   List of taxa in bipartitions:                                                 \n",
    nullptr,
};

// Takes the address of the pointer so that it can clear it: a second call, or a call before the
// file was opened, does nothing.
void CloseFile(FILE **file) {
    if (*file != nullptr)
        std::fclose(*file);
    *file = nullptr;
}

// Handles the two tokens after the parameter name, one per call: the equals sign only moves the
// expectation on to a name, and the next call copies that name into field. The message must hold
// two %s, for the indent and the stored name. Returns 1 if another token was expected or the copy
// fails, and expectedTokens then keeps its value.
int TakeNameOption(char *field, const char *what, const char *message, const char *token) {
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens != TokenBit(TOK_NAME))
        return 1;
    if (CopyToField(field, SUMMARY_NAME_SIZE, token, what) == 1)
        return 1;
    PrintMessage(message, messageIndent, field);
    expectedTokens = AFTER_VALUE;
    return 0;
}

// Taxa of the matrix that the trees of the file compare: neither absent
// nor pruned.
int TaxaCompared() {
    int count = 0;
    for (int t = 0; t < ntax; t++)
        if (absentTaxa[t] == 0 && prunedTaxa[t] == 0)
            count++;
    return count;
}


// The display threshold is tested on the count over numSumtSamples, but the two printed
// proportions each use their own file's sample count: 30 finds among 100 kept trees of file 1
// print as 0.300 whatever file 2 holds. ReadBothFiles has refused files with fewer than one kept
// tree, so neither divisor is 0.
void ReportPartitions() {
    const long long kept1 = numSamplesInFile[0];
    const long long kept2 = numSamplesInFile[1];
    // One character more than there are taxa, to leave room for the terminating null that c_str
    // readers rely on.
    std::string pattern(static_cast<size_t>(numTaxaFound) + 1, '\0');
    std::string rows;
    char text[200];
    for (int k = 0; k < numTreePartsFound; k++) {
        const double frequency = static_cast<double>(numFoundOfThisPart[k]) / numSumtSamples;
        if (frequency < sumtSettings.displaygeq)
            continue;
        const int c1 = numFoundOfThisPart1[k];
        const int c2 = numFoundOfThisPart2[k];
        const double f1 = static_cast<double>(c1) / kept1;
        const double f2 = static_cast<double>(c2) / kept2;
        AppendPartitionPattern(pattern.data(), treePartsFound + static_cast<size_t>(k) * taxonBitsWords,
                               numTaxaFound);
        PrintMessage("%s   %4d -- %s   %4d %4d %1.3lf %1.3lf\n", messageIndent, k + 1, pattern.c_str(), c1, c2, f1,
                     f2);
        // The pattern, whose length grows with the number of taxa, goes to the screen line alone;
        // the file row holds just numbers and so fits the fixed buffer. The number k + 1 links the
        // two.
        std::snprintf(text, sizeof(text), "%d\t%d\t%d\t%1.3lf\t%1.3lf\n", k + 1, c1, c2, f1, f2);
        rows += text;
    }
    std::fwrite(rows.data(), 1, rows.size(), compPartsFile);
    std::fflush(compPartsFile);
}

void PrintBivariatePlot() {
    PrintEmptyReportLine();
    PrintMessage("%s   Bivariate plot of clade probabilities:                                        \n",
                 messageIndent);
    PrintEmptyReportLine();
    PrintMessage("%s   This graph plots the probabilities of clades found in file 1 (the x-axis)     \n",
                 messageIndent);
    PrintMessage("%s   against the probabilities of the same clades found in file 2 (the y-axis).    \n",
                 messageIndent);
    PrintEmptyReportLine();
    std::vector<std::string> grid(PLOT_LINES, std::string(PLOT_COLUMNS, ' '));
    for (int r = 0; r < PLOT_LINES; r++) {
        std::string &line = grid[r];
        for (int i = 0; i < PLOT_COLUMNS; i++) {
            if (r == PLOT_LINES - 1 || r == 0)
                line[i] = '-';
            else if (i == 0 || i == PLOT_COLUMNS - 1)
                line[i] = '|';
        }
    }
    // Line r of the grid counts from the top; the frequency lines from the bottom.
    grid[0][0] = '/';
    grid[0][PLOT_COLUMNS - 1] = '\\';
    grid[PLOT_LINES - 1][0] = '\\';
    grid[PLOT_LINES - 1][PLOT_COLUMNS - 1] = '/';
    for (int k = 0; k < numTreePartsFound; k++) {
        int column = FrequencyCell(numFoundOfThisPart1[k], numSamplesInFile[0], PLOT_COLUMNS);
        int row = FrequencyCell(numFoundOfThisPart2[k], numSamplesInFile[1], PLOT_LINES);
        if (column >= 0 && row >= 0)
            grid[PLOT_LINES - 1 - row][column] = '*';
    }
    for (const std::string &line : grid)
        PrintMessage("%s   %s\n", messageIndent, line.c_str());
}

int AllocDistances(int count) {
    if (allocFlags[ALLOC_TREE_DISTANCES] == 1) {
        PrintMessage("%s   Topological distances all ready allocated\n", messageIndent);
        return 1;
    }
    const size_t n = static_cast<size_t>(count);
    rfDistances = static_cast<double *>(std::calloc(n, sizeof(double)));
    lengthDistances = static_cast<double *>(std::calloc(n, sizeof(double)));
    scaledDistances = static_cast<double *>(std::calloc(n, sizeof(double)));
    // Set before the null checks, so that a partly successful allocation already counts as
    // allocated when the group is freed below.
    allocFlags[ALLOC_TREE_DISTANCES] = 1;
    if (rfDistances == nullptr || lengthDistances == nullptr || scaledDistances == nullptr) {
        PrintMessage("%s   Problem allocating topological distances\n", messageIndent);
        FreeHeapArrays(distanceGroup);
        return 1;
    }
    return 0;
}

// Start of a tree's row in the id and length tables, where each tree has 2 * ntax elements: with
// ntax 10, tree 3 starts at 60. A row always has room for the partitions compared, at most 2 *
// ntax - 2. The casts come before the multiplication so that large tables do not overflow int.
size_t RowOffset(int tree) { return static_cast<size_t>(tree) * 2 * static_cast<size_t>(ntax); }

// The first index selects a tree of file 1 and the second a tree of file 2; they need not be
// equal.
int Distances(int first, int second, int parts, int withLengths, double *rf, double *lengthDist, double *scaled) {
    return CalcTreeDistances(fullCompTreePartIds1 + RowOffset(first), fullCompTreePartIds2 + RowOffset(second),
                             fullCompTreePartLengths1 + RowOffset(first), fullCompTreePartLengths2 + RowOffset(second),
                             parts, withLengths, rf, lengthDist, scaled);
}

// Measures distances in two ways: tree i of one file against tree i of the other, for the output
// file and the plots, and then randomly drawn pairs, for the printed means. On failure it returns
// 1 and leaves the distance arrays for LeaveComparetree to free.
int CompareTrees(int parts) {
    // The shorter file sets the limit: with 120 and 100 trees, 100 pairs are compared, and the
    // last 20 trees of the longer file enter neither the plots nor the random draws.
    const int pairs = numCompTrees[0] < numCompTrees[1] ? numCompTrees[0] : numCompTrees[1];
    const int withLengths = sumtBrlensDef == 1;
    if (AllocDistances(pairs) == 1)
        return 1;
    std::string rows;
    char text[200];
    for (int i = 0; i < pairs; i++) {
        if (Distances(i, i, parts, withLengths, &rfDistances[i], &lengthDistances[i], &scaledDistances[i]) == 1)
            return 1;
        if (withLengths)
            std::snprintf(text, sizeof(text), "%d\t%lf\t%lf\t%lf\n", i + 1, rfDistances[i], lengthDistances[i],
                          scaledDistances[i]);
        else
            std::snprintf(text, sizeof(text), "%d\t%lf\n", i + 1, rfDistances[i]);
        rows += text;
    }
    // Written only after the whole loop has succeeded, so a failed comparison adds no partial rows
    // to the file.
    std::fwrite(rows.data(), 1, rows.size(), distsFile);
    std::fflush(distsFile);

    std::vector<double> x(static_cast<size_t>(pairs));
    // The axis starts at the burn-in value: with a burn-in of 25, the first pair is plotted at 25
    // and the next at 26.
    for (int i = 0; i < pairs; i++)
        x[i] = comparetreeSettings.burnin + i;
    PrintMessage("\n");
    PrintMessage("%s   Rough plots of generation (x-axis) versus the measures of tree-   \n", messageIndent);
    PrintMessage("%s   to-tree distances (y-axis).                                       \n", messageIndent);
    PrintMessage("\n");
    PrintMessage("%s   Distance(Robinson-Foulds):\n", messageIndent);
    PrintMessage("\n");
    PrintTextPlot(x.data(), rfDistances, pairs, 1, PLOT_WITHOUT_MARGIN);
    if (withLengths) {
        PrintMessage("\n");
        PrintMessage("%s   Distance(Robinson-Foulds with branch lengths):\n", messageIndent);
        PrintMessage("\n");
        PrintTextPlot(x.data(), lengthDistances, pairs, 1, PLOT_WITHOUT_MARGIN);
        PrintMessage("\n");
        PrintMessage("%s   Distance(Robinson-Foulds with scaled branch lengths):\n", messageIndent);
        PrintMessage("\n");
        PrintTextPlot(x.data(), scaledDistances, pairs, 1, PLOT_WITHOUT_MARGIN);
    }

    // The seed is local, so these draws advance no other random stream.
    int seed = ClockSeed();
    double sums[3] = {0.0, 0.0, 0.0};
    for (int draw = 0; draw < RANDOM_PAIRS; draw++) {
        // The two indices are drawn independently and with replacement, so tree 5 of one file may
        // meet tree 40 of the other and a pair may recur. With 100 pairs a uniform of 0.5 gives
        // index 50; the clamps below catch a uniform of exactly 1.0, which would give 100, one
        // past the end.
        int first = static_cast<int>(DrawUniform(&seed) * pairs);
        int second = static_cast<int>(DrawUniform(&seed) * pairs);
        first = first < pairs ? first : pairs - 1;
        second = second < pairs ? second : pairs - 1;
        double rf = 0.0, lengthDist = 0.0, scaled = 0.0;
        if (Distances(first, second, parts, withLengths, &rf, &lengthDist, &scaled) == 1)
            return 1;
        sums[0] += rf;
        sums[1] += lengthDist;
        sums[2] += scaled;
    }
    PrintMessage("%s   Mean tree-to-tree distances, based on %d trees randomly sampled from both files:\n\n",
                 messageIndent, RANDOM_PAIRS);
    PrintMessage("%s                                 Mean(Robinson-Foulds) = %1.3lf\n", messageIndent,
                 sums[0] * 0.001);
    if (withLengths) {
        PrintMessage("%s             Mean(Robinson-Foulds with branch lengths) = %1.3lf\n", messageIndent,
                     sums[1] * 0.001);
        PrintMessage("%s      Mean(Robinson-Foulds with scaled branch lengths) = %1.3lf\n", messageIndent,
                     sums[2] * 0.001);
    }
    return 0;
}

// The single way out of DoComparetree, from whichever step it had reached. The clean-up runs for
// either status; a nonzero status also marks the trees block as closed, resets the message indent
// and looks the command up again. The result is 0 or 1, ready to be returned by the caller.
int LeaveComparetree(int status) {
    expectedTokens = TokenBit(TOK_COMMAND);
    LeaveTreeFile();
    FreeHeapArrays(distanceGroup);
    FreeSummaryTables();
    CloseFile(&compPartsFile);
    CloseFile(&distsFile);
    comparingFiles = 0;
    fileNum = 0;
    if (status == 0)
        return 0;
    treesBlockOpen = 0;
    SetMessageIndent(0);
    int count = 0;
    if (LookUpCommand("Comparetree", &count) != 0)
        PrintMessage("%s   Could not find comparetree\n", messageIndent);
    return 1;
}

// Works in two passes: both files are measured first, so that one line buffer, sized by the larger
// measure, serves both reads. On success, parts receives the number of branches of a fully
// resolved tree: 10 compared taxa give 18 when rooted and 17 when unrooted.
int ReadBothFiles(int *parts) {
    const char *names[2] = {comparetreeSettings.filename1, comparetreeSettings.filename2};
    int longest = 0;
    for (int f = 0; f < 2; f++) {
        int length = 0;
        if (MeasureTreeFile(fileCommands[f], names[f], &length) == 1)
            return 1;
        if (length > longest)
            longest = length;
    }
    if (AllocateTreeLineBuffer(fileCommands[0], longest) == 1)
        return 1;
    int compared[2] = {0, 0};
    for (int f = 0; f < 2; f++) {
        // Set before the read, so that fileNum already identifies the file while its trees are
        // processed.
        fileNum = f;
        PrintMessage("%s   Summarizing trees in file %s\n", messageIndent, names[f]);
        if (ReadMeasuredTreeFile(fileCommands[f], names[f], comparetreeSettings.burnin) == 1)
            return 1;
        // A file without kept trees has no trees to pair and no frequencies.
        if (numSamplesInFile[f] < 1) {
            PrintMessage("%s   No trees read in\n", messageIndent);
            return 1;
        }
        compared[f] = TaxaCompared();
    }
    // CalcTreeDistances walks both trees with a single partition count, so the two files must
    // agree on it. Only the number of taxa is tested here, not which taxa they are.
    if (compared[0] != compared[1]) {
        PrintMessage("%s   The number of taxa to be compared in each file is not the same\n", messageIndent);
        return 1;
    }
    *parts = isSumtTreeRooted == 1 ? 2 * compared[0] - 2 : 2 * compared[0] - 3;
    return 0;
}

} // namespace

// Computes ceil(count * cells / total) - 1 in integers, so cell c covers shares above c / cells up
// to and including (c + 1) / cells. With 80 cells, 1 of 1000 gives cell 0, 50 of 100 gives 39 and
// 100 of 100 gives 79. A count of 0 gives -1, keeping absent partitions apart from rare ones.
int FrequencyCell(long long count, long long total, int cells) {
    if (count <= 0 || total <= 0)
        return -1;
    long long cell = (count * cells + total - 1) / total - 1;
    return cell < cells ? static_cast<int>(cell) : cells - 1;
}

// Matches partitions by id and adds up the differences. Ids {1, 2, 3} with lengths {0.1, 0.2, 0.3}
// against {1, 2, 4} with {0.1, 0.1, 0.4} give rf 2 and a length distance of 0 + 0.1 + 0.3 + 0.4 =
// 0.8. The scaled distance compares shares of the total length, here 0.6 for both trees, and gives
// 0.8 / 0.6 = 1.333. Without withLengths the length arrays are not read and both length distances
// stay 0.
int CalcTreeDistances(const int *ids1, const int *ids2, const double *lengths1, const double *lengths2, int numParts,
                      int withLengths, double *rf, double *lengthDist, double *scaledDist) {
    *rf = *lengthDist = *scaledDist = 0.0;
    std::vector<char> identified;
    try {
        // A negative numParts becomes a huge size in the cast and makes assign throw, so it ends
        // in the same failure return as a lack of memory.
        identified.assign(static_cast<size_t>(numParts), 0);
    } catch (const std::exception &) {
        PrintMessage("%s   Could not allocate identifiedParts\n", messageIndent);
        return 1;
    }
    double total1 = 0.0, total2 = 0.0;
    if (withLengths)
        for (int i = 0; i < numParts; i++) {
            total1 += lengths1[i];
            total2 += lengths2[i];
        }
    // A tree of length 0 has no shares of its length to compare.
    const int scaled = total1 != 0.0 && total2 != 0.0;
    double scaledSum = 0.0;
    for (int i = 0; i < numParts; i++) {
        int match = -1;
        // Partitions of the second tree that are already paired are passed over, so an id that
        // occurs twice needs two partners.
        for (int j = 0; j < numParts && match < 0; j++)
            if (identified[j] == 0 && ids2[j] == ids1[i])
                match = j;
        if (match >= 0) {
            identified[match] = 1;
            if (withLengths) {
                *lengthDist += std::fabs(lengths1[i] - lengths2[match]);
                if (scaled)
                    scaledSum += std::fabs(lengths1[i] / total1 - lengths2[match] / total2);
            }
        } else {
            *rf += 2.0;
            if (withLengths) {
                *lengthDist += std::fabs(lengths1[i]);
                if (scaled)
                    scaledSum += std::fabs(lengths1[i] / total1);
            }
        }
    }
    // Partitions found only in the second tree still owe their lengths. They add nothing to rf:
    // both trees have numParts partitions, so each one unmatched in the first tree implies one
    // here, and the 2 added above covers both.
    if (withLengths)
        for (int j = 0; j < numParts; j++) {
            if (identified[j] == 1)
                continue;
            *lengthDist += std::fabs(lengths2[j]);
            if (scaled)
                scaledSum += std::fabs(lengths2[j] / total2);
        }
    *scaledDist = scaled ? scaledSum : 0.0;
    return 0;
}

int OpenComparetreeOutputs() {
    const std::string stem = comparetreeSettings.outputname;
    const std::string parts = stem + ".parts";
    const std::string dists = stem + ".dists";
    // The pointers from c_str are valid only while parts and dists exist, so these are named
    // variables that outlive the call below.
    const SummaryFile files[] = {{parts.c_str(), &compPartsFile, 0}, {dists.c_str(), &distsFile, 0}};
    return OpenSummaryFiles(files, 2);
}

// Called once per token, with expectedTokens carrying the state between calls: the parameter name
// leads to the equals sign, and the later tokens go to the handler of the named option. Names are
// compared exactly, so parmName must be the full spelling; an unknown name returns 1.
int DoComparetreeParm(const char *parmName, const char *token) {
    if (RefuseWithoutMatrix(COMPARETREE_NO_MATRIX) == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (std::strcmp(parmName, "Filename1") == 0)
        return TakeNameOption(comparetreeSettings.filename1, "comparetree file name",
                              "%s   Setting comparetree filename 1 to %s\n", token);
    if (std::strcmp(parmName, "Filename2") == 0)
        return TakeNameOption(comparetreeSettings.filename2, "comparetree file name",
                              "%s   Setting comparetree filename 2 to %s\n", token);
    if (std::strcmp(parmName, "Outputname") == 0)
        return TakeNameOption(comparetreeSettings.outputname, "comparetree output name",
                              "%s   Setting comparetree output file to %s\n", token);
    if (std::strcmp(parmName, "Burnin") == 0)
        return TakeBurninOption(&comparetreeSettings.burnin, "comparetree", token);
    return 1;
}

int DoComparetree() {
    comparingFiles = 1;
    fileNum = 0;
    if (RefuseWithoutMatrix(COMPARETREE_NO_MATRIX) == 1)
        return LeaveComparetree(1);
    int parts = 0;
    if (ReadBothFiles(&parts) == 1)
        return LeaveComparetree(1);
    // Both steps come before any report, because ReportPartitions numbers the partitions by their
    // place in the table and steps through their bits by taxonBitsWords.
    if (SortPartitionsByCount(numFoundOfThisPart, numTreePartsFound) == 1 || CompactTaxonBits() == 1)
        return LeaveComparetree(1);
    // Opened only after both tree files have been read, so a bad input file ends the command
    // before the outputs are touched.
    if (OpenComparetreeOutputs() == 1)
        return LeaveComparetree(1);
    PrintPartitionReportHead(explanation, static_cast<int>(std::size(explanation)));
    ReportPartitions();
    PrintBivariatePlot();
    if (CompareTrees(parts) == 1)
        return LeaveComparetree(1);
    return LeaveComparetree(0);
}
