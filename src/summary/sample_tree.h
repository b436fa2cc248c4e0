// One sample tree of a trees block: the Tree command reads its Newick text
// into SumtNode records and, at its ";", normalises it and records its
// partitions.
#pragma once

constexpr int SUMT_LABEL_SIZE = 100;
constexpr int TREE_NAME_SIZE = 100;

struct SumtNode {
    SumtNode *left;
    SumtNode *right;
    SumtNode *anc;
    int index;  // position in sumtNodes
    int number; // tips: 0-based matrix taxon; others: renumbered
    int mark;   // set on a node put below the former bottom node
    int labelled;
    char label[SUMT_LABEL_SIZE];
    double length;   // of the branch below the node; 0 when none is given
    int lengthGiven; // 1 when a length was read after ":" for this branch
};

extern SumtNode *sumtNodes; // 2 x ntax records (AllocBits)
extern SumtNode *curSumtNode;
extern int nextSumtNode;
extern SumtNode *sumtRoot;
extern int sumtFirstParen;
extern int lengthExpected;
extern int isSumtTreeRooted;
extern int numSumtTaxa;
extern int sumtBrlensDef;
extern char sumtTreeName[TREE_NAME_SIZE]; // the tree's name, for messages

// The rootedness of the first kept tree: every kept tree must share it.
extern int firstTreeRooted;
// Taxa of the first kept tree after pruning: every kept tree holds them.
extern int firstTreeTaxa;

// Sized for ntax when a tree file is read; 0 or 1 after a message.
int PrepareSampleTreeReading();
void EndSampleTreeReading();

int DoTree();
int DoTreeParm(const char *parmName, const char *token);
