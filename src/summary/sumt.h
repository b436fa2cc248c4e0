// The Sumt command: summarises the trees of the last trees block of a tree
// file into partition frequencies (screen and ".parts"), the consensus
// tree (".con") and the tree probabilities (".trprobs").
#pragma once

int DoSumt();
int DoSumtParm(const char *parmName, const char *token);
