// Brings every kept sample tree into one normal form before its partitions
// are recorded, so that the same unrooted tree gives the same bit sets
// whatever its Newick layout: deleted taxa are pruned, an unrooted tree
// gets the outgroup as its bottom tip, interior nodes are renumbered.
#pragma once
#include <vector>

#include "summary/sample_tree.h"

// Appends the listed nodes of the subtree in post-order (left, right,
// node): tips with an ancestor, nodes with two children and an ancestor,
// and a bottom node with only a left child.
void SampleTreeDownPass(SumtNode *node, SumtNode **list, int *count);
// The post-order list of the tree below root; 0, or 1 after a message.
int BuildDownPass(SumtNode *root, std::vector<SumtNode *> *list);

// Clears the marks and numbers the interior nodes from *next upward; the
// bottom node only with numberBottom 1.
void RenumberSampleTreeNodes(SumtNode *node, int *next, int numberBottom);

// Each returns 0, or 1 after a message.
int FindTaxaInFirstTree();
int PruneDeletedTaxa();
int RootSampleTree(SumtNode *root, int numTaxa, int outgroup);
int UnrootSampleTree(SumtNode *root, int numTaxa, int outgroup);
