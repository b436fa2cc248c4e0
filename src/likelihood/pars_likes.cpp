/*
 * Scores a division by Fitch parsimony and keeps the state sets that the scoring works on.
 * InitParsSets sizes the storage, squeezes parsMatrix down to the parsimony divisions and aims the
 * node pointers at it, so it needs the matrix and word ranges from CreateParsMatrix first.
 * DivisionLnLikeParsimony then walks a tree from the tips down, reading and writing sets through
 * ParsSetAt, where a bit per node and division picks one of two spaces. Tip rows are shared by all
 * chains, while interior sets belong to one chain. FreeParsSets releases the sets but not
 * parsMatrix, which stays compacted.
 */
#include "likelihood/pars_likes.h"

#include <cmath>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"
#include "likelihood/cond_likes.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"

int *parsStateSets = nullptr;
int **parsSetSlots = nullptr;
int ***nodeParsSets = nullptr;
double *parsNodeLengthStore = nullptr;

namespace {

// InitParsSets picks these entries by position, 0 to 3, to pair each with its size, so a change of
// order here must be made there too.
const HeapArray parsSetArrays[] = {
    HEAP_ARRAY(parsStateSets, ALLOC_PARS_STATE_SETS),
    HEAP_ARRAY(parsSetSlots, ALLOC_PARS_STATE_SETS),
    HEAP_ARRAY(nodeParsSets, ALLOC_PARS_STATE_SETS),
    HEAP_ARRAY(parsNodeLengthStore, ALLOC_PARS_STATE_SETS),
};

bool HasParsSets(const ChainModel &m) { return m.usesParsimony == 1 && m.dataType != DATA_CONTINUOUS; }

// The weight set that ChainLnLike gives the chain: its heat index.
int OwnWeightSet(int chain) { return chainId != nullptr ? chainId[chain] : 0; }

// Keeps only the parsimony divisions' words of every parsMatrix row, in
// place: each word moves to an index no larger than its own.
void CompactParsMatrix(int words) {
    // The old row width is still needed to find the source words. Rows and words are taken in
    // increasing order, so a word is read before anything overwrites it. With old rows of 16 words
    // and only words 10 to 15 kept, tip 1 moves from index 26 to index 6.
    const int oldWords = parsMatrixWords;
    for (int t = 0; t < numChainTaxa; t++) {
        int *to = parsMatrix + static_cast<size_t>(t) * words;
        for (int d = 0; d < numActiveDivisions; d++) {
            const ChainModel &m = chainModels[d];
            if (!HasParsSets(m))
                continue;
            const int *from = parsMatrix + static_cast<size_t>(t) * oldWords + m.firstParsWord;
            for (int k = 0; k < m.parsWordEnd - m.firstParsWord; k++)
                *to++ = from[k];
        }
    }
    // The ranges change only after all rows have moved, because the copy above reads the old
    // firstParsWord for every tip.
    int next = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        const int length = HasParsSets(m) ? m.parsWordEnd - m.firstParsWord : 0;
        // The other divisions' words are gone: an empty range, so no reader
        // finds words that now belong to another division.
        m.firstParsWord = next;
        m.parsWordEnd = next + length;
        next += length;
    }
    parsMatrixWords = words;
}

} // namespace

// A second call after FreeParsSets finds the same word total and already compacted ranges, so the
// compaction then moves every word onto itself.
int InitParsSets() {
    int words = 0, divisions = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        const ChainModel &m = chainModels[d];
        if (HasParsSets(m)) {
            words += m.patternCount * m.parsWordsPerPattern;
            divisions++;
        }
    }
    if (words == 0)
        return 0;
    PrintMessage("%s   Allocating space for parsimony sets\n", messageIndent);
    const int n = numChainTaxa, nodes = 2 * n - 1, chains = numRunChains;
    // With 5 tips there are 9 nodes, 4 of them interior, so each chain gets 2 * 4 = 8 sets of
    // words ints and 9 pointers.
    const RunArray group[] = {
        {parsSetArrays[0], static_cast<size_t>(chains) * 2 * (n - 1) * words},
        {parsSetArrays[1], static_cast<size_t>(nodes) * chains},
        {parsSetArrays[2], static_cast<size_t>(chains)},
        {parsSetArrays[3], static_cast<size_t>(divisions) * 2 * nodes},
    };
    if (AllocRunArrays(group, "%s   Space for parsimony state sets not free in InitParsSets\n",
                       "%s   Problem allocating parsimony state sets\n") == 1)
        return 1;
    // Compaction waits until the allocation has succeeded, so a failure leaves parsMatrix and its
    // ranges as they were. It must precede the pointer setup below, which uses the new row width.
    CompactParsMatrix(words);
    int slice = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        if (HasParsSets(m))
            m.parsNodeLengths = parsNodeLengthStore + static_cast<size_t>(slice++) * 2 * nodes;
    }
    for (int c = 0; c < chains; c++) {
        nodeParsSets[c] = parsSetSlots + static_cast<size_t>(c) * nodes;
        for (int t = 0; t < n; t++)
            nodeParsSets[c][t] = parsMatrix + static_cast<size_t>(t) * words;
        // The two spaces of a node lie side by side. With 5 tips and 6 words, node 6 of chain 1
        // starts at (8 + 2) * 6 = 60 and its second space at 66.
        for (int i = n; i < nodes; i++)
            nodeParsSets[c][i] =
                parsStateSets + (static_cast<size_t>(c) * 2 * (n - 1) + 2 * static_cast<size_t>(i - n)) * words;
    }
    return 0;
}

// A set bit steps one full row ahead, to the second space. A tip has a single row, so its bit must
// stay 0 or the next tip's row would be read.
int *ParsSetAt(const NodeRec *p, int d, int c) {
    return nodeParsSets[c][p->number] + static_cast<size_t>(TestBit(d, &p->condLikeSpaceBits)) * parsMatrixWords +
           chainModels[d].firstParsWord;
}

// Every interior node is recomputed on each call, whatever changed in the tree. The sets, node
// lengths and parsLength are stored only when weightSet is the chain's own.
int DivisionLnLikeParsimony(NodeRec *, int division, int chain, QrlFlt *lnL, int weightSet) {
    ChainModel &m = chainModels[division];
    const int state = curState[chain];
    const int n = numChainTaxa, nodes = 2 * n - 1;
    const int wpp = m.parsWordsPerPattern;
    const int words = m.patternCount * wpp;
    const bool keep = weightSet == OwnWeightSet(chain);
    ChainTree *tree = GetChainTree(m.brlensParam, chain, state);
    const double *weights = numSitesOfPat + static_cast<size_t>(weightSet) * numPatterns + m.firstPattern;
    // Under another chain's weights the sets go to scratch, node by node.
    static thread_local std::vector<int> scratch;
    // Interior numbers run from n to 2n - 2, so n slots of words ints are enough once n is
    // subtracted.
    if (!keep)
        scratch.assign(static_cast<size_t>(n) * words, 0);
    // The bottom tip has a left link, so tips are told by their number.
    auto setOf = [&](const NodeRec *x) -> int * {
        if (keep || x->number < n)
            return ParsSetAt(x, division, chain);
        return scratch.data() + static_cast<size_t>(x->number - n) * words;
    };
    double treeLength = 0.0;
    for (int k = 0; k < tree->interiorCount; k++) {
        NodeRec *p = tree->interiorPostorder[k];
        // The children come earlier in the postorder, so their bits already point at the sets made
        // in this pass. Both are fetched before p is toggled.
        const int *a = setOf(p->left);
        const int *b = setOf(p->right);
        if (keep) {
            // The toggle comes before the output pointer is fetched, so the new set goes to the
            // other space and the previous one survives.
            ToggleBit(division, &p->condLikeSpaceBits);
            NoteSpaceToggle(chain, p, division, SPACE_COND_LIKES);
        }
        int *out = setOf(p);
        // In an unrooted tree the bottom tip is the ancestor of the last interior node and is no
        // one's child, so its set has to be compared separately. Testing rooted first keeps a root
        // without an ancestor from being followed.
        const bool nextToBottom = tree->rooted == 0 && p->ancestor->ancestor == nullptr;
        const int *bottom = nextToBottom ? setOf(p->ancestor) : nullptr;
        double length = 0.0;
        for (int i = 0; i < m.patternCount; i++) {
            const size_t w0 = static_cast<size_t>(i) * wpp;
            unsigned shared = 0;
            for (int w = 0; w < wpp; w++) {
                out[w0 + w] = a[w0 + w] & b[w0 + w];
                shared |= static_cast<unsigned>(out[w0 + w]);
            }
            // The intersection counts as empty only if all words of the pattern are 0; one empty
            // word is not enough. Sets 1 and 4 share nothing, so the node takes 1 | 4 = 5 and the
            // length grows by the pattern's weight.
            if (shared == 0) {
                for (int w = 0; w < wpp; w++)
                    out[w0 + w] = a[w0 + w] | b[w0 + w];
                length += weights[i];
            }
            if (bottom != nullptr) {
                unsigned common = 0;
                for (int w = 0; w < wpp; w++)
                    common |= static_cast<unsigned>(out[w0 + w] & bottom[w0 + w]);
                if (common == 0)
                    length += weights[i];
            }
        }
        // The bit is read after the toggle, so the length lands in the same space as the set it
        // belongs to.
        if (keep)
            m.parsNodeLengths[static_cast<size_t>(TestBit(division, &p->condLikeSpaceBits)) * nodes + p->number] =
                length;
        treeLength += length;
    }
    // The weights add up to the number of sites they stand for. A length of 12 over 20 sites with
    // 4 states gives -(12 + 20) * ln 4, about -44.36.
    double sites = 0.0;
    for (int i = 0; i < m.patternCount; i++)
        sites += weights[i];
    if (keep)
        m.parsLength[chain][state] = treeLength;
    *lnL = -(treeLength + sites) * std::log(static_cast<double>(m.dataStateCount));
    return 0;
}

int DivisionLnLikeZero(NodeRec *, int, int, QrlFlt *lnL, int) {
    *lnL = 0.0;
    return 0;
}

std::span<const HeapArray> ParsSetArrays() { return parsSetArrays; }

// The node-length slices point into the freed store, so they are cleared in every chain model.
void FreeParsSets() {
    FreeHeapArrays(parsSetArrays);
    for (ChainModel &m : chainModels)
        m.parsNodeLengths = nullptr;
}
