/*
 * Reads a file of sampled trees and reports their partitions, a consensus tree and the tree
 * probabilities. DoSumtParm takes the options, and DoSumt runs the job over partition tables
 * shared with the tree reader. The tables are sorted and compacted before any report, because a
 * partition's printed number is its place in the sorted order. Each return of DoSumt goes through
 * LeaveSumt, which frees the tables and closes the output files.
 */
#include "summary/sumt.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/number_tokens.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "summary/consensus_tree.h"
#include "summary/partition_tables.h"
#include "summary/sample_tree.h"
#include "summary/summary_options.h"
#include "summary/summary_outputs.h"
#include "summary/summary_settings.h"
#include "summary/tree_file.h"
#include "summary/tree_probs.h"
#include "summary/trees_block.h"

namespace {

constexpr const char SUMT_NO_MATRIX[] = "%s   A matrix must be specified before sumt can be used\n";

const TreeFileCommand sumtCommand = {"Sumt", "sumt", "", 1};

// Writes gathered text in large pieces: a row per partition, flushed one
// by one, would cost a write for every row.
constexpr size_t PARTS_CHUNK = 1 << 20;

// The text is already formatted, so it is written by length and not passed through a format again.
// Clearing it lets the caller go on filling the same string.
void WriteGathered(std::string *text) {
    std::fwrite(text->data(), 1, text->size(), partsFile);
    std::fflush(partsFile);
    text->clear();
}

const char *const explanation[] = {
    "%s   General explanation:                                                          \n",
    nullptr,
    "%s   A taxon bibartition is specified by removing a branch, thereby divid-         \n",
    "%s   ing the species into those to the left and those to the right of the          \n",
    "%s   branch. Here, taxa to one side of the removed branch are denoted \".\"        \n",
    "%s   and those to the other side are denoted \"*\". The output includes the        \n",
    "%s   bipartition number (sorted from highest to lowest probability), bi-           \n",
    "%s   partition (e.g., ...**..), number of times the bipartition was ob-            \n",
    "%s   served, the posterior probability of the bipartition, and, if branch          \n",
    "%s   lengths were recorded on the trees in the file, the average and var-          \n",
    "%s   iance of the lengths. Each \".\" or \"*\" in the bipartition represents       \n",
    "%s   a taxon that is to the left or right of the removed branch. A list of         \n",
    "%s   the taxa in the bipartitions is listed before the list of bipartitions.       \n",
    nullptr,
    "%s   List of taxa in bipartitions:                                                 \n",
    nullptr,
};

// Returns the refusal value, so that a handler can report and refuse in one statement. The message
// must hold one %s for the indent.
int SumtParmFail(const char *message) {
    PrintMessage(message, messageIndent);
    return 1;
}

int TakeDisplaygeq(const char *token) {
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens != TokenBit(TOK_NUMBER))
        return 1;
    // A token that does not parse leaves the old threshold in place. The value is compared with a
    // frequency, not a percentage: 0.5 stands for half of the trees, and 0 shows every partition.
    double value = 0.0;
    if (ParseRealNumber(token, &value) != 0) {
        PrintMessage("%s   Invalid number \"%s\"\n", messageIndent, token);
        return 1;
    }
    sumtSettings.displaygeq = value;
    PrintMessage("%s   Showing partitions with probability greater than or equal to %lf\n", messageIndent, value);
    expectedTokens = AFTER_VALUE;
    return 0;
}

int TakeContype(const char *token) {
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens != TokenBit(TOK_NAME))
        return 1;
    char value[MATCHED_VALUE_SIZE];
    // A value that matches nothing leaves the old one; MatchArgument said so.
    if (MatchArgument(token, value) == 0) {
        // Bounded by the size of the field, as value has a buffer size of its own.
        std::snprintf(sumtSettings.contype, SUMMARY_NAME_SIZE, "%s", value);
        PrintMessage("%s   Setting sumt contype to %s\n", messageIndent, sumtSettings.contype);
    }
    expectedTokens = AFTER_VALUE;
    return 0;
}

int TakeShowtreeprobs(const char *token) {
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens != TokenBit(TOK_NAME))
        return 1;
    char value[MATCHED_VALUE_SIZE];
    // Unlike Contype, a value that matches nothing refuses the option here, and the setting stays
    // as it was.
    if (MatchArgument(token, value) != 0)
        return SumtParmFail("%s   Invalid argument for showtreeprobs\n");
    // Any matched value other than "Yes" switches the option off.
    if (std::strcmp(value, "Yes") == 0) {
        sumtSettings.showtreeprobs = 1;
        PrintMessage("%s   Setting showtreeprobs to yes\n", messageIndent);
    } else {
        sumtSettings.showtreeprobs = 0;
        PrintMessage("%s   Setting showtreeprobs to no\n", messageIndent);
    }
    expectedTokens = AFTER_VALUE;
    return 0;
}


// Must get the same flag as the rows that follow, or the legend would name length columns that the
// rows lack.
void WritePartsHead(int withLengths) {
    PrintToFile(partsFile, "   ID   = Partition ID number\n");
    PrintToFile(partsFile, "   PART = Description of partition in .* format\n");
    PrintToFile(partsFile, "   NUM  = Number of trees sampled with the partition\n");
    PrintToFile(partsFile, "   PROB = Posterior probability of the partition\n");
    if (withLengths) {
        PrintToFile(partsFile, "   BLEN = Mean branch length\n");
        PrintToFile(partsFile, "   VAR  = Variance of branch length\n");
        PrintToFile(partsFile, "ID\tPART\tNUM\tPROB\tBLEN\tVAR\n");
    } else {
        PrintToFile(partsFile, "ID\tPART\tNUM\tPROB\n");
    }
}

// The partitions in sorted order: every one to the ".parts" file, those
// with a frequency of at least Displaygeq to the screen.
void ReportPartitions() {
    const int withLengths = sumtBrlensDef == 1;
    WritePartsHead(withLengths);
    // One character per taxon found, plus one for the terminator.
    std::string pattern(static_cast<size_t>(numTaxaFound) + 1, '\0');
    std::string parts;
    char numbers[200];
    for (int k = 0; k < numTreePartsFound; k++) {
        // Each partition fills taxonBitsWords ints in a row: with 2 words, partition 3 starts at
        // int 6.
        const int *bits = treePartsFound + static_cast<size_t>(k) * taxonBitsWords;
        int count = numFoundOfThisPart[k];
        // The share of the sampled trees that hold the partition: 450 of 600 gives 0.750. The cast
        // is needed, as integer division would give 0. DoSumt makes sure that the divisor is at
        // least 1.
        double frequency = static_cast<double>(count) / numSumtSamples;
        int used = numBrlensOfThisPart[k];
        double mean = aBrlens[k];
        // sBrlens holds a sum of squared deviations, so 0.08 from 5 lengths gives 0.02. A single
        // length has no spread to estimate and gets 0, which also avoids dividing by zero.
        double variance = used > 1 ? sBrlens[k] / (used - 1) : 0.0;
        if (withLengths)
            std::snprintf(numbers, sizeof(numbers), "   %4d %1.3lf %1.3lf (%1.3lf)\n", count, frequency, mean,
                          variance);
        else
            std::snprintf(numbers, sizeof(numbers), "   %4d %1.3lf\n", count, frequency);
        AppendPartitionPattern(pattern.data(), bits, numTaxaFound);
        // The threshold affects the screen only. Both outputs number the partition k + 1, so a
        // number seen on the screen finds the same partition in the file.
        if (frequency >= sumtSettings.displaygeq)
            PrintMessage("%s   %4d -- %s%s", messageIndent, k + 1, pattern.c_str(), numbers);
        char id[16];
        std::snprintf(id, sizeof(id), "%4d\t", k + 1);
        parts += id;
        // Appended as a C string, which stops at the terminator; appending pattern itself would
        // put its zero byte into the file.
        parts += pattern.c_str();
        parts += numbers;
        if (parts.size() >= PARTS_CHUNK)
            WriteGathered(&parts);
    }
    // Writes the rows left below PARTS_CHUNK, which for a small job is all of them.
    WriteGathered(&parts);
}

// Also runs when DoSumt stops before opening its outputs, which works because CloseSumtOutputs
// skips null handles. After a failure it also marks the trees block as closed, resets the indent
// and looks Sumt up again; a failed lookup only adds a message.
int LeaveSumt(int status) {
    expectedTokens = TokenBit(TOK_COMMAND);
    LeaveTreeFile();
    FreeSummaryTables();
    CloseSumtOutputs();
    if (status == 0)
        return 0;
    treesBlockOpen = 0;
    SetMessageIndent(0);
    int count = 0;
    if (LookUpCommand("Sumt", &count) != 0)
        PrintMessage("%s   Could not find sumt\n", messageIndent);
    return 1;
}

} // namespace

int DoSumtParm(const char *parmName, const char *token) {
    if (RefuseWithoutMatrix(SUMT_NO_MATRIX) == 1)
        return 1;
    // The call for the option's name only asks for the "="; the later calls bring the "=" and the
    // value to the handler chosen by parmName. An unknown name is refused with 1.
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (std::strcmp(parmName, "Filename") == 0)
        return TakeFilenameOption(sumtSettings.filename, "sumt", token);
    if (std::strcmp(parmName, "Burnin") == 0)
        return TakeBurninOption(&sumtSettings.burnin, "sumt", token);
    if (std::strcmp(parmName, "Displaygeq") == 0)
        return TakeDisplaygeq(token);
    if (std::strcmp(parmName, "Contype") == 0)
        return TakeContype(token);
    if (std::strcmp(parmName, "Showtreeprobs") == 0)
        return TakeShowtreeprobs(token);
    return 1;
}

int DoSumt() {
    // Set before any tree is read, so that a value left by an earlier command cannot carry over
    // into this run.
    comparingFiles = 0;
    if (RefuseWithoutMatrix(SUMT_NO_MATRIX) == 1)
        return LeaveSumt(1);
    // The trees block's own commands run in between and share the parser.
    char fileName[SUMMARY_NAME_SIZE];
    std::memcpy(fileName, sumtSettings.filename, sizeof(fileName));
    PrintMessage("%s   Summarizing trees in file %s\n", messageIndent, fileName);
    if (ReadTreeFile(sumtCommand, fileName, sumtSettings.burnin) == 1)
        return LeaveSumt(1);
    // Without this check ReportPartitions would divide by zero samples.
    if (numSumtSamples < 1) {
        PrintMessage("%s   No trees read in\n", messageIndent);
        return LeaveSumt(1);
    }
    // The sort comes first, and compacting is skipped if it fails. Everything printed later relies
    // on this order for its partition numbers.
    if (SortPartitionsByCount(numFoundOfThisPart, numTreePartsFound) == 1 || CompactTaxonBits() == 1)
        return LeaveSumt(1);
    // Opened only now, so a file that cannot be read or that yields no trees never leads to the
    // overwrite questions.
    if (OpenSumtOutputs() == 1)
        return LeaveSumt(1);
    PrintPartitionReportHead(explanation, static_cast<int>(std::size(explanation)));
    ReportPartitions();
    // The tree probabilities are summarized only if the consensus tree succeeded. Both run before
    // LeaveSumt, which frees the summary tables and closes the output files.
    if (BuildConsensusTree() == 1 || SummarizeTreeProbs() == 1)
        return LeaveSumt(1);
    return LeaveSumt(0);
}
