/*
 * Ranks the distinct sampled trees by frequency, writes each as a Newick tree with its share of
 * the samples, and reports how many trees each credible set needs. SummarizeTreeProbs guards the
 * run and owns the cleanup, while Summarize sorts and walks the trees. For each one RebuildTree
 * resets the shared consensus nodes and inserts the tree's clades. Only one tree at a time exists
 * as nodes, so its drawing and text must be made from conRoot before the next rebuild.
 */
#include "summary/tree_probs.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "summary/consensus_tree.h"
#include "summary/partition_tables.h"
#include "summary/sample_tree.h"
#include "summary/summary_outputs.h"
#include "summary/summary_settings.h"
#include "summary/trees_block.h"

namespace {

// Children hang from left and are chained by sib, so a node may have more than two. Tip 1 beside a
// clade of tips 2 and 3 gives (1,(2,3)); the closing semicolon is left to the caller.
void AppendTreeProbNewick(const ConNode *node, std::string *text) {
    if (node->left == nullptr) {
        *text += std::to_string(node->index + 1);
        return;
    }
    *text += '(';
    for (const ConNode *c = node->left; c != nullptr; c = c->sib) {
        if (c != node->left)
            *text += ',';
        AppendTreeProbNewick(c, text);
    }
    *text += ')';
}

// Numbers only the taxa with taxaFound 1, without gaps, because the tree strings use these numbers
// and not matrix positions. If taxa 1, 3 and 4 of four are found, they become 1, 2 and 3, and the
// third gets the semicolon that ends the table.
int WriteTrprobsHead() {
    std::string text = "[This file contains the trees that were found during the MCMC\n"
                       "search, sorted by posterior probability. \"p\" indicates the\n"
                       "posterior probability of the tree whereas \"P\" indicates the\n"
                       "cumulative posterior probability.]\n\n"
                       "begin trees;\n"
                       "   translate\n";
    int number = 0;
    char entry[NAME_COPY_SIZE + 32];
    for (int t = 0; t < ntax; t++) {
        if (taxaFound[t] != 1)
            continue;
        char name[NAME_COPY_SIZE];
        if (CopyNthName(taxaNames, name, t + 1) != 0) {
            PrintMessage("%s   Error getting taxon names \n", messageIndent);
            return 1;
        }
        number++;
        std::snprintf(entry, sizeof(entry), "   %2d %s%s\n", number, name, number == numTaxaFound ? ";" : ",");
        text += entry;
    }
    std::fwrite(text.data(), 1, text.size(), trprobsFile);
    std::fflush(trprobsFile);
    return 0;
}

// Rebuilds distinct tree t on the consensus records; 0, or 1 after a message.
int RebuildTree(int position, int tree, std::vector<int> *scratch) {
    int next = 0;
    int lastUsable = 0;
    if (ResetConsensusNodes(&next, &lastUsable) == 1)
        return 1;
    const int n = numTaxaFound;
    const size_t words = static_cast<size_t>(taxonBitsWords);
    // The rows are 2 * ntax ids wide, sized by the matrix and not by the taxa found: with ntax 10,
    // tree 3 starts at id 60.
    const int *ids = fullTreePartIds + static_cast<size_t>(tree) * 2 * static_cast<size_t>(ntax);
    // The clades are held apart from the partition rows, which the
    // consensus tree and the other trees read too.
    scratch->assign(static_cast<size_t>(numTreeParts) * words, 0);
    for (int j = 0; j < numTreeParts; j++) {
        int *bits = scratch->data() + static_cast<size_t>(j) * words;
        std::memcpy(bits, treePartsFound + static_cast<size_t>(partOrigOrder[ids[j]]) * words, words * sizeof(int));
        int k = OrientPartition(bits);
        // A single taxon is a tip and needs no interior node; in an unrooted tree neither does a
        // group of all taxa but one, which is the same split. With n = 5, k = 4 is passed over
        // when unrooted and kept when rooted.
        if ((isSumtTreeRooted == 0 && k == n - 1) || k <= 1)
            continue;
        if (next > lastUsable) {
            PrintMessage("%s   Too many nodes in tree\n", messageIndent);
            return 1;
        }
        int placed = InsertClade(bits, k, next);
        if (placed == 1) {
            PrintMessage("%s   Found an incompatible partition in the tree (1 %d %d)\n", messageIndent, position,
                         tree);
            return 1;
        }
        // Only a placed clade uses up its record; otherwise the next clade takes the same one.
        if (placed == 0)
            next++;
    }
    return 0;
}

int Summarize(std::vector<int> *numbers, std::vector<int> *counts) {
    try {
        numbers->resize(static_cast<size_t>(numFullTrees));
    } catch (const std::bad_alloc &) {
        PrintMessage("%s   Problem allocating tempTreeNum (%d)\n", messageIndent,
                     static_cast<int>(numFullTrees * sizeof(int)));
        return 1;
    }
    try {
        counts->assign(numOfThisFullTree, numOfThisFullTree + numFullTrees);
    } catch (const std::bad_alloc &) {
        PrintMessage("%s   Problem allocating tempNumOfTree (%d)\n", messageIndent,
                     static_cast<int>(numFullTrees * sizeof(int)));
        return 1;
    }
    for (int t = 0; t < numFullTrees; t++)
        (*numbers)[t] = t;
    // Both arrays move together, so numbers[j] stays the tree seen counts[j] times. The set sizes
    // below hold only if the most frequent trees come first.
    SortIntPairs(counts->data(), numbers->data(), numFullTrees, 1);
    if (AllocConsensusNodes() == 1)
        return 1;
    std::vector<int> scratch;
    // Interval counts of the cumulative probability: below 0.5, [0.5, 0.9),
    // [0.9, 0.95), [0.95, 0.99) and from 0.99. The cumulative count is an
    // integer, so ten trees of 0.1 reach 0.9 at the ninth exactly.
    int below[5] = {0, 0, 0, 0, 0};
    // As long long it keeps the products below in 64 bits, where 100 * cumulative has room.
    const long long total = numSumtSamples;
    long long cumulative = 0;
    for (int j = 0; j < numFullTrees; j++) {
        const int tree = (*numbers)[j];
        const int count = (*counts)[j];
        if (RebuildTree(j, tree, &scratch) == 1)
            return 1;
        cumulative += count;
        const double p = static_cast<double>(count) / total;
        const double cumulativeP = static_cast<double>(cumulative) / total;
        // Counts 6, 3 and 1 of 10 accumulate to 6, 9 and 10: the first tree falls in [0.5, 0.9),
        // the second in [0.9, 0.95) and the third in the last interval.
        if (2 * cumulative < total)
            below[0]++;
        else if (10 * cumulative < 9 * total)
            below[1]++;
        else if (20 * cumulative < 19 * total)
            below[2]++;
        else if (100 * cumulative < 99 * total)
            below[3]++;
        else
            below[4]++;
        if (sumtSettings.showtreeprobs == 1) {
            PrintMessage("\n%s   Tree %d (p = %1.3lf, P = %1.3lf):\n\n", messageIndent, j + 1, p, cumulativeP);
            DrawConsensusCladogram(stdout, 2 * numTaxaFound, conRoot, DRAWING_WIDTH, 0);
            std::fflush(stdout);
        }
        if (j == 0 && WriteTrprobsHead() == 1)
            return 1;
        char head[160];
        std::snprintf(head, sizeof(head), "   tree tree_%d [p = %1.3lf, P = %1.3lf] = [&W %1.6lf] ", j + 1, p,
                      cumulativeP, p);
        std::string text = head;
        AppendTreeProbNewick(conRoot, &text);
        text += ";\n";
        if (j == numFullTrees - 1)
            text += "end;\n";
        std::fwrite(text.data(), 1, text.size(), trprobsFile);
        std::fflush(trprobsFile);
    }
    PrintMessage("%s   Credible sets of trees (%d trees sampled):\n", messageIndent, numFullTrees);
    const int a = below[0];
    const int b = below[1];
    const int c = below[2];
    const int d = below[3];
    // A set holds the trees that stay short of the level plus the one that reaches it. For counts
    // 6, 3 and 1, a is 0 and the 50 % line is left out, a + b = 1 gives 2 trees for 90 %, and a +
    // b + c = 2 gives 3 for 95 %.
    if (a > 0)
        PrintMessage("%s      50 %% credible set contains %d trees\n", messageIndent, a + 1);
    if (a + b > 0)
        PrintMessage("%s      90 %% credible set contains %d trees\n", messageIndent, a + b + 1);
    if (a + b + c > 0)
        PrintMessage("%s      95 %% credible set contains %d trees\n", messageIndent, a + b + c + 1);
    PrintMessage("%s      99 %% credible set contains %d trees\n", messageIndent, a + b + c + d + 1);
    return 0;
}

} // namespace

void WriteTreeProbNewick(ConNode *node, FILE *file) {
    std::string text;
    AppendTreeProbNewick(node, &text);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

int SummarizeTreeProbs() {
    if (RefuseTooFewTaxaForConsensus() == 1)
        return 1;
    std::vector<int> numbers;
    std::vector<int> counts;
    int result = Summarize(&numbers, &counts);
    // Runs after a failure too, even one that came before AllocConsensusNodes, so it has to cope
    // with nodes that were not allocated.
    FreeConsensusNodes();
    return result;
}
