// Link numbers of every parameter kind in every division: two divisions
// share a parameter only when their numbers in its row are equal.
#pragma once

#include "model/division_model.h"

// ORDER MATTERS: the kind is the row of linkTable, tempLinkTable and the
// parameter numbering.
enum ParamKind : int {
    PARAM_TRATIO,
    PARAM_REVMAT,
    PARAM_OMEGA,
    PARAM_STATEFREQ,
    PARAM_SHAPE,
    PARAM_PINVAR,
    PARAM_CORRELATION,
    PARAM_SWITCHRATES,
    PARAM_RATEMULTIPLIER,
    PARAM_TOPOLOGY,
    PARAM_BRLENS,
    PARAM_SPECIATIONRATE,
    PARAM_EXTINCTIONRATE,
    PARAM_THETA,
    PARAM_AAMODEL,
    PARAM_BROWNCORR,
    PARAM_BROWNSCALE,
    PARAM_GROWTHRATE,
    NUM_PARAM_KINDS
};

// The Link/Unlink parameter name of each kind; nullptr for the two kinds
// that the commands cannot reach.
extern const char *const paramKindLinkNames[NUM_PARAM_KINDS];

extern int linkTable[NUM_PARAM_KINDS][MAX_DIVISIONS];
// Last link number handed out; a number is never reused before a reset.
extern int linkCounter;

// Every link number and the counter back to 0, so all that can be shared
// is shared. Returns 0.
int ResetLinkTable();
