/*
 * Proposes new values for the substitution-model parameters of one chain, from ratios and exchange
 * rates to omega sets and the amino acid model. An entry function picks the form of step, often
 * handing over to a shared routine, which reads the current state, draws a candidate, stores the
 * log prior and log proposal ratios, rewrites derived values and marks the affected divisions for
 * recalculation. State is written only once the candidate has passed its range checks, so a
 * refused proposal leaves it in place; a failure to rebuild derived values returns 1 instead,
 * which stops the run. RegisterParamProposals puts the entry functions into the table of kinds.
 */
#include "mcmc/param_moves.h"

#include <cmath>

#include "likelihood/aa_models.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "interpreter/grammar.h"
#include "likelihood/state_copy.h"
#include "mcmc/bounded_steps.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/prior_description.h"
#include "mcmc/priors.h"
#include "numerics/distributions.h"
#include "numerics/random_numbers.h"
#include "numerics/rate_categories.h"

namespace {

// The largest Dirichlet proposal: a state-frequency vector, or the raw
// rates of every division.
constexpr int MAX_DIRICHLET_PARTS = MAX_MODEL_STATES > MAX_DIVISIONS ? MAX_MODEL_STATES : MAX_DIVISIONS;
// Also sizes the stack arrays of the Dirichlet move, so it must match the number of rates stored
// for the parameter.
constexpr int NUM_REVMAT_RATES = 6;
// The larger of the two class counts, and therefore the size of the buffer in
// ProposeOmegaCatFreqs.
constexpr int NUM_OMEGA_CLASSES = 3; // Ny98 and M3
constexpr int NUM_M10_CLASSES = 2;
// One in twenty: equal frequencies for the 20 amino acids.
constexpr QrlFlt POISSON_FREQ = 0.05;
// The point of the gamma distribution that ProposeM10Param keeps from passing
// M10_GAMMA_QUANTILE_MAX.
constexpr QrlFlt M10_GAMMA_QUANTILE = 0.95;

using Fn = int (*)(ParamRecord *, int, int *, double *, double *, double *);

// ---------------------------------------------------------------- state

QrlFlt *Values(const ParamRecord *p, int chain) { return ParamValuesAt(p, chain, curState[chain]); }
// Numbers stored beside the main values. Their layout differs by parameter, so the users below
// split the block themselves. As with Values, the pointer goes into the current state, and writing
// through it changes the chain.
QrlFlt *SubValues(const ParamRecord *p, int chain) { return ParamSubValuesAt(p, chain, curState[chain]); }

// Prior settings are read from the first division only, so a parameter must have at least one, and
// its divisions are taken to share the prior.
const DivisionModel &FirstModel(const ParamRecord *p) { return divisionModels[p->relevantDivs[0]]; }

// The numbers of a word of a prior in the first division; zeros when the
// word takes none, so a bound read from it never reaches past a field.
const QrlFlt *Numbers(const ParamRecord *p, int prior, const char *word) {
    // Static, so that the returned pointer outlives the call.
    static const QrlFlt none[MAX_MODEL_STATES] = {};
    const QrlFlt *numbers = PriorNumbers(FirstModel(p), prior, word);
    return numbers != nullptr ? numbers : none;
}

int WordIs(const ParamRecord *p, int prior, const char *word) {
    // A prior without a word in force counts as no match, so callers then take the branch of their
    // other prior.
    const PriorWordDescription *w = PriorWordInForce(DescribePrior(prior), FirstModel(p));
    return w != nullptr && IsSameWord(w->word, word) ? 1 : 0;
}

// ---------------------------------------------------------------- marks

enum Mark : int {
    MARK_NODES_AND_EIGEN, // the nodes of the division's tree and its eigen sets
    MARK_NODES_AND_SETS,  // the same, eigen sets only where there are several
    MARK_NODES,           // the nodes only
};

// A new value makes the likelihoods at the tree nodes out of date, and the eigen sets only if it
// enters them. Marking too little would bring old likelihoods into the acceptance test; marking
// too much only costs time.
void MarkDivision(int d, int chain, Mark mark) {
    ChainModel &cm = chainModels[d];
    // A division without a branch-length parameter has no tree to mark.
    if (cm.brlensParam != nullptr)
        MarkTreeNodesForUpdate(GetChainTree(cm.brlensParam, chain, curState[chain]));
    // With MARK_NODES_AND_SETS a division that has a single set keeps it. The flag is set for the
    // current state of this chain only, so the other state's sets are not affected.
    if (mark == MARK_NODES_AND_EIGEN || (mark == MARK_NODES_AND_SETS && cm.cijkSetCount > 1))
        cm.cijkStale[chain][curState[chain]] = 1;
}

// A linked parameter feeds several divisions, so all of them are marked, not only the first one
// that supplied the prior.
void MarkDivisions(const ParamRecord *p, int chain, Mark mark) {
    for (int k = 0; k < p->relevantDivCount; k++)
        MarkDivision(p->relevantDivs[k], chain, mark);
}

// ---------------------------------------------------------------- forms

struct Bounds {
    // Both ends can be reached; hi must exceed lo for Step to accept the range.
    QrlFlt lo, hi;
};

// The state stays as it was and the chain turns the proposal down.
int Reject(double *lnPriorRatio, double *lnProposalRatio) { return RefuseProposal(lnPriorRatio, lnProposalRatio); }

// Selects the arithmetic in Step, so that one routine can serve the window kind and the multiplier
// kind of a parameter.
enum Form : int { WINDOW, MULTIPLIER };

// A window step x + (u - 0.5) t, or a multiplier step in ln x, mirrored
// into b; *lnRatio 0 or ln(x'/x). 0, or 1 when no point of b can be
// reached (an empty range, or a step that is not a number).
int Step(Form form, QrlFlt x, Bounds b, QrlFlt t, int *seed, QrlFlt *next, QrlFlt *lnRatio) {
    *lnRatio = 0.0;
    // Drawn before the tests, so a step uses up one number whether or not it is refused.
    const QrlFlt u = DrawUniform(seed);
    // The negated comparisons also catch bounds and values that are not numbers. A multiplier
    // needs x above 0, since it works on ln x and no factor could move a 0.
    if (!(b.hi > b.lo) || (form == MULTIPLIER && !(x > 0.0 && b.hi > 0.0)))
        return 1;
    // A window step from 0.9 with t = 1 and u = 0.8 gives 1.2, which a range of 0 to 1 mirrors
    // back to 0.8. Mirroring keeps the window symmetric, so its ratio stays 0.
    const QrlFlt y = form == WINDOW ? WindowStep(x, u, t, b.lo, b.hi) : MultiplierStep(x, u, t, b.lo, b.hi, lnRatio);
    if (!std::isfinite(y) || !std::isfinite(*lnRatio) || (form == MULTIPLIER && !(y > 0.0)))
        return 1;
    // Only a rounding can leave the mirrored point outside.
    *next = y < b.lo ? b.lo : (y > b.hi ? b.hi : y);
    return 0;
}

// The full log density: ln Gamma(sum of a) less the sum of ln Gamma(a_i), plus the sum of (a_i -
// 1) ln x_i. The gamma terms cannot be dropped as in a prior ratio, because the forward and
// reverse proposals have different parameters. Each x_i must be above 0 for a finite result.
QrlFlt LnDirichlet(const QrlFlt *x, const QrlFlt *a, int n) {
    QrlFlt sum = 0.0, aSum = 0.0;
    for (int i = 0; i < n; i++) {
        aSum += a[i];
        sum += (a[i] - 1.0) * std::log(x[i]) - LogGamma(a[i]);
    }
    return sum + LogGamma(aSum);
}

// A Dirichlet proposal centred on p with concentration t. 0 with the draw
// in next and ln q(p | next) - ln q(next | p) in *lnRatio; 1 when some part
// of the draw lies below floor (the draw is then of no use).
int DirichletStep(const QrlFlt *p, int n, QrlFlt t, QrlFlt floor, int *seed, QrlFlt *next, QrlFlt *lnRatio) {
    // The upper limit keeps n within the fixed arrays below. A single part has nowhere to move,
    // since it must stay 1.
    if (n < 2 || n > MAX_DIRICHLET_PARTS || !(t > 0.0))
        return 1;
    QrlFlt alpha[MAX_DIRICHLET_PARTS];
    // With t = 300 and p = 0.25 the parameter is 75; a larger t gives draws closer to p.
    for (int i = 0; i < n; i++)
        alpha[i] = t * p[i];
    DrawDirichlet(alpha, next, n, seed);
    // Parts near 0 would give huge logarithms here and parameters near 0 on the way back. The
    // negated test also refuses parts that are not numbers.
    for (int i = 0; i < n; i++)
        if (!(next[i] >= floor))
            return 1;
    // The reverse move would be centred on the draw, so its parameters come from next and not from
    // p.
    QrlFlt reverse[MAX_DIRICHLET_PARTS];
    for (int i = 0; i < n; i++)
        reverse[i] = t * next[i];
    *lnRatio = LnDirichlet(p, reverse, n) - LnDirichlet(next, alpha, n);
    return 0;
}

// sum of (a_i - 1)(ln p'_i - ln p_i): the ratio of a Dirichlet prior.
QrlFlt DirichletPriorRatio(const QrlFlt *next, const QrlFlt *old, const QrlFlt *a, int n) {
    // The normalising terms cancel because a is the same for both states. A flat prior, with each
    // a_i equal to 1, gives 0.
    QrlFlt sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += (a[i] - 1.0) * (std::log(next[i]) - std::log(old[i]));
    return sum;
}

QrlFlt Sum(const QrlFlt *x, int n) {
    QrlFlt s = 0.0;
    for (int i = 0; i < n; i++)
        s += x[i];
    return s;
}

// The Jacobian of n raw rates to their proportions, new over old.
QrlFlt LnProportionJacobian(int n, QrlFlt oldSum, QrlFlt newSum) {
    // Needed where a step is taken on raw rates but the prior is a density on proportions. For a
    // ratio going from 1 to 3, n is 2 and the sum 1 + r goes from 2 to 4, which gives 2 ln(2 / 4)
    // = -1.386.
    return n * (std::log(oldSum) - std::log(newSum));
}

// The logarithm of the rate itself cancels. With rate 10, moving from 0.1 to 0.2 gives -1.
QrlFlt ExponentialPriorRatio(QrlFlt rate, QrlFlt next, QrlFlt old) { return -rate * (next - old); }

// The bounds of a uniform prior held to a move's own range.
Bounds Within(const QrlFlt *uniform, QrlFlt lo, QrlFlt hi) {
    // Uniform limits of 0.5 and 10 held to the range 1 to 5 give 1 and 5. Limits that lie wholly
    // outside the range give hi below lo, which Step refuses.
    return {uniform[0] > lo ? uniform[0] : lo, uniform[1] < hi ? uniform[1] : hi};
}

// ---------------------------------------------------------------- tratio and omega

// The two-part beta of a ratio r on (r / (1 + r), 1 / (1 + r)).
QrlFlt LnRatioBeta(QrlFlt r, const QrlFlt *a) {
    // Unnormalised, as the missing constant is the same for the old and the new ratio. With a =
    // (1, 1) it is 0 for any positive r.
    return (a[0] - 1.0) * std::log(r / (1.0 + r)) + (a[1] - 1.0) * std::log(1.0 / (1.0 + r));
}

const QrlFlt *RatioPrior(const ParamRecord *p) {
    // Both parameters are single ratios against 1, so one proposal can serve them; only the prior
    // and its word differ.
    return p->kind == PARAM_TRATIO ? Numbers(p, PRIOR_TRATIO, "Beta") : Numbers(p, PRIOR_OMEGA, "Dirichlet");
}

// Steps on the ratio itself while the prior is on its two proportions, so the Jacobian of that
// change, with the sums 1 + old and 1 + next, joins the step's own ratio. The refusal comes before
// v[0] is written.
int ProposeRatio(Form form, ParamRecord *p, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                 const double *tuning) {
    QrlFlt *v = Values(p, chain);
    const QrlFlt old = v[0];
    QrlFlt next = old, lnStep = 0.0;
    if (Step(form, old, {RATIO_MIN, RATIO_MAX}, tuning[0], seed, &next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    v[0] = next;
    const QrlFlt *a = RatioPrior(p);
    *lnPriorRatio = LnRatioBeta(next, a) - LnRatioBeta(old, a);
    *lnProposalRatio = lnStep + LnProportionJacobian(2, 1.0 + old, 1.0 + next);
    MarkDivisions(p, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

// ---------------------------------------------------------------- revmat

// The revmat prior on the six rates as proportions; the stored rates run
// G<->T to A<->C and the prior's numbers A<->C to G<->T.
QrlFlt LnRevmatPrior(const ParamRecord *p, const QrlFlt *rates) {
    const QrlFlt *d = Numbers(p, PRIOR_REVMAT, "Dirichlet");
    const QrlFlt total = Sum(rates, NUM_REVMAT_RATES);
    QrlFlt sum = 0.0;
    // Index 0 takes d[5] and index 5 takes d[0], which lines up the two opposite orders. Only
    // proportions enter, so scaling all six rates together would not change the result.
    for (int i = 0; i < NUM_REVMAT_RATES; i++)
        sum += (d[NUM_REVMAT_RATES - 1 - i] - 1.0) * std::log(rates[i] / total);
    return sum;
}

// Changes one of the five free rates and leaves the others at their raw values. All six
// proportions still shift through the sum, which is why the prior and the Jacobian run over the
// whole set. One draw picks the rate and a second makes the step.
int ProposeRevmatStep(Form form, ParamRecord *p, int chain, int *seed, double *lnPriorRatio,
                      double *lnProposalRatio, const double *tuning) {
    QrlFlt *v = Values(p, chain);
    // The first stored rate is the reference that no move changes.
    int k = 1 + static_cast<int>((NUM_REVMAT_RATES - 1) * DrawUniform(seed));
    // A draw of 0.5 picks 1 + 2 = 3. The cap is for a draw of 1, which would give 6, one past the
    // end.
    k = k < NUM_REVMAT_RATES ? k : NUM_REVMAT_RATES - 1;
    QrlFlt next = v[k], lnStep = 0.0;
    if (Step(form, v[k], {RATIO_MIN, RATIO_MAX}, tuning[0], seed, &next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // Both are read before the write, which would otherwise put the new rate into the old prior
    // and sum.
    const QrlFlt oldPrior = LnRevmatPrior(p, v), oldSum = Sum(v, NUM_REVMAT_RATES);
    v[k] = next;
    *lnPriorRatio = LnRevmatPrior(p, v) - oldPrior;
    *lnProposalRatio = lnStep + LnProportionJacobian(NUM_REVMAT_RATES, oldSum, Sum(v, NUM_REVMAT_RATES));
    MarkDivisions(p, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

// ---------------------------------------------------------------- rate multipliers

// Layout of a shared rate multiplier over D divisions: values the D
// multipliers; derived values the D weights, the D raw rates (the first the
// reference), the D Dirichlet parameters.
struct RateMultLayout {
    int D;
    QrlFlt *multipliers, *weights, *raw, *alpha;
};

// With D = 3 the derived values hold the weights at 0 to 2, the raw rates at 3 to 5 and the
// Dirichlet parameters at 6 to 8. The struct carries pointers, so writes through it change the
// chain even where it is const.
RateMultLayout RateMultOf(const ParamRecord *p, int chain) {
    const int D = p->valueCount;
    QrlFlt *w = SubValues(p, chain);
    return {D, Values(p, chain), w, w + D, w + 2 * D};
}

// The multipliers follow the raw rates, their weighted mean kept at 1.
void RebuildMultipliers(const RateMultLayout &r) {
    QrlFlt weights = 0.0, weighted = 0.0;
    for (int k = 0; k < r.D; k++) {
        weights += r.weights[k];
        weighted += r.weights[k] * r.raw[k];
    }
    // Weights 1 and 3 with raw rates 1 and 2 have a weighted sum of 7 and a total weight of 4, so
    // the multipliers become 4/7 and 8/7, and (1 * 4/7 + 3 * 8/7) / 4 = 1.
    for (int k = 0; k < r.D; k++)
        r.multipliers[k] = r.raw[k] * weights / weighted;
}

// The Dirichlet kernel on the proportions of the raw rates, not on the multipliers, so the
// division weights play no part in the prior.
QrlFlt LnRawRatePrior(const RateMultLayout &r) {
    const QrlFlt total = Sum(r.raw, r.D);
    QrlFlt sum = 0.0;
    for (int k = 0; k < r.D; k++)
        sum += (r.alpha[k] - 1.0) * std::log(r.raw[k] / total);
    return sum;
}

int ProposeRateMultStep(Form form, ParamRecord *p, int chain, int *seed, double *lnPriorRatio,
                        double *lnProposalRatio, const double *tuning) {
    const RateMultLayout r = RateMultOf(p, chain);
    // With one division the search below could only give 0 and would never end.
    if (r.D < 2)
        return Reject(lnPriorRatio, lnProposalRatio);
    int k = 0;
    // Draws again while the reference comes up, which leaves 1 to D - 1 equally likely. With D =
    // 3, a draw of 0.2 gives 0 and is repeated, while 0.7 gives 2. The number of draws taken from
    // seed therefore varies.
    while (k == 0) {
        k = static_cast<int>(r.D * DrawUniform(seed));
        k = k < r.D ? k : r.D - 1;
    }
    QrlFlt next = r.raw[k], lnStep = 0.0;
    if (Step(form, r.raw[k], {RAW_RATE_MIN, RAW_RATE_MAX}, tuning[0], seed, &next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // r points into the state, so the old prior and sum have to be taken before the next line
    // replaces the rate.
    const QrlFlt oldPrior = LnRawRatePrior(r), oldSum = Sum(r.raw, r.D);
    r.raw[k] = next;
    *lnPriorRatio = LnRawRatePrior(r) - oldPrior;
    *lnProposalRatio = lnStep + LnProportionJacobian(r.D, oldSum, Sum(r.raw, r.D));
    // One new raw rate changes the weighted sum that all multipliers are divided by, so the whole
    // set is rebuilt and not just entry k.
    RebuildMultipliers(r);
    MarkDivisions(p, chain, MARK_NODES_AND_SETS);
    return 0;
}

// ---------------------------------------------------------------- one-number parameters

// A window or multiplier on value index of a parameter whose prior is
// uniform (ratio 0) or exponential with rate (ratio -rate (x' - x)).
struct ScalarMove {
    Form form;
    // Which of the parameter's values moves: the switching rates have two to choose from, the
    // other users here pass 0.
    int index;
    Bounds bounds;
    int exponential; // 1: exponential prior with the rate below
    // Ignored when exponential is 0, so callers can pass what Numbers yields without a test.
    QrlFlt rate;
};

// The shared core for priors that act on one number. It leaves the refusal, the derived values and
// the marks to the caller, and hands back the old value for a caller with further prior terms.
// When it returns 1, nothing in the state has been changed.
int ProposeScalar(const ScalarMove &m, ParamRecord *p, int chain, int *seed, double *lnPriorRatio,
                  double *lnProposalRatio, const double *tuning, QrlFlt *old) {
    QrlFlt *v = Values(p, chain);
    *old = v[m.index];
    QrlFlt next = *old, lnStep = 0.0;
    if (Step(m.form, *old, m.bounds, tuning[0], seed, &next, &lnStep) == 1)
        return 1;
    v[m.index] = next;
    *lnPriorRatio = m.exponential == 1 ? ExponentialPriorRatio(m.rate, next, *old) : 0.0;
    *lnProposalRatio = lnStep;
    return 0;
}

// ---------------------------------------------------------------- standard frequencies

int HasBinaryBlock(const ParamRecord *p) {
    // One division with the flag is enough, since the linked divisions share this parameter's
    // derived values.
    int binary = 0;
    for (int k = 0; k < p->relevantDivCount; k++)
        binary |= chainModels[p->relevantDivs[k]].hasUnordered[0];
    return binary;
}

// Sum over the multistate characters of ln Dir(freqs | alpha, ..., alpha).
QrlFlt LnMultistateBlocks(const ParamRecord *p, const QrlFlt *w, QrlFlt alpha) {
    // Each character has a block of its own, which starts sympiFreqIndex[e] places into w and is
    // sympiStateCount[e] long. Without such characters the sum is 0.
    QrlFlt sum = 0.0;
    for (int e = 0; e < p->sympiCount; e++)
        sum += LnSymmetricDirichletDensity(w + p->sympiFreqIndex[e], alpha, p->sympiStateCount[e]);
    return sum;
}

// Changes the hyperparameter and leaves the multistate frequencies as they are, so their density
// under the old and the new value enters the prior ratio. The beta categories are a function of
// the hyperparameter, so they are recomputed and add no prior term.
int ProposeSymDirStep(Form form, ParamRecord *p, int chain, int *seed, double *lnPriorRatio,
                      double *lnProposalRatio, const double *tuning) {
    const int uniform = WordIs(p, PRIOR_SYMDIRIHYPER, "Uniform");
    // A hyperparameter of 0 has no beta categories.
    const Bounds b = uniform == 1 ? Within(Numbers(p, PRIOR_SYMDIRIHYPER, "Uniform"), SYMDIR_MIN,
                                           Numbers(p, PRIOR_SYMDIRIHYPER, "Uniform")[1])
                                  : Bounds{SYMDIR_MIN, SYMDIR_MAX};
    const ScalarMove m{form, 0, b, uniform == 1 ? 0 : 1, Numbers(p, PRIOR_SYMDIRIHYPER, "Exponential")[0]};
    QrlFlt old = 0.0;
    if (ProposeScalar(m, p, chain, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    QrlFlt *w = SubValues(p, chain);
    const QrlFlt next = Values(p, chain)[0];
    // The multistate frequencies are drawn from Dirichlet(alpha) given alpha.
    *lnPriorRatio += LnMultistateBlocks(p, w, next) - LnMultistateBlocks(p, w, old);
    if (HasBinaryBlock(p) == 1) {
        // K must not exceed maxRateCategories, the size of the buffer below.
        const int K = chainModels[p->relevantDivs[0]].betaCatCount;
        QrlFlt values[maxRateCategories];
        // Equal parameters make the beta symmetric about 0.5.
        BetaCategoryValues(next, next, values, K);
        // Stores a pair of complementary frequencies per category: values 0.2 and 0.8 become 0.2,
        // 0.8, 0.8, 0.2.
        for (int k = 0; k < K; k++) {
            w[2 * k] = values[k];
            w[2 * k + 1] = 1.0 - values[k];
        }
    }
    MarkDivisions(p, chain, MARK_NODES_AND_SETS);
    return 0;
}

// ---------------------------------------------------------------- shape

int ProposeShapeStep(Form form, ParamRecord *p, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                     const double *tuning) {
    const int uniform = p->priorComboId == PRIOR_COMBO_SHAPE_UNIFORM;
    // An exponential prior has no upper limit, so the move's own range is used; a uniform prior
    // can only narrow that range.
    const Bounds b = uniform == 1 ? Within(Numbers(p, PRIOR_SHAPE, "Uniform"), SHAPE_MIN, SHAPE_MAX)
                                  : Bounds{SHAPE_MIN, SHAPE_MAX};
    const ScalarMove m{form, 0, b, uniform == 1 ? 0 : 1, Numbers(p, PRIOR_SHAPE, "Exponential")[0]};
    QrlFlt old = 0.0;
    if (ProposeScalar(m, p, chain, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    const QrlFlt x = Values(p, chain)[0];
    // With shape and rate both x the gamma has mean 1, so the shape changes the spread of the
    // rates and not their average. A failure comes after the new shape is stored, so it returns 1
    // to end the run where a refusal would have to leave the old state.
    if (GammaCategoryRates(SubValues(p, chain), x, x, p->subValueCount, 0) == 1)
        return 1;
    MarkDivisions(p, chain, MARK_NODES_AND_SETS);
    return 0;
}

// ---------------------------------------------------------------- switching rates

int ProposeSwitchStep(Form form, ParamRecord *p, int chain, int *seed, double *lnPriorRatio,
                      double *lnProposalRatio, const double *tuning) {
    // Picks one of the two rates with equal chance. This draw comes before the one in Step, and
    // changing their order would change the course of a run with a given seed.
    const int index = DrawUniform(seed) >= 0.5 ? 1 : 0;
    const int uniform = p->priorComboId == PRIOR_COMBO_SWITCHRATES_UNIFORM;
    const QrlFlt *limits = Numbers(p, PRIOR_COVSWITCH, "Uniform");
    // Uniform limits are used as they stand, without being held to the move's own range as the
    // shape limits are.
    const Bounds b = uniform == 1 ? Bounds{limits[0], limits[1]} : Bounds{SWITCH_RATE_MIN, SWITCH_RATE_MAX};
    const ScalarMove m{form, index, b, uniform == 1 ? 0 : 1, Numbers(p, PRIOR_COVSWITCH, "Exponential")[0]};
    QrlFlt old = 0.0;
    if (ProposeScalar(m, p, chain, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    MarkDivisions(p, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

// ---------------------------------------------------------------- omega sets

int IsM3(const ParamRecord *p) { return p->priorComboId >= PRIOR_COMBO_M3_FIRST && p->priorComboId < PRIOR_COMBO_M10_FIRST; }

// Ny98 ids with a beta prior on the first omega (74 to 79).
int HasOmega1Beta(const ParamRecord *p) {
    return p->priorComboId >= PRIOR_COMBO_NY98_FIRST && p->priorComboId < PRIOR_COMBO_NY98_FIRST + 6;
}

// The constant is left out because it cancels in new minus old. x must lie strictly between 0 and
// 1 for both logarithms to be finite.
QrlFlt LnBetaKernel(QrlFlt x, const QrlFlt *ab) {
    return (ab[0] - 1.0) * std::log(x) + (ab[1] - 1.0) * std::log(1.0 - x);
}

// One of the three ordered omegas by a window mirrored into b; the prior
// ratio by the model.
int ProposeOmegaOrdered(ParamRecord *p, int chain, int index, Bounds b, int *seed, double *lnPriorRatio,
                        double *lnProposalRatio, const double *tuning, QrlFlt *old) {
    QrlFlt *v = Values(p, chain);
    *old = v[index];
    // The prior on the triple depends on all three omegas together, so it is taken before one of
    // them changes.
    const QrlFlt oldTriple = CalcLnOmegaTriplePrior(v[0], v[1], v[2]);
    QrlFlt next = *old, lnStep = 0.0;
    if (Step(WINDOW, *old, b, tuning[0], seed, &next, &lnStep) == 1)
        return 1;
    // The bounds come from the neighbouring omegas, so the new value keeps the three in order. For
    // models other than M3 the prior ratio is left at 0, and the caller replaces it where the
    // moved omega has a prior of its own.
    v[index] = next;
    *lnPriorRatio = IsM3(p) == 1 ? CalcLnOmegaTriplePrior(v[0], v[1], v[2]) - oldTriple : 0.0;
    *lnProposalRatio = 0.0;
    return 0;
}

// Where the category frequencies of an omega set lie: count frequencies
// followed by their Dirichlet parameters (Ny98, M3), or the two class
// totals and their parameters after the M10 categories.
struct CatFreqLayout {
    int count;
    QrlFlt *freqs, *alpha;
    int betaCats, gammaCats; // M10 only
};

// With 4 beta and 4 gamma categories, entries 0 to 7 are the category frequencies, the two class
// totals are at 8 and 9 and their Dirichlet parameters at 10 and 11. For Ny98 and M3 the three
// frequencies start at 0 and their parameters at 3.
CatFreqLayout CatFreqsOf(const ParamRecord *p, int chain) {
    QrlFlt *w = SubValues(p, chain);
    if (p->priorComboId < PRIOR_COMBO_M10_FIRST)
        return {NUM_OMEGA_CLASSES, w, w + NUM_OMEGA_CLASSES, 0, 0};
    const int B = FirstModel(p).numM10BetaCats, G = FirstModel(p).numM10GammaCats;
    return {NUM_M10_CLASSES, w + B + G, w + B + G + 2, B, G};
}

// M10: the two beta and the two gamma parameters after the class totals.
struct M10Layout {
    int B, G;
    QrlFlt *omegas, *catFreqs, *beta, *gamma;
};

// Has to agree with CatFreqsOf on the B + G + 4 numbers that come first: with 4 and 4 categories
// the beta pair lies at 12 and 13 and the gamma pair at 14 and 15.
M10Layout M10Of(const ParamRecord *p, int chain) {
    const int B = FirstModel(p).numM10BetaCats, G = FirstModel(p).numM10GammaCats;
    QrlFlt *w = SubValues(p, chain);
    return {B, G, Values(p, chain), w, w + B + G + 4, w + B + G + 6};
}

// Moves one of the two parameters of the beta or the gamma distribution and rebuilds the omegas of
// that part alone. The category frequencies do not depend on these parameters and stay as they
// are.
int ProposeM10Param(int gamma, ParamRecord *p, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    const double *tuning) {
    const M10Layout m = M10Of(p, chain);
    const int prior = gamma == 1 ? PRIOR_M10GAMMA : PRIOR_M10BETA;
    const int index = DrawUniform(seed) >= 0.5 ? 1 : 0;
    // Points into the state, so pair[index] must keep its old value until the last check has
    // passed.
    QrlFlt *pair = gamma == 1 ? m.gamma : m.beta;
    // A uniform prior's bounds hold as well: the chain must stay on its support.
    const Bounds b = WordIs(p, prior, "Uniform") == 1 ? Within(Numbers(p, prior, "Uniform"), M10_PARAM_MIN, M10_PARAM_MAX)
                                                      : Bounds{M10_PARAM_MIN, M10_PARAM_MAX};
    const QrlFlt old = pair[index];
    QrlFlt next = old, lnStep = 0.0;
    if (Step(MULTIPLIER, old, b, tuning[0], seed, &next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    if (gamma == 1) {
        // Omegas of the gamma part beyond about 100 are refused, once: a
        // second draw would bias the proposal.
        const QrlFlt shape = index == 0 ? next : pair[0], rate = index == 1 ? next : pair[1];
        // Computed from the candidate together with its unchanged partner, before either is
        // stored.
        const QrlFlt q = GammaQuantile(M10_GAMMA_QUANTILE, shape, rate);
        // The negated test also refuses a quantile that is negative or not a number.
        if (!(q >= 0.0) || q > M10_GAMMA_QUANTILE_MAX)
            return Reject(lnPriorRatio, lnProposalRatio);
    }
    pair[index] = next;
    *lnPriorRatio = WordIs(p, prior, "Exponential") == 1
                        ? ExponentialPriorRatio(Numbers(p, prior, "Exponential")[0], next, old)
                        : 0.0;
    *lnProposalRatio = lnStep;
    if (gamma == 1) {
        // Reads the pair from the state, so it has to follow the write to pair[index]. The gamma
        // omegas come after the B beta omegas.
        if (GammaCategoryRates(m.omegas + m.B, m.gamma[0], m.gamma[1], m.G, 0) == 1)
            return 1;
        // Shifts the gamma part above 1: a category rate of 0.5 becomes an omega of 1.5. The rates
        // are fresh from the call above, so the shift is not added twice.
        for (int k = 0; k < m.G; k++)
            m.omegas[m.B + k] += 1.0;
    } else {
        // Beta values already lie between 0 and 1 and take no shift; they fill the first B omegas.
        BetaCategoryValues(m.beta[0], m.beta[1], m.omegas, m.B);
    }
    MarkDivisions(p, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

// ---------------------------------------------------------------- table

struct Registration {
    // The row in kindDefinitions, not the cell of the rate: omega 2 is kind 17 although its cell
    // is 36.
    int kind;
    Fn propose;
};

} // namespace

// Serves tratio as kind 0 and omega as kind 2; RatioPrior tells them apart by the parameter's own
// kind.
int ProposeRatioWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *tuning) {
    return ProposeRatio(WINDOW, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeTratioMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning) {
    return ProposeRatio(MULTIPLIER, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeOmegaMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning) {
    return ProposeRatio(MULTIPLIER, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

// Draws both proportions of the ratio together. A ratio of 3 has proportions 0.75 and 0.25, which
// a tuning of 50 turns into parameters 37.5 and 12.5; a draw of 0.8 and 0.2 then gives the ratio
// 4. Prior and proposal are both densities on proportions, so no Jacobian is added.
int ProposeTratioDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning) {
    QrlFlt *v = Values(param, chain);
    const QrlFlt old[2] = {v[0] / (1.0 + v[0]), 1.0 / (1.0 + v[0])};
    QrlFlt next[2], lnStep = 0.0;
    if (DirichletStep(old, 2, tuning[0], RATIO_DIRICHLET_FLOOR, seed, next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    const QrlFlt k = next[0] / next[1];
    // A ratio out of range is refused and not drawn again, since a repeated draw would no longer
    // have the density that lnStep describes.
    if (!(k >= RATIO_MIN && k <= RATIO_MAX))
        return Reject(lnPriorRatio, lnProposalRatio);
    v[0] = k;
    *lnPriorRatio = DirichletPriorRatio(next, old, Numbers(param, PRIOR_TRATIO, "Beta"), 2);
    *lnProposalRatio = lnStep;
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

int ProposeRevmatWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    return ProposeRevmatStep(WINDOW, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeRevmatMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning) {
    return ProposeRevmatStep(MULTIPLIER, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeRevmatDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning) {
    QrlFlt *v = Values(param, chain);
    const QrlFlt total = Sum(v, NUM_REVMAT_RATES);
    QrlFlt old[NUM_REVMAT_RATES], next[NUM_REVMAT_RATES], lnStep = 0.0;
    for (int i = 0; i < NUM_REVMAT_RATES; i++)
        old[i] = v[i] / total;
    if (DirichletStep(old, NUM_REVMAT_RATES, tuning[0], RATIO_DIRICHLET_FLOOR, seed, next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // Collected apart from the state, so that a rate out of range halfway through the loop leaves
    // the old set whole.
    QrlFlt rates[NUM_REVMAT_RATES];
    rates[0] = v[0];
    for (int i = 1; i < NUM_REVMAT_RATES; i++) {
        rates[i] = v[0] * next[i] / next[0];
        if (!(rates[i] >= RATIO_MIN && rates[i] <= RATIO_MAX))
            return Reject(lnPriorRatio, lnProposalRatio);
    }
    // v still holds the old rates here; the loop below overwrites them, and the prior is then
    // taken a second time.
    const QrlFlt oldPrior = LnRevmatPrior(param, v);
    for (int i = 1; i < NUM_REVMAT_RATES; i++)
        v[i] = rates[i];
    *lnPriorRatio = LnRevmatPrior(param, v) - oldPrior;
    *lnProposalRatio = lnStep;
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

// Here the derived values are what moves: they hold the frequencies, while the main values hold
// the parameters of their Dirichlet prior and stay fixed.
int ProposeStateFreqsDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                               double *lnProposalRatio, double *tuning) {
    const int n = param->subValueCount;
    QrlFlt *w = SubValues(param, chain);
    QrlFlt next[MAX_DIRICHLET_PARTS], lnStep = 0.0;
    if (DirichletStep(w, n, tuning[0], FREQ_DIRICHLET_FLOOR, seed, next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    *lnPriorRatio = DirichletPriorRatio(next, w, Values(param, chain), n);
    *lnProposalRatio = lnStep;
    // Copied last, because both ratios above need the old frequencies beside the new ones.
    for (int i = 0; i < n; i++)
        w[i] = next[i];
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

int ProposeSymDirWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    return ProposeSymDirStep(WINDOW, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeSymDirMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning) {
    return ProposeSymDirStep(MULTIPLIER, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeShapeWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *tuning) {
    return ProposeShapeStep(WINDOW, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeShapeMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning) {
    return ProposeShapeStep(MULTIPLIER, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

// The uniform prior adds nothing inside its limits, and the mirrored step stays inside them. No
// derived values are rebuilt and no eigen set is marked, only the tree nodes.
int ProposePinvarWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    const QrlFlt *limits = Numbers(param, PRIOR_PINVAR, "Uniform");
    const ScalarMove m{WINDOW, 0, {limits[0], limits[1]}, 0, 0.0};
    QrlFlt old = 0.0;
    if (ProposeScalar(m, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    MarkDivisions(param, chain, MARK_NODES);
    return 0;
}

int ProposeAdgammaCorrWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                             double *tuning) {
    const QrlFlt *limits = Numbers(param, PRIOR_RATECORR, "Uniform");
    const ScalarMove m{WINDOW, 0, {limits[0], limits[1]}, 0, 0.0};
    QrlFlt old = 0.0;
    if (ProposeScalar(m, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // Rebuilt from the correlation just stored, for the number of gamma categories of the first
    // division. On failure the state would hold a correlation without its matrix, so the run ends.
    if (AdgammaCategoryMatrix(SubValues(param, chain), Values(param, chain)[0], FirstModel(param).ngammacat) == 1)
        return 1;
    MarkDivisions(param, chain, MARK_NODES);
    return 0;
}

int ProposeSwitchRatesWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                             double *tuning) {
    return ProposeSwitchStep(WINDOW, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeSwitchRatesMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                                 double *lnProposalRatio, double *tuning) {
    return ProposeSwitchStep(MULTIPLIER, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeRateMultWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                          double *tuning) {
    return ProposeRateMultStep(WINDOW, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeRateMultMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                              double *tuning) {
    return ProposeRateMultStep(MULTIPLIER, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

// Draws the proportions of the divisions' raw rates jointly, then scales them so that the
// reference rate keeps its value, which needs at least two divisions. Prior and proposal are both
// on proportions, so no Jacobian is added here, unlike in the single-rate step.
int ProposeRateMultDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                             double *tuning) {
    const RateMultLayout r = RateMultOf(param, chain);
    if (r.D < 2)
        return Reject(lnPriorRatio, lnProposalRatio);
    const QrlFlt total = Sum(r.raw, r.D);
    QrlFlt old[MAX_DIRICHLET_PARTS], next[MAX_DIRICHLET_PARTS], lnStep = 0.0;
    for (int k = 0; k < r.D; k++)
        old[k] = r.raw[k] / total;
    if (DirichletStep(old, r.D, tuning[0], RATIO_DIRICHLET_FLOOR, seed, next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // Entry 0 is left unset and is not read, because the reference rate does not change. The state
    // is written only after the other entries have passed their range test.
    QrlFlt raw[MAX_DIRICHLET_PARTS];
    for (int k = 1; k < r.D; k++) {
        raw[k] = r.raw[0] * next[k] / next[0];
        if (!(raw[k] >= RAW_RATE_MIN && raw[k] <= RAW_RATE_MAX))
            return Reject(lnPriorRatio, lnProposalRatio);
    }
    const QrlFlt oldPrior = LnRawRatePrior(r);
    for (int k = 1; k < r.D; k++)
        r.raw[k] = raw[k];
    *lnPriorRatio = LnRawRatePrior(r) - oldPrior;
    *lnProposalRatio = lnStep;
    RebuildMultipliers(r);
    MarkDivisions(param, chain, MARK_NODES_AND_SETS);
    return 0;
}

int ProposeOmega1Window(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    // Points into the state, so after the step v[0] is the new omega and old holds the previous
    // one. The step's upper bound is the second omega as it stands now.
    const QrlFlt *v = Values(param, chain);
    QrlFlt old = 0.0;
    if (ProposeOmegaOrdered(param, chain, 0, {0.0, v[1]}, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // Replaces the 0 that ProposeOmegaOrdered left. Ids outside this group keep the ratio stored
    // there, which for M3 is that of the triple.
    if (HasOmega1Beta(param) == 1) {
        const QrlFlt *ab = Numbers(param, PRIOR_NY98OMEGA1, "Beta");
        *lnPriorRatio = LnBetaKernel(v[0], ab) - LnBetaKernel(old, ab);
    }
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

int ProposeOmega2Window(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    const QrlFlt *v = Values(param, chain);
    QrlFlt old = 0.0;
    // Both neighbours bound the middle omega. The prior ratio from ProposeOmegaOrdered is used as
    // it is, since no separate prior term is added for this omega.
    if (ProposeOmegaOrdered(param, chain, 1, {v[0], v[2]}, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

int ProposeOmegaPlusWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning) {
    const QrlFlt *v = Values(param, chain);
    // M3 takes its prior from the triple, so the word of the third omega's prior counts only for
    // the other models.
    const int uniform = IsM3(param) == 0 && WordIs(param, PRIOR_NY98OMEGA3, "Uniform") == 1;
    const Bounds b =
        uniform == 1 ? Within(Numbers(param, PRIOR_NY98OMEGA3, "Uniform"), v[1], OMEGA_MAX) : Bounds{v[1], OMEGA_MAX};
    QrlFlt old = 0.0;
    if (ProposeOmegaOrdered(param, chain, 2, b, seed, lnPriorRatio, lnProposalRatio, tuning, &old) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // Under a uniform prior the ratio stays at the 0 already stored, and for M3 the ratio of the
    // triple must not be overwritten.
    if (IsM3(param) == 0 && uniform == 0)
        *lnPriorRatio = ExponentialPriorRatio(Numbers(param, PRIOR_NY98OMEGA3, "Exponential")[0], v[2], old);
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

int ProposeOmegaCatFreqs(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                         double *tuning) {
    const CatFreqLayout c = CatFreqsOf(param, chain);
    // Room for three parts, which also covers the two class totals of M10.
    QrlFlt next[NUM_OMEGA_CLASSES], lnStep = 0.0;
    if (DirichletStep(c.freqs, c.count, tuning[0], FREQ_DIRICHLET_FLOOR, seed, next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    *lnPriorRatio = DirichletPriorRatio(next, c.freqs, c.alpha, c.count);
    *lnProposalRatio = lnStep;
    for (int k = 0; k < c.count; k++)
        c.freqs[k] = next[k];
    // Splits each class total evenly over its categories: totals 0.6 and 0.4 with 4 beta and 4
    // gamma categories give 0.15 and 0.1. Without this the category frequencies would no longer
    // add up to the totals just stored.
    if (c.count == NUM_M10_CLASSES) {
        QrlFlt *w = SubValues(param, chain);
        for (int k = 0; k < c.betaCats; k++)
            w[k] = next[0] / c.betaCats;
        for (int k = 0; k < c.gammaCats; k++)
            w[c.betaCats + k] = next[1] / c.gammaCats;
    }
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

int ProposeOmegaBetaMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                               double *lnProposalRatio, double *tuning) {
    return ProposeM10Param(0, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

int ProposeOmegaGammaMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                                double *lnProposalRatio, double *tuning) {
    return ProposeM10Param(1, param, chain, seed, lnPriorRatio, lnProposalRatio, tuning);
}

// Jumps to one of the other fixed models, each equally likely, so the forward and reverse chances
// cancel. The model number is stored as a floating-point value, and entry i of the derived values
// acts as the log prior weight of model i, so a plain difference gives the prior ratio.
int ProposeAaModel(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                   double *tuning) {
    (void)tuning;
    QrlFlt *v = Values(param, chain);
    const QrlFlt *w = SubValues(param, chain);
    const int old = static_cast<int>(v[0]);
    int model = old;
    // Repeats until the model differs, so the loop needs at least two fixed models to end. The cap
    // inside is for a draw of 1.
    while (model == old) {
        model = static_cast<int>(NUM_FIXED_AAMODELS * DrawUniform(seed));
        model = model < NUM_FIXED_AAMODELS ? model : NUM_FIXED_AAMODELS - 1;
    }
    v[0] = model;
    *lnPriorRatio = w[model] - w[old];
    *lnProposalRatio = 0.0;
    // Every division of the model takes its frequencies, not only the first.
    const double *modelFreqs = AaModelFreqs(model);
    for (int k = 0; k < param->relevantDivCount; k++) {
        // The frequencies belong to another parameter, whose current state is changed here along
        // with the model. Accepting or turning down this proposal therefore concerns both
        // parameters.
        const ParamRecord *freqs = chainModels[param->relevantDivs[k]].statefreqParam;
        if (freqs == nullptr)
            continue;
        QrlFlt *f = SubValues(freqs, chain);
        // Held to both counts, so neither the stored vector nor the model's table is overrun. A
        // model without a table gets equal frequencies, as the Poisson model does.
        for (int i = 0; i < freqs->subValueCount && i < numAminoAcids; i++)
            f[i] = model == AAMODEL_POISSON || modelFreqs == nullptr ? POISSON_FREQ : modelFreqs[i];
    }
    MarkDivisions(param, chain, MARK_NODES_AND_EIGEN);
    return 0;
}

int ProposeMultistateFreqsDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                                    double *lnProposalRatio, double *tuning) {
    // Without multistate characters there is no block to pick, and the index below would become
    // -1.
    if (param->sympiCount <= 0)
        return Reject(lnPriorRatio, lnProposalRatio);
    // Picks one character with equal chance: with 4 of them a draw of 0.6 gives 2.
    int e = static_cast<int>(param->sympiCount * DrawUniform(seed));
    e = e < param->sympiCount ? e : param->sympiCount - 1;
    const int n = param->sympiStateCount[e];
    // Points at the block of this character alone, so the frequencies of the others stay as they
    // are.
    QrlFlt *f = SubValues(param, chain) + param->sympiFreqIndex[e];
    QrlFlt next[MAX_DIRICHLET_PARTS], lnStep = 0.0;
    if (DirichletStep(f, n, tuning[0], FREQ_DIRICHLET_FLOOR, seed, next, &lnStep) == 1)
        return Reject(lnPriorRatio, lnProposalRatio);
    // The same alpha enters both densities, since this move changes the frequencies and not the
    // hyperparameter. The symmetric Dirichlet moves do the opposite, so the two kinds together
    // cover both.
    const QrlFlt alpha = Values(param, chain)[0];
    *lnPriorRatio = LnSymmetricDirichletDensity(next, alpha, n) - LnSymmetricDirichletDensity(f, alpha, n);
    *lnProposalRatio = lnStep;
    for (int i = 0; i < n; i++)
        f[i] = next[i];
    // Only the division that holds the character needs its eigen sets anew.
    for (int k = 0; k < param->relevantDivCount; k++) {
        // A division with first = 2 and count = 3 holds characters 2 to 4. One whose entries do
        // not include e keeps its likelihoods and eigen sets.
        int first = 0, count = 0;
        DivisionSympiEntries(param, param->relevantDivs[k], &first, &count);
        if (e >= first && e < first + count)
            MarkDivision(param->relevantDivs[k], chain, MARK_NODES_AND_EIGEN);
    }
    return 0;
}

// Writes the rows of its own kinds and leaves the others as the caller set them, so byKind must be
// cleared beforehand and have room for the largest kind in the table. The numbers are rows of
// kindDefinitions, so a change of order there has to be made here too.
void RegisterParamProposals(ProposeFn *byKind) {
    static constexpr Registration table[] = {
        {0, ProposeRatioWindow},
        {1, ProposeRevmatWindow},
        {2, ProposeRatioWindow},
        {3, ProposeStateFreqsDirichlet},
        {4, ProposeSymDirWindow},
        {5, ProposeShapeWindow},
        {6, ProposePinvarWindow},
        {7, ProposeAdgammaCorrWindow},
        {8, ProposeSwitchRatesWindow},
        {9, ProposeRateMultWindow},
        {16, ProposeOmega1Window},
        {17, ProposeOmega2Window},
        {18, ProposeOmegaPlusWindow},
        {19, ProposeOmegaCatFreqs},
        {22, ProposeAaModel},
        {24, ProposeTratioMultiplier},
        {25, ProposeRevmatMultiplier},
        {26, ProposeOmegaMultiplier},
        {27, ProposeSymDirMultiplier},
        {28, ProposeShapeMultiplier},
        {29, ProposeSwitchRatesMultiplier},
        {30, ProposeRateMultMultiplier},
        {37, ProposeTratioDirichlet},
        {38, ProposeRevmatDirichlet},
        {39, ProposeRateMultDirichlet},
        {40, ProposeOmegaBetaMultiplier},
        {41, ProposeOmegaGammaMultiplier},
        {MOVE_MULTISTATE_FREQS_DIRICHLET, ProposeMultistateFreqsDirichlet},
    };
    for (const Registration &r : table)
        byKind[r.kind] = r.propose;
}
