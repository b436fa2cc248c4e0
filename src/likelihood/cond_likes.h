// The likelihood slots of the nucleotide, doublet, codon (one omega
// category) and amino-acid divisions: the pruning step at a node, its root
// form, the rescaling and the division log likelihood. Each finds its
// arrays through the storage layout and hands the arithmetic to the active
// kernels. All return 0, or 1 when the values would not be valid.
#pragma once

#include "interpreter/tree_node.h"
#include "numerics/qrl_float.h"

int CombineCondLikesFourState(NodeRec *p, int division, int chain);
int CombineRootCondLikesFourState(NodeRec *p, int division, int chain);
int CombineCondLikesNState(NodeRec *p, int division, int chain);
int CombineRootCondLikesNState(NodeRec *p, int division, int chain);
// Restriction data: two states per category, no tip tables; rescaled by
// RescaleCondLikesNState.
int CombineCondLikesBinary(NodeRec *p, int division, int chain);
int CombineRootCondLikesBinary(NodeRec *p, int division, int chain);
// Standard data (std_likes.cpp): each pattern with its own state count,
// matrices and frequencies, no tip tables.
int CombineCondLikesStandard(NodeRec *p, int division, int chain);
int CombineRootCondLikesStandard(NodeRec *p, int division, int chain);
int RescaleCondLikesStandard(NodeRec *p, int division, int chain);

// 1 when the largest value of a pattern is 0 or not finite.
int RescaleCondLikesFourState(NodeRec *p, int division, int chain);
int RescaleCondLikesNState(NodeRec *p, int division, int chain);

// A site likelihood below LIKE_EPSILON or not finite prints the warning,
// sets *lnL to minus infinity and returns 1.
int DivisionLnLikeFourState(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);
int DivisionLnLikeNState(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);
// Restriction data conditioned on the division's dummy patterns: an
// observable probability at or below LIKE_EPSILON prints the warning, sets
// *lnL to minus infinity and returns 1, as does a site likelihood below it.
int DivisionLnLikeBinary(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);
// Standard data: the binary characters conditioned on the dummy patterns,
// under Coding=Variable each character of k >= 3 states on its own k
// constant columns; failures as in DivisionLnLikeBinary.
int DivisionLnLikeStandard(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);

// The debug check that a proposal toggles each node's space once per
// division: CopyTreesToOtherState opens a proposal of the chain, the
// acceptance test closes it; outside a proposal nothing is counted. In a
// build without assertions both do nothing.
void OpenProposalChecks(int chain);
void CloseProposalChecks(int chain);
// ORDER MATTERS: which of a node's two space bits was toggled.
enum SpaceKind : int { SPACE_COND_LIKES, SPACE_TRANS_PROBS };
void NoteSpaceToggle(int chain, const NodeRec *p, int division, int kind);
