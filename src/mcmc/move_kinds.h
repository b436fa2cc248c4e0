// The proposal kinds of a run: each pairs a proposal function with the
// prior combinations of the parameters it can change, a printed name, and a
// rate and tunings copied from the cells that the reset fills and Props
// edits.
#pragma once

#include "numerics/qrl_float.h"

struct ParamRecord;

constexpr int NUM_PROPOSAL_CELLS = 100;
constexpr int MAX_MOVE_KINDS = 100;
constexpr int NUM_FILLED_MOVE_KINDS = 43;
constexpr int MAX_KIND_PARAM_IDS = 40;

// Works on the chain's current state only, stores the log prior ratio (new
// minus old) and the log proposal ratio, draws from seed; 0, or 1 on an
// error that stops the run.
using ProposeFn = int (*)(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                          double *tuning);

// ORDER MATTERS: the kinds are numbered in the order of kindDefinitions
// (move_kinds.cpp); the proposals and the moves name them by these numbers.
enum MoveKindId : int {
    MOVE_CLOCK_RATE_MULTIPLIER = 33,
};

struct MoveKind {
    ProposeFn propose;
    int numParamIds;
    int paramIds[MAX_KIND_PARAM_IDS];
    const char *name;
    double rate;
    double tuning[2];
    int cell; // of proposalRate and proposalTuning; the Props item is cell + 1, where there is one
};

// Relative rate and two tunings per cell; multiplier tunings are 2 ln b for
// the largest factor b.
extern double proposalRate[NUM_PROPOSAL_CELLS];
extern double proposalTuning[NUM_PROPOSAL_CELLS][2];

extern MoveKind moveKinds[MAX_MOVE_KINDS];
extern int numMoveKinds;

// Rates and tunings take their defaults.
void ResetProposalSettings();

// Copies the cells into the 42 kinds; cannot fail.
void FillMoveKinds();

// Where FillMoveKinds takes each kind's proposal function: KindProposal
// (kind_proposals.h). The tests put proposals of their own in its place.
extern ProposeFn (*kindProposalSource)(int kind);

// 1 when kind applies to a parameter of prior combination id.
int KindAppliesTo(const MoveKind &kind, int id);
