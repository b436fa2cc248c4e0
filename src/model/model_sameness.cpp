#include "model/model_sameness.h"

#include <cstddef>
#include <cstring>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "model/division_model.h"
#include "model/link_table.h"

namespace {

constexpr QrlFlt SAME_TOLERANCE = 0.00001;
constexpr QrlFlt INFINITE_SYMDIRI = -1.0;

using M = DivisionModel;

int Is(const char *word, const char *value) { return std::strcmp(word, value) == 0; }

int Equal(QrlFlt x1, QrlFlt x2) { return IsNearlyEqual(x1, x2, SAME_TOLERANCE); }

int EqualValues(const QrlFlt *x1, const QrlFlt *x2, int n) {
    for (int i = 0; i < n; i++)
        if (Equal(x1[i], x2[i]) == 0)
            return 0;
    return 1;
}

using WordField = char (M::*)[MODEL_WORD_SIZE];

// One distribution word of a prior and the numbers it carries: count
// doubles from offset on in the record (none when count is 0).
struct Alternative {
    const char *word;
    size_t offset;
    int count;
};

const QrlFlt *ValuesAt(const M &m, size_t offset) {
    return reinterpret_cast<const QrlFlt *>(reinterpret_cast<const char *>(&m) + offset);
}

// A prior agrees when both words are the same alternative of the list and
// that alternative's numbers agree; any other pair of words differs.
template <size_t N>
int SamePrior(WordField word, const M &m1, const M &m2, const Alternative (&alternatives)[N]) {
    if (!Is(m1.*word, m2.*word))
        return 0;
    for (const Alternative &a : alternatives)
        if (Is(m1.*word, a.word))
            return EqualValues(ValuesAt(m1, a.offset), ValuesAt(m2, a.offset), a.count);
    return 0;
}

const Alternative tratioAlternatives[] = {{"Beta", offsetof(M, tratioprBeta), 2},
                                          {"Fixed", offsetof(M, tratioprFixed), 1}};
const Alternative revmatAlternatives[] = {{"Dirichlet", offsetof(M, revmatprDirichlet), 6},
                                          {"Fixed", offsetof(M, revmatprFixed), 6}};
const Alternative omegaAlternatives[] = {{"Dirichlet", offsetof(M, omegaprDirichlet), 2},
                                         {"Fixed", offsetof(M, omegaprFixed), 1}};
const Alternative ny98omega1Alternatives[] = {{"Beta", offsetof(M, ny98omega1prBeta), 2},
                                              {"Fixed", offsetof(M, ny98omega1prFixed), 1}};
const Alternative ny98omega3Alternatives[] = {{"Uniform", offsetof(M, ny98omega3prUniform), 2},
                                              {"Exponential", offsetof(M, ny98omega3prExponential), 1},
                                              {"Fixed", offsetof(M, ny98omega3prFixed), 1}};
const Alternative m3omegaAlternatives[] = {{"Exponential", 0, 0}, {"Fixed", offsetof(M, m3omegaprFixed), 3}};
const Alternative codonCatAlternatives[] = {{"Dirichlet", offsetof(M, codoncatfreqsDirichlet), 3},
                                            {"Fixed", offsetof(M, codoncatfreqsFixed), 3}};
const Alternative m10CodonCatAlternatives[] = {{"Dirichlet", offsetof(M, codoncatfreqsDirichlet), 2},
                                               {"Fixed", offsetof(M, codoncatfreqsFixed), 2}};
const Alternative shapeAlternatives[] = {{"Uniform", offsetof(M, shapeprUniform), 2},
                                         {"Exponential", offsetof(M, shapeprExponential), 1},
                                         {"Fixed", offsetof(M, shapeprFixed), 1}};
const Alternative pinvarAlternatives[] = {{"Uniform", offsetof(M, pinvarprUniform), 2},
                                          {"Fixed", offsetof(M, pinvarprFixed), 1}};
const Alternative ratecorrAlternatives[] = {{"Uniform", offsetof(M, ratecorrprUniform), 2},
                                            {"Fixed", offsetof(M, ratecorrprFixed), 1}};
const Alternative covswitchAlternatives[] = {{"Uniform", offsetof(M, covswitchprUniform), 2},
                                             {"Exponential", offsetof(M, covswitchprExponential), 1},
                                             {"Fixed", offsetof(M, covswitchprFixed), 2}};
const Alternative speciationAlternatives[] = {{"Uniform", offsetof(M, speciationprUniform), 2},
                                              {"Exponential", offsetof(M, speciationprExponential), 1},
                                              {"Fixed", offsetof(M, speciationprFixed), 1}};
const Alternative extinctionAlternatives[] = {{"Uniform", offsetof(M, extinctionprUniform), 2},
                                              {"Exponential", offsetof(M, extinctionprExponential), 1},
                                              {"Fixed", offsetof(M, extinctionprFixed), 1}};
const Alternative thetaAlternatives[] = {{"Uniform", offsetof(M, thetaprUniform), 2},
                                         {"Exponential", offsetof(M, thetaprExponential), 1},
                                         {"Fixed", offsetof(M, thetaprFixed), 1}};
const Alternative growthAlternatives[] = {{"Uniform", offsetof(M, growthprUniform), 2},
                                          {"Exponential", offsetof(M, growthprExponential), 1},
                                          {"Fixed", offsetof(M, growthprFixed), 1}};
const Alternative browncorrAlternatives[] = {{"Uniform", offsetof(M, browncorrprUniform), 2},
                                             {"Fixed", offsetof(M, browncorrprFixed), 1}};
const Alternative brownscaleAlternatives[] = {{"Uniform", offsetof(M, brownscaleprUniform), 2},
                                              {"Fixed", offsetof(M, brownscaleprFixed), 1},
                                              {"Gamma", offsetof(M, brownscaleprGamma), 2},
                                              {"Gammamean", offsetof(M, brownscaleprGammamean), 1}};
const Alternative symdiriAlternatives[] = {{"Uniform", offsetof(M, symdirihyperprUniform), 2},
                                           {"Exponential", offsetof(M, symdirihyperprExponential), 1},
                                           {"Fixed", offsetof(M, symdirihyperprFixed), 1}};

int NotParsimony(const M &m) { return !Is(m.parsmodel, "Yes"); }
int IsNucleotide(const M &m) { return m.dataType == DATA_DNA || m.dataType == DATA_RNA; }
int IsContinuous(const M &m) { return m.dataType == DATA_CONTINUOUS; }
int IsNucOrProtein(const M &m) { return IsNucleotide(m) || m.dataType == DATA_PROTEIN; }
int IsCodon(const M &m) { return Is(m.nucmodel, "Codon"); }
int HasCovarion(const M &m) { return Is(EffectiveCovarion(m), "Yes"); }
int SameCovarion(const M &m1, const M &m2) { return Is(EffectiveCovarion(m1), EffectiveCovarion(m2)); }
int IsClockWith(const M &m, const char *clockPrior) {
    return NotParsimony(m) && Is(m.brlenspr, "Clock") && Is(m.clockpr, clockPrior);
}

int CompatibleTypes(const M &m1, const M &m2) {
    return (IsNucleotide(m1) && IsNucleotide(m2)) || m1.dataType == m2.dataType;
}

int Applies(int kind, const M &m) {
    switch (kind) {
    case PARAM_TRATIO: return IsNucleotide(m) && Is(m.nst, "2") && NotParsimony(m);
    case PARAM_REVMAT: return IsNucleotide(m) && Is(m.nst, "6") && NotParsimony(m);
    case PARAM_OMEGA: return IsNucleotide(m) && IsCodon(m) && NotParsimony(m);
    case PARAM_STATEFREQ: return NotParsimony(m) && !IsContinuous(m);
    case PARAM_SHAPE:
        return NotParsimony(m) && !IsContinuous(m) && !Is(m.rates, "Equal") && !Is(m.rates, "Propinv") && !IsCodon(m);
    case PARAM_PINVAR:
        return NotParsimony(m) && !IsContinuous(m) && (Is(m.rates, "Propinv") || Is(m.rates, "Invgamma")) &&
               !HasCovarion(m) && !IsCodon(m);
    case PARAM_CORRELATION: return NotParsimony(m) && IsNucOrProtein(m) && Is(m.rates, "Adgamma") && !IsCodon(m);
    case PARAM_SWITCHRATES:
        return NotParsimony(m) && IsNucOrProtein(m) && !Is(EffectiveCovarion(m), "No") && !IsCodon(m) &&
               !Is(m.nucmodel, "Doublet");
    case PARAM_RATEMULTIPLIER: return NotParsimony(m) && !Is(m.ratepr, "Fixed");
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
        return SamePrior(&M::omegapr, m1, m2, omegaAlternatives);
    if (Is(m1.omegavar, "Ny98"))
        return SamePrior(&M::ny98omega1pr, m1, m2, ny98omega1Alternatives) &&
               SamePrior(&M::ny98omega3pr, m1, m2, ny98omega3Alternatives) &&
               SamePrior(&M::codoncatfreqs, m1, m2, codonCatAlternatives);
    if (Is(m1.omegavar, "M3"))
        return SamePrior(&M::m3omegapr, m1, m2, m3omegaAlternatives) &&
               SamePrior(&M::codoncatfreqs, m1, m2, codonCatAlternatives);
    if (Is(m1.omegavar, "M10"))
        return SamePrior(&M::codoncatfreqs, m1, m2, m10CodonCatAlternatives);
    return 0;
}

// The first n frequency values are compared, n from the first division;
// a count outside the arrays is held to them.
int StateCountOf(const M &m) {
    if (m.dataStateCount < 0)
        return 0;
    return m.dataStateCount > MAX_MODEL_STATES ? MAX_MODEL_STATES : m.dataStateCount;
}

int SameStateFreqPrior(const M &m1, const M &m2) {
    if (!Is(m1.statefreqpr, m2.statefreqpr))
        return 0;
    int n = StateCountOf(m1);
    if (Is(m1.statefreqpr, "Dirichlet"))
        return EqualValues(m1.statefreqprDirichlet, m2.statefreqprDirichlet, n);
    if (Is(m1.statefreqpr, "Fixed")) {
        if (!Is(m1.statefreqprFixedType, m2.statefreqprFixedType))
            return 0;
        return !Is(m1.statefreqprFixedType, "User") || EqualValues(m1.statefreqprFixed, m2.statefreqprFixed, n);
    }
    return 0;
}

int SameStateFreq(int d1, int d2, const M &m1, const M &m2) {
    if (!CompatibleTypes(m1, m2) || !Is(m1.nucmodel, m2.nucmodel))
        return 0;
    if (!SameCovarion(m1, m2))
        return 0;
    if (IsCodon(m1) && IsCodon(m2) && !Is(m1.code, m2.code))
        return 0;
    if (m1.dataType == DATA_STANDARD && m2.dataType == DATA_STANDARD) {
        if (!SamePrior(&M::symdirihyperpr, m1, m2, symdiriAlternatives))
            return 0;
        int infinite = Is(m1.symdirihyperpr, "Fixed") && m1.symdirihyperprFixed == INFINITE_SYMDIRI;
        if (!infinite && m1.nbetacat != m2.nbetacat)
            return 0;
    }
    if (m1.dataType == DATA_PROTEIN && m2.dataType == DATA_PROTEIN) {
        if (!Is(m1.aamodelpr, m2.aamodelpr))
            return 0;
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

int SameTopology(const M &m1, const M &m2) {
    if (!Is(m1.topologypr, m2.topologypr))
        return 0;
    if (Is(m1.topologypr, "Constraints"))
        for (int c = 0; c < MAX_MODEL_CONSTRAINTS; c++)
            if (m1.topologyprConstraints[c] != m2.topologyprConstraints[c])
                return 0;
    if (!Is(m1.parsmodel, "No") || !Is(m2.parsmodel, "No"))
        return 1;
    if (!Is(m1.brlenspr, m2.brlenspr))
        return 0;
    if (Is(m1.brlenspr, "Unconstrained")) {
        if (!Is(m1.unconstrainedpr, m2.unconstrainedpr))
            return 0;
        if (Is(m1.unconstrainedpr, "Uniform"))
            return EqualValues(m1.brlensprUniform, m2.brlensprUniform, 2);
        if (Is(m1.unconstrainedpr, "Exponential"))
            return Equal(m1.brlensprExponential, m2.brlensprExponential);
        return 1;
    }
    if (Is(m1.brlenspr, "Clock")) {
        if (!Is(m1.clockpr, m2.clockpr))
            return 0;
        if (Is(m1.clockpr, "Birthdeath"))
            return SamePrior(&M::speciationpr, m1, m2, speciationAlternatives) &&
                   SamePrior(&M::extinctionpr, m1, m2, extinctionAlternatives);
        if (Is(m1.clockpr, "Coalescence"))
            return SamePrior(&M::thetapr, m1, m2, thetaAlternatives);
    }
    return 1;
}

int SameSettings(int kind, int d1, int d2, const M &m1, const M &m2) {
    int unused1 = 0;
    int unused2 = 0;
    switch (kind) {
    case PARAM_TRATIO: return SamePrior(&M::tratiopr, m1, m2, tratioAlternatives);
    case PARAM_REVMAT: return SamePrior(&M::revmatpr, m1, m2, revmatAlternatives);
    case PARAM_OMEGA: return SameOmega(m1, m2);
    case PARAM_STATEFREQ: return SameStateFreq(d1, d2, m1, m2);
    case PARAM_SHAPE:
        return CompatibleTypes(m1, m2) && m1.ngammacat == m2.ngammacat &&
               SamePrior(&M::shapepr, m1, m2, shapeAlternatives);
    case PARAM_PINVAR:
        return CompatibleTypes(m1, m2) && Is(m1.nucmodel, m2.nucmodel) && SameCovarion(m1, m2) &&
               SamePrior(&M::pinvarpr, m1, m2, pinvarAlternatives);
    case PARAM_CORRELATION:
        return CompatibleTypes(m1, m2) && Is(m1.nucmodel, m2.nucmodel) && SameCovarion(m1, m2) &&
               SamePrior(&M::ratecorrpr, m1, m2, ratecorrAlternatives);
    case PARAM_SWITCHRATES: return CompatibleTypes(m1, m2) && SamePrior(&M::covswitchpr, m1, m2, covswitchAlternatives);
    case PARAM_RATEMULTIPLIER:
        return Is(m1.ratepr, m2.ratepr) && linkTable[PARAM_BRLENS][d1] == linkTable[PARAM_BRLENS][d2] &&
               IsModelSame(PARAM_BRLENS, d1, d2, &unused1, &unused2) == 1;
    case PARAM_TOPOLOGY: return SameTopology(m1, m2);
    case PARAM_BRLENS:
        return linkTable[PARAM_TOPOLOGY][d1] == linkTable[PARAM_TOPOLOGY][d2] &&
               IsModelSame(PARAM_TOPOLOGY, d1, d2, &unused1, &unused2) == 1;
    case PARAM_SPECIATIONRATE: return SamePrior(&M::speciationpr, m1, m2, speciationAlternatives);
    case PARAM_EXTINCTIONRATE: return SamePrior(&M::extinctionpr, m1, m2, extinctionAlternatives);
    case PARAM_THETA: return SamePrior(&M::thetapr, m1, m2, thetaAlternatives);
    case PARAM_AAMODEL:
        return (Is(m1.aamodelpr, "Mixed") && Is(m2.aamodelpr, "Mixed")) ||
               (Is(m1.aamodelpr, "Fixed") && Is(m2.aamodelpr, "Fixed") && Is(m1.aamodel, m2.aamodel));
    case PARAM_BROWNCORR:
        return m1.dataType == m2.dataType && SamePrior(&M::browncorrpr, m1, m2, browncorrAlternatives);
    case PARAM_BROWNSCALE:
        return m1.dataType == m2.dataType && SamePrior(&M::brownscalepr, m1, m2, brownscaleAlternatives);
    case PARAM_GROWTHRATE: return SamePrior(&M::growthpr, m1, m2, growthAlternatives);
    default: return 0;
    }
}

} // namespace

int IsModelSame(int kind, int division1, int division2, int *applies1, int *applies2) {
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
    if (*applies1 == 0 || *applies2 == 0)
        return 0;
    return SameSettings(kind, division1, division2, m1, m2);
}
