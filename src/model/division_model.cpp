/*
 * Holds the global table of model settings per division and works out the values that follow from
 * them. A reset writes defaults first and codon tables second, since the tables are built from the
 * code word. Once a partition is in force, its row of division numbers and the character types
 * give each division its data type, which then decides its state count and starting coding. Those
 * results live in the same shared records, so a change to the type, nucleotide model or code makes
 * a stored state count stale until it is computed again.
 */
#include "model/division_model.h"

#include <cstring>

#include "interpreter/grammar.h"
#include "interpreter/matrix_storage.h"
#include "model/genetic_codes.h"
#include "model/prior_description.h"

DivisionModel divisionModels[MAX_DIVISIONS];

namespace {

// N is deduced from the array argument, so the loop always covers the whole field and a resized
// field needs no change at the calls.
template <int N>
void Fill(QrlFlt (&values)[N], QrlFlt value) {
    for (QrlFlt &v : values)
        v = value;
}

void SetPair(QrlFlt (&pair)[2], QrlFlt first, QrlFlt second) {
    pair[0] = first;
    pair[1] = second;
}

// Every default but the code tables; dataStateCount,
// numTopologyprConstraints and the calwaitpr fields are kept.
void SetDefaults(DivisionModel &m) {
    // With no type set, GetDataStateCount answers -1 for the division until SetDivisionDataTypes
    // has run.
    m.dataType = -1;

    // Words are written in full and in this exact case because later tests use strcmp; "4By4"
    // would not count as "4by4".
    CopyWord(m.nucmodel, MODEL_WORD_SIZE, "4by4");
    CopyWord(m.nst, MODEL_WORD_SIZE, "1");
    CopyWord(m.parsmodel, MODEL_WORD_SIZE, "No");
    // BuildCodonTables reads this word, so it must be in place before the tables are built.
    CopyWord(m.code, MODEL_WORD_SIZE, "Universal");
    CopyWord(m.coding, MODEL_WORD_SIZE, "All");
    CopyWord(m.omegavar, MODEL_WORD_SIZE, "Equal");
    CopyWord(m.rates, MODEL_WORD_SIZE, "Equal");
    m.ngammacat = 4;
    m.nbetacat = 5;
    m.numM10GammaCats = 4;
    m.numM10BetaCats = 4;
    CopyWord(m.covarion, MODEL_WORD_SIZE, "No");
    CopyWord(m.augment, MODEL_WORD_SIZE, "No");

    CopyWord(m.tratiopr, MODEL_WORD_SIZE, "Beta");
    m.tratioprFixed = 1.0;
    SetPair(m.tratioprBeta, 1.0, 1.0);
    CopyWord(m.revmatpr, MODEL_WORD_SIZE, "Dirichlet");
    Fill(m.revmatprFixed, 1.0);
    Fill(m.revmatprDirichlet, 1.0);
    CopyWord(m.aamodelpr, MODEL_WORD_SIZE, "Fixed");
    CopyWord(m.aamodel, MODEL_WORD_SIZE, "Poisson");
    // These are logarithms, so 0.0 gives every model the same weight of 1 rather than no weight.
    Fill(m.aamodelprMixed, 0.0);
    CopyWord(m.omegapr, MODEL_WORD_SIZE, "Dirichlet");
    m.omegaprFixed = 1.0;
    SetPair(m.omegaprDirichlet, 1.0, 1.0);
    CopyWord(m.ny98omega1pr, MODEL_WORD_SIZE, "Beta");
    m.ny98omega1prFixed = 0.1;
    SetPair(m.ny98omega1prBeta, 1.0, 1.0);
    CopyWord(m.ny98omega3pr, MODEL_WORD_SIZE, "Exponential");
    m.ny98omega3prFixed = 2.0;
    SetPair(m.ny98omega3prUniform, 1.0, 50.0);
    m.ny98omega3prExponential = 1.0;
    CopyWord(m.m3omegapr, MODEL_WORD_SIZE, "Exponential");
    m.m3omegaprFixed[0] = 0.1;
    m.m3omegaprFixed[1] = 1.0;
    m.m3omegaprFixed[2] = 2.0;
    CopyWord(m.m10betapr, MODEL_WORD_SIZE, "Uniform");
    CopyWord(m.m10gammapr, MODEL_WORD_SIZE, "Uniform");
    m.m10betaprExponential = 1.0;
    SetPair(m.m10betaprUniform, 0.0, 20.0);
    SetPair(m.m10betaprFixed, 1.0, 1.0);
    m.m10gammaprExponential = 1.0;
    SetPair(m.m10gammaprUniform, 0.0, 20.0);
    SetPair(m.m10gammaprFixed, 1.0, 1.0);
    CopyWord(m.codoncatfreqs, MODEL_WORD_SIZE, "Dirichlet");
    // Three equal shares that sum to 1.
    Fill(m.codoncatfreqsFixed, 1.0 / 3.0);
    Fill(m.codoncatfreqsDirichlet, 1.0);
    CopyWord(m.statefreqpr, MODEL_WORD_SIZE, "Dirichlet");
    Fill(m.statefreqprFixed, 0.0);
    Fill(m.statefreqprDirichlet, 1.0);
    CopyWord(m.statefreqprFixedType, MODEL_WORD_SIZE, "Equal");
    m.numStatefreqprDirichlet = 0;
    CopyWord(m.shapepr, MODEL_WORD_SIZE, "Uniform");
    m.shapeprFixed = 0.5;
    SetPair(m.shapeprUniform, 0.05, 50.0);
    m.shapeprExponential = 2.0;
    CopyWord(m.pinvarpr, MODEL_WORD_SIZE, "Uniform");
    m.pinvarprFixed = 0.1;
    SetPair(m.pinvarprUniform, 0.0, 1.0);
    CopyWord(m.ratecorrpr, MODEL_WORD_SIZE, "Uniform");
    m.ratecorrprFixed = 0.0;
    SetPair(m.ratecorrprUniform, -1.0, 1.0);
    CopyWord(m.covswitchpr, MODEL_WORD_SIZE, "Uniform");
    SetPair(m.covswitchprFixed, 1.0, 1.0);
    SetPair(m.covswitchprUniform, 0.0, 100.0);
    m.covswitchprExponential = 1.0;
    CopyWord(m.symdirihyperpr, MODEL_WORD_SIZE, "Fixed");
    m.symdirihyperprFixed = INFINITE_SYMDIRIHYPER;
    SetPair(m.symdirihyperprUniform, 0.0, 20.0);
    m.symdirihyperprExponential = 2.0;
    CopyWord(m.ratepr, MODEL_WORD_SIZE, "Fixed");
    m.rateprDirichlet = 1.0;
    CopyWord(m.browncorrpr, MODEL_WORD_SIZE, "Fixed");
    m.browncorrprFixed = 0.0;
    SetPair(m.browncorrprUniform, -1.0, 1.0);
    CopyWord(m.brownscalepr, MODEL_WORD_SIZE, "Gammamean");
    m.brownscaleprFixed = 10.0;
    SetPair(m.brownscaleprUniform, 0.0, 100.0);
    SetPair(m.brownscaleprGamma, 1.0, 10.0);
    m.brownscaleprGammamean = 10.0;
    CopyWord(m.topologypr, MODEL_WORD_SIZE, "Uniform");
    for (int &enforced : m.topologyprConstraints)
        enforced = 0;
    CopyWord(m.brlenspr, MODEL_WORD_SIZE, "Unconstrained");
    SetPair(m.brlensprUniform, 0.000001, 10.0);
    m.brlensprExponential = 10.0;
    CopyWord(m.unconstrainedpr, MODEL_WORD_SIZE, "Exponential");
    CopyWord(m.clockpr, MODEL_WORD_SIZE, "Uniform");
    CopyWord(m.speciationpr, MODEL_WORD_SIZE, "Uniform");
    m.speciationprFixed = 1.0;
    SetPair(m.speciationprUniform, 0.0, 10.0);
    m.speciationprExponential = 1.0;
    CopyWord(m.extinctionpr, MODEL_WORD_SIZE, "Uniform");
    m.extinctionprFixed = 1.0;
    SetPair(m.extinctionprUniform, 0.0, 10.0);
    m.extinctionprExponential = 1.0;
    m.sampleprob = 1.0;
    CopyWord(m.thetapr, MODEL_WORD_SIZE, "Uniform");
    m.thetaprFixed = 1.0;
    SetPair(m.thetaprUniform, 0.0, 10.0);
    m.thetaprExponential = 1.0;
    CopyWord(m.growthpr, MODEL_WORD_SIZE, "Fixed");
    m.growthprFixed = 0.0;
    SetPair(m.growthprUniform, 0.0, 100.0);
    m.growthprExponential = 1.0;
}

// Each word must match one that BuildCodonTables knows, and each count must agree with the table
// built there. For Vertmt, the three standard stops gain AGA and AGG and lose TGA, leaving four,
// so 64 - 4 = 60.
struct CodonStateCount {
    const char *code;
    int senseCodons;
};

// Sense codons of each genetic code, the state count of a codon model.
constexpr CodonStateCount kCodonStateCounts[] = {
    {"Universal", 61}, {"Vertmt", 60}, {"Mycoplasma", 62},
    {"Yeast", 62},     {"Ciliates", 63}, {"Metmt", 62},
};

}  // namespace

// Covers every record, used or not, so a division that a later partition brings into use already
// has its defaults.
void ResetDivisionModels() {
    for (int d = 0; d < MAX_DIVISIONS; d++) {
        SetDefaults(divisionModels[d]);
        BuildCodonTables(d);
    }
}

// Works in two passes: the characters are scanned into a local type array, then the records are
// filled. Only records below the returned count are written; those above it keep their earlier
// type and state count.
int SetDivisionDataTypes(int partitionIndex) {
    int divisionType[MAX_DIVISIONS];
    for (int &type : divisionType)
        type = -1;

    // The table is laid out row by row with nchar entries each, so row 2 with 100 characters
    // starts at entry 200. The cast makes the product a long instead of an int.
    const int *row = partitionId + static_cast<long>(partitionIndex) * nchar;
    int numDivisions = 0;
    for (int c = 0; c < nchar; c++) {
        int k = row[c];
        // The partition readers keep division numbers within the records.
        if (k < 1 || k > MAX_DIVISIONS)
            continue;
        // The count is the highest division number seen, not the number of distinct ones. If only
        // 1 and 3 occur, the result is 3 and division 2 gets type -1 and state count -1.
        if (k > numDivisions)
            numDivisions = k;
        // Each character overwrites the type of its division, so the last one decides; the
        // division is taken to hold a single data type.
        divisionType[k - 1] = charType[c];
    }

    for (int d = 0; d < numDivisions; d++) {
        DivisionModel &m = divisionModels[d];
        // The type must be stored before the next call, because GetDataStateCount reads it from
        // the record and not from an argument.
        m.dataType = divisionType[d];
        m.dataStateCount = GetDataStateCount(d);
        SetDefaultCoding(m, m.dataType);
    }
    return numDivisions;
}

// Types other than standard and restriction leave the coding word as it is, so a word from an
// earlier partition stays until a reset or an Lset Coding.
void SetDefaultCoding(DivisionModel &m, int dataType) {
    if (dataType == DATA_STANDARD)
        CopyWord(m.coding, MODEL_WORD_SIZE, "Variable");
    else if (dataType == DATA_RESTRICTION)
        CopyWord(m.coding, MODEL_WORD_SIZE, "Noabsencesites");
}

// The answer is computed from the record's current type, nucleotide model and code word, not from
// the stored dataStateCount. Callers store it again after changing any of the three.
int GetDataStateCount(int division) {
    if (division < 0 || division >= MAX_DIVISIONS)
        return -1;
    const DivisionModel &m = divisionModels[division];
    switch (m.dataType) {
    case DATA_DNA:
    case DATA_RNA:
        // The nucleotide model is tested before the code, so the code word has no effect on 4by4
        // and Doublet divisions. A doublet state is a pair of nucleotides, hence 4 * 4 = 16.
        if (std::strcmp(m.nucmodel, "4by4") == 0)
            return 4;
        if (std::strcmp(m.nucmodel, "Doublet") == 0)
            return 16;
        // Any other nucleotide model is treated as a codon model: with Universal this gives 61,
        // and a word not in the table gives -1.
        for (const CodonStateCount &entry : kCodonStateCounts)
            if (std::strcmp(m.code, entry.code) == 0)
                return entry.senseCodons;
        return -1;
    case DATA_PROTEIN:
        return 20;
    case DATA_RESTRICTION:
        return 2;
    case DATA_STANDARD:
        // A fixed number for standard data, whatever states the characters really show.
        return 10;
    default:
        return -1;
    }
}

// The result points either to a constant or into the record itself, so it must not be freed, and a
// later change of the setting shows through it.
const char *EffectiveCovarion(const DivisionModel &m) {
    int nucleotide = m.dataType == DATA_DNA || m.dataType == DATA_RNA;
    if (nucleotide && std::strcmp(m.nucmodel, "4by4") != 0)
        return "No";
    return m.covarion;
}

// With tol 0.1, a difference of -0.05 passes and 0.2 does not. A NaN operand or a negative tol
// gives 0, since one of the comparisons then fails.
int IsNearlyEqual(QrlFlt a, QrlFlt b, QrlFlt tol) {
    QrlFlt diff = a - b;
    return (diff >= -tol && diff <= tol) ? 1 : 0;
}
