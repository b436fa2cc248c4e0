// The distinct trees of a Sumt with their probabilities and credible sets,
// written to the ".trprobs" file.
#pragma once
#include <cstdio>

struct ConNode;

// 0, or 1 after a message.
int SummarizeTreeProbs();
// The subtree in Newick form with the taxon numbers of the translation
// table, without lengths or support.
void WriteTreeProbNewick(ConNode *node, FILE *file);
