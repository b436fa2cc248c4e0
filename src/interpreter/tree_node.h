// The tree node shared by the user tree and the chains' trees.
#pragma once

constexpr int NODE_NAME_SIZE = 100;

// ORDER MATTERS: the chain-tree code copies and relinks these records.
struct NodeRec {
    NodeRec *left;            // only child of the root tip and the extra root node
    NodeRec *right;
    NodeRec *ancestor;        // none at the root tip and the extra root node
    int memoryPos;            // index in the node array the record lives in
    int number;               // taxon index at a tip; interior nodes from ntax up
    int condLikeStale;        // 1: conditional likelihoods must be recomputed
    int transProbStale;       // 1: transition probabilities of the branch below are stale
    int mark;                 // scratch mark of tree walks
    int x;                    // drawing line; also a scratch count of the rescaling marks
    int y;                    // drawing level
    int rescaleHere;          // 1: rescale this node's conditional likelihoods
    int scalerSetBits;        // per division: scale factors are part of the site scalers
    int condLikeSpaceBits;    // per division: current conditional-likelihood space
    int transProbSpaceBits;   // per division: current transition-probability space
    char name[NODE_NAME_SIZE];
    double brlen;             // branch between the node and its ancestor
    double depth;             // height above the tips in clock trees
    double calibrationAge;    // -1.0 for none
};

// A record with no links, numbered 0, unmarked, no name, no length and no
// calibration: the state of every user-tree record before a tree is read.
inline void ClearNodeRec(NodeRec *node, int memoryPos) {
    *node = NodeRec{};
    node->memoryPos = memoryPos;
    node->calibrationAge = -1.0;
}
