/*
 * Gives every parameter a number for its kind and the prior in force, and tells from that number
 * whether the parameter is estimated. PriorComboId looks first in a table for kinds whose number
 * is a base plus a word index, then hands the others to a function of their own. Prior settings
 * are read from the first division served, while parsimony, clocks and eigen sets may be checked
 * over all of them. The chain models and the count of dated taxa must therefore be filled in
 * beforehand.
 */
#include "likelihood/prior_combos.h"

#include "interpreter/grammar.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/chain_taxa.h"
#include "model/link_table.h"
#include "model/prior_description.h"

namespace {

// The kinds whose combination is their first number plus the index of the
// word in force among their prior's words (the order of the value list).
struct WordCombo {
    int kind;
    int prior;  // PriorId
    int first;
};

// The combination numbers of a kind must follow its prior's word list without gaps: a word moved
// or inserted there shifts the result here.
constexpr WordCombo wordCombos[] = {
    {PARAM_TRATIO, PRIOR_TRATIO, PRIOR_COMBO_TRATIO_BETA},
    {PARAM_REVMAT, PRIOR_REVMAT, PRIOR_COMBO_REVMAT_DIRICHLET},
    {PARAM_SHAPE, PRIOR_SHAPE, PRIOR_COMBO_SHAPE_UNIFORM},
    {PARAM_PINVAR, PRIOR_PINVAR, PRIOR_COMBO_PINVAR_UNIFORM},
    {PARAM_CORRELATION, PRIOR_RATECORR, PRIOR_COMBO_CORRELATION_UNIFORM},
    {PARAM_SWITCHRATES, PRIOR_COVSWITCH, PRIOR_COMBO_SWITCHRATES_UNIFORM},
    {PARAM_SPECIATIONRATE, PRIOR_SPECIATION, PRIOR_COMBO_SPECIATION_UNIFORM},
    {PARAM_EXTINCTIONRATE, PRIOR_EXTINCTION, PRIOR_COMBO_EXTINCTION_UNIFORM},
    {PARAM_THETA, PRIOR_THETA, PRIOR_COMBO_THETA_UNIFORM},
    {PARAM_AAMODEL, PRIOR_AAMODEL, PRIOR_COMBO_AAMODEL_FIXED},
    {PARAM_GROWTHRATE, PRIOR_GROWTH, PRIOR_COMBO_GROWTH_UNIFORM},
};

// Fixed combinations; the topologies and branch lengths (31 to 59) are
// fixed as well, their samples going to the tree files.
constexpr int fixedCombos[] = {2, 4, 6, 11, 12, 13, 15, 16, 17, 18, 21, 23, 25, 28, 30, 62, 65, 68, 69, 73, 85, 89, 107};

int Is(const char *word, const char *value) { return IsSameWord(word, value); }

// The word indices act as digits of one number. For NY98, indices 1 and 2 with c = 1 give the
// first number plus 6 + 4 + 1 = 11. The factors leave room for two values of c and three of the
// middle word.
int OmegaCombo(const DivisionModel &m) {
    const int c = PriorWordIndex(PRIOR_CODONCATFREQS, m);
    switch (OmegavarCodeOf(m)) {
    case OMEGAVAR_NY98:
        return PRIOR_COMBO_NY98_FIRST + 6 * PriorWordIndex(PRIOR_NY98OMEGA1, m) +
               2 * PriorWordIndex(PRIOR_NY98OMEGA3, m) + c;
    case OMEGAVAR_M3: return PRIOR_COMBO_M3_FIRST + 2 * PriorWordIndex(PRIOR_M3OMEGA, m) + c;
    case OMEGAVAR_M10:
        return PRIOR_COMBO_M10_FIRST + 6 * PriorWordIndex(PRIOR_M10BETA, m) + 2 * PriorWordIndex(PRIOR_M10GAMMA, m) +
               c;
    default: return PRIOR_COMBO_OMEGA_DIRICHLET + PriorWordIndex(PRIOR_OMEGA, m);
    }
}

// Standard data: by the symmetric-Dirichlet hyperprior, the even number
// when some division served has eigen sets.
int SymdirCombo(const DivisionModel &m, const int *divs, int count) {
    // The infinite hyperprior has a single number, so it is settled before the eigen sets are
    // looked at.
    if (HasInfiniteSymdirihyper(m) == 1)
        return PRIOR_COMBO_SYMDIR_INFINITE;
    // One division with a cijk area is enough to make this 1. Hyperprior word 1 then adds 2 + 1 =
    // 3 to the base.
    int eigenSets = 0;
    for (int k = 0; k < count; k++)
        eigenSets |= chainModels[divs[k]].cijkSize > 0;
    return PRIOR_COMBO_SYMDIR_UNIFORM + 2 * PriorWordIndex(PRIOR_SYMDIRIHYPER, m) + eigenSets;
}

int StatefreqCombo(const DivisionModel &m, const int *divs, int count) {
    if (m.dataType == DATA_STANDARD)
        return SymdirCombo(m, divs, count);
    // A named amino-acid model brings its own frequencies.
    if (m.dataType == DATA_PROTEIN) {
        if (Is(m.aamodelpr, "Mixed"))
            return PRIOR_COMBO_STATEFREQ_AAMODEL;
        if (Is(m.aamodelpr, "Fixed")) {
            if (Is(m.aamodel, "Poisson"))
                return PRIOR_COMBO_STATEFREQ_EQUAL;
            // Equalin and Gtr bring no frequencies of their own, so they go on to the
            // state-frequency prior below, as does a protein model prior that is neither Mixed nor
            // Fixed.
            if (!Is(m.aamodel, "Equalin") && !Is(m.aamodel, "Gtr"))
                return PRIOR_COMBO_STATEFREQ_AAMODEL;
        }
    }
    if (PriorWordIndex(PRIOR_STATEFREQ, m) == 0)
        return PRIOR_COMBO_STATEFREQ_DIRICHLET;
    if (Is(m.statefreqprFixedType, "User"))
        return PRIOR_COMBO_STATEFREQ_USER;
    if (Is(m.statefreqprFixedType, "Empirical"))
        return PRIOR_COMBO_STATEFREQ_EMPIRICAL;
    // Any other fixed type ends up as equal frequencies.
    return PRIOR_COMBO_STATEFREQ_EQUAL;
}

// The parsimony numbers apply only if all divisions served use parsimony, whereas a single clock
// division is enough for the clock numbers.
int TopologyCombo(const DivisionModel &m, const int *divs, int count) {
    const int constrained = PriorWordIndex(PRIOR_TOPOLOGY, m) == 0 ? 0 : 1;
    int parsimony = 1, clocks = 0;
    for (int k = 0; k < count; k++) {
        parsimony &= chainModels[divs[k]].usesParsimony;
        clocks += Is(divisionModels[divs[k]].brlenspr, "Clock");
    }
    if (parsimony == 1)
        return PRIOR_COMBO_TOPOLOGY_PARSIMONY_UNIFORM + constrained;
    if (clocks == 0)
        return PRIOR_COMBO_TOPOLOGY_UNIFORM + constrained;
    // Offsets 2 and 3 are clock trees without dated taxa, 4 and 5 those with them; the odd one of
    // each pair is constrained.
    return PRIOR_COMBO_TOPOLOGY_UNIFORM + 2 + (numDatedChainTaxa > 0 ? 2 : 0) + constrained;
}

int BrlensCombo(const DivisionModel &m, int division) {
    if (chainModels[division].usesParsimony == 1)
        return PRIOR_COMBO_PARSIMONY_BRLENS;
    if (!Is(m.brlenspr, "Clock"))
        return PRIOR_COMBO_UNCONSTRAINED_BRLENS + PriorWordIndex(PRIOR_UNCONSTRAINED_BRLENS, m);
    // The clock priors' words are Uniform, Birthdeath, Coalescence; their
    // numbers run Uniform, Coalescence, Birthdeath.
    static constexpr int clockOffsets[] = {0, 2, 1};
    // Birthdeath is word 1 and takes offset 2, Coalescence is word 2 and takes offset 1. A new
    // clock prior word needs an entry here, or the lookup runs past the array.
    const int offset = clockOffsets[PriorWordIndex(PRIOR_CLOCK_BRLENS, m)];
    const int first = numDatedChainTaxa > 0 ? PRIOR_COMBO_CALIBRATED_BRLENS_FIRST : PRIOR_COMBO_CLOCK_BRLENS_FIRST;
    return first + offset;
}

} // namespace

// The index is the distance from the start of the prior's word list, so the third word gives 2.
// With no word in force the entry Fixed is used, and 0 if the list lacks it, which cannot be told
// from the first word.
int PriorWordIndex(int prior, const DivisionModel &m) {
    const PriorDescription &d = DescribePrior(prior);
    const PriorWordDescription *w = PriorWordInForce(d, m);
    if (w == nullptr)
        w = FindPriorWord(d, "Fixed");
    return w == nullptr ? 0 : static_cast<int>(w - d.words);
}

// divs must hold at least one division, as the first is read at once. A kind with no rule gets 0,
// which IsEstimatedCombo reports as not estimated.
int PriorComboId(int kind, const int *divs, int count, int extraRateMultiplier) {
    const DivisionModel &m = divisionModels[divs[0]];
    for (const WordCombo &w : wordCombos)
        if (w.kind == kind)
            return w.first + PriorWordIndex(w.prior, m);
    switch (kind) {
    case PARAM_OMEGA: return OmegaCombo(m);
    case PARAM_STATEFREQ: return StatefreqCombo(m, divs, count);
    case PARAM_RATEMULTIPLIER: return extraRateMultiplier == 1 ? PRIOR_COMBO_RATEMULT_EXTRA : PRIOR_COMBO_RATEMULT_SHARED;
    case PARAM_TOPOLOGY: return TopologyCombo(m, divs, count);
    case PARAM_BRLENS: return BrlensCombo(m, divs[0]);
    default: return 0;
    }
}

// Everything in range counts as estimated unless excluded below, so a new fixed combination must
// be added to fixedCombos. Number 2 is listed and gives 0; 3 is not and gives 1.
int IsEstimatedCombo(int id) {
    if (id < 1 || id > PRIOR_COMBO_LAST)
        return 0;
    if (id >= PRIOR_COMBO_TOPOLOGY_UNIFORM && id <= PRIOR_COMBO_PARSIMONY_BRLENS)
        return 0;
    for (int f : fixedCombos)
        if (f == id)
            return 0;
    return 1;
}

// Each topology number becomes a pair, the second for more than one branch-length parameter. The
// third topology number with 3 of them gives the linked base plus 2 * 2 + 1 = 5; ids outside the
// range come back unchanged.
int RenumberTopologyCombo(int id, int brlensCount) {
    if (id < PRIOR_COMBO_TOPOLOGY_UNIFORM || id > PRIOR_COMBO_TOPOLOGY_DATED_CONSTRAINTS)
        return id;
    return PRIOR_COMBO_TOPOLOGY_LINKED_FIRST + 2 * (id - PRIOR_COMBO_TOPOLOGY_UNIFORM) + (brlensCount > 1 ? 1 : 0);
}
