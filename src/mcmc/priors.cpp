#include "mcmc/priors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interpreter/output.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "mcmc/calibration_wait.h"
#include "model/link_table.h"
#include "model/prior_description.h"
#include "numerics/distributions.h"

namespace {

// Offsets of the clock branch-length ids from the first of their three.
enum ClockPriorOffset : int { CLOCK_UNIFORM, CLOCK_COALESCENCE, CLOCK_BIRTHDEATH };

constexpr QrlFlt MIN_UNCONSTRAINED_BRLEN = 0.000001;
constexpr QrlFlt GROWTH_TOLERANCE = 1e-6;

// Parameters whose prior is a uniform or an exponential on each value:
// uniformId is the id of the uniform form and uniformId + 1 that of the
// exponential; anyId takes the uniform whatever the id.
struct OneNumberPrior {
    int kind;
    int prior;
    int uniformId;
    int anyId;
};

constexpr OneNumberPrior oneNumberPriors[] = {
    {PARAM_SHAPE, PRIOR_SHAPE, PRIOR_COMBO_SHAPE_UNIFORM, 0},
    {PARAM_PINVAR, PRIOR_PINVAR, PRIOR_COMBO_PINVAR_UNIFORM, 1},
    {PARAM_CORRELATION, PRIOR_RATECORR, PRIOR_COMBO_CORRELATION_UNIFORM, 1},
    {PARAM_SWITCHRATES, PRIOR_COVSWITCH, PRIOR_COMBO_SWITCHRATES_UNIFORM, 0},
    {PARAM_SPECIATIONRATE, PRIOR_SPECIATION, PRIOR_COMBO_SPECIATION_UNIFORM, 0},
    {PARAM_EXTINCTIONRATE, PRIOR_EXTINCTION, PRIOR_COMBO_EXTINCTION_UNIFORM, 0},
    {PARAM_THETA, PRIOR_THETA, PRIOR_COMBO_THETA_UNIFORM, 0},
    {PARAM_GROWTHRATE, PRIOR_GROWTH, PRIOR_COMBO_GROWTH_UNIFORM, 0},
};

const DivisionModel &FirstModel(const ParamRecord *param) { return divisionModels[param->relevantDivs[0]]; }

const QrlFlt *Numbers(const ParamRecord *param, int prior, const char *word) {
    return PriorNumbers(FirstModel(param), prior, word);
}

QrlFlt LnExponential(QrlFlt rate, QrlFlt x) { return std::log(rate) - rate * x; }

// The two-part beta form of a ratio r: x1 = r / (1 + r), x2 = 1 / (1 + r).
QrlFlt LnRatioBeta(QrlFlt r, const QrlFlt *a) {
    return (a[0] - 1.0) * std::log(r / (1.0 + r)) + (a[1] - 1.0) * std::log(1.0 / (1.0 + r));
}

// The frequencies of an omega set's classes: count of them with their
// Dirichlet parameters after them (Ny98, M3), or the two class totals of
// M10 after its categories; none when they are fixed.
QrlFlt LnOmegaClassFreqs(const ParamRecord *param, const QrlFlt *w) {
    const int id = param->priorComboId;
    if ((id - PRIOR_COMBO_NY98_FIRST) % 2 != 0)
        return 0.0;
    if (id < PRIOR_COMBO_M10_FIRST)
        return LnDirichletDensity(w, w + 3, 3);
    const int cats = FirstModel(param).numM10BetaCats + FirstModel(param).numM10GammaCats;
    return LnDirichletDensity(w + cats, w + cats + 2, 2);
}

// The terms of the omega sets whose values the moves change: Ny98's beta
// on the first omega and exponential on the third (above 1), M3's joint
// term of the three, and M10's exponentials on its beta and gamma.
QrlFlt LnOmegaSet(const ParamRecord *param, const QrlFlt *v, const QrlFlt *w) {
    const int id = param->priorComboId;
    QrlFlt sum = LnOmegaClassFreqs(param, w);
    if (id < PRIOR_COMBO_M3_FIRST) {
        const int omega1 = (id - PRIOR_COMBO_NY98_FIRST) / 6, omega3 = (id - PRIOR_COMBO_NY98_FIRST) / 2 % 3;
        if (omega1 == 0) {
            const QrlFlt *ab = Numbers(param, PRIOR_NY98OMEGA1, "Beta");
            sum += (ab[0] - 1.0) * std::log(v[0]) + (ab[1] - 1.0) * std::log(1.0 - v[0]);
        }
        if (omega3 == 1)
            sum += LnExponential(Numbers(param, PRIOR_NY98OMEGA3, "Exponential")[0], v[2] - 1.0);
    } else if (id < PRIOR_COMBO_M10_FIRST) {
        if ((id - PRIOR_COMBO_M3_FIRST) / 2 == 0)
            sum += CalcLnOmegaTriplePrior(v[0], v[1], v[2]);
    } else {
        const int cats = FirstModel(param).numM10BetaCats + FirstModel(param).numM10GammaCats;
        const int words[2] = {(id - PRIOR_COMBO_M10_FIRST) / 6, (id - PRIOR_COMBO_M10_FIRST) / 2 % 3};
        const int priors[2] = {PRIOR_M10BETA, PRIOR_M10GAMMA};
        for (int j = 0; j < 2; j++) {
            if (words[j] != 1)
                continue;
            const QrlFlt rate = Numbers(param, priors[j], "Exponential")[0];
            sum += LnExponential(rate, w[cats + 4 + 2 * j]) + LnExponential(rate, w[cats + 5 + 2 * j]);
        }
    }
    return sum;
}

// Standard data: the hyperparameter's exponential, and each multistate
// character's frequencies drawn from Dirichlet(alpha) given alpha.
QrlFlt LnStandardFreqs(const ParamRecord *param, const QrlFlt *v, const QrlFlt *w) {
    const int id = param->priorComboId;
    if (id == PRIOR_COMBO_SYMDIR_INFINITE)
        return 0.0;
    QrlFlt sum = 0.0;
    if (id == PRIOR_COMBO_SYMDIR_EXPONENTIAL || id == PRIOR_COMBO_SYMDIR_EXPONENTIAL + 1)
        sum += LnExponential(Numbers(param, PRIOR_SYMDIRIHYPER, "Exponential")[0], v[0]);
    for (int e = 0; e < param->sympiCount; e++)
        sum += LnSymmetricDirichletDensity(w + param->sympiFreqIndex[e], v[0], param->sympiStateCount[e]);
    return sum;
}

// The Dirichlet of a shared rate multiplier on its raw rates as
// proportions (derived values: D weights, D raw rates, D parameters).
QrlFlt LnRawRates(const ParamRecord *param, const QrlFlt *w) {
    const int D = param->valueCount;
    QrlFlt total = 0.0, sum = 0.0;
    for (int k = 0; k < D; k++)
        total += w[D + k];
    for (int k = 0; k < D; k++)
        sum += (w[2 * D + k] - 1.0) * std::log(w[D + k] / total);
    return sum;
}

QrlFlt LnOneNumberPrior(const OneNumberPrior &p, const ParamRecord *param, const QrlFlt *values) {
    QrlFlt sum = 0.0;
    if (p.anyId == 1 || param->priorComboId == p.uniformId) {
        const QrlFlt *bounds = Numbers(param, p.prior, "Uniform");
        for (int i = 0; i < param->valueCount; i++)
            sum -= std::log(bounds[1] - bounds[0]);
    } else if (param->priorComboId == p.uniformId + 1) {
        const QrlFlt rate = Numbers(param, p.prior, "Exponential")[0];
        for (int i = 0; i < param->valueCount; i++)
            sum += LnExponential(rate, values[i]);
    }
    return sum;
}

QrlFlt CurrentValue(const ParamRecord *param, int chain) {
    return ParamValuesAt(param, chain, curState[chain])[0];
}

QrlFlt LnUnrootedBrlensPrior(const ParamRecord *param, const ChainTree *tree) {
    QrlFlt sum = 0.0;
    const int uniform = param->priorComboId == PRIOR_COMBO_UNCONSTRAINED_BRLENS;
    const QrlFlt upper = Numbers(param, PRIOR_UNCONSTRAINED_BRLENS, "Uniform")[1];
    const QrlFlt rate = Numbers(param, PRIOR_UNCONSTRAINED_BRLENS, "Exponential")[0];
    for (int i = 0; i < tree->nodeCount; i++) {
        const NodeRec *p = tree->postorder[i];
        if (p->ancestor == nullptr)
            continue;
        sum += uniform == 1 ? -std::log(upper - MIN_UNCONSTRAINED_BRLEN) : LnExponential(rate, p->brlen);
    }
    return sum;
}

// The growth rate of the coalescent of division d: the fixed number, or
// the current value of its parameter.
QrlFlt GrowthOf(int d, int chain) {
    const DivisionModel &m = divisionModels[d];
    const PriorWordDescription *w = PriorWordInForce(DescribePrior(PRIOR_GROWTH), m);
    if (w != nullptr && std::strcmp(w->word, "Fixed") == 0)
        return PriorNumbers(m, *w)[0];
    const ParamRecord *growth = chainModels[d].growthParam;
    return growth != nullptr ? CurrentValue(growth, chain) : 0.0;
}

int LnClockTreePrior(const ParamRecord *param, int chain, const ChainTree *tree, QrlFlt *lnPrior) {
    const int first = tree->calibrated == 1 ? PRIOR_COMBO_CALIBRATED_BRLENS_FIRST : PRIOR_COMBO_CLOCK_BRLENS_FIRST;
    const int d = param->relevantDivs[0];
    const ChainModel &cm = chainModels[d];
    switch (param->priorComboId - first) {
    case CLOCK_UNIFORM:
        return 0;
    case CLOCK_COALESCENCE: {
        const QrlFlt theta = cm.thetaParam != nullptr ? CurrentValue(cm.thetaParam, chain) : 0.0;
        if (CalcLnCoalescencePrior(tree, lnPrior, theta, GrowthOf(d, chain)) == 0)
            return 0;
        PrintMessage("%s   Problem calculating prior for coalescence process\n", messageIndent);
        return 1;
    }
    default: {
        const QrlFlt speciation = cm.speciationParam != nullptr ? CurrentValue(cm.speciationParam, chain) : 0.0;
        const QrlFlt extinction = cm.extinctionParam != nullptr ? CurrentValue(cm.extinctionParam, chain) : 0.0;
        if (CalcLnBirthDeathPrior(tree, lnPrior, speciation, extinction, divisionModels[d].sampleprob) == 0)
            return 0;
        PrintMessage("%s   Problem calculating prior for birth-death process\n", messageIndent);
        return 1;
    }
    }
}

// The prior of a calibrated tree's waiting time 1 / calRate; a fixed
// waiting time is no parameter and adds nothing.
QrlFlt LnCalibrationWaitPrior(const ParamRecord *param, const ChainTree *tree) {
    switch (CalwaitCodeOf(param->relevantDivs[0])) {
    case CALWAIT_UNIFORM: {
        const QrlFlt *bounds = Numbers(param, PRIOR_CALWAIT, "Uniform");
        return -std::log(bounds[1] - bounds[0]);
    }
    case CALWAIT_EXPONENTIAL:
        return LnExponential(Numbers(param, PRIOR_CALWAIT, "Exponential")[0], 1.0 / tree->calRate);
    default:
        return 0.0;
    }
}

// (1 - e^(-r t)) / r, which tends to t as r goes to 0; expm1 keeps its
// digits where r t is small and the difference would cancel.
QrlFlt SurvivalScale(QrlFlt r, QrlFlt t) { return r == 0.0 ? t : -std::expm1(-r * t) / r; }

// s L (1 - e^(-r t)) / r + e^(-r t) with r = L - M: the denominator of
// P(t) = s (L - M) / (s L + (L (1 - s) - M) e^(-r t)) divided by r, so P(t)
// = s / this, with no difference of near-equal terms for close rates.
QrlFlt BirthDeathScaledDenominator(QrlFlt t, QrlFlt lambda, QrlFlt mu, QrlFlt s) {
    const QrlFlt r = lambda - mu;
    return s * lambda * SurvivalScale(r, t) + std::exp(-r * t);
}

} // namespace

QrlFlt BirthDeathLnNodeTerm(QrlFlt t, QrlFlt speciation, QrlFlt extinction, QrlFlt sampleProb) {
    // ln(1/s) + 2 ln P(t) + (M - L) t with P(t) = s / denominator.
    const QrlFlt r = speciation - extinction;
    return std::log(sampleProb) - 2.0 * std::log(BirthDeathScaledDenominator(t, speciation, extinction, sampleProb)) -
           r * t;
}

QrlFlt BirthDeathLnSurvivalTerm(QrlFlt t, QrlFlt speciation, QrlFlt extinction, QrlFlt sampleProb) {
    // 1 - (1/s) P(t) e^(-r t) = s L g / (s L g + e^(-r t)), g = SurvivalScale.
    const QrlFlt r = speciation - extinction;
    const QrlFlt grown = sampleProb * speciation * SurvivalScale(r, t);
    return std::log(grown) - std::log(grown + std::exp(-r * t));
}

int CalcLnBirthDeathPrior(const ChainTree *tree, QrlFlt *lnPrior, QrlFlt speciation, QrlFlt extinction,
                          QrlFlt sampleProb) {
    auto *times = static_cast<QrlFlt *>(std::malloc(sizeof(QrlFlt) * (tree->interiorCount + 1)));
    if (times == nullptr) {
        std::printf("\n   ERROR: Problem allocating nt\n");
        return 1;
    }
    int count = 0;
    QrlFlt rootTime = 1.0;
    for (int i = 0; i < tree->interiorCount; i++) {
        const NodeRec *p = tree->interiorPostorder[i];
        if (p->ancestor == nullptr)
            continue;
        if (p->ancestor->ancestor == nullptr)
            rootTime = p->depth;
        else
            times[count++] = p->depth;
    }
    QrlFlt sum = 0.0;
    if (speciation == extinction) {
        for (int i = 0; i < count; i++) {
            const QrlFlt t = times[i] / rootTime;
            sum += std::log(1.0 + extinction * sampleProb) - 2.0 * std::log(1.0 + extinction * sampleProb * t);
        }
    } else {
        sum = (numChainTaxa - 2) * std::log(speciation);
        const QrlFlt survival = BirthDeathLnSurvivalTerm(1.0, speciation, extinction, sampleProb);
        for (int i = 0; i < count; i++)
            sum += BirthDeathLnNodeTerm(times[i] / rootTime, speciation, extinction, sampleProb) - survival;
    }
    std::free(times);
    *lnPrior = sum;
    return 0;
}

int CalcLnCoalescencePrior(const ChainTree *tree, QrlFlt *lnPrior, QrlFlt theta, QrlFlt growth) {
    auto *times = static_cast<QrlFlt *>(std::malloc(sizeof(QrlFlt) * (tree->interiorCount + 1)));
    if (times == nullptr) {
        std::printf("\n   ERROR: Problem allocating ct\n");
        return 1;
    }
    int count = 0;
    for (int i = 0; i < tree->interiorCount; i++) {
        const NodeRec *p = tree->interiorPostorder[i];
        if (p->ancestor != nullptr)
            times[count++] = p->depth;
    }
    std::sort(times, times + count);
    if (IsNearlyEqual(growth, 0.0, GROWTH_TOLERANCE) == 0) {
        PrintMessage("%s   You shouldn't be in this function!\n", messageIndent);
        std::free(times);
        return 1;
    }
    const int n = numChainTaxa;
    QrlFlt sum = (n - 1) * std::log(2.0 / theta);
    QrlFlt previous = 0.0;
    for (int k = 0, j = n; k < count; k++, j--) {
        sum -= j * (j - 1.0) * (times[k] - previous) / theta;
        previous = times[k];
    }
    std::free(times);
    *lnPrior = sum;
    return 0;
}

QrlFlt LnDirichletDensity(const QrlFlt *x, const QrlFlt *alpha, int n) {
    QrlFlt sum = 0.0, alphaSum = 0.0;
    for (int i = 0; i < n; i++) {
        alphaSum += alpha[i];
        sum += (alpha[i] - 1.0) * std::log(x[i]) - LogGamma(alpha[i]);
    }
    return sum + LogGamma(alphaSum);
}

QrlFlt LnSymmetricDirichletDensity(const QrlFlt *x, QrlFlt alpha, int n) {
    QrlFlt sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += std::log(x[i]);
    return LogGamma(n * alpha) - n * LogGamma(alpha) + (alpha - 1.0) * sum;
}

QrlFlt CalcLnOmegaTriplePrior(QrlFlt a, QrlFlt b, QrlFlt c) {
    auto inv4 = [](QrlFlt x) { return 1.0 / (x * x * x * x); };
    return std::log(2.0 * inv4(3 * a + 2 * b + 2 * c + 1) + inv4(3 * a + 2 * b + c + 1) + inv4(3 * a + 3 * b + c + 1) -
                    2.0 * inv4(3 * a + 3 * b + 2 * c + 1) - inv4(3 * a + 2 * b + 3 * c + 1) +
                    inv4(3 * a + 3 * b + 3 * c + 1));
}

int ParamLnPrior(const ParamRecord *param, int chain, QrlFlt *lnPrior) {
    *lnPrior = 0.0;
    if (param->relevantDivCount == 0)
        return 0;
    const int id = param->priorComboId;
    const QrlFlt *v = ParamValuesAt(param, chain, curState[chain]);
    const QrlFlt *w = ParamSubValuesAt(param, chain, curState[chain]);
    for (const OneNumberPrior &p : oneNumberPriors) {
        if (p.kind == param->kind) {
            *lnPrior = LnOneNumberPrior(p, param, v);
            return 0;
        }
    }
    switch (param->kind) {
    case PARAM_TRATIO:
        if (id == PRIOR_COMBO_TRATIO_BETA)
            *lnPrior = LnRatioBeta(v[0], Numbers(param, PRIOR_TRATIO, "Beta"));
        return 0;
    case PARAM_REVMAT:
        if (id == PRIOR_COMBO_REVMAT_DIRICHLET) {
            // The rates are stored from G<->T to A<->C, the prior's numbers
            // from A<->C to G<->T.
            const QrlFlt *d = Numbers(param, PRIOR_REVMAT, "Dirichlet");
            QrlFlt total = 0.0;
            for (int i = 0; i < 6; i++)
                total += v[i];
            for (int i = 0; i < 6; i++)
                *lnPrior += (d[5 - i] - 1.0) * std::log(v[i] / total);
        }
        return 0;
    case PARAM_OMEGA:
        if (id == PRIOR_COMBO_OMEGA_DIRICHLET)
            *lnPrior = LnRatioBeta(v[0], Numbers(param, PRIOR_OMEGA, "Dirichlet"));
        else if (id >= PRIOR_COMBO_NY98_FIRST && id <= PRIOR_COMBO_LAST)
            *lnPrior = LnOmegaSet(param, v, w);
        return 0;
    case PARAM_RATEMULTIPLIER:
        if (id == PRIOR_COMBO_RATEMULT_SHARED)
            *lnPrior = LnRawRates(param, w);
        return 0;
    case PARAM_STATEFREQ:
        if (id >= PRIOR_COMBO_SYMDIR_UNIFORM && id <= PRIOR_COMBO_SYMDIR_INFINITE)
            *lnPrior = LnStandardFreqs(param, v, w);
        if (id == PRIOR_COMBO_STATEFREQ_DIRICHLET) {
            QrlFlt alphaSum = 0.0;
            for (int i = 0; i < param->subValueCount; i++) {
                alphaSum += v[i];
                *lnPrior += (v[i] - 1.0) * std::log(w[i]) - LogGamma(v[i]);
            }
            *lnPrior += LogGamma(alphaSum);
        }
        return 0;
    case PARAM_BRLENS: {
        const ChainTree *tree = GetChainTree(param, chain, curState[chain]);
        if (tree->rooted == 1) {
            if (LnClockTreePrior(param, chain, tree, lnPrior) == 1)
                return 1;
            if (tree->calibrated == 1)
                *lnPrior += LnCalibrationWaitPrior(param, tree);
            return 0;
        }
        if (id == PRIOR_COMBO_UNCONSTRAINED_BRLENS || id == PRIOR_COMBO_UNCONSTRAINED_BRLENS + 1)
            *lnPrior = LnUnrootedBrlensPrior(param, tree);
        return 0;
    }
    case PARAM_AAMODEL:
        *lnPrior = w[static_cast<int>(v[0])];
        return 0;
    default:
        return 0;
    }
}

int CalcLnPrior(int chain, QrlFlt *lnPrior) {
    int failed = 0;
    QrlFlt sum = 0.0;
    for (int i = 0; i < paramCount; i++) {
        QrlFlt term = 0.0;
        if (ParamLnPrior(&params[i], chain, &term) == 1)
            failed = 1;
        sum += term;
    }
    *lnPrior = sum;
    return failed;
}
