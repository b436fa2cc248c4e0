/*
 * Decides whether two divisions could share one parameter of a given kind. IsModelSame first asks
 * Applies whether each division has such a parameter at all, then SameSettings whether the
 * settings behind it agree. Priors are compared through their descriptions, word first and numbers
 * second. Some kinds depend on others: a rate multiplier needs the same branch lengths, and branch
 * lengths need the same topology, which is checked through linkTable and further calls of
 * IsModelSame. The code reads divisionModels and linkTable and changes neither.
 */
#include "model/model_sameness.h"

#include "interpreter/grammar.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/prior_description.h"

namespace {

// Used for the numbers of priors. Category counts and the INFINITE_SYMDIRIHYPER marker are
// compared exactly.
constexpr QrlFlt SAME_TOLERANCE = 0.00001;

using M = DivisionModel;

int Is(const char *word, const char *value) { return IsSameWord(word, value); }

int Equal(QrlFlt x1, QrlFlt x2) { return IsNearlyEqual(x1, x2, SAME_TOLERANCE); }

int EqualValues(const QrlFlt *x1, const QrlFlt *x2, int n) {
    for (int i = 0; i < n; i++)
        if (Equal(x1[i], x2[i]) == 0)
            return 0;
    return 1;
}

// The numbers of word w agree in both records, at most the first most of
// them (the first division's count for a word with one per state).
int SameNumbers(const PriorWordDescription &w, const M &m1, const M &m2, int most) {
    // The count comes from m1 and the same w is used for both records, so the caller must already
    // know that their words agree. A word without numbers counts as equal, and no numbers are
    // fetched for it.
    int n = PriorNumberCount(w, m1);
    if (n > most)
        n = most;
    return n == 0 || EqualValues(PriorNumbers(m1, w), PriorNumbers(m2, w), n);
}

// A prior agrees when both words are the same word of its description and
// that word's numbers agree; any other pair of words differs.
int SamePrior(int prior, const M &m1, const M &m2, int most = MAX_MODEL_STATES) {
    const PriorDescription &p = DescribePrior(prior);
    // p.word is a pointer to a member, so this one function reads the right word field for
    // whichever prior is asked for. Once the words agree, looking up the description for m1 is
    // enough.
    if (!Is(m1.*p.word, m2.*p.word))
        return 0;
    const PriorWordDescription *w = PriorWordInForce(p, m1);
    return w != nullptr && SameNumbers(*w, m1, m2, most);
}

int NotParsimony(const M &m) { return !Is(m.parsmodel, "Yes"); }
int IsNucleotide(const M &m) { return m.dataType == DATA_DNA || m.dataType == DATA_RNA; }
int IsContinuous(const M &m) { return m.dataType == DATA_CONTINUOUS; }
int IsNucOrProtein(const M &m) { return IsNucleotide(m) || m.dataType == DATA_PROTEIN; }
// Looks at the nucmodel word without the data type. PARAM_OMEGA in Applies therefore adds its own
// test for nucleotide data.
int IsCodon(const M &m) { return Is(m.nucmodel, "Codon"); }
int HasCovarion(const M &m) { return Is(EffectiveCovarion(m), "Yes"); }
int SameCovarion(const M &m1, const M &m2) { return Is(EffectiveCovarion(m1), EffectiveCovarion(m2)); }
int IsClockWith(const M &m, const char *clockPrior) {
    return NotParsimony(m) && Is(m.brlenspr, "Clock") && Is(m.clockpr, clockPrior);
}

// DNA and RNA count as the same type; otherwise the data types must be identical.
int CompatibleTypes(const M &m1, const M &m2) {
    return (IsNucleotide(m1) && IsNucleotide(m2)) || m1.dataType == m2.dataType;
}

// Looks at one division on its own and tells whether its model contains a parameter of this kind.
// Settings that the model ignores, such as the rates word under parsimony, must give 0 here or an
// unused parameter would count.
int Applies(int kind, const M &m) {
    switch (kind) {
    case PARAM_TRATIO: return IsNucleotide(m) && Is(m.nst, "2") && NotParsimony(m);
    case PARAM_REVMAT: return IsNucleotide(m) && Is(m.nst, "6") && NotParsimony(m);
    case PARAM_OMEGA: return IsNucleotide(m) && IsCodon(m) && NotParsimony(m);
    case PARAM_STATEFREQ: return NotParsimony(m) && !IsContinuous(m);
    case PARAM_SHAPE:
        return NotParsimony(m) && !IsContinuous(m) && !Is(m.rates, "Equal") && !Is(m.rates, "Propinv") && !IsCodon(m);
    case PARAM_PINVAR:
        // Under covarion the invariable sites come from the switching model, so there is no
        // separate proportion. The rates lines of the model report follow the same rule.
        return NotParsimony(m) && !IsContinuous(m) && (Is(m.rates, "Propinv") || Is(m.rates, "Invgamma")) &&
               !HasCovarion(m) && !IsCodon(m);
    case PARAM_CORRELATION: return NotParsimony(m) && IsNucOrProtein(m) && Is(m.rates, "Adgamma") && !IsCodon(m);
    case PARAM_SWITCHRATES:
        return NotParsimony(m) && IsNucOrProtein(m) && !Is(EffectiveCovarion(m), "No") && !IsCodon(m) &&
               !Is(m.nucmodel, "Doublet");
    case PARAM_RATEMULTIPLIER: return NotParsimony(m) && !Is(m.ratepr, "Fixed");
    // These two apply whatever the data type, and under parsimony as well, since each division has
    // a tree.
    case PARAM_TOPOLOGY:
    case PARAM_BRLENS: return 1;
    case PARAM_SPECIATIONRATE:
    case PARAM_EXTINCTIONRATE: return IsClockWith(m, "Birthdeath");
    case PARAM_THETA:
    case PARAM_GROWTHRATE: return IsClockWith(m, "Coalescence");
    case PARAM_AAMODEL: return NotParsimony(m) && m.dataType == DATA_PROTEIN && !Is(m.aamodelpr, "Fixed");
    case PARAM_BROWNCORR:
    case PARAM_BROWNSCALE: return IsContinuous(m);
    default: return 0;
    }
}

int SameOmega(const M &m1, const M &m2) {
    if (!Is(m1.omegavar, m2.omegavar))
        return 0;
    if (Is(m1.omegavar, "Equal"))
        return SamePrior(PRIOR_OMEGA, m1, m2);
    // The neutral class is a constant and has nothing to compare, so two omega priors and the
    // category frequencies settle it.
    if (Is(m1.omegavar, "Ny98"))
        return SamePrior(PRIOR_NY98OMEGA1, m1, m2) && SamePrior(PRIOR_NY98OMEGA3, m1, m2) &&
               SamePrior(PRIOR_CODONCATFREQS, m1, m2);
    if (Is(m1.omegavar, "M3"))
        return SamePrior(PRIOR_M3OMEGA, m1, m2) && SamePrior(PRIOR_CODONCATFREQS, m1, m2);
    // M10 has two classes, so just the first two category frequencies count; a difference in the
    // third does not matter.
    if (Is(m1.omegavar, "M10"))
        return SamePrior(PRIOR_CODONCATFREQS, m1, m2, 2);
    return 0;
}

// Fixed frequencies have numbers only when the user gave them.
int SameStateFreqPrior(const M &m1, const M &m2) {
    // Two Fixed priors must be fixed in the same way. Equal or empirical frequencies then agree
    // without numbers, while User goes on to the comparison below. Dirichlet against Fixed fails
    // there on the word.
    if (Is(m1.statefreqpr, "Fixed") && Is(m2.statefreqpr, "Fixed")) {
        if (!Is(m1.statefreqprFixedType, m2.statefreqprFixedType))
            return 0;
        if (!Is(m1.statefreqprFixedType, "User"))
            return 1;
    }
    return SamePrior(PRIOR_STATEFREQ, m1, m2);
}

int SameStateFreq(int d1, int d2, const M &m1, const M &m2) {
    if (!CompatibleTypes(m1, m2) || !Is(m1.nucmodel, m2.nucmodel))
        return 0;
    if (!SameCovarion(m1, m2))
        return 0;
    if (IsCodon(m1) && IsCodon(m2) && !Is(m1.code, m2.code))
        return 0;
    if (m1.dataType == DATA_STANDARD && m2.dataType == DATA_STANDARD) {
        if (!SamePrior(PRIOR_SYMDIRIHYPER, m1, m2))
            return 0;
        // SamePrior has just succeeded, so testing the first division is enough. With equal
        // frequencies the number of beta categories has no effect: 5 against 8 still agrees at the
        // marker, but differs under a Uniform hyperprior.
        int infinite = Is(m1.symdirihyperpr, "Fixed") &&
                       *PriorNumbers(m1, PRIOR_SYMDIRIHYPER, "Fixed") == INFINITE_SYMDIRIHYPER;
        if (!infinite && m1.nbetacat != m2.nbetacat)
            return 0;
    }
    if (m1.dataType == DATA_PROTEIN && m2.dataType == DATA_PROTEIN) {
        if (!Is(m1.aamodelpr, m2.aamodelpr))
            return 0;
        // In a mixture the frequencies follow the sampled amino acid model, so two divisions share
        // them only if their Aamodel parameter is linked.
        if (Is(m1.aamodelpr, "Mixed"))
            return linkTable[PARAM_AAMODEL][d1] == linkTable[PARAM_AAMODEL][d2];
        if (Is(m1.aamodelpr, "Fixed")) {
            if (!Is(m1.aamodel, m2.aamodel))
                return 0;
            // A named model carries its own frequencies.
            return !Is(m1.aamodel, "Equalin") || SameStateFreqPrior(m1, m2);
        }
        return 0;
    }
    return SameStateFreqPrior(m1, m2);
}

// Compares the tree together with its branch length prior, so the same topology prior with
// different clock or unconstrained settings gives 0.
int SameTopology(const M &m1, const M &m2) {
    if (!Is(m1.topologypr, m2.topologypr))
        return 0;
    if (Is(m1.topologypr, "Constraints"))
        for (int c = 0; c < MAX_MODEL_CONSTRAINTS; c++)
            if (m1.topologyprConstraints[c] != m2.topologyprConstraints[c])
                return 0;
    // If either division is not under likelihood, the branch length priors are left out and
    // agreement on the topology prior is enough.
    if (!Is(m1.parsmodel, "No") || !Is(m2.parsmodel, "No"))
        return 1;
    if (!Is(m1.brlenspr, m2.brlenspr))
        return 0;
    if (Is(m1.brlenspr, "Unconstrained")) {
        if (!Is(m1.unconstrainedpr, m2.unconstrainedpr))
            return 0;
        const PriorWordDescription *w = PriorWordInForce(DescribePrior(PRIOR_UNCONSTRAINED_BRLENS), m1);
        // The words already agree, so a word without a description counts as the same here,
        // whereas SamePrior would answer 0.
        return w == nullptr || SameNumbers(*w, m1, m2, MAX_MODEL_STATES);
    }
    if (Is(m1.brlenspr, "Clock")) {
        if (!Is(m1.clockpr, m2.clockpr))
            return 0;
        // The parameters of the clock prior belong to the comparison. Another clock word shared by
        // both divisions has nothing further to compare and ends at the final 1.
        if (Is(m1.clockpr, "Birthdeath"))
            return SamePrior(PRIOR_SPECIATION, m1, m2) && SamePrior(PRIOR_EXTINCTION, m1, m2);
        if (Is(m1.clockpr, "Coalescence"))
            return SamePrior(PRIOR_THETA, m1, m2);
    }
    return 1;
}

int SameSettings(int kind, int d1, int d2, const M &m1, const M &m2) {
    // The nested IsModelSame calls must have somewhere to store their flags. The results are not
    // needed, as the return value already covers them.
    int unused1 = 0;
    int unused2 = 0;
    switch (kind) {
    case PARAM_TRATIO: return SamePrior(PRIOR_TRATIO, m1, m2);
    case PARAM_REVMAT: return SamePrior(PRIOR_REVMAT, m1, m2);
    case PARAM_OMEGA: return SameOmega(m1, m2);
    case PARAM_STATEFREQ: return SameStateFreq(d1, d2, m1, m2);
    case PARAM_SHAPE:
        return CompatibleTypes(m1, m2) && m1.ngammacat == m2.ngammacat && SamePrior(PRIOR_SHAPE, m1, m2);
    case PARAM_PINVAR:
        return CompatibleTypes(m1, m2) && Is(m1.nucmodel, m2.nucmodel) && SameCovarion(m1, m2) &&
               SamePrior(PRIOR_PINVAR, m1, m2);
    case PARAM_CORRELATION:
        return CompatibleTypes(m1, m2) && Is(m1.nucmodel, m2.nucmodel) && SameCovarion(m1, m2) &&
               SamePrior(PRIOR_RATECORR, m1, m2);
    case PARAM_SWITCHRATES: return CompatibleTypes(m1, m2) && SamePrior(PRIOR_COVSWITCH, m1, m2);
    // The calls run one way, from rate multiplier to branch lengths to topology, and SameTopology
    // calls none of them back. That order ends the recursion, so topology must not be made to
    // depend on the other two.
    case PARAM_RATEMULTIPLIER:
        return Is(m1.ratepr, m2.ratepr) && linkTable[PARAM_BRLENS][d1] == linkTable[PARAM_BRLENS][d2] &&
               IsModelSame(PARAM_BRLENS, d1, d2, &unused1, &unused2) == 1;
    case PARAM_TOPOLOGY: return SameTopology(m1, m2);
    case PARAM_BRLENS:
        return linkTable[PARAM_TOPOLOGY][d1] == linkTable[PARAM_TOPOLOGY][d2] &&
               IsModelSame(PARAM_TOPOLOGY, d1, d2, &unused1, &unused2) == 1;
    case PARAM_SPECIATIONRATE: return SamePrior(PRIOR_SPECIATION, m1, m2);
    case PARAM_EXTINCTIONRATE: return SamePrior(PRIOR_EXTINCTION, m1, m2);
    case PARAM_THETA: return SamePrior(PRIOR_THETA, m1, m2);
    case PARAM_AAMODEL:
        // Two mixtures agree without further comparison, while two fixed models must also name the
        // same aamodel.
        return (Is(m1.aamodelpr, "Mixed") && Is(m2.aamodelpr, "Mixed")) ||
               (Is(m1.aamodelpr, "Fixed") && Is(m2.aamodelpr, "Fixed") && Is(m1.aamodel, m2.aamodel));
    case PARAM_BROWNCORR:
        return m1.dataType == m2.dataType && SamePrior(PRIOR_BROWNCORR, m1, m2);
    case PARAM_BROWNSCALE:
        return m1.dataType == m2.dataType && SamePrior(PRIOR_BROWNSCALE, m1, m2);
    case PARAM_GROWTHRATE: return SamePrior(PRIOR_GROWTH, m1, m2);
    default: return 0;
    }
}

} // namespace

int IsModelSame(int kind, int division1, int division2, int *applies1, int *applies2) {
    // The kind indexes linkTable and the switches, so it is checked first. Both flags are set to 1
    // with a result of 0, which reads as "applies but differs". The division numbers are not
    // checked and must be valid.
    if (kind < 0 || kind >= NUM_PARAM_KINDS) {
        *applies1 = 1;
        *applies2 = 1;
        PrintMessage("%s   Could not find parameter in IsModelSame\n", messageIndent);
        return 0;
    }
    const M &m1 = divisionModels[division1];
    const M &m2 = divisionModels[division2];
    *applies1 = Applies(kind, m1);
    *applies2 = Applies(kind, m2);
    // A division does not take a rate multiplier relative to itself.
    if (kind == PARAM_RATEMULTIPLIER && division1 == division2) {
        *applies1 = 0;
        *applies2 = 0;
    }
    // The flags are filled in before this return, so a caller can tell a parameter that does not
    // apply from one whose settings differ, although both give 0.
    if (*applies1 == 0 || *applies2 == 0)
        return 0;
    return SameSettings(kind, division1, division2, m1, m2);
}
