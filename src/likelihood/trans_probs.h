// The fillTransProbs functions: for one node's branch, one division and one
// chain, the transition-probability matrices of every rate category of the
// division, written into the node's current space. 0, or 1 when the
// division's eigen sets could not be built (nothing is written then).
#pragma once

#include "interpreter/tree_node.h"

int FillTransProbsNst1(NodeRec *p, int division, int chain);
int FillTransProbsNst2(NodeRec *p, int division, int chain);
int FillTransProbsEigen(NodeRec *p, int division, int chain);
int FillTransProbsEigenSets(NodeRec *p, int division, int chain);
int FillTransProbsBinary(NodeRec *p, int division, int chain);
int FillTransProbsStandard(NodeRec *p, int division, int chain);
