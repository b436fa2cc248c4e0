// The Comparetree command: reads the tree samples of two files into one set
// of partition tables, lists each partition's frequency in both files,
// plots them against each other and measures the distances between the
// trees of the two files.
#pragma once
#include <cstdio>

extern FILE *compPartsFile;
extern FILE *distsFile;

int DoComparetree();
int DoComparetreeParm(const char *parmName, const char *token);

// The two output files, named after Outputname; 0, or 1 after a message.
int OpenComparetreeOutputs();

// The distances between two trees given by their numParts partition ids
// and branch lengths: the Robinson-Foulds distance and, with lengths, the
// sum of the length differences over all partitions and the same over
// lengths divided by each tree's length (0 when a tree's length is 0).
// 0, or 1 after a message when the scratch marks cannot be had.
int CalcTreeDistances(const int *ids1, const int *ids2, const double *lengths1, const double *lengths2, int numParts,
                      int withLengths, double *rf, double *lengthDist, double *scaledDist);

// The bivariate plot's cell of a frequency count of total: the index i
// with the frequency in (i / cells, (i + 1) / cells], or -1 for a count of
// 0.
int FrequencyCell(long long count, long long total, int cells);
