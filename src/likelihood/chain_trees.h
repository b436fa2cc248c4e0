// The trees of a run: every branch-length parameter owns one tree per chain
// and state, and a topology parameter points at the tree of its first
// branch-length parameter. FillTreeParams builds them with their starting
// trees; the copy, the post-order lists and the clock test serve the moves.
#pragma once

#include "interpreter/tree_node.h"
#include "numerics/qrl_float.h"

// ORDER MATTERS: the moves and the likelihood read these fields by name.
struct ChainTree {
    int nodeCount;              // 2n - 2 unrooted, 2n rooted (n = numChainTaxa)
    int interiorCount;          // n - 2 unrooted, n - 1 rooted
    int rooted;                 // 1: clock tree with an extra root node
    int calibrated;             // 1: calibrated clock tree
    int relevantDivCount;
    int *relevantDivs;          // the owning parameter's slice, shared
    int enforceConstraints;     // 1: constrained topology prior
    int *activeConstraints;     // the topologyprConstraints flags of the division reached through
    int activeConstraintCount;
    NodeRec **postorder;        // all nodes, children before parents, the root last
    NodeRec **interiorPostorder;
    NodeRec *rootNode;          // the outgroup tip (unrooted) or the extra root node (rooted)
    NodeRec *nodeArray;         // the tree's own 2n nodes; memoryPos is the index here
    QrlFlt calRate;             // clock rate of a calibrated tree: 1 / age of the top split
};

// Allocates the trees of every chain and state, sets their headers, links
// each topology to its branch-length parameters and draws the starting
// trees of state 0 from the chain seed. 0, or 1 with a message.
int FillTreeParams(int *seed);

// Makes to an exact copy of from inside to's own nodes: links, node fields,
// post-order lists, root and clock rate; the stale flags of both are
// cleared. The headers are not copied; both trees must have one size.
int CopyChainTree(ChainTree *to, ChainTree *from);

// Refills postorder and interiorPostorder from rootNode.
void FillPostorderArrays(ChainTree *tree);

// 1 when every tip of a rooted tree lies at one distance (within tolerance)
// from the top split, that distance being at least 1e-6; else 0.
int IsClockTree(const ChainTree *tree, QrlFlt tolerance);
