// The prior combination of a parameter: one number for its kind, its model
// variant and the priors of the first division it serves. The moves and the
// prior densities act on a parameter by this number, the starting values
// are drawn by it, and it says whether the parameter is estimated.
#pragma once

#include "model/division_model.h"

// The numbers that other code singles out; the rest follow from the kind's
// first number and the word in force (prior_combos.cpp).
constexpr int PRIOR_COMBO_TRATIO_BETA = 1;
constexpr int PRIOR_COMBO_REVMAT_DIRICHLET = 3;
constexpr int PRIOR_COMBO_OMEGA_DIRICHLET = 5;
constexpr int PRIOR_COMBO_SYMDIR_UNIFORM = 7;       // 7 to 12 odd: no eigen sets, even: some
constexpr int PRIOR_COMBO_SYMDIR_EXPONENTIAL = 9;
constexpr int PRIOR_COMBO_SYMDIR_FIXED = 11;
constexpr int PRIOR_COMBO_SYMDIR_INFINITE = 13;
constexpr int PRIOR_COMBO_STATEFREQ_DIRICHLET = 14;
constexpr int PRIOR_COMBO_STATEFREQ_USER = 15;
constexpr int PRIOR_COMBO_STATEFREQ_EMPIRICAL = 16;
constexpr int PRIOR_COMBO_STATEFREQ_EQUAL = 17;
constexpr int PRIOR_COMBO_STATEFREQ_AAMODEL = 18;
constexpr int PRIOR_COMBO_SHAPE_UNIFORM = 19;
constexpr int PRIOR_COMBO_PINVAR_UNIFORM = 22;
constexpr int PRIOR_COMBO_CORRELATION_UNIFORM = 24;
constexpr int PRIOR_COMBO_SWITCHRATES_UNIFORM = 26;
constexpr int PRIOR_COMBO_RATEMULT_SHARED = 29;
constexpr int PRIOR_COMBO_RATEMULT_EXTRA = 30;
constexpr int PRIOR_COMBO_TOPOLOGY_UNIFORM = 31;      // + 1 constraints, + 2 clock, + 4 clock with dated taxa
constexpr int PRIOR_COMBO_TOPOLOGY_CONSTRAINTS = 32;
constexpr int PRIOR_COMBO_TOPOLOGY_CLOCK_CONSTRAINTS = 34;
constexpr int PRIOR_COMBO_TOPOLOGY_DATED_CONSTRAINTS = 36;
constexpr int PRIOR_COMBO_TOPOLOGY_LINKED_FIRST = 37; // 37 to 48 after the chain-tree setup
constexpr int PRIOR_COMBO_TOPOLOGY_PARSIMONY_UNIFORM = 49;
constexpr int PRIOR_COMBO_TOPOLOGY_PARSIMONY_OTHER = 50;
constexpr int PRIOR_COMBO_CLOCK_BRLENS_FIRST = 51;      // 51 to 53 clock, by clockpr
constexpr int PRIOR_COMBO_CALIBRATED_BRLENS_FIRST = 54; // 54 to 56 clock with dated taxa
constexpr int PRIOR_COMBO_CLOCK_BRLENS_LAST = 56;
constexpr int PRIOR_COMBO_UNCONSTRAINED_BRLENS = 57;    // 57 uniform, 58 exponential
constexpr int PRIOR_COMBO_PARSIMONY_BRLENS = 59;
constexpr int PRIOR_COMBO_SPECIATION_UNIFORM = 60;
constexpr int PRIOR_COMBO_EXTINCTION_UNIFORM = 63;
constexpr int PRIOR_COMBO_THETA_UNIFORM = 66;
constexpr int PRIOR_COMBO_AAMODEL_FIXED = 69;
constexpr int PRIOR_COMBO_AAMODEL_MIXED = 70;
constexpr int PRIOR_COMBO_GROWTH_UNIFORM = 71;
constexpr int PRIOR_COMBO_NY98_FIRST = 74;   // + 6a + 2b + c
constexpr int PRIOR_COMBO_M3_FIRST = 86;     // + 2a + c
constexpr int PRIOR_COMBO_M10_FIRST = 90;    // + 6a + 2b + c
constexpr int PRIOR_COMBO_LAST = 107;

// The combination of a parameter of kind (ParamKind) that serves the count
// divisions of divs (0-based, increasing); extraRateMultiplier 1 for the
// fixed rate multiplier of the divisions without one of their own. Reads the
// division settings, the chain model records and the dated taxa.
int PriorComboId(int kind, const int *divs, int count, int extraRateMultiplier);

// 1 when the combination has a parameter that the chain estimates and the
// sample file records; 0 for fixed values and for the trees.
int IsEstimatedCombo(int id);

// The topology ids 31 to 36 become 37 to 48 once the topology's branch-length
// parameters are known: the odd number for at most one, the even for more.
int RenumberTopologyCombo(int id, int brlensCount);

// Index among the prior's words (PriorId) of the word in force in m; when
// the word in force is none of them, the index of its Fixed word, or 0 for
// a prior without one.
int PriorWordIndex(int prior, const DivisionModel &m);
