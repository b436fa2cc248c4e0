// The last two steps of Sumt, not built yet: until they are, Sumt writes
// the partitions and leaves the ".con" and ".trprobs" files with their
// heads only. A step moves out of this file when it is built.
#include "summary/consensus_tree.h"
#include "summary/tree_probs.h"

int BuildConsensusTree() { return 0; }
int SummarizeTreeProbs() { return 0; }
