/*
 * Lays out one store of parameter values for all chains and both states, then fills state 0 from
 * the priors. FillNormalParams sizes the store, gives each parameter its place in it and hands one
 * Start per chain and parameter to StartValues, which chooses the case by parameter kind. Values
 * go to v and numbers derived from them to w. All draws advance the same seed, so the order of
 * parameters, and of draws within a case, decides the numbers. Some starts also touch another
 * parameter of the same chain: extinction reads speciation, and a mixed amino acid model
 * overwrites the state frequencies.
 */
#include "likelihood/starting_values.h"

#include <cmath>
#include <cstring>

#include "interpreter/output.h"
#include "likelihood/aa_models.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/empirical_freqs.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/prior_description.h"
#include "numerics/random_numbers.h"
#include "numerics/rate_categories.h"

namespace {

constexpr QrlFlt SHAPE_START = 0.5;
constexpr QrlFlt SPECIATION_START = 1.0;
constexpr QrlFlt EXTINCTION_START = 0.2;
constexpr QrlFlt SYMDIR_START = 1.0;
constexpr QrlFlt SMALLEST_STANDARD_FREQ = 0.0001;
constexpr QrlFlt POISSON_FREQ = 0.05;
// Bounds the local arrays of the Dirichlet draws as well as the scan over class sizes, so a
// character may not have more states than this.
constexpr int MAX_STANDARD_STATES = 10;
constexpr int MAX_ORDERED_STATES = 6;

// What one parameter's starting values are made from.
struct Start {
    const ParamRecord &p;
    int chain;
    QrlFlt *v;         // values
    QrlFlt *w;         // derived values
    DivisionModel &m;  // the first division served
    int *seed;
};

// The numbers of a prior's word in the first division, as its one
// description names them.
const QrlFlt *Numbers(const DivisionModel &m, int prior, const char *word) {
    // A word without numbers reads as zeros, so callers may fetch the numbers before they test
    // which prior is in force, as the revmat case does.
    static const QrlFlt none[MAX_MODEL_STATES] = {};
    const QrlFlt *numbers = PriorNumbers(m, prior, word);
    return numbers != nullptr ? numbers : none;
}

// Tests the word the division's prior stands at now, by exact spelling; 1 if it matches, else 0.
int WordIs(const DivisionModel &m, int prior, const char *word) {
    return std::strcmp(DescribePrior(prior).words[PriorWordIndex(prior, m)].word, word) == 0;
}

QrlFlt UniformDraw(const QrlFlt *bounds, int *seed) { return bounds[0] + (bounds[1] - bounds[0]) * DrawUniform(seed); }

// Inverts the exponential distribution function. Taking the logarithm of 1 minus the draw keeps a
// draw of 0 finite; rate 2 and a draw of 0.5 give about 0.347.
QrlFlt ExponentialDraw(QrlFlt rate, int *seed) { return -(1.0 / rate) * std::log(1.0 - DrawUniform(seed)); }

// A fixed start where a uniform prior allows it, else the middle of the
// prior's bounds.
QrlFlt Inside(QrlFlt start, const QrlFlt *bounds) {
    // The bounds themselves count as inside. A start of 0.5 stays under bounds 0 and 10 but
    // becomes 2 under bounds 1 and 3.
    return (start < bounds[0] || start > bounds[1]) ? (bounds[0] + bounds[1]) / 2.0 : start;
}

// The fixed start of a rate whose first word is Uniform: inside the
// uniform bounds for the first id, as it stands for the others.
QrlFlt FixedStart(const Start &s, int uniformId, int prior, QrlFlt start) {
    // Callers must deal with a Fixed prior first, because here it would receive the start instead
    // of its own number.
    return s.p.priorComboId == uniformId ? Inside(start, Numbers(s.m, prior, "Uniform")) : start;
}

// The frequency of each class of omega values: drawn from the Dirichlet
// prior (its parameters kept after the frequencies) or fixed.
void FillCodonCategoryFreqs(const Start &s, int count, QrlFlt *freqs, QrlFlt *alphas) {
    if (WordIs(s.m, PRIOR_CODONCATFREQS, "Dirichlet")) {
        const QrlFlt *alpha = Numbers(s.m, PRIOR_CODONCATFREQS, "Dirichlet");
        for (int k = 0; k < count; k++)
            alphas[k] = alpha[k];
        // The parameters must be in place before the draw, which reads them and writes the
        // frequencies.
        DrawDirichlet(alphas, freqs, count, s.seed);
    } else {
        const QrlFlt *fixed = Numbers(s.m, PRIOR_CODONCATFREQS, "Fixed");
        for (int k = 0; k < count; k++) {
            freqs[k] = fixed[k];
            // Zeros take the place of the Dirichlet parameters, so the slots after the frequencies
            // are set under either prior.
            alphas[k] = 0.0;
        }
    }
}

// Puts the omega of each class in v and, for the models with several classes, the class
// frequencies and their Dirichlet parameters in w. It returns 1 only if the gamma categories of
// M10 cannot be computed.
int StartOmega(const Start &s) {
    const DivisionModel &m = s.m;
    switch (OmegavarCodeOf(m)) {
    case OMEGAVAR_NY98:
        // Under a Beta prior the start is a uniform draw between 0 and 1, the range of a beta, and
        // does not depend on the prior's two numbers.
        s.v[0] = WordIs(m, PRIOR_NY98OMEGA1, "Beta") ? DrawUniform(s.seed) : Numbers(m, PRIOR_NY98OMEGA1, "Fixed")[0];
        s.v[1] = 1.0;
        // The exponential is shifted by 1 so that the third omega does not start below the second,
        // which is 1: rate 1 and a draw of 0.5 give about 1.69.
        if (WordIs(m, PRIOR_NY98OMEGA3, "Uniform"))
            s.v[2] = UniformDraw(Numbers(m, PRIOR_NY98OMEGA3, "Uniform"), s.seed);
        else if (WordIs(m, PRIOR_NY98OMEGA3, "Exponential"))
            s.v[2] = 1.0 + ExponentialDraw(Numbers(m, PRIOR_NY98OMEGA3, "Exponential")[0], s.seed);
        else
            s.v[2] = Numbers(m, PRIOR_NY98OMEGA3, "Fixed")[0];
        // Frequencies fill w[0] to w[2] and their Dirichlet parameters w[3] to w[5].
        FillCodonCategoryFreqs(s, 3, s.w, s.w + 3);
        return 0;
    case OMEGAVAR_M3: {
        // These rising starts serve whenever the word is not Fixed, and nothing is drawn for the
        // omegas.
        static constexpr QrlFlt exponentialStarts[] = {0.1, 1.0, 3.0};
        const QrlFlt *omegas = WordIs(m, PRIOR_M3OMEGA, "Fixed") ? Numbers(m, PRIOR_M3OMEGA, "Fixed") : exponentialStarts;
        for (int k = 0; k < 3; k++)
            s.v[k] = omegas[k];
        FillCodonCategoryFreqs(s, 3, s.w, s.w + 3);
        return 0;
    }
    // With B beta and G gamma classes, w holds B + G class frequencies, two group frequencies,
    // their two Dirichlet parameters, the beta pair and the gamma pair. For B = G = 4 these begin
    // at 0, 8, 10, 12 and 14.
    case OMEGAVAR_M10: {
        const int B = m.numM10BetaCats, G = m.numM10GammaCats;
        QrlFlt *w = s.w;
        // The group frequencies come first because the class frequencies are equal shares of them:
        // groups of 0.6 and 0.4 with four classes each give 0.15 and 0.1 per class.
        FillCodonCategoryFreqs(s, 2, w + B + G, w + B + G + 2);
        for (int k = 0; k < B; k++)
            w[k] = w[B + G] / B;
        for (int k = 0; k < G; k++)
            w[B + k] = w[B + G + 1] / G;
        // The beta and the gamma of the omega classes: fixed, or 1 and 1
        // where the prior allows it.
        const int priors[] = {PRIOR_M10BETA, PRIOR_M10GAMMA};
        for (int j = 0; j < 2; j++) {
            QrlFlt *pair = w + B + G + 4 + 2 * j;
            const int prior = priors[j];
            for (int k = 0; k < 2; k++) {
                if (WordIs(m, prior, "Fixed"))
                    pair[k] = Numbers(m, prior, "Fixed")[k];
                else if (WordIs(m, prior, "Uniform"))
                    pair[k] = Inside(1.0, Numbers(m, prior, "Uniform"));
                else
                    pair[k] = 1.0;
            }
        }
        // Both pairs must be complete here. The beta categories fill the first B omegas and the
        // gamma categories the G after them.
        BetaCategoryValues(w[B + G + 4], w[B + G + 5], s.v, B);
        if (GammaCategoryRates(s.v + B, w[B + G + 6], w[B + G + 7], G, 0) == 1)
            return 1;
        // Shifting the gamma categories by 1 puts their omegas at 1 or above, while the beta
        // categories lie between 0 and 1.
        for (int k = 0; k < G; k++)
            s.v[B + k] += 1.0;
        return 0;
    }
    default:
        s.v[0] = s.p.priorComboId == PRIOR_COMBO_OMEGA_DIRICHLET ? 1.0 : Numbers(m, PRIOR_OMEGA, "Fixed")[0];
        return 0;
    }
}

// Standard data: the symmetric-Dirichlet hyperparameter, the beta
// categories of the binary characters and a draw of every multistate
// character's own frequencies.
void StartStandardFreqs(const Start &s) {
    const ParamRecord &p = s.p;
    // This prior has no finite hyperparameter to start, so v stays untouched and only the equal
    // frequencies are written.
    if (p.priorComboId == PRIOR_COMBO_SYMDIR_INFINITE) {
        // Equal frequencies per class block, in the order of the layout.
        int pos = 0;
        // Unordered sizes 2 to 10 come first, then ordered sizes 3 to 6. If only unordered 2 and
        // ordered 3 occur, w holds 1/2 twice and then 1/3 three times.
        for (int ordered = 0; ordered <= 1; ordered++) {
            for (int n = ordered ? 3 : 2; n <= (ordered ? MAX_ORDERED_STATES : MAX_STANDARD_STATES); n++) {
                int present = 0;
                for (int k = 0; k < p.relevantDivCount; k++) {
                    const ChainModel &cm = chainModels[p.relevantDivs[k]];
                    // A size found in several divisions still gets a single block, since the flags
                    // are merged before any frequency is written.
                    present |= ordered ? cm.hasOrdered[n - 3] : cm.hasUnordered[n - 2];
                }
                for (int i = 0; present == 1 && i < n && pos < p.subValueCount; i++)
                    s.w[pos++] = 1.0 / n;
            }
        }
        return;
    }
    // The ids are compared by range, so their order matters: uniform ids lie below the exponential
    // ones and fixed ids from PRIOR_COMBO_SYMDIR_FIXED upwards.
    if (p.priorComboId >= PRIOR_COMBO_SYMDIR_FIXED)
        s.v[0] = Numbers(s.m, PRIOR_SYMDIRIHYPER, "Fixed")[0];
    else if (p.priorComboId < PRIOR_COMBO_SYMDIR_EXPONENTIAL)
        s.v[0] = Inside(SYMDIR_START, Numbers(s.m, PRIOR_SYMDIRIHYPER, "Uniform"));
    else
        s.v[0] = SYMDIR_START;
    int binary = 0;
    for (int k = 0; k < p.relevantDivCount; k++)
        binary |= chainModels[p.relevantDivs[k]].hasUnordered[0];
    if (binary == 1) {
        // The category count is taken from the first division, so the divisions sharing this
        // parameter must agree on it.
        const int K = chainModels[p.relevantDivs[0]].betaCatCount;
        QrlFlt values[maxRateCategories];
        BetaCategoryValues(s.v[0], s.v[0], values, K);
        // Each category stores the frequencies of both states side by side: a value of 0.2 gives
        // the pair 0.2 and 0.8, and K categories take 2K slots.
        for (int k = 0; k < K; k++) {
            s.w[2 * k] = values[k];
            s.w[2 * k + 1] = 1.0 - values[k];
        }
    }
    // Reads the index that FillSympiIndex builds, which must therefore exist before any values are
    // started.
    for (int e = 0; e < p.sympiCount; e++) {
        const int n = p.sympiStateCount[e];
        QrlFlt alpha[MAX_STANDARD_STATES], z[MAX_STANDARD_STATES];
        for (int i = 0; i < n; i++)
            alpha[i] = s.v[0];
        DrawDirichlet(alpha, z, n, s.seed);
        QrlFlt sum = 0.0;
        for (int i = 0; i < n; i++) {
            // Raising tiny draws keeps every frequency above zero. The sum is taken afterwards so
            // that the division restores a total of 1, which can leave a raised value slightly
            // under the floor.
            z[i] = z[i] < SMALLEST_STANDARD_FREQ ? SMALLEST_STANDARD_FREQ : z[i];
            sum += z[i];
        }
        for (int i = 0; i < n; i++)
            s.w[p.sympiFreqIndex[e] + i] = z[i] / sum;
    }
}

// Except for standard data, w starts with equal frequencies, and the cases that know better ones
// replace them. A Dirichlet prior keeps them equal and puts its parameters in v.
int StartStatefreq(const Start &s) {
    const ParamRecord &p = s.p;
    if (s.m.dataType == DATA_STANDARD) {
        StartStandardFreqs(s);
        return 0;
    }
    const int n = p.subValueCount;
    for (int i = 0; i < n; i++)
        s.w[i] = 1.0 / n;
    switch (p.priorComboId) {
    case PRIOR_COMBO_STATEFREQ_DIRICHLET:
        if (s.m.numStatefreqprDirichlet == n) {
            for (int i = 0; i < n; i++)
                s.v[i] = s.m.statefreqprDirichlet[i];
        } else if (s.m.numStatefreqprDirichlet == 0) {
            // With no parameters given, a flat Dirichlet is used and also written back into the
            // division's settings, which is why Start holds the division by a non-const reference.
            // The count stays 0, so each later chain takes this branch again.
            for (int i = 0; i < n; i++)
                s.v[i] = s.m.statefreqprDirichlet[i] = 1.0;
        } else {
            PrintMessage("%s   Mismatch between number of dirichlet parameters (%d) and the number of states (%d)\n",
                         messageIndent, s.m.numStatefreqprDirichlet, n);
            return 1;
        }
        return 0;
    case PRIOR_COMBO_STATEFREQ_USER:
        for (int i = 0; i < n; i++)
            s.w[i] = Numbers(s.m, PRIOR_STATEFREQ, "Fixed")[i];
        return 0;
    case PRIOR_COMBO_STATEFREQ_EMPIRICAL:
        if (GetEmpiricalFreqs(p.relevantDivs, p.relevantDivCount) == 1)
            return 1;
        for (int i = 0; i < n; i++)
            s.w[i] = observedFreqs[i];
        return 0;
    case PRIOR_COMBO_STATEFREQ_AAMODEL: {
        // A mixed model's frequencies come with its draw (StartAamodel).
        const double *freqs = AaModelFreqs(chainModels[p.relevantDivs[0]].aamodelCode);
        // Without a frequency table for the model, the equal frequencies set above remain.
        for (int i = 0; freqs != nullptr && i < n; i++)
            s.w[i] = freqs[i];
        return 0;
    }
    default: return 0;
    }
}

// Stores the number of the model in v[0] and the Mixed prior's number for each fixed model in w.
void StartAamodel(const Start &s) {
    const ParamRecord &p = s.p;
    const QrlFlt *mixed = Numbers(s.m, PRIOR_AAMODEL, "Mixed");
    for (int k = 0; k < NUM_FIXED_AAMODELS; k++)
        s.w[k] = mixed[k];
    if (p.priorComboId != PRIOR_COMBO_AAMODEL_MIXED) {
        const int code = chainModels[p.relevantDivs[0]].aamodelCode;
        // A code outside the fixed models falls back to Poisson, so v[0] can be used as an index
        // into them.
        s.v[0] = code >= 0 && code < NUM_FIXED_AAMODELS ? code : AAMODEL_POISSON;
        return;
    }
    int model = static_cast<int>(NUM_FIXED_AAMODELS * DrawUniform(s.seed));
    // Guards against a draw of 1, which would give an index one past the last model.
    model = model < NUM_FIXED_AAMODELS ? model : NUM_FIXED_AAMODELS - 1;
    s.v[0] = model;
    const ParamRecord *freqParam = chainModels[p.relevantDivs[0]].statefreqParam;
    if (freqParam == nullptr)
        return;
    // Overwrites the derived values of the frequency parameter in the same chain. That parameter
    // must have been started already, or its own start would replace these frequencies with equal
    // ones.
    QrlFlt *freqs = ParamSubValuesAt(freqParam, s.chain, 0);
    const double *modelFreqs = AaModelFreqs(model);
    for (int i = 0; i < freqParam->subValueCount && i < numAminoAcids; i++)
        freqs[i] = model == AAMODEL_POISSON || modelFreqs == nullptr ? POISSON_FREQ : modelFreqs[i];
}

// The extinction rate starts at most at the speciation rate, which the
// moves keep above it.
QrlFlt ExtinctionStart(const Start &s) {
    QrlFlt start = FixedStart(s, PRIOR_COMBO_EXTINCTION_UNIFORM, PRIOR_EXTINCTION, EXTINCTION_START);
    const ParamRecord *speciation = chainModels[s.p.relevantDivs[0]].speciationParam;
    if (speciation == nullptr || speciation->valueCount < 1)
        return start;
    // Reads the speciation rate of the same chain, so that parameter has to come before this one
    // in parameter order.
    const QrlFlt lambda = ParamValuesAt(speciation, s.chain, 0)[0];
    if (start <= lambda)
        return start;
    // A speciation rate of 0.1 is below the start of 0.2, so extinction begins at 0.05. Under a
    // uniform prior from 0.08 to 1 the clamp below then raises it to 0.08.
    start = lambda / 2.0;
    if (s.p.priorComboId == PRIOR_COMBO_EXTINCTION_UNIFORM) {
        const QrlFlt *bounds = Numbers(s.m, PRIOR_EXTINCTION, "Uniform");
        start = start < bounds[0] ? bounds[0] : (start > bounds[1] ? bounds[1] : start);
    }
    return start;
}

// A rate with a Uniform, an Exponential and a Fixed prior drawn from it.
QrlFlt DrawnStart(const Start &s, int uniformId, int prior) {
    // Relies on consecutive ids: uniform, then exponential, with anything else treated as fixed.
    if (s.p.priorComboId == uniformId)
        return UniformDraw(Numbers(s.m, prior, "Uniform"), s.seed);
    if (s.p.priorComboId == uniformId + 1)
        return ExponentialDraw(Numbers(s.m, prior, "Exponential")[0], s.seed);
    return Numbers(s.m, prior, "Fixed")[0];
}

// Writes only to the slots of the given parameter, apart from the mixed amino acid model and the
// flat Dirichlet settings. A kind without a case writes nothing and counts as success.
int StartValues(const Start &s) {
    const ParamRecord &p = s.p;
    const int id = p.priorComboId;
    switch (p.kind) {
    case PARAM_TRATIO: s.v[0] = id == PRIOR_COMBO_TRATIO_BETA ? 1.0 : Numbers(s.m, PRIOR_TRATIO, "Fixed")[0]; return 0;
    case PARAM_REVMAT: {
        // The user's rates run A<->C to G<->T; the values run G<->T to
        // A<->C, relative to G<->T.
        const QrlFlt *f = Numbers(s.m, PRIOR_REVMAT, "Fixed");
        // User rates 1, 2, 1, 1, 4, 2 become 1, 2, 0.5, 0.5, 1, 0.5. The division by f[5] is
        // reached only under a fixed prior, as f may be all zeros otherwise.
        for (int k = 0; k < 6; k++)
            s.v[k] = id == PRIOR_COMBO_REVMAT_DIRICHLET ? 1.0 : f[5 - k] / f[5];
        return 0;
    }
    case PARAM_OMEGA: return StartOmega(s);
    case PARAM_STATEFREQ: return StartStatefreq(s);
    case PARAM_SHAPE:
        s.v[0] = id == PRIOR_COMBO_SHAPE_UNIFORM + 2 ? Numbers(s.m, PRIOR_SHAPE, "Fixed")[0]
                                                     : FixedStart(s, PRIOR_COMBO_SHAPE_UNIFORM, PRIOR_SHAPE, SHAPE_START);
        // The shape serves as both gamma parameters, which gives the rates a mean of 1. The
        // category rates depend on v[0], so it must be set first.
        return GammaCategoryRates(s.w, s.v[0], s.v[0], p.subValueCount, 0);
    case PARAM_PINVAR:
        // Starts at 0 if the bounds include it; bounds of 0.2 and 0.6 give 0.4.
        s.v[0] = id == PRIOR_COMBO_PINVAR_UNIFORM ? Inside(0.0, Numbers(s.m, PRIOR_PINVAR, "Uniform"))
                                                  : Numbers(s.m, PRIOR_PINVAR, "Fixed")[0];
        return 0;
    case PARAM_CORRELATION:
        s.v[0] = id == PRIOR_COMBO_CORRELATION_UNIFORM ? Inside(0.0, Numbers(s.m, PRIOR_RATECORR, "Uniform"))
                                                       : Numbers(s.m, PRIOR_RATECORR, "Fixed")[0];
        // The matrix is derived from the correlation just stored, so the two must be kept in step.
        return AdgammaCategoryMatrix(s.w, s.v[0], s.m.ngammacat);
    case PARAM_SWITCHRATES:
        // The two rates are drawn separately from the same prior, while a fixed prior supplies a
        // number for each.
        for (int k = 0; k < 2; k++) {
            if (id == PRIOR_COMBO_SWITCHRATES_UNIFORM)
                s.v[k] = UniformDraw(Numbers(s.m, PRIOR_COVSWITCH, "Uniform"), s.seed);
            else if (id == PRIOR_COMBO_SWITCHRATES_UNIFORM + 1)
                s.v[k] = ExponentialDraw(Numbers(s.m, PRIOR_COVSWITCH, "Exponential")[0], s.seed);
            else
                s.v[k] = Numbers(s.m, PRIOR_COVSWITCH, "Fixed")[k];
        }
        return 0;
    case PARAM_RATEMULTIPLIER: {
        // Three blocks of D: the weights (sites), the raw rates, the
        // Dirichlet parameters.
        const int D = p.valueCount;
        for (int k = 0; k < D; k++)
            s.v[k] = 1.0;
        // The blocks are filled only for rates shared among divisions. Two divisions with 300 and
        // 700 sites give 300, 700, 1, 1 and then one Dirichlet number from each division's own
        // prior, not from the first one's. Value k belongs to the k-th division served.
        for (int k = 0; id == PRIOR_COMBO_RATEMULT_SHARED && k < D; k++) {
            const int d = p.relevantDivs[k];
            s.w[k] = chainModels[d].siteCount;
            s.w[D + k] = 1.0;
            s.w[2 * D + k] = Numbers(divisionModels[d], PRIOR_RATE, "Dirichlet")[0];
        }
        return 0;
    }
    case PARAM_SPECIATIONRATE:
        s.v[0] = id == PRIOR_COMBO_SPECIATION_UNIFORM + 2
                     ? Numbers(s.m, PRIOR_SPECIATION, "Fixed")[0]
                     : FixedStart(s, PRIOR_COMBO_SPECIATION_UNIFORM, PRIOR_SPECIATION, SPECIATION_START);
        return 0;
    case PARAM_EXTINCTIONRATE:
        s.v[0] = id == PRIOR_COMBO_EXTINCTION_UNIFORM + 2 ? Numbers(s.m, PRIOR_EXTINCTION, "Fixed")[0]
                                                          : ExtinctionStart(s);
        return 0;
    case PARAM_THETA: s.v[0] = DrawnStart(s, PRIOR_COMBO_THETA_UNIFORM, PRIOR_THETA); return 0;
    case PARAM_AAMODEL: StartAamodel(s); return 0;
    case PARAM_GROWTHRATE:
        // No growth is the start wherever the prior allows it.
        s.v[0] = id == PRIOR_COMBO_GROWTH_UNIFORM + 2 ? Numbers(s.m, PRIOR_GROWTH, "Fixed")[0]
                                                      : FixedStart(s, PRIOR_COMBO_GROWTH_UNIFORM, PRIOR_GROWTH, 0.0);
        return 0;
    default: return 0;
    }
}

// Each parameter with multistate standard characters gets its slices of
// the three blocks, filled from its divisions' patterns.
void FillSympiIndex() {
    // The index consists of three runs of sympiTotal entries. With counts of 2 and 3 the total is
    // 5, and the second parameter's slices begin at 2, 7 and 12.
    int offset = 0;
    for (int i = 0; i < paramCount; i++) {
        ParamRecord &p = params[i];
        if (p.sympiCount <= 0)
            continue;
        p.sympiFreqIndex = sympiIndex + offset;
        p.sympiStateCount = sympiIndex + sympiTotal + offset;
        p.sympiOrdering = sympiIndex + 2 * sympiTotal + offset;
        int e = 0;
        for (int k = 0; k < p.relevantDivCount; k++) {
            const ChainModel &cm = chainModels[p.relevantDivs[k]];
            for (int j = 0; j < cm.patternCount; j++) {
                // Two-state characters are left out because the beta categories serve them. What
                // passes this test must agree with sympiCount, or the entries would run into the
                // next parameter's slice.
                if (cm.patternStates[j] <= 2 || (cm.patternOrdering[j] != 0 && cm.patternOrdering[j] != 1))
                    continue;
                // A position within the parameter's derived values, where StartStandardFreqs
                // writes the character's frequencies.
                p.sympiFreqIndex[e] = cm.patternFreqPos[j];
                p.sympiStateCount[e] = cm.patternStates[j];
                p.sympiOrdering[e] = cm.patternOrdering[j];
                e++;
            }
        }
        offset += p.sympiCount;
    }
}

} // namespace

// Works in three steps that depend on each other: size and allocate the store, set the pointers
// and the index, then start the values.
int FillNormalParams(int *seed) {
    paramValueBlockSize = 0;
    sympiTotal = 0;
    for (int i = 0; i < paramCount; i++) {
        paramValueBlockSize += params[i].valueCount + params[i].subValueCount;
        sympiTotal += params[i].sympiCount;
    }
    // One block holds every parameter's values and derived values, and there is a block for each
    // chain and state: 4 chains with a block of 10 need 80 numbers.
    const RunArray values[] = {{HEAP_ARRAY(paramValues, ALLOC_PARAM_VALUES),
                                2 * static_cast<size_t>(numRunChains) * static_cast<size_t>(paramValueBlockSize)}};
    if (AllocRunArrays(values, "%s   paramValues not free in FillNormalParams\n",
                       "%s   Problem allocating paramValues\n") == 1)
        return 1;
    QrlFlt *next = paramValues;
    for (int i = 0; i < paramCount; i++) {
        // The bases point into the first block, with a parameter's derived values directly after
        // its values.
        params[i].valuesBase = next;
        params[i].subValuesBase = next + params[i].valueCount;
        next += params[i].valueCount + params[i].subValueCount;
    }
    if (sympiTotal > 0) {
        const RunArray index[] = {{HEAP_ARRAY(sympiIndex, ALLOC_SYMPI_INDEX), 3 * static_cast<size_t>(sympiTotal)}};
        if (AllocRunArrays(index, "%s   sympiIndex is not free in FillNormalParams\n",
                           "%s   Problem allocating sympiIndex\n") == 1)
            return 1;
        FillSympiIndex();
    }

    for (int c = 0; c < numRunChains; c++) {
        for (int i = 0; i < paramCount; i++) {
            const ParamRecord &p = params[i];
            // A parameter that serves no division has no prior to read, and relevantDivs[0] below
            // would not exist.
            if (p.relevantDivCount == 0)
                continue;
            const Start s{p, c, ParamValuesAt(&p, c, 0), ParamSubValuesAt(&p, c, 0),
                          divisionModels[p.relevantDivs[0]], seed};
            if (StartValues(s) == 1)
                return 1;
        }
    }
    return 0;
}
