/*
 * Counts how often each distinct partition of the taxa and each distinct whole tree occurs, with a
 * running mean and spread of the branch lengths per partition. AllocBits sets up the tables. For
 * each tree SetTreeBits must run before RecordTreePartitions, whose id list RecordWholeTree or
 * AddCompTreeParts then stores. A partition's id is its row in treePartsFound and its place in the
 * other per-partition tables; hash indexes find the known rows. CompactTaxonBits and
 * SortPartitionsByCount drop the partition index, so they belong after the last tree. Running out
 * of memory while a table grows frees them all.
 */
#include "summary/partition_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "summary/sample_tree.h"
#include "summary/trees_block.h"
#include "summary/tree_normalise.h"

// Ints in one bit set; the rows of treeBits and treePartsFound have this width, also after
// CompactTaxonBits has renumbered the taxa.
int taxonBitsWords = 0;
int *treeBits = nullptr;
// Partition ids of the current tree, sorted from high to low so that the same set of partitions
// gives the same list.
int *treePartIds = nullptr;
// Runs parallel to treePartIds; -1.0 stands for a branch without a length.
double *treePartLengths = nullptr;
int numTreeParts = 0;
int *treePartsFound = nullptr;
int *numFoundOfThisPart = nullptr;
// This and numFoundOfThisPart2 stay unallocated unless comparingFiles is 1 when AllocBits runs.
int *numFoundOfThisPart1 = nullptr;
int *numFoundOfThisPart2 = nullptr;
// Counts lengths and not sightings, so it falls behind numFoundOfThisPart when some branches have
// no length.
int *numBrlensOfThisPart = nullptr;
double *aBrlens = nullptr;
double *aOldBrlens = nullptr;
// Sum of the squared deviations from the mean, not yet divided by a count.
double *sBrlens = nullptr;
int numTreePartsFound = 0;
int maxTreeParts = 0;
int *fullTreePartIds = nullptr;
int *numOfThisFullTree = nullptr;
int numFullTrees = 0;
int maxFullTrees = 0;
int *fullCompTreePartIds1 = nullptr;
int *fullCompTreePartIds2 = nullptr;
double *fullCompTreePartLengths1 = nullptr;
double *fullCompTreePartLengths2 = nullptr;
int numCompTrees[2] = {0, 0};
int maxCompTrees[2] = {0, 0};
int *taxaFound = nullptr;
int *prunedTaxa = nullptr;
// Points at the second half of prunedTaxa, so it must not be freed by itself.
int *absentTaxa = nullptr;
int numTaxaFound = 0;
// After SortPartitionsByCount, entry i is the new row of the partition that had id i before the
// sort.
int *partOrigOrder = nullptr;

namespace {

constexpr int START_TREE_PARTS = 10000;
constexpr int START_FULL_TREES = 1000;
constexpr int START_COMP_TREES = 1000;

// Ints (or doubles) in a row of the distinct-tree and per-file tables.
size_t treeRowWidth = 0;

// The tables as groups under their flags, in the order AllocBits takes them.
const HeapArray treeBitsGroup[] = {HEAP_ARRAY(treeBits, ALLOC_TREE_BITS),
                                   HEAP_ARRAY(treePartIds, ALLOC_TREE_BITS),
                                   HEAP_ARRAY(treePartLengths, ALLOC_TREE_BITS)};
const HeapArray fullTreeGroup[] = {HEAP_ARRAY(fullTreePartIds, ALLOC_FULL_TREE_PART_IDS),
                                   HEAP_ARRAY(numOfThisFullTree, ALLOC_FULL_TREE_PART_IDS)};
const HeapArray partsFoundGroup[] = {HEAP_ARRAY(treePartsFound, ALLOC_TREE_PARTS_FOUND)};
const HeapArray countGroup[] = {HEAP_ARRAY(numFoundOfThisPart, ALLOC_NUM_FOUND_OF_THIS_PART),
                                HEAP_ARRAY(numFoundOfThisPart1, ALLOC_NUM_FOUND_OF_THIS_PART),
                                HEAP_ARRAY(numFoundOfThisPart2, ALLOC_NUM_FOUND_OF_THIS_PART)};
const HeapArray meanGroup[] = {HEAP_ARRAY(aBrlens, ALLOC_A_BRLENS), HEAP_ARRAY(numBrlensOfThisPart, ALLOC_A_BRLENS)};
const HeapArray oldMeanGroup[] = {HEAP_ARRAY(aOldBrlens, ALLOC_A_OLD_BRLENS)};
const HeapArray squaresGroup[] = {HEAP_ARRAY(sBrlens, ALLOC_S_BRLENS)};
const HeapArray taxaFoundGroup[] = {HEAP_ARRAY(taxaFound, ALLOC_TAXA_FOUND)};
const HeapArray prunedGroup[] = {HEAP_ARRAY(prunedTaxa, ALLOC_PRUNED_TAXA)};
const HeapArray nodesGroup[] = {HEAP_ARRAY(sumtNodes, ALLOC_SUMT_NODES)};
// GrowCompTreeTables picks members by position, ids at whichFile and lengths at 2 + whichFile, so
// this order must stay.
const HeapArray compGroup[] = {HEAP_ARRAY(fullCompTreePartIds1, ALLOC_FULL_COMP_TREE_PARTS),
                               HEAP_ARRAY(fullCompTreePartIds2, ALLOC_FULL_COMP_TREE_PARTS),
                               HEAP_ARRAY(fullCompTreePartLengths1, ALLOC_FULL_COMP_TREE_PARTS),
                               HEAP_ARRAY(fullCompTreePartLengths2, ALLOC_FULL_COMP_TREE_PARTS)};
const HeapArray origOrderGroup[] = {HEAP_ARRAY(partOrigOrder, ALLOC_PART_ORIG_ORDER)};

// The tables grow with the trees read, so a file can ask for any size: one
// table never takes more than a matrix may.
bool FitsMemoryLimit(size_t count, size_t elementSize) {
    // Dividing the limit, where multiplying the count could overflow, keeps the test itself sound;
    // GrowArray multiplies only after it has passed.
    const long long limit = MatrixMemoryLimit();
    return count <= static_cast<size_t>(limit) / elementSize;
}

// Allocates count[k] zeroed elements for each array of a group that shares
// one flag; members with a count of 0 stay unallocated.
int AllocGroup(std::span<const HeapArray> group, std::span<const size_t> counts) {
    // One flag covers the whole group, so it is set only once each wanted member is allocated.
    // counts needs an entry for each member, in the group's order.
    if (allocFlags[group[0].flag] == 1) {
        PrintMessage("%s   %s not free in AllocBits\n", messageIndent, group[0].name);
        return 1;
    }
    for (size_t k = 0; k < group.size(); k++) {
        if (counts[k] == 0)
            continue;
        void *p = FitsMemoryLimit(counts[k], group[k].elementSize) ? std::calloc(counts[k], group[k].elementSize) : nullptr;
        if (p == nullptr) {
            PrintMessage("%s   Problem allocating %s (%.0f)\n", messageIndent, group[k].name,
                         static_cast<double>(counts[k]) * static_cast<double>(group[k].elementSize));
            for (size_t m = 0; m < k; m++) {
                std::free(group[m].get());
                group[m].set(nullptr);
            }
            return 1;
        }
        group[k].set(p);
    }
    allocFlags[group[0].flag] = 1;
    return 0;
}

// Resizes an allocated array from oldCount to newCount elements, zeroing
// the new part. 0, or 1 after the message.
int GrowArray(const HeapArray &array, size_t oldCount, size_t newCount) {
    void *old = array.get();
    // A table that was not allocated, such as the per-file counts outside a comparison, has
    // nothing to grow, and that is no failure.
    if (old == nullptr)
        return 0;
    void *p = FitsMemoryLimit(newCount, array.elementSize) ? std::realloc(old, newCount * array.elementSize) : nullptr;
    // A failed realloc leaves the old block valid and the array still pointing at it, so the
    // caller's FreeSummaryTables can release it.
    if (p == nullptr) {
        PrintMessage("%s   Problem reallocating %s (%.0f)\n", messageIndent, array.name,
                     static_cast<double>(newCount) * static_cast<double>(array.elementSize));
        return 1;
    }
    // CountPartition relies on these zeros: it raises numBrlensOfThisPart for a new id without
    // setting it first, and leaves the other file's count untouched.
    std::memset(static_cast<char *>(p) + oldCount * array.elementSize, 0,
                (newCount - oldCount) * array.elementSize);
    array.set(p);
    return 0;
}

// Room after growth: doubled, so that n additions cost n copies in all.
int NextRoom(int room) { return room > (1 << 29) ? room + (1 << 29) : 2 * room; }

// An open-addressing index from a row's hash to its id, over the ids in
// their order of addition; the rows themselves stay in their tables.
struct IdIndex {
    // The size is a power of two, so hash & mask picks a slot. At most half the slots are in use,
    // so a probe for an unknown row reaches an empty one and ends.
    std::vector<int> slots; // -1: empty
    std::vector<uint64_t> hashes;

    // Swapping with empty vectors gives the memory back, which clear() need not do. Ids then start
    // again from 0.
    void Clear() {
        std::vector<int>().swap(slots);
        std::vector<uint64_t>().swap(hashes);
    }
    template <typename Same> int Find(uint64_t hash, Same same) const {
        if (slots.empty())
            return -1;
        size_t mask = slots.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            int id = slots[s];
            if (id < 0)
                return -1;
            // Equal hashes alone are not enough: same compares the rows themselves, so different
            // rows that share a hash keep separate ids.
            if (hashes[id] == hash && same(id))
                return id;
        }
    }
    // Adds the next id; false when memory ran out.
    bool Add(uint64_t hash) {
        try {
            // With 1024 slots, ids 0 to 511 fit; for the next one 2 * 513 exceeds 1024, and all
            // ids move to 2048 slots.
            if (2 * (hashes.size() + 1) > slots.size()) {
                std::vector<int> larger(slots.empty() ? 1024 : 2 * slots.size(), -1);
                size_t mask = larger.size() - 1;
                for (size_t id = 0; id < hashes.size(); id++) {
                    size_t s = hashes[id] & mask;
                    while (larger[s] >= 0)
                        s = (s + 1) & mask;
                    larger[s] = static_cast<int>(id);
                }
                slots.swap(larger);
            }
            size_t mask = slots.size() - 1;
            size_t s = hash & mask;
            while (slots[s] >= 0)
                s = (s + 1) & mask;
            // The new id is the number of hashes so far, so the caller must append its rows in the
            // same order, with one Add for each.
            slots[s] = static_cast<int>(hashes.size());
            hashes.push_back(hash);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }
};

// The post-order list of the tree being recorded, kept from tree to tree.
std::vector<SumtNode *> downPass;

IdIndex partitionIndex;
IdIndex wholeTreeIndex;

// The result depends on the order of the values and on their count n, which enters at the start,
// so id lists must be sorted before they are hashed.
uint64_t HashInts(const int *values, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    for (size_t i = 0; i < n; i++) {
        h ^= static_cast<uint32_t>(values[i]);
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 29;
    }
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 32);
}

// The row just added has no index entry and would be taken for a new one when met again, so the
// tables are given up altogether.
int IndexFailure(const char *what) {
    PrintMessage("%s   Problem allocating the index of %s\n", messageIndent, what);
    FreeSummaryTables();
    return 1;
}

int *PartitionRow(int id) { return treePartsFound + static_cast<size_t>(id) * taxonBitsWords; }

// The Hoare quicksort of the parameter summaries over int keys. The part
// left of the split and the part right of it are sorted apart, so taking
// the smaller one first (to bound the recursion) leaves the same order.
template <typename Exchange>
void QuickSortIntRange(int *keys, int left, int right, int descending, Exchange exchange) {
    // Sorting 1 3 2 from high to low: the pivot is 3, the first split swaps 1 and 3 to give 3 1 2,
    // and the remaining 1 2 is split again into 2 1. Entries with equal keys may change places, so
    // the sort is not stable.
    while (left < right) {
        int i = left;
        int j = right;
        int pivot = keys[(left + right) / 2];
        do {
            if (descending) {
                while (keys[i] > pivot && i < right)
                    i++;
                while (pivot > keys[j] && j > left)
                    j--;
            } else {
                while (keys[i] < pivot && i < right)
                    i++;
                while (pivot < keys[j] && j > left)
                    j--;
            }
            if (i <= j) {
                int key = keys[i];
                keys[i] = keys[j];
                keys[j] = key;
                exchange(i, j);
                i++;
                j--;
            }
        } while (i <= j);
        // Recursing into the smaller part and looping on the larger keeps the depth near log2 of
        // the length at most, even when the splits are uneven.
        if (j - left < right - i) {
            if (left < j)
                QuickSortIntRange(keys, left, j, descending, exchange);
            left = i;
        } else {
            if (i < right)
                QuickSortIntRange(keys, i, right, descending, exchange);
            right = j;
        }
    }
}

// Moves the entries of a per-partition array into the sorted order:
// entry k takes the old entry order[k].
template <typename T> void Permute(T *values, const int *order, int n, std::vector<T> *scratch) {
    if (values == nullptr)
        return;
    // The copy is needed because entries are overwritten before they are read: with order 2 0 1,
    // the values a b c become c a b.
    scratch->assign(values, values + n);
    for (int k = 0; k < n; k++)
        values[k] = (*scratch)[order[k]];
}

} // namespace

void UnionBits(const int *a, const int *b, int *result, int n) {
    for (int i = 0; i < n; i++)
        result[i] = a[i] | b[i];
}

void ComplementBits(int *bits, int n, const int *mask) {
    for (int i = 0; i < n; i++)
        bits[i] = ~bits[i] & mask[i];
}

int IsBitSubset(const int *a, const int *b, int n) {
    for (int i = 0; i < n; i++)
        if ((a[i] & ~b[i]) != 0)
            return 0;
    return 1;
}

// The test is one-sided: a inside b passes, b properly inside a does not. With a = {0, 1} and b =
// {0} the sets overlap and taxon 1 lies outside b, so the result is 0.
int IsDisjointOrSubset(const int *a, const int *b, int n) {
    int disjoint = 1;
    for (int i = 0; i < n; i++)
        if ((a[i] & b[i]) != 0)
            disjoint = 0;
    return disjoint == 1 || IsBitSubset(a, b, n) == 1 ? 1 : 0;
}

// An empty set gives n * BITS_PER_TAXON_WORD, one past the last possible taxon, so the result
// needs a check before it serves as an index.
int FirstTaxonInPartition(const int *bits, int n) {
    for (int i = 0; i < n * BITS_PER_TAXON_WORD; i++)
        if (TestTaxonBit(i, bits))
            return i;
    return n * BITS_PER_TAXON_WORD;
}

void SortIntPairs(int *keys, int *other, int n, int descending) {
    if (n < 2)
        return;
    QuickSortIntRange(keys, 0, n - 1, descending, [other](int i, int j) {
        if (other != nullptr) {
            int t = other[i];
            other[i] = other[j];
            other[j] = t;
        }
    });
}

// Unlike in SortIntPairs, the companion array must exist as soon as n is 2 or more.
void SortIdsWithLengths(int *ids, double *lengths, int n, int descending) {
    if (n < 2)
        return;
    QuickSortIntRange(ids, 0, n - 1, descending, [lengths](int i, int j) {
        double t = lengths[i];
        lengths[i] = lengths[j];
        lengths[j] = t;
    });
}

// comparingFiles has to be set before this call and kept until the tables are freed: it decides
// whether the per-file tables exist, and CountPartition later tests it and not the pointers.
int AllocBits(int numTaxa) {
    maxFullTrees = START_FULL_TREES;
    maxCompTrees[0] = maxCompTrees[1] = START_COMP_TREES;
    maxTreeParts = START_TREE_PARTS;
    taxonBitsWords = numTaxa / BITS_PER_TAXON_WORD + 1;
    // The node table has this many entries and a node gives at most one partition, so one row
    // holds the ids of a whole tree.
    treeRowWidth = 2 * static_cast<size_t>(numTaxa);
    const size_t nodes = 2 * static_cast<size_t>(numTaxa);
    const size_t words = static_cast<size_t>(taxonBitsWords);
    const size_t parts = static_cast<size_t>(maxTreeParts);
    const size_t perFile = comparingFiles == 1 ? parts : 0;
    const size_t compRows = comparingFiles == 1 ? START_COMP_TREES * treeRowWidth : 0;

    const size_t treeBitsCounts[] = {nodes * words, nodes, nodes};
    const size_t fullTreeCounts[] = {START_FULL_TREES * treeRowWidth, START_FULL_TREES};
    const size_t partsFoundCounts[] = {parts * words};
    const size_t countCounts[] = {parts, perFile, perFile};
    const size_t meanCounts[] = {parts, parts};
    const size_t oneTable[] = {parts};
    const size_t taxaCounts[] = {static_cast<size_t>(numTaxa)};
    const size_t prunedCounts[] = {2 * static_cast<size_t>(numTaxa)};
    const size_t nodeCounts[] = {nodes};
    const size_t compCounts[] = {compRows, compRows, compRows, compRows};

    if (AllocGroup(treeBitsGroup, treeBitsCounts) == 1 || AllocGroup(fullTreeGroup, fullTreeCounts) == 1 ||
        AllocGroup(partsFoundGroup, partsFoundCounts) == 1 || AllocGroup(countGroup, countCounts) == 1 ||
        AllocGroup(meanGroup, meanCounts) == 1 || AllocGroup(oldMeanGroup, oneTable) == 1 ||
        AllocGroup(squaresGroup, oneTable) == 1 || AllocGroup(taxaFoundGroup, taxaCounts) == 1 ||
        AllocGroup(prunedGroup, prunedCounts) == 1 || AllocGroup(nodesGroup, nodeCounts) == 1 ||
        (comparingFiles == 1 && AllocGroup(compGroup, compCounts) == 1)) {
        FreeSummaryTables();
        return 1;
    }
    absentTaxa = prunedTaxa + numTaxa;
    for (size_t k = 0; k < nodes; k++)
        sumtNodes[k].index = static_cast<int>(k);
    sumtRoot = nullptr;
    numTreePartsFound = 0;
    numFullTrees = 0;
    numTreeParts = 0;
    numCompTrees[0] = numCompTrees[1] = 0;
    numTaxaFound = 0;
    // The row counts went back to 0 and the indexes must follow: Add numbers ids by its own count,
    // which has to match the next free row.
    partitionIndex.Clear();
    wholeTreeIndex.Clear();
    return 0;
}

int FreeSummaryTables() {
    FreeHeapArrays(treeBitsGroup);
    FreeHeapArrays(fullTreeGroup);
    FreeHeapArrays(partsFoundGroup);
    FreeHeapArrays(countGroup);
    FreeHeapArrays(meanGroup);
    FreeHeapArrays(oldMeanGroup);
    FreeHeapArrays(squaresGroup);
    FreeHeapArrays(taxaFoundGroup);
    FreeHeapArrays(prunedGroup);
    FreeHeapArrays(nodesGroup);
    FreeHeapArrays(compGroup);
    FreeHeapArrays(origOrderGroup);
    absentTaxa = nullptr;
    sumtRoot = curSumtNode = nullptr;
    partitionIndex.Clear();
    wholeTreeIndex.Clear();
    return 0;
}

// The list puts children before their ancestor, so both rows are ready when the union is formed:
// tips of taxa 0 and 2 give their ancestor the set {0, 2}. p->number picks the row and, for a tip,
// is also the taxon's bit.
int SetTreeBits() {
    std::vector<SumtNode *> &list = downPass;
    if (BuildDownPass(sumtRoot, &list) == 1)
        return 1;
    const int count = static_cast<int>(list.size());
    const size_t words = static_cast<size_t>(taxonBitsWords);
    std::memset(treeBits, 0, treeRowWidth * words * sizeof(int));
    for (int k = 0; k < count; k++) {
        SumtNode *p = list[k];
        if (p->left == nullptr && p->right == nullptr && p->anc != nullptr) {
            SetTaxonBit(p->number, treeBits + p->number * words);
        } else if (p->left != nullptr && p->right != nullptr && p->anc != nullptr &&
                   (isSumtTreeRooted == 0 || p->anc->anc != nullptr)) {
            // The root gets no union, and in a rooted tree neither does the node next to it;
            // RecordTreePartitions passes over the same nodes.
            UnionBits(treeBits + p->left->number * words, treeBits + p->right->number * words,
                      treeBits + p->number * words, taxonBitsWords);
        }
    }
    return 0;
}

int RecordTreePartitions() {
    std::vector<SumtNode *> &list = downPass;
    if (BuildDownPass(sumtRoot, &list) == 1)
        return 1;
    const int count = static_cast<int>(list.size());
    const size_t words = static_cast<size_t>(taxonBitsWords);
    numTreeParts = 0;
    for (int k = 0; k < count; k++) {
        SumtNode *p = list[k];
        if (p->anc == nullptr || (isSumtTreeRooted == 1 && p->anc->anc == nullptr))
            continue;
        double length = sumtBrlensDef == 1 && p->lengthGiven == 1 ? p->length : -1.0;
        int id = 0;
        // A failure here may have freed the tables, treePartIds among them, so the loop must not
        // go on.
        if (CountPartition(treeBits + p->number * words, length, &id) == 1)
            return 1;
        treePartIds[numTreeParts] = id;
        treePartLengths[numTreeParts] = length;
        numTreeParts++;
    }
    // Equal trees can list their nodes in different orders; sorting gives them the same id list,
    // which RecordWholeTree compares as plain memory. Each length moves with its id.
    SortIdsWithLengths(treePartIds, treePartLengths, numTreeParts, 1);
    return 0;
}

int CountPartition(const int *bits, double length, int *id) {
    const size_t words = static_cast<size_t>(taxonBitsWords);
    uint64_t hash = HashInts(bits, words);
    int found = partitionIndex.Find(
        hash, [bits, words](int row) { return std::memcmp(PartitionRow(row), bits, words * sizeof(int)) == 0; });
    if (found >= 0) {
        numFoundOfThisPart[found]++;
        if (comparingFiles == 1)
            (fileNum == 0 ? numFoundOfThisPart1 : numFoundOfThisPart2)[found]++;
    } else {
        // bits must lie outside treePartsFound, because growing may move that table before the row
        // is copied.
        if (maxTreeParts < numTreePartsFound + 1 && GrowPartitionTables() == 1)
            return 1;
        found = numTreePartsFound;
        std::memcpy(PartitionRow(found), bits, words * sizeof(int));
        numFoundOfThisPart[found] = 1;
        if (comparingFiles == 1)
            (fileNum == 0 ? numFoundOfThisPart1 : numFoundOfThisPart2)[found] = 1;
        numTreePartsFound++;
        // Rows and hashes are added one for one, so the id that the index gives this row equals
        // found. That holds only while nothing has cleared the index since AllocBits.
        if (!partitionIndex.Add(hash))
            return IndexFailure("partitions");
    }
    *id = found;
    if (length >= 0.0) {
        // Updates the mean and the squares without keeping the lengths. For 2, 4 and 6 the mean
        // goes 2, 3, 4 and sBrlens goes 0, 2, 8: the last step adds (6 - 3) * (6 - 4), one factor
        // from the old mean and one from the new.
        int used = ++numBrlensOfThisPart[found];
        if (used == 1) {
            aBrlens[found] = length;
            sBrlens[found] = 0.0;
        } else {
            double mean = aBrlens[found];
            aOldBrlens[found] = mean;
            aBrlens[found] = mean + (length - mean) / used;
            sBrlens[found] += (length - mean) * (length - aBrlens[found]);
        }
    }
    return 0;
}

int RecordWholeTree() {
    if (numTreeParts == 0) {
        PrintMessage("%s   Too few tree partitions\n", messageIndent);
        return 1;
    }
    const size_t n = static_cast<size_t>(numTreeParts);
    uint64_t hash = HashInts(treePartIds, n);
    int found = wholeTreeIndex.Find(hash, [n](int row) {
        return std::memcmp(fullTreePartIds + row * treeRowWidth, treePartIds, n * sizeof(int)) == 0;
    });
    if (found >= 0) {
        numOfThisFullTree[found]++;
        return 0;
    }
    if (maxFullTrees < numFullTrees + 1 && GrowWholeTreeTables() == 1)
        return 1;
    std::memcpy(fullTreePartIds + numFullTrees * treeRowWidth, treePartIds, n * sizeof(int));
    numOfThisFullTree[numFullTrees] = 1;
    numFullTrees++;
    if (!wholeTreeIndex.Add(hash))
        return IndexFailure("trees");
    return 0;
}

// Each tree gets a row of its own, repeats included, so rows keep the order of reading. An id and
// its length have the same position in their two tables.
int AddCompTreeParts(int whichFile) {
    if (numTreeParts == 0) {
        PrintMessage("%s   Too few tree partitions\n", messageIndent);
        return 1;
    }
    if (maxCompTrees[whichFile] < numCompTrees[whichFile] + 1 && GrowCompTreeTables(whichFile) == 1)
        return 1;
    size_t row = static_cast<size_t>(numCompTrees[whichFile]) * treeRowWidth;
    int *ids = whichFile == 0 ? fullCompTreePartIds1 : fullCompTreePartIds2;
    double *lengths = whichFile == 0 ? fullCompTreePartLengths1 : fullCompTreePartLengths2;
    std::memcpy(ids + row, treePartIds, numTreeParts * sizeof(int));
    std::memcpy(lengths + row, treePartLengths, numTreeParts * sizeof(double));
    numCompTrees[whichFile]++;
    return 0;
}

// Called when the next row would not fit: at 10000 partitions the room becomes 20000. The tables
// indexed by partition id grow together, and maxTreeParts changes only after the last of them, so
// it is a valid limit for each.
int GrowPartitionTables() {
    if (allocFlags[ALLOC_TREE_PARTS_FOUND] == 0)
        return 1;
    const size_t oldRoom = static_cast<size_t>(maxTreeParts);
    const size_t newRoom = static_cast<size_t>(NextRoom(maxTreeParts));
    const size_t words = static_cast<size_t>(taxonBitsWords);
    if (GrowArray(partsFoundGroup[0], oldRoom * words, newRoom * words) == 1 ||
        GrowArray(countGroup[0], oldRoom, newRoom) == 1 || GrowArray(countGroup[1], oldRoom, newRoom) == 1 ||
        GrowArray(countGroup[2], oldRoom, newRoom) == 1 || GrowArray(meanGroup[0], oldRoom, newRoom) == 1 ||
        GrowArray(meanGroup[1], oldRoom, newRoom) == 1 || GrowArray(oldMeanGroup[0], oldRoom, newRoom) == 1 ||
        GrowArray(squaresGroup[0], oldRoom, newRoom) == 1) {
        FreeSummaryTables();
        return 1;
    }
    maxTreeParts = static_cast<int>(newRoom);
    return 0;
}

int GrowWholeTreeTables() {
    if (allocFlags[ALLOC_FULL_TREE_PART_IDS] == 0)
        return 1;
    const size_t oldRoom = static_cast<size_t>(maxFullTrees);
    const size_t newRoom = static_cast<size_t>(NextRoom(maxFullTrees));
    if (GrowArray(fullTreeGroup[1], oldRoom, newRoom) == 1 ||
        GrowArray(fullTreeGroup[0], oldRoom * treeRowWidth, newRoom * treeRowWidth) == 1) {
        FreeSummaryTables();
        return 1;
    }
    maxFullTrees = static_cast<int>(newRoom);
    return 0;
}

int GrowCompTreeTables(int whichFile) {
    if (allocFlags[ALLOC_FULL_COMP_TREE_PARTS] == 0)
        return 1;
    // Counted in entries and not in rows; maxCompTrees itself stays a number of rows.
    const size_t oldRoom = static_cast<size_t>(maxCompTrees[whichFile]) * treeRowWidth;
    const size_t newRoom = static_cast<size_t>(NextRoom(maxCompTrees[whichFile])) * treeRowWidth;
    if (GrowArray(compGroup[whichFile], oldRoom, newRoom) == 1 ||
        GrowArray(compGroup[2 + whichFile], oldRoom, newRoom) == 1) {
        FreeSummaryTables();
        return 1;
    }
    maxCompTrees[whichFile] = NextRoom(maxCompTrees[whichFile]);
    return 0;
}

// Renumbers the taxa so that those found have no gaps. With 5 taxa and taxaFound 1 0 1 1 0, taxa
// 0, 2 and 3 become 0, 1 and 2, so the set {2, 3} becomes {1, 2}. Partition ids do not change.
int CompactTaxonBits() {
    numTaxaFound = 0;
    for (int t = 0; t < ntax; t++)
        if (taxaFound[t] == 1)
            numTaxaFound++;
    // Renumbering moves the rows away from their hashes.
    partitionIndex.Clear();
    if (numTaxaFound == ntax)
        return 0;
    std::vector<int> newBits;
    try {
        newBits.resize(static_cast<size_t>(taxonBitsWords));
    } catch (const std::bad_alloc &) {
        PrintMessage("%s   Could not allocate newBits\n", messageIndent);
        return 1;
    }
    for (int id = 0; id < numTreePartsFound; id++) {
        int *row = PartitionRow(id);
        std::fill(newBits.begin(), newBits.end(), 0);
        int k = 0;
        for (int t = 0; t < ntax; t++) {
            if (taxaFound[t] != 1)
                continue;
            if (TestTaxonBit(t, row))
                SetTaxonBit(k, newBits.data());
            k++;
        }
        std::memcpy(row, newBits.data(), newBits.size() * sizeof(int));
    }
    return 0;
}

// counts is sorted in place, and numFoundOfThisPart is not among the tables permuted below, so it
// stays in step with them only when it is the array passed as counts.
int SortPartitionsByCount(int *counts, int n) {
    if (AllocHeapArray(origOrderGroup[0], static_cast<size_t>(n), "SortPartitionsByCount") == 1)
        return 1;
    for (int i = 0; i < n; i++)
        partOrigOrder[i] = i;
    SortIntPairs(counts, partOrigOrder, n, 1);
    // The sort moved only the counts and the order; the other per-partition
    // tables follow it in one pass each.
    try {
        const size_t words = static_cast<size_t>(taxonBitsWords);
        std::vector<int> rows(treePartsFound, treePartsFound + static_cast<size_t>(n) * words);
        for (int k = 0; k < n; k++)
            std::memcpy(PartitionRow(k), rows.data() + static_cast<size_t>(partOrigOrder[k]) * words,
                        words * sizeof(int));
        std::vector<int> intScratch;
        std::vector<double> doubleScratch;
        Permute(numFoundOfThisPart1, partOrigOrder, n, &intScratch);
        Permute(numFoundOfThisPart2, partOrigOrder, n, &intScratch);
        Permute(numBrlensOfThisPart, partOrigOrder, n, &intScratch);
        Permute(aBrlens, partOrigOrder, n, &doubleScratch);
        Permute(aOldBrlens, partOrigOrder, n, &doubleScratch);
        Permute(sBrlens, partOrigOrder, n, &doubleScratch);
        // So far entry k names the old id now at place k; this turns it round to give the new
        // place of each old id. Counts 5 9 7 sort to 9 7 5 with order 1 2 0, which becomes 2 0 1.
        // Ids stored with the trees are still the old ones and need this table.
        intScratch.assign(partOrigOrder, partOrigOrder + n);
        for (int k = 0; k < n; k++)
            partOrigOrder[intScratch[k]] = k;
    } catch (const std::bad_alloc &) {
        PrintMessage("%s   Problem allocating tempVect (%.0f)\n", messageIndent,
                     static_cast<double>(n) * static_cast<double>(taxonBitsWords) * sizeof(int));
        return 1;
    }
    // The hashes are still listed under the old ids, so lookups would give wrong rows.
    partitionIndex.Clear();
    return 0;
}

// Writes from text[0] on and needs n + 1 bytes. In an unrooted tree a set and its complement are
// the same split, so the side without taxon 0 gets the stars: {0, 1} of 4 taxa gives ..** when
// unrooted and **.. when rooted.
void AppendPartitionPattern(char *text, const int *bits, int n) {
    int invert = isSumtTreeRooted == 0 && TestTaxonBit(0, bits) ? 1 : 0;
    for (int i = 0; i < n; i++)
        text[i] = (TestTaxonBit(i, bits) != invert) ? '*' : '.';
    text[n] = '\0';
}

void WritePartitionPattern(FILE *file, const int *bits, int n) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    AppendPartitionPattern(text.data(), bits, n);
    PrintToFile(file, "%s", text.c_str());
}

void PrintPartitionPattern(const int *bits, int n) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    AppendPartitionPattern(text.data(), bits, n);
    PrintMessage("%s", text.c_str());
}
