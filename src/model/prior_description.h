// One description of every prior that Prset sets: which word field of
// DivisionModel holds its distribution word, which words it admits, which
// numbers each word fills and which data types the prior reaches. Prset
// stores what it parses through it; the sameness rules and the model report
// find the numbers of the word in force through it, and so will the prior
// densities and the starting values. No other place pairs a number field
// with its word.
#pragma once

#include <initializer_list>
#include <type_traits>
#include <utility>

#include "model/division_model.h"

// ORDER MATTERS: the id is the row of priorDescriptions.
enum PriorId : int {
    PRIOR_TRATIO,
    PRIOR_REVMAT,
    PRIOR_AAMODEL,
    PRIOR_OMEGA,
    PRIOR_NY98OMEGA1,
    PRIOR_NY98OMEGA3,
    PRIOR_M3OMEGA,
    PRIOR_M10BETA,
    PRIOR_M10GAMMA,
    PRIOR_CODONCATFREQS,
    PRIOR_STATEFREQ,
    PRIOR_SHAPE,
    PRIOR_PINVAR,
    PRIOR_RATECORR,
    PRIOR_COVSWITCH,
    PRIOR_SYMDIRIHYPER,
    PRIOR_RATE,
    PRIOR_BROWNCORR,
    PRIOR_BROWNSCALE,
    PRIOR_TOPOLOGY,
    PRIOR_BRLENS, // the family word: Unconstrained or Clock
    PRIOR_UNCONSTRAINED_BRLENS,
    PRIOR_CLOCK_BRLENS,
    PRIOR_SPECIATION,
    PRIOR_EXTINCTION,
    PRIOR_THETA,
    PRIOR_GROWTH,
    PRIOR_CALWAIT,
    NUM_PRIORS
};

// The value of symdirihyperprFixed that stands for an infinite symmetric
// Dirichlet parameter: all state frequencies equal.
constexpr QrlFlt INFINITE_SYMDIRIHYPER = -1.0;

// Data-type masks (bit 1 << dataType); PRIOR_ANY_TYPE reaches every
// division whatever its data.
constexpr int PriorTypeBit(int dataType) { return 1 << dataType; }
constexpr int PRIOR_ANY_TYPE = -1;

constexpr int MAX_PRIOR_WORDS = 4;
// The count of a word with one number per model state of the division.
constexpr int PRIOR_NUMBERS_PER_STATE = -1;

using PriorWordField = char (DivisionModel::*)[MODEL_WORD_SIZE];

// One distribution word: its canonical spelling and the numbers it fills.
struct PriorWordDescription {
    const char *word;
    int numValues;                                   // 0 to NUM_FIXED_AAMODELS, or PRIOR_NUMBERS_PER_STATE
    const QrlFlt *(*values)(const DivisionModel &m); // nullptr when it takes none
};

struct PriorDescription {
    const char *name; // the Prset option that sets it; nullptr when none does
    PriorWordField word;
    int dataTypes; // PriorTypeBit mask or PRIOR_ANY_TYPE
    int numWords;
    PriorWordDescription words[MAX_PRIOR_WORDS]; // in the order of the value list
};

namespace prior_description_detail {

using M = DivisionModel;

constexpr int NUCLEOTIDE = PriorTypeBit(DATA_DNA) | PriorTypeBit(DATA_RNA);
constexpr int PROTEIN = PriorTypeBit(DATA_PROTEIN);
constexpr int BINARY_AND_STANDARD = PriorTypeBit(DATA_RESTRICTION) | PriorTypeBit(DATA_STANDARD);
constexpr int DISCRETE = NUCLEOTIDE | PROTEIN | BINARY_AND_STANDARD;
constexpr int CONTINUOUS = PriorTypeBit(DATA_CONTINUOUS);

template <auto Field>
using FieldType = std::remove_cvref_t<decltype(std::declval<const M &>().*Field)>;

template <auto Field>
const QrlFlt *NumbersOf(const M &m) {
    if constexpr (std::is_array_v<FieldType<Field>>)
        return m.*Field;
    else
        return &(m.*Field);
}

// A word fills the whole of its field, so its count is the field's size
// and no count can reach past the field.
template <auto Field>
constexpr PriorWordDescription Fills(const char *word) {
    using T = FieldType<Field>;
    static_assert(std::is_same_v<std::remove_all_extents_t<T>, QrlFlt> && std::rank_v<T> <= 1);
    return {word, std::is_array_v<T> ? static_cast<int>(std::extent_v<T>) : 1, NumbersOf<Field>};
}

template <auto Field>
constexpr PriorWordDescription FillsPerState(const char *word) {
    static_assert(std::extent_v<FieldType<Field>> == MAX_MODEL_STATES);
    return {word, PRIOR_NUMBERS_PER_STATE, NumbersOf<Field>};
}

constexpr PriorWordDescription TakesNone(const char *word) { return {word, 0, nullptr}; }

constexpr PriorDescription Describe(const char *name, PriorWordField word, int dataTypes,
                                    std::initializer_list<PriorWordDescription> words) {
    PriorDescription d{name, word, dataTypes, 0, {}};
    for (const PriorWordDescription &w : words)
        d.words[d.numWords++] = w; // a word past MAX_PRIOR_WORDS stops the compilation
    return d;
}

// The three forms of most one-number parameters.
template <auto Uniform, auto Exponential, auto Fixed>
constexpr PriorDescription DescribeCommon(const char *name, PriorWordField word, int dataTypes) {
    return Describe(name, word, dataTypes,
                    {Fills<Uniform>("Uniform"), Fills<Exponential>("Exponential"), Fills<Fixed>("Fixed")});
}

template <auto Uniform, auto Fixed>
constexpr PriorDescription DescribeUniformOrFixed(const char *name, PriorWordField word, int dataTypes) {
    return Describe(name, word, dataTypes, {Fills<Uniform>("Uniform"), Fills<Fixed>("Fixed")});
}

// ORDER MATTERS: one row per PriorId in its order; the words of each row in
// the order of the option's value list.
inline constexpr PriorDescription table[] = {
    Describe("Tratiopr", &M::tratiopr, NUCLEOTIDE,
             {Fills<&M::tratioprBeta>("Beta"), Fills<&M::tratioprFixed>("Fixed")}),
    Describe("Revmatpr", &M::revmatpr, NUCLEOTIDE,
             {Fills<&M::revmatprDirichlet>("Dirichlet"), Fills<&M::revmatprFixed>("Fixed")}),
    // Fixed names its model in aamodel; Mixed holds the log prior
    // probabilities of the ten fixed models.
    Describe("Aamodelpr", &M::aamodelpr, PROTEIN, {TakesNone("Fixed"), Fills<&M::aamodelprMixed>("Mixed")}),
    Describe("Omegapr", &M::omegapr, NUCLEOTIDE,
             {Fills<&M::omegaprDirichlet>("Dirichlet"), Fills<&M::omegaprFixed>("Fixed")}),
    Describe("Ny98omega1pr", &M::ny98omega1pr, NUCLEOTIDE,
             {Fills<&M::ny98omega1prBeta>("Beta"), Fills<&M::ny98omega1prFixed>("Fixed")}),
    DescribeCommon<&M::ny98omega3prUniform, &M::ny98omega3prExponential, &M::ny98omega3prFixed>(
        "Ny98omega3pr", &M::ny98omega3pr, NUCLEOTIDE),
    Describe("M3omegapr", &M::m3omegapr, NUCLEOTIDE, {TakesNone("Exponential"), Fills<&M::m3omegaprFixed>("Fixed")}),
    // The M10 beta and gamma priors keep their defaults: no option sets them.
    DescribeCommon<&M::m10betaprUniform, &M::m10betaprExponential, &M::m10betaprFixed>(nullptr, &M::m10betapr,
                                                                                       NUCLEOTIDE),
    DescribeCommon<&M::m10gammaprUniform, &M::m10gammaprExponential, &M::m10gammaprFixed>(nullptr, &M::m10gammapr,
                                                                                          NUCLEOTIDE),
    Describe("Codoncatfreqs", &M::codoncatfreqs, NUCLEOTIDE,
             {Fills<&M::codoncatfreqsDirichlet>("Dirichlet"), Fills<&M::codoncatfreqsFixed>("Fixed")}),
    // Fixed frequencies are numbers only when statefreqprFixedType is User.
    Describe("Statefreqpr", &M::statefreqpr, DISCRETE,
             {FillsPerState<&M::statefreqprDirichlet>("Dirichlet"), FillsPerState<&M::statefreqprFixed>("Fixed")}),
    // The rate-variation priors reach every type on which the model report
    // can list their parameter, so that each listed prior can be set.
    DescribeCommon<&M::shapeprUniform, &M::shapeprExponential, &M::shapeprFixed>("Shapepr", &M::shapepr, DISCRETE),
    DescribeUniformOrFixed<&M::pinvarprUniform, &M::pinvarprFixed>("Pinvarpr", &M::pinvarpr, DISCRETE),
    DescribeUniformOrFixed<&M::ratecorrprUniform, &M::ratecorrprFixed>("Ratecorrpr", &M::ratecorrpr,
                                                                       NUCLEOTIDE | PROTEIN),
    DescribeCommon<&M::covswitchprUniform, &M::covswitchprExponential, &M::covswitchprFixed>(
        "Covswitchpr", &M::covswitchpr, NUCLEOTIDE | PROTEIN),
    // Fixed may hold INFINITE_SYMDIRIHYPER.
    DescribeCommon<&M::symdirihyperprUniform, &M::symdirihyperprExponential, &M::symdirihyperprFixed>(
        "Symdirihyperpr", &M::symdirihyperpr, BINARY_AND_STANDARD),
    // The value word Variable is stored as Dirichlet.
    Describe("Ratepr", &M::ratepr, DISCRETE, {Fills<&M::rateprDirichlet>("Dirichlet"), TakesNone("Fixed")}),
    DescribeUniformOrFixed<&M::browncorrprUniform, &M::browncorrprFixed>("Browncorrpr", &M::browncorrpr, CONTINUOUS),
    Describe("Brownscalepr", &M::brownscalepr, CONTINUOUS,
             {Fills<&M::brownscaleprUniform>("Uniform"), Fills<&M::brownscaleprGamma>("Gamma"),
              Fills<&M::brownscaleprGammamean>("Gammamean"), Fills<&M::brownscaleprFixed>("Fixed")}),
    // The constraints in force are the flags of topologyprConstraints.
    Describe("Topologypr", &M::topologypr, PRIOR_ANY_TYPE, {TakesNone("Uniform"), TakesNone("Constraints")}),
    Describe("Brlenspr", &M::brlenspr, PRIOR_ANY_TYPE, {TakesNone("Unconstrained"), TakesNone("Clock")}),
    Describe("Brlenspr", &M::unconstrainedpr, PRIOR_ANY_TYPE,
             {Fills<&M::brlensprUniform>("Uniform"), Fills<&M::brlensprExponential>("Exponential")}),
    Describe("Brlenspr", &M::clockpr, PRIOR_ANY_TYPE,
             {TakesNone("Uniform"), TakesNone("Birthdeath"), TakesNone("Coalescence")}),
    DescribeCommon<&M::speciationprUniform, &M::speciationprExponential, &M::speciationprFixed>(
        "Speciationpr", &M::speciationpr, PRIOR_ANY_TYPE),
    DescribeCommon<&M::extinctionprUniform, &M::extinctionprExponential, &M::extinctionprFixed>(
        "Extinctionpr", &M::extinctionpr, PRIOR_ANY_TYPE),
    DescribeCommon<&M::thetaprUniform, &M::thetaprExponential, &M::thetaprFixed>("Thetapr", &M::thetapr,
                                                                                 PRIOR_ANY_TYPE),
    DescribeCommon<&M::growthprUniform, &M::growthprExponential, &M::growthprFixed>("Growthpr", &M::growthpr,
                                                                                    PRIOR_ANY_TYPE),
    // The calibration-wait prior is empty until it is first set.
    DescribeCommon<&M::calwaitprUniform, &M::calwaitprExponential, &M::calwaitprFixed>("Calwaitpr", &M::calwaitpr,
                                                                                       PRIOR_ANY_TYPE),
};

} // namespace prior_description_detail

// Every prior, indexed by PriorId.
inline constexpr const PriorDescription (&priorDescriptions)[NUM_PRIORS] = prior_description_detail::table;
static_assert(priorDescriptions[PRIOR_CALWAIT].word == &DivisionModel::calwaitpr);

// The description of prior (a PriorId).
constexpr const PriorDescription &DescribePrior(int prior) { return priorDescriptions[prior]; }

// The first description that Prset option parmName sets, or nullptr.
const PriorDescription *FindPriorDescription(const char *parmName);

// The description of word among the prior's words, or nullptr.
const PriorWordDescription *FindPriorWord(const PriorDescription &prior, const char *word);

// The word stored in m for the prior, described; nullptr when the stored
// word is none of the prior's words.
const PriorWordDescription *PriorWordInForce(const PriorDescription &prior, const DivisionModel &m);

// How many numbers w fills in m: its count, or m's state count held to
// the arrays.
int PriorNumberCount(const PriorWordDescription &w, const DivisionModel &m);

// The numbers that w fills in m; nullptr when it takes none.
const QrlFlt *PriorNumbers(const DivisionModel &m, const PriorWordDescription &w);
QrlFlt *PriorNumbers(DivisionModel &m, const PriorWordDescription &w);

// The numbers that the named word of prior fills in m; nullptr when the
// word is not one of the prior's or takes none.
const QrlFlt *PriorNumbers(const DivisionModel &m, int prior, const char *word);
QrlFlt *PriorNumbers(DivisionModel &m, int prior, const char *word);

// 1 when dataTypes (a PriorTypeBit mask or PRIOR_ANY_TYPE) takes a
// division of dataType, else 0.
int PriorReachesType(int dataTypes, int dataType);
