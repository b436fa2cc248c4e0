// The run's view of each division: its settings as numeric codes, its
// parameters, where its data lie in the shared arrays of a run, its update
// flags per chain and state, and the likelihood functions that serve it.
#pragma once

#include "interpreter/shared_limits.h"
#include "interpreter/tree_node.h"
#include "numerics/qrl_float.h"

// Chain slots of a run; every per-chain x state field is sized by it.
constexpr int MAX_CHAIN_SLOTS = 256;
constexpr int NUM_STATE_COPIES = 2;

// Class flags of standard characters: unordered with 2 to 10 states,
// ordered with 3 to 6, irreversible with 2 to 6.
constexpr int NUM_UNORDERED_CLASSES = 9;
constexpr int NUM_ORDERED_CLASSES = 4;
constexpr int NUM_IRREVERSIBLE_CLASSES = 5;

struct ParamRecord;

// The five likelihood slots of a division: conditional likelihoods, root
// conditional likelihoods, rescaling and transition probabilities take
// (node, division, chain); the division log likelihood also the result and
// the weight set. All return 0 or 1.
using LikeFunction = int (*)(NodeRec *p, int division, int chain);
using DivisionLnLikeFunction = int (*)(NodeRec *p, int division, int chain, QrlFlt *lnL, int weightSet);

struct ChainModel {
    int dataType;        // 1 DNA, 2 RNA, 3 protein, 4 restriction, 5 standard, 7 continuous
    int nucmodelCode;    // 0 4by4, 1 Doublet, 2 Codon
    int nstCode;         // 1, 2 or 6
    int aamodelCode;     // -1 unless the amino-acid model is fixed
    int usesParsimony;

    ParamRecord *tratioParam;
    ParamRecord *revmatParam;
    ParamRecord *omegaParam;
    ParamRecord *statefreqParam;
    ParamRecord *shapeParam;
    ParamRecord *pinvarParam;
    ParamRecord *correlationParam;
    ParamRecord *switchratesParam;
    ParamRecord *ratemultParam;
    ParamRecord *speciationParam;
    ParamRecord *extinctionParam;
    ParamRecord *thetaParam;
    ParamRecord *growthParam;
    ParamRecord *topologyParam;
    ParamRecord *brlensParam;
    ParamRecord *aamodelParam;

    // Layout of the division's data.
    int patternCount;        // dummy patterns included
    int siteCount;           // included characters that the patterns stand for
    int dummyPatternCount;   // dummy patterns at the start of the division
    int firstColumn, columnEnd;    // compMatrix columns, one past the last
    int firstPattern, patternEnd;  // global pattern numbers, one past the last
    int firstParsWord, parsWordEnd; // ints of a parsMatrix row, one past the last
    int parsWordsPerPattern;
    int sitesPerPattern;     // 1, 2 (doublet) or 3 (codon)
    int condLikeOffset, condLikeEnd;
    int rateProbOffset;

    int gammaCatCount;
    int betaCatCount;
    int omegaCatCount;
    int transProbCatCount;
    int modelStateCount;
    int dataStateCount;      // 0 for standard data
    int transProbOffset;
    int lnLikeStale;
    int cijkSize;
    int cijkSetCount;
    int cijkOffset;
    int cijkSpaceBits[MAX_CHAIN_SLOTS][NUM_STATE_COPIES];
    int cijkStale[MAX_CHAIN_SLOTS][NUM_STATE_COPIES];

    // Standard divisions: per pattern, slices of the stdType block.
    int *patternTransProbPos;
    int *patternFreqPos;
    int *patternStates;
    int *patternOrdering;    // 0 unordered, 1 ordered
    int hasUnordered[NUM_UNORDERED_CLASSES];       // index states - 2
    int hasOrdered[NUM_ORDERED_CLASSES];           // index states - 3
    int hasIrreversible[NUM_IRREVERSIBLE_CLASSES]; // never set

    double parsLength[MAX_CHAIN_SLOTS][NUM_STATE_COPIES];
    double *parsNodeLengths;
    int divisionIndex;
    int *partAmbigRow;       // the division's row of isPartAmbig
    int hmmDone;
    double *invCondLikesOfDiv;
    double lnLikeCache[MAX_CHAIN_SLOTS][NUM_STATE_COPIES];

    LikeFunction combineCondLikes;
    LikeFunction combineRootCondLikes;
    LikeFunction rescaleCondLikes;
    DivisionLnLikeFunction divisionLnLike;
    LikeFunction fillTransProbs;
};

// Record d serves division d + 1 of the partition in force.
extern ChainModel chainModels[MAX_DIVISIONS];
// Per chain slot: the state copy (0 or 1) that is current.
extern int curState[MAX_CHAIN_SLOTS];
