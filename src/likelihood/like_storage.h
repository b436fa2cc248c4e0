// The numeric storage of the likelihood: tip and interior conditional
// likelihoods, scale factors, transition probabilities, eigen sets and the
// invariable-site likelihoods. Every per-node block exists twice per chain
// (two spaces), so a proposal writes new values while a rejection finds the
// old ones; which space is current is a bit per division in the node.
// Sized once per run from the chain model records; freed together by
// FreeLikeStorage.
#pragma once

#include <cstddef>
#include <span>

#include "interpreter/alloc_flags.h"
#include "interpreter/tree_node.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "numerics/qrl_float.h"

// The smallest site likelihood a division accepts.
constexpr QrlFlt LIKE_EPSILON = 1.0e-300;

// Doubles per node and space, all divisions side by side in division order.
extern int condLikeBlockSize;
extern int transProbBlockSize;
extern int cijkBlockSize;
extern int rateProbBlockSize;
extern int preLikesLength;     // one of the three tip-table scratch arrays

// Tip row t = taxon t, condLikeBlockSize doubles (flag ALLOC_TERM_COND_LIKES).
extern QrlFlt *termCondLikes;

// Per chain 2 (n - 1) blocks; nodeCondLikes[c] holds 2n - 1 row pointers:
// tips at their termCondLikes row, interior node i at chain c's block +
// 2 (i - n) condLikeBlockSize (flag ALLOC_CHAIN_COND_LIKES).
extern QrlFlt *chainCondLikes;
extern QrlFlt **nodeCondLikeSlots;
extern QrlFlt ***nodeCondLikes;

// Per chain: two rows of numPatterns site sums (one per chain state) and
// two rows per interior node of node factors (one per space), all natural
// logarithms (flag ALLOC_LN_SCALERS).
extern QrlFlt *siteLnScalerStore;
extern QrlFlt **siteLnScalers;
extern QrlFlt *nodeLnScalerStore;
extern QrlFlt **nodeLnScalers;

// Per chain (2n - 1) x 2 blocks: the matrices of the branch below each node
// (flag ALLOC_TRANS_PROBS).
extern QrlFlt *transProbStore;
extern QrlFlt **transProbs;

// Three consecutive tip tables of preLikesLength: left child, right child,
// bottom tip of a root combination (flag ALLOC_PRE_LIKES).
extern QrlFlt *preLikes;
extern QrlFlt *preLikesRight;
extern QrlFlt *preLikesAnc;

// Per chain two spaces of cijkBlockSize; cijkSpaceBits of the division
// chooses the space (flag ALLOC_CIJKS).
extern QrlFlt *cijkStore;
extern QrlFlt **cijks;

// Per chain two blocks of rateProbBlockSize (flag ALLOC_RATE_PROBS).
extern QrlFlt *rateProbStore;
extern QrlFlt **rateProbs;

// Per division with a Pinvar parameter patternCount x modelStateCount: 1.0
// where every taxon allows the state (flag ALLOC_INV_COND_LIKES).
extern QrlFlt *invCondLikes;

// The site likelihoods of one division: scratch of the site sum, as long
// as the longest division (with the transition probabilities' flag).
extern QrlFlt *siteLikeScratch;

// Layout steps of a run, in this order; each returns 0 (done, or nothing to
// do) or 1 with a message, and leaves what it allocated to FreeLikeStorage.
int InitTermCondLikes();
int InitInvCondLikes();
int InitChainCondLikes();

// Every array above as one group of the allocation registry.
std::span<const HeapArray> LikeStorageArrays();
// Frees what is allocated, clears pointers and sizes; safe more than once.
void FreeLikeStorage();

// The values of node p for division d and chain c in its current space.
inline QrlFlt *CondLikesAt(const NodeRec *p, int d, int c) {
    return nodeCondLikes[c][p->number] +
           static_cast<size_t>(TestBit(d, &p->condLikeSpaceBits)) * static_cast<size_t>(condLikeBlockSize) +
           chainModels[d].condLikeOffset;
}

// The matrices of the branch below p for division d and chain c in p's
// current space.
inline QrlFlt *TransProbsAt(const NodeRec *p, int d, int c) {
    return transProbs[c] +
           (static_cast<size_t>(TestBit(d, &p->transProbSpaceBits)) + 2u * static_cast<size_t>(p->number)) *
               static_cast<size_t>(transProbBlockSize) +
           chainModels[d].transProbOffset;
}

// The current cijk set of division d for chain c in state s.
inline QrlFlt *CijkAt(int d, int c, int s) {
    return cijks[c] +
           static_cast<size_t>(TestBit(d, &chainModels[d].cijkSpaceBits[c][s])) * static_cast<size_t>(cijkBlockSize) +
           chainModels[d].cijkOffset;
}
