// The tables in which Sumt and Comparetree count, over every kept sample
// tree, each partition of the taxa (a branch, as the taxon bit set of one
// side) with its branch lengths, and each distinct tree topology.
#pragma once
#include <cstddef>
#include <cstdio>

constexpr int BITS_PER_TAXON_WORD = 32;

// Ints per taxon bit set: ntax / 32 + 1.
extern int taxonBitsWords;

// The current tree, by node number.
extern int *treeBits;            // 2 x ntax bit sets
extern int *treePartIds;         // partition id of each recorded branch
extern double *treePartLengths;  // its length, -1.0 when none was read
extern int numTreeParts;

// The distinct partitions; an id is a row, in order of first occurrence
// until SortPartitionsByCount.
extern int *treePartsFound;      // maxTreeParts bit sets
extern int *numFoundOfThisPart;
extern int *numFoundOfThisPart1; // per file, only while comparing
extern int *numFoundOfThisPart2;
extern int *numBrlensOfThisPart; // lengths of 0 or more that went into the mean
extern double *aBrlens;          // mean length
extern double *aOldBrlens;       // the mean before the last length
extern double *sBrlens;          // sum of squared deviations
extern int numTreePartsFound;
extern int maxTreeParts;

// The distinct trees: row t holds the sorted ids of tree t (2 x ntax ints).
extern int *fullTreePartIds;
extern int *numOfThisFullTree;
extern int numFullTrees;
extern int maxFullTrees;

// Every tree of each Comparetree file, as rows of ids and lengths.
extern int *fullCompTreePartIds1;
extern int *fullCompTreePartIds2;
extern double *fullCompTreePartLengths1;
extern double *fullCompTreePartLengths2;
extern int numCompTrees[2];
extern int maxCompTrees[2];

// The taxon census of the tree file.
extern int *taxaFound;   // taxon is in the sampled trees
extern int *prunedTaxa;  // deleted taxon removed from a sampled tree
extern int *absentTaxa;  // taxon missing from the first sampled tree
extern int numTaxaFound; // set by CompactTaxonBits

// Position of each old id after the sort.
extern int *partOrigOrder;

// Every table above but partOrigOrder, and the sample-tree nodes; the
// per-file tables only while comparingFiles is 1. 0, or 1 after freeing
// whatever was allocated.
int AllocBits(int numTaxa);
// Frees every table whose flag is set; returns 0.
int FreeSummaryTables();

// The per-tree recording, in this order, on the normalised current tree.
int SetTreeBits();
int RecordTreePartitions();
int RecordWholeTree();
int AddCompTreeParts(int whichFile);

// Looks the bit set up or adds it; counts it and its length (used when 0
// or more). 0, or 1 after freeing the tables.
int CountPartition(const int *bits, double length, int *id);

int GrowPartitionTables();
int GrowWholeTreeTables();
int GrowCompTreeTables(int whichFile);

// After reading: renumbers the taxa in the partitions to the taxa found.
int CompactTaxonBits();
// Sorts the partitions by count, highest first, and fills partOrigOrder.
int SortPartitionsByCount(int *counts, int n);

// The "." / "*" pattern of a partition over n taxon positions.
void WritePartitionPattern(FILE *file, const int *bits, int n);
void PrintPartitionPattern(const int *bits, int n);
// The pattern as text, for writers that gather a whole line.
void AppendPartitionPattern(char *text, const int *bits, int n);

// Taxon bit sets over n ints.
inline int TestTaxonBit(int i, const int *bits) {
    return (static_cast<unsigned>(bits[i / BITS_PER_TAXON_WORD]) >> (i % BITS_PER_TAXON_WORD)) & 1U;
}
inline void SetTaxonBit(int i, int *bits) {
    bits[i / BITS_PER_TAXON_WORD] =
        static_cast<int>(static_cast<unsigned>(bits[i / BITS_PER_TAXON_WORD]) | (1U << (i % BITS_PER_TAXON_WORD)));
}
void UnionBits(const int *a, const int *b, int *result, int n);
void ComplementBits(int *bits, int n, const int *mask);
int IsBitSubset(const int *a, const int *b, int n);
int IsDisjointOrSubset(const int *a, const int *b, int n);
int FirstTaxonInPartition(const int *bits, int n);

// The quicksort of the parameter summaries over int keys, ascending or,
// with descending 1, descending; the parallel array follows every exchange
// (other may be nullptr).
void SortIntPairs(int *keys, int *other, int n, int descending);
void SortIdsWithLengths(int *ids, double *lengths, int n, int descending);
