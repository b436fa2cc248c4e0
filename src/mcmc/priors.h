// The log prior density of a chain's current state, and the tree priors
// and the omega term that the proposals use too. Every prior's numbers are
// read through the one prior description of the first division a parameter
// serves.
#pragma once

#include "numerics/qrl_float.h"

struct ChainTree;
struct ParamRecord;

// The term of one parameter in the current state of chain, into *lnPrior.
// 0, or 1 (message printed, *lnPrior 0) when its tree prior fails.
int ParamLnPrior(const ParamRecord *param, int chain, QrlFlt *lnPrior);

// The sum of the terms of every parameter, into *lnPrior. 0, or 1 when some
// tree prior failed: the sum then leaves that term out.
int CalcLnPrior(int chain, QrlFlt *lnPrior);

// Birth-death prior of a rooted tree's node times relative to its top
// split. 0, or 1 when its scratch array cannot be allocated.
int CalcLnBirthDeathPrior(const ChainTree *tree, QrlFlt *lnPrior, QrlFlt speciation, QrlFlt extinction,
                          QrlFlt sampleProb);

// Coalescent prior of a rooted tree's node depths under theta. 0, or 1
// when growth is not 0 or the scratch array cannot be allocated.
int CalcLnCoalescencePrior(const ChainTree *tree, QrlFlt *lnPrior, QrlFlt theta, QrlFlt growth);

// The birth-death terms of a node at relative time t and of survival to
// t; exact also where the two rates nearly cancel.
QrlFlt BirthDeathLnNodeTerm(QrlFlt t, QrlFlt speciation, QrlFlt extinction, QrlFlt sampleProb);
QrlFlt BirthDeathLnSurvivalTerm(QrlFlt t, QrlFlt speciation, QrlFlt extinction, QrlFlt sampleProb);

// ln Dirichlet(alpha) at x, and the same with every parameter alpha; both
// normalised, x of n parts.
QrlFlt LnDirichletDensity(const QrlFlt *x, const QrlFlt *alpha, int n);
QrlFlt LnSymmetricDirichletDensity(const QrlFlt *x, QrlFlt alpha, int n);

// The joint prior term of three ordered omegas.
QrlFlt CalcLnOmegaTriplePrior(QrlFlt a, QrlFlt b, QrlFlt c);

inline QrlFlt MaxOf(QrlFlt a, QrlFlt b) { return a > b ? a : b; }
inline QrlFlt MinOf(QrlFlt a, QrlFlt b) { return a < b ? a : b; }
