// The cold chain's samples: the parameter file, one tree file per tree of a
// chain and one file per calibrated tree, named after the run's stem.
#pragma once

#include <cstdio>
#include <string>

#include "interpreter/tree_node.h"

struct ChainTree;
struct ParamRecord;

// A run has at most one tree per division, so at most this many tree files
// and calibrated-tree files.
constexpr int MAX_SAMPLE_TREE_FILES = 30;

extern FILE *pFile;
extern FILE *tFiles[MAX_SAMPLE_TREE_FILES];
extern FILE *calFiles[MAX_SAMPLE_TREE_FILES];

// Per site pattern, while one PrintStates call runs (flag
// ALLOC_POS_SEL_PROBS): the probability of positive selection, -1.0 for a
// pattern outside the codon divisions with omega categories.
extern double *posSelProbs;

// The names of the files of the current stem: the parameter file, tree file
// k and calibrated-tree file k (0-based) of a run with count such files.
std::string ParamFileName();
std::string TreeFileName(int k, int count);
std::string CalTreeFileName(int k, int count);

// Opens every sample file, asking before it overwrites one. 0, or 1 after
// closing what it opened.
int OpenSampleFiles();
// One sample of the chain slot holding heat index 0 at generation gen. 0 or 1.
int WriteSample(int gen);
// Closes every sample file that is open; safe more than once.
void CloseSampleFiles();

// The parameter-file line of chain at generation gen, after the stamp and
// the header at generation 1. 0, or 1 with a message.
int PrintStates(int gen, int chain, FILE *file);
// The tree line of tree at generation gen, after the stamp, the block head
// and the translate table at generation 1; "end;" at the last generation.
// 0, or 1 with a message.
int WriteTreeSample(int gen, const ChainTree *tree, FILE *file);
// The same for a calibrated tree, its nodes written at their ages.
int WriteCalTreeSample(int gen, const ChainTree *tree, FILE *file);

// The Newick text of a tree file: tips by number + 1, with branch lengths
// when withLengths is 1; an unrooted tree lists its root tip as a third
// member of the node below it.
std::string WriteNewickNumbered(const ChainTree *tree, int withLengths);
// The Newick text of a calibrated-tree file: after every node but the one
// below the root its depth divided by the tree's clock rate.
std::string WriteNewickScaled(const ChainTree *tree);

// Sum of the branch lengths of the parameter's tree in the chain's current
// state (the parsimony length for a parsimony branch-length parameter).
double SumTreeLength(const ParamRecord *param, int chain);

// The probability of positive selection of every pattern of a codon
// division with omega categories, from the conditional likelihoods at node
// (the node next to the root) in the chain's current state, into
// posSelProbs.
void CalcPosSelProbs(const NodeRec *node, int division, int chain);
