// The moves of a run: every applicable (parameter, move kind) pair with its
// normalised probability, and the choice of one move per chain and
// generation.
#pragma once

#include <span>

#include "interpreter/alloc_flags.h"
#include "mcmc/move_kinds.h"

struct Move {
    const char *name;
    ProposeFn propose;
    ParamRecord *param;
    double prob;
    double cumProb; // running sum of prob up to and including this move
    int acceptCount;
    int tryCount;
    double tuning[2];
};

// Rates at or below this leave a kind out of the moves.
constexpr double MIN_MOVE_RATE = 0.00001;

// Flag ALLOC_MOVES.
extern Move *moves;
extern int numMoves;

// Builds moves from params and the kinds of FillMoveKinds and prints the
// table. A calibrated tree whose clock waiting time is fixed gets no
// clock-rate move. Refuses an empty list. 0, or 1 with a message.
int SetMoves();

// A kind whose proposal is not built yet would stop the run at its first
// pick: 1 after naming each such kind among the moves once, with the way to
// leave it out (its Props item, where it has one); else 0.
int RefuseUnbuiltMoves();

// The first move whose cumProb exceeds one draw from seed.
int PickMove(int *seed);

std::span<const HeapArray> MoveArrays();
void FreeMoves();
