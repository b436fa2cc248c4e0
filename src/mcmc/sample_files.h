// The cold chain's samples: the parameter file, one tree file per tree of a
// chain and one file per calibrated tree, named after the run's stem.
#pragma once

#include <cstdio>

struct ChainTree;
struct ParamRecord;

// Opens every sample file, asking before it overwrites one. 0, or 1 after
// closing what it opened.
int OpenSampleFiles();
// One sample of the chain slot holding heat index 0 at generation gen. 0 or 1.
int WriteSample(int gen);
// Closes every sample file that is open; safe more than once.
void CloseSampleFiles();

// Sum of the branch lengths of the parameter's tree in the chain's current
// state (the parsimony length for a parsimony branch-length parameter).
double SumTreeLength(const ParamRecord *param, int chain);
