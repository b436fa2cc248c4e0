#include "mcmc/brlen_moves.h"

#include <algorithm>
#include <cmath>

#include "likelihood/chain_trees.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "mcmc/bounded_steps.h"
#include "mcmc/calibration_wait.h"
#include "mcmc/priors.h"
#include "model/prior_description.h"
#include "numerics/random_numbers.h"

namespace {

// Rows of kindDefinitions (move_kinds.cpp).
constexpr int KIND_BRLEN_MULTIPLIER = 14;
constexpr int KIND_NODE_SLIDER = 35;

constexpr QrlFlt MIN_BRLEN = 0.000001;
constexpr QrlFlt MAX_EXPONENTIAL_BRLEN = 100.0;
constexpr QrlFlt MIN_EXPONENTIAL_WAIT = 1e-11;
constexpr QrlFlt MAX_EXPONENTIAL_WAIT = 1e16;

// The support of an unconstrained branch length and the rate of its
// exponential prior (0 under the uniform prior).
struct BrlenPrior {
    QrlFlt lower, upper, rate;
};

BrlenPrior UnconstrainedPrior(const ParamRecord *param) {
    const DivisionModel &m = divisionModels[param->relevantDivs[0]];
    if (param->priorComboId == PRIOR_COMBO_UNCONSTRAINED_BRLENS)
        return {MIN_BRLEN, PriorNumbers(m, PRIOR_UNCONSTRAINED_BRLENS, "Uniform")[1], 0.0};
    return {MIN_BRLEN, MAX_EXPONENTIAL_BRLEN, PriorNumbers(m, PRIOR_UNCONSTRAINED_BRLENS, "Exponential")[0]};
}

// A node below the top split of a rooted tree, or any node but the root tip
// of an unrooted one.
int HasMovableBranch(const NodeRec *p, const ChainTree *tree) {
    return p->ancestor != nullptr && (tree->rooted == 0 || p->ancestor->ancestor != nullptr);
}

// Conditional likelihoods from p up to the node where the likelihood is
// taken; the root node itself holds none.
void MarkCondLikesUpward(NodeRec *p) {
    for (; p != nullptr && p->ancestor != nullptr; p = p->ancestor)
        p->condLikeStale = 1;
}

// Where the likelihood of an unrooted tree is taken, the node next to the
// root tip combines its own branch too.
NodeRec *FirstNodeToRecombine(NodeRec *p, const ChainTree *tree) {
    return tree->rooted == 0 && p->ancestor->ancestor == nullptr ? p : p->ancestor;
}

// The waiting-time bounds of a calibrated tree's first division; 0 when
// the division has no waiting time to move.
int WaitingTimeBounds(const ParamRecord *param, QrlFlt *lower, QrlFlt *upper) {
    const int d = param->relevantDivs[0];
    switch (CalwaitCodeOf(d)) {
    case CALWAIT_UNIFORM: {
        const QrlFlt *bounds = PriorNumbers(divisionModels[d], PRIOR_CALWAIT, "Uniform");
        *lower = bounds[0];
        *upper = bounds[1];
        return *upper > *lower && *upper > 0.0;
    }
    case CALWAIT_EXPONENTIAL:
        *lower = MIN_EXPONENTIAL_WAIT;
        *upper = MAX_EXPONENTIAL_WAIT;
        return 1;
    default:
        return 0;
    }
}

} // namespace

int ProposeBrlenMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning) {
    ChainTree *tree = GetChainTree(param, chain, curState[chain]);
    NodeRec *p = nullptr;
    do
        p = tree->postorder[static_cast<int>(DrawUniform(seed) * tree->nodeCount)];
    while (HasMovableBranch(p, tree) == 0);

    const BrlenPrior prior = UnconstrainedPrior(param);
    const QrlFlt u = DrawUniform(seed);
    if (!(prior.upper > prior.lower))
        return RefuseProposal(lnPriorRatio, lnProposalRatio);
    // A starting length outside the bounds (a user tree's) steps from the
    // nearest bound, so the ratio stays finite and the chain enters them.
    const QrlFlt oldLength = std::clamp(p->brlen, prior.lower, prior.upper);
    const QrlFlt newLength = MultiplierStep(oldLength, u, tuning[0], prior.lower, prior.upper, lnProposalRatio);
    *lnPriorRatio = prior.rate * (p->brlen - newLength);
    p->brlen = newLength;

    p->transProbStale = 1;
    MarkCondLikesUpward(FirstNodeToRecombine(p, tree));
    return 0;
}

int ProposeNodeSlider(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *tuning) {
    ChainTree *tree = GetChainTree(param, chain, curState[chain]);
    NodeRec *p = nullptr;
    do
        p = tree->interiorPostorder[static_cast<int>(DrawUniform(seed) * tree->interiorCount)];
    while (HasMovableBranch(p, tree) == 0);
    NodeRec *c = DrawUniform(seed) >= 0.5 ? p->right : p->left;

    const BrlenPrior prior = UnconstrainedPrior(param);
    const QrlFlt m = MultiplierOf(DrawUniform(seed), tuning[0]);
    const QrlFlt v = DrawUniform(seed);
    const QrlFlt oldSum = p->brlen + c->brlen;
    const QrlFlt sum = m * oldSum;
    const QrlFlt childLength = v * sum;
    const QrlFlt nodeLength = sum - childLength;
    // A length held at a bound would put mass there that no reverse move
    // reaches, so such a step is refused instead.
    if (!(childLength >= prior.lower && childLength <= prior.upper && nodeLength >= prior.lower &&
          nodeLength <= prior.upper))
        return RefuseProposal(lnPriorRatio, lnProposalRatio);
    c->brlen = childLength;
    p->brlen = nodeLength;
    // The Jacobian of (m, v) to the two new lengths is m (x + y)^2.
    *lnProposalRatio = 2.0 * std::log(m);
    *lnPriorRatio = prior.rate * (oldSum - sum);

    p->transProbStale = c->transProbStale = 1;
    MarkCondLikesUpward(p);
    return 0;
}

int ProposeClockRateMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                               double *tuning) {
    ChainTree *tree = GetChainTree(param, chain, curState[chain]);
    // The waiting-time prior is part of the parameter's term, so the two
    // evaluations carry its ratio too.
    QrlFlt oldPrior = 0.0;
    if (ParamLnPrior(param, chain, &oldPrior) == 1)
        return 1;

    QrlFlt lower = 0.0, upper = 0.0;
    const QrlFlt u = DrawUniform(seed);
    if (WaitingTimeBounds(param, &lower, &upper) == 0)
        return RefuseProposal(lnPriorRatio, lnProposalRatio);
    const QrlFlt oldWait = std::clamp(1.0 / tree->calRate, lower, upper);
    double lnWaitRatio = 0.0;
    const QrlFlt newWait = MultiplierStep(oldWait, u, tuning[0], lower, upper, &lnWaitRatio);
    const QrlFlt scale = (1.0 / tree->calRate) / newWait;
    tree->calRate = 1.0 / newWait;

    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *p = tree->postorder[i];
        if (p->ancestor != nullptr)
            p->depth *= scale;
    }
    // Lengths follow the depths rather than being scaled themselves, so a
    // length held at 1e-6 does not drift from its depths step by step.
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *p = tree->postorder[i];
        if (p->ancestor != nullptr && p->ancestor->ancestor != nullptr) {
            p->brlen = std::max(p->ancestor->depth - p->depth, MIN_BRLEN);
            p->transProbStale = 1;
        }
        if (p->left != nullptr && p->ancestor != nullptr)
            p->condLikeStale = 1;
    }

    QrlFlt newPrior = 0.0;
    if (ParamLnPrior(param, chain, &newPrior) == 1)
        return 1;
    // The n - 1 interior depths are divided by what w is multiplied by.
    *lnProposalRatio = lnWaitRatio - tree->interiorCount * lnWaitRatio;
    *lnPriorRatio = newPrior - oldPrior;
    return 0;
}

void RegisterBrlenProposals(ProposeFn *byKind) {
    byKind[KIND_BRLEN_MULTIPLIER] = ProposeBrlenMultiplier;
    byKind[KIND_NODE_SLIDER] = ProposeNodeSlider;
    byKind[MOVE_CLOCK_RATE_MULTIPLIER] = ProposeClockRateMultiplier;
}
