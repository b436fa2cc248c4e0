// The user's own tree: the Newick reader of Usertree, its rooting on the
// outgroup (Outgroup, Root, Deroot) and its drawing (Showtree). The node
// store, the root and the flags live with the matrix (matrix_storage.h).
#pragma once
#include "interpreter/tree_node.h"

extern int userTreeHasBrlens; // 1: the Newick string gave a branch length

int DoUsertree();
int DoUsertreeParm(const char *parmName, const char *token);
int DoOutgroup();
int DoOutgroupParm(const char *parmName, const char *token);
int DoRoot();
int DoDeroot();
int DoShowtree();

// Switch the user tree between its rooted and its unrooted form; 0 or 1.
int RootAtOutgroup(NodeRec *root);
int UnrootAtOutgroup(NodeRec *root);

// Numbers the interior nodes of a subtree in post-order from *next up; the
// bottom node of an unrooted tree keeps its taxon number unless rooted is 1.
void NumberInteriorNodes(NodeRec *node, int *next, int rooted);
// Appends the nodes of a subtree in post-order (left, right, node).
void ListNodesPostorder(NodeRec *node, NodeRec **nodes, int *count);
int GetNodeNumber(const NodeRec *node);
// Text drawing of a tree of n taxa; 0 or 1.
int DrawTree(NodeRec *root, int rooted, int n);
// Node-by-node listing for diagnostics.
void PrintNodes(NodeRec *node, int indent, int showDepth);
