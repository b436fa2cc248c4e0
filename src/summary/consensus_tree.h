// The consensus tree of a Sumt: built from the partitions sorted by count,
// drawn on the screen and written to the ".con" file. The node records and
// the drawings also serve the distinct trees of the tree probabilities.
#pragma once
#include <cstdio>

constexpr int CON_LABEL_SIZE = 100;
// Longest label a drawing shows: a longer one would leave the cladogram no
// room for its levels, so it is cut there in the drawings only.
constexpr int DRAWN_LABEL_LIMIT = 69;
constexpr int DRAWING_WIDTH = 80;

struct ConNode {
    ConNode *left; // first child
    ConNode *sib;  // next sibling
    ConNode *anc;
    int x;     // while building: taxa in the clade; in a drawing: column
    int y;     // line in a drawing
    int mark;  // cladogram: 0 not drawn, 1 on the page, 2 drawn
    int index; // tips: position among the taxa found; others: number
    double length;  // mean branch length of the clade
    double support; // percentage of the kept trees with the clade
    double depth;   // distance from the root (phylogram)
    char label[CON_LABEL_SIZE];
    int *partition; // the clade's taxon bit set
};

extern ConNode *conNodes; // 2 x numTaxaFound records
extern ConNode *conRoot;
// Three bit sets over the compacted taxa: the outgroup, the ingroup and
// the mask of every taxon found.
extern int *outgroupPartition;

// 0, or 1 after a message.
// 0 when enough taxa were kept for a consensus tree (4); else prints why
// and returns 1. The tree probabilities build on the same nodes.
int RefuseTooFewTaxaForConsensus();
int BuildConsensusTree();

// Allocates conNodes and outgroupPartition and forms the three sets; 0,
// or 1 after a message.
int AllocConsensusNodes();
void FreeConsensusNodes();
// Tips with their names, the root with every tip as its child (outgroup
// first); *nextFree and *lastUsable bound the interior records. 0, or 1
// after a message.
int ResetConsensusNodes(int *nextFree, int *lastUsable);
// The partition as an unrooted tree's consensus sees it: a set holding the
// outgroup and another taxon is complemented in place. Returns its taxa.
int OrientPartition(int *bits);
// Inserts clade bits (k taxa, k > 1) as record conNodes[next]: 0 placed, 1
// incompatible with the tree so far, 2 already in it.
int InsertClade(int *bits, int k, int next);

// Appends the subtree in post-order (children's subtrees in order, then the
// node); list must hold every node of it.
void ConsensusDownPass(ConNode **list, ConNode *node, int *n);
// Draw a tree of numNodes records into file; 0, or 1 after a message when
// the scratch space cannot be had.
int DrawConsensusCladogram(FILE *file, int numNodes, ConNode *root, int width, int showSupport);
int DrawConsensusPhylogram(FILE *file, int numNodes, ConNode *root, int width);
void WriteConsensusNewick(ConNode *node, FILE *file, int withSupport);
