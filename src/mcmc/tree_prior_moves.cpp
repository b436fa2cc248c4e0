/*
 * Proposes new speciation, extinction, theta and growth values for one chain and computes how far
 * each step changes the log prior. Each public function hands a constant TreePriorProposal to
 * ProposeTreePriorValue, which asks it for the bounds, draws one uniform number and makes a window
 * or multiplier step. The new value is written straight into the chain's current state, because
 * the priors are evaluated from there, once before and once after the write. When a prior fails or
 * no step is possible, the original value is put back or was never touched.
 */
#include "mcmc/tree_prior_moves.h"

#include <algorithm>

#include "likelihood/chain_model.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "mcmc/bounded_steps.h"
#include "mcmc/priors.h"
#include "model/prior_description.h"
#include "numerics/random_numbers.h"

namespace {

// Rows of kindDefinitions (move_kinds.cpp).
constexpr int KIND_SPECIATION_WINDOW = 10;
constexpr int KIND_EXTINCTION_WINDOW = 11;
constexpr int KIND_THETA_WINDOW = 12;
constexpr int KIND_SPECIATION_MULTIPLIER = 31;
constexpr int KIND_EXTINCTION_MULTIPLIER = 32;
constexpr int KIND_GROWTH_WINDOW = 36;

// Upper bound of speciation without a uniform prior, and of extinction where no speciation
// parameter exists.
constexpr QrlFlt MAX_SPECIATION = 100.0;
constexpr QrlFlt MIN_THETA = 0.01, MAX_THETA = 100.0;
// The minimum also limits a uniform prior on growth; the maximum applies only without one.
constexpr QrlFlt MIN_GROWTH = 0.01, MAX_GROWTH = 1000.0;

enum StepForm : int { STEP_WINDOW, STEP_MULTIPLIER };

// The interval a step is reflected into. It holds nothing to propose unless upper is greater than
// lower.
struct Bounds {
    QrlFlt lower, upper;
};

QrlFlt CurrentValue(const ParamRecord *param, int chain) { return ParamValuesAt(param, chain, curState[chain])[0]; }

// The first relevant division stands for all that share the parameter, so relevantDivs must hold
// at least one entry.
const DivisionModel &FirstModel(const ParamRecord *param) { return divisionModels[param->relevantDivs[0]]; }
const ChainModel &FirstChainModel(const ParamRecord *param) { return chainModels[param->relevantDivs[0]]; }

Bounds UniformBounds(const ParamRecord *param, int prior) {
    const QrlFlt *b = PriorNumbers(FirstModel(param), prior, "Uniform");
    return {b[0], b[1]};
}

// With extinction estimated, speciation never falls below it, so that the
// two moves share the one region extinction <= speciation and each can
// undo the other's steps.
Bounds SpeciationBounds(const ParamRecord *param, int chain) {
    // Without an extinction parameter mu is 0, so the interval without a uniform prior is 0 to
    // 100.
    const ParamRecord *extinction = FirstChainModel(param).extinctionParam;
    const QrlFlt mu = extinction != nullptr ? CurrentValue(extinction, chain) : 0.0;
    if (param->priorComboId != PRIOR_COMBO_SPECIATION_UNIFORM)
        return {mu, MAX_SPECIATION};
    Bounds b = UniformBounds(param, PRIOR_SPECIATION);
    // A uniform prior on 0.5 to 10 with an estimated extinction of 2 gives 2 to 10.
    if (extinction != nullptr && IsEstimatedCombo(extinction->priorComboId) == 1)
        b.lower = std::max(b.lower, mu);
    return b;
}

// An empty interval (the uniform prior's minimum above the speciation rate)
// leaves nothing to propose rather than a value outside the prior.
Bounds ExtinctionBounds(const ParamRecord *param, int chain) {
    const ParamRecord *speciation = FirstChainModel(param).speciationParam;
    const QrlFlt lambda = speciation != nullptr ? CurrentValue(speciation, chain) : MAX_SPECIATION;
    if (param->priorComboId != PRIOR_COMBO_EXTINCTION_UNIFORM)
        return {0.0, lambda};
    // With a prior on 1 to 5 and speciation at 3 the interval is 1 to 3; with a prior on 4 to 5 it
    // is 4 to 3, which ProposeTreePriorValue refuses.
    const Bounds b = UniformBounds(param, PRIOR_EXTINCTION);
    return {b.lower, std::min(lambda, b.upper)};
}

// The unused chain argument keeps the signature that the bounds pointer of TreePriorProposal
// requires.
Bounds ThetaBounds(const ParamRecord *param, int) {
    if (param->priorComboId == PRIOR_COMBO_THETA_UNIFORM)
        return UniformBounds(param, PRIOR_THETA);
    return {MIN_THETA, MAX_THETA};
}

Bounds GrowthBounds(const ParamRecord *param, int) {
    if (param->priorComboId != PRIOR_COMBO_GROWTH_UNIFORM)
        return {MIN_GROWTH, MAX_GROWTH};
    // A prior on 0 to 50 gives 0.01 to 50: the lower end is raised to MIN_GROWTH, the upper end is
    // the prior's own.
    const Bounds b = UniformBounds(param, PRIOR_GROWTH);
    return {std::max(b.lower, MIN_GROWTH), b.upper};
}

int ReadsInTreePrior(const ChainModel &cm, const ParamRecord *param) {
    return cm.speciationParam == param || cm.extinctionParam == param || cm.thetaParam == param ||
           cm.growthParam == param;
}

// The terms of CalcLnPrior that the value of param enters: its own prior
// and the tree prior of every clock tree that reads it, each tree once.
// 0, or 1 when a tree prior fails (its message printed).
int LnPriorsReading(const ParamRecord *param, int chain, QrlFlt *sum) {
    // On failure sum may be only partly filled, so callers must discard it.
    if (ParamLnPrior(param, chain, sum) == 1)
        return 1;
    for (int i = 0; i < param->relevantDivCount; i++) {
        const ParamRecord *brlens = chainModels[param->relevantDivs[i]].brlensParam;
        // A tree prior that does not read param would be equal before and after the step and
        // cancel out of the ratio. The first division of the branch lengths decides for their
        // tree.
        if (brlens == nullptr || brlens->relevantDivCount == 0 ||
            ReadsInTreePrior(chainModels[brlens->relevantDivs[0]], param) == 0)
            continue;
        // Divisions can share one branch-length parameter. With parameters A, A, B the second A is
        // found at k = 0 and skipped; counting it twice would double its change in the ratio.
        int seen = 0;
        for (int k = 0; k < i; k++)
            if (chainModels[param->relevantDivs[k]].brlensParam == brlens)
                seen = 1;
        if (seen == 1)
            continue;
        QrlFlt term = 0.0;
        if (ParamLnPrior(brlens, chain, &term) == 1)
            return 1;
        *sum += term;
    }
    return 0;
}

// What sets one move apart from the others. The bounds come from a function rather than from
// numbers because those of speciation and extinction follow each other's current value.
struct TreePriorProposal {
    StepForm form;
    Bounds (*bounds)(const ParamRecord *param, int chain);
    int raiseToLower; // a current value below the lower bound starts from it
};

int ProposeTreePriorValue(const TreePriorProposal &how, ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                          double *lnProposalRatio, const double *tuning) {
    QrlFlt *value = ParamValuesAt(param, chain, curState[chain]);
    const QrlFlt original = value[0];
    const Bounds b = how.bounds(param, chain);
    // Drawn before the interval is tested, so a refused proposal uses up one random number just
    // like any other.
    const QrlFlt u = DrawUniform(seed);
    // Written as a negated comparison so that a bound that is not a number is refused too.
    if (!(b.upper > b.lower))
        return RefuseProposal(lnPriorRatio, lnProposalRatio);
    if (how.raiseToLower == 1 && value[0] < b.lower)
        value[0] = b.lower;
    // Read after the raise: both the step and the old prior then start from the raised value, not
    // from original.
    const QrlFlt old = value[0];

    QrlFlt next = 0.0;
    if (how.form == STEP_WINDOW) {
        // The window step gets no lnProposalRatio, so that ratio stays as the caller set it; the
        // multiplier step below is handed the pointer for its own.
        next = WindowStep(old, u, tuning[0], b.lower, b.upper);
    } else {
        // Only a value inside (0, infinity) can be multiplied; one outside
        // the bounds (a starting value) steps from the nearest bound.
        const QrlFlt from = std::clamp(old, b.lower, b.upper);
        // Zero stays zero under any factor. This occurs when both extinction and its lower bound
        // are 0.
        if (!(from > 0.0)) {
            value[0] = original;
            return RefuseProposal(lnPriorRatio, lnProposalRatio);
        }
        next = MultiplierStep(from, u, tuning[0], b.lower, b.upper, lnProposalRatio);
    }

    QrlFlt oldPrior = 0.0, newPrior = 0.0;
    // Must run before next is stored, since the priors take the value from the chain state and not
    // from an argument.
    if (LnPriorsReading(param, chain, &oldPrior) == 1) {
        value[0] = original;
        return 1;
    }
    value[0] = next;
    // A failure here happens with next already in the state, so original has to go back before
    // returning 1; lnPriorRatio is then left unwritten.
    if (LnPriorsReading(param, chain, &newPrior) == 1) {
        value[0] = original;
        return 1;
    }
    *lnPriorRatio = newPrior - oldPrior;
    return 0;
}

// Both speciation moves share one bounds function, as do both extinction moves, so window and
// multiplier steps cover the same interval.
constexpr TreePriorProposal speciationWindow = {STEP_WINDOW, SpeciationBounds, 0};
constexpr TreePriorProposal speciationMultiplier = {STEP_MULTIPLIER, SpeciationBounds, 0};
constexpr TreePriorProposal extinctionWindow = {STEP_WINDOW, ExtinctionBounds, 0};
constexpr TreePriorProposal extinctionMultiplier = {STEP_MULTIPLIER, ExtinctionBounds, 0};
constexpr TreePriorProposal thetaWindow = {STEP_WINDOW, ThetaBounds, 0};
// The only move that raises its start: a growth of 0.005 becomes 0.01 before the step.
constexpr TreePriorProposal growthWindow = {STEP_WINDOW, GrowthBounds, 1};

} // namespace

int ProposeSpeciationWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning) {
    return ProposeTreePriorValue(speciationWindow, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeSpeciationMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                                double *tuning) {
    return ProposeTreePriorValue(speciationMultiplier, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeExtinctionWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning) {
    return ProposeTreePriorValue(extinctionWindow, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

// Refuses while extinction is exactly 0 and its lower bound is 0, so leaving that value is up to
// the window move.
int ProposeExtinctionMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                                double *tuning) {
    return ProposeTreePriorValue(extinctionMultiplier, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeThetaWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *tuning) {
    return ProposeTreePriorValue(thetaWindow, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeGrowthWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    return ProposeTreePriorValue(growthWindow, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

// Writes these six entries and leaves the rest alone; byKind must reach at least index 36, the
// growth window.
void RegisterTreePriorProposals(ProposeFn *byKind) {
    byKind[KIND_SPECIATION_WINDOW] = ProposeSpeciationWindow;
    byKind[KIND_EXTINCTION_WINDOW] = ProposeExtinctionWindow;
    byKind[KIND_THETA_WINDOW] = ProposeThetaWindow;
    byKind[KIND_SPECIATION_MULTIPLIER] = ProposeSpeciationMultiplier;
    byKind[KIND_EXTINCTION_MULTIPLIER] = ProposeExtinctionMultiplier;
    byKind[KIND_GROWTH_WINDOW] = ProposeGrowthWindow;
}
