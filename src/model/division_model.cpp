#include "model/division_model.h"

#include <cstring>

#include "interpreter/matrix_storage.h"
#include "model/genetic_codes.h"
#include "model/prior_description.h"

DivisionModel divisionModels[MAX_DIVISIONS];

namespace {

void SetWord(char *field, const char *word) {
    std::strncpy(field, word, MODEL_WORD_SIZE - 1);
    field[MODEL_WORD_SIZE - 1] = '\0';
}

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
    m.dataType = -1;

    SetWord(m.nucmodel, "4by4");
    SetWord(m.nst, "1");
    SetWord(m.parsmodel, "No");
    SetWord(m.code, "Universal");
    SetWord(m.coding, "All");
    SetWord(m.omegavar, "Equal");
    SetWord(m.rates, "Equal");
    m.ngammacat = 4;
    m.nbetacat = 5;
    m.numM10GammaCats = 4;
    m.numM10BetaCats = 4;
    SetWord(m.covarion, "No");
    SetWord(m.augment, "No");

    SetWord(m.tratiopr, "Beta");
    m.tratioprFixed = 1.0;
    SetPair(m.tratioprBeta, 1.0, 1.0);
    SetWord(m.revmatpr, "Dirichlet");
    Fill(m.revmatprFixed, 1.0);
    Fill(m.revmatprDirichlet, 1.0);
    SetWord(m.aamodelpr, "Fixed");
    SetWord(m.aamodel, "Poisson");
    Fill(m.aamodelprMixed, 0.0);
    SetWord(m.omegapr, "Dirichlet");
    m.omegaprFixed = 1.0;
    SetPair(m.omegaprDirichlet, 1.0, 1.0);
    SetWord(m.ny98omega1pr, "Beta");
    m.ny98omega1prFixed = 0.1;
    SetPair(m.ny98omega1prBeta, 1.0, 1.0);
    SetWord(m.ny98omega3pr, "Exponential");
    m.ny98omega3prFixed = 2.0;
    SetPair(m.ny98omega3prUniform, 1.0, 50.0);
    m.ny98omega3prExponential = 1.0;
    SetWord(m.m3omegapr, "Exponential");
    m.m3omegaprFixed[0] = 0.1;
    m.m3omegaprFixed[1] = 1.0;
    m.m3omegaprFixed[2] = 2.0;
    SetWord(m.m10betapr, "Uniform");
    SetWord(m.m10gammapr, "Uniform");
    m.m10betaprExponential = 1.0;
    SetPair(m.m10betaprUniform, 0.0, 20.0);
    SetPair(m.m10betaprFixed, 1.0, 1.0);
    m.m10gammaprExponential = 1.0;
    SetPair(m.m10gammaprUniform, 0.0, 20.0);
    SetPair(m.m10gammaprFixed, 1.0, 1.0);
    SetWord(m.codoncatfreqs, "Dirichlet");
    Fill(m.codoncatfreqsFixed, 1.0 / 3.0);
    Fill(m.codoncatfreqsDirichlet, 1.0);
    SetWord(m.statefreqpr, "Dirichlet");
    Fill(m.statefreqprFixed, 0.0);
    Fill(m.statefreqprDirichlet, 1.0);
    SetWord(m.statefreqprFixedType, "Equal");
    m.numStatefreqprDirichlet = 0;
    SetWord(m.shapepr, "Uniform");
    m.shapeprFixed = 0.5;
    SetPair(m.shapeprUniform, 0.05, 50.0);
    m.shapeprExponential = 2.0;
    SetWord(m.pinvarpr, "Uniform");
    m.pinvarprFixed = 0.1;
    SetPair(m.pinvarprUniform, 0.0, 1.0);
    SetWord(m.ratecorrpr, "Uniform");
    m.ratecorrprFixed = 0.0;
    SetPair(m.ratecorrprUniform, -1.0, 1.0);
    SetWord(m.covswitchpr, "Uniform");
    SetPair(m.covswitchprFixed, 1.0, 1.0);
    SetPair(m.covswitchprUniform, 0.0, 100.0);
    m.covswitchprExponential = 1.0;
    SetWord(m.symdirihyperpr, "Fixed");
    m.symdirihyperprFixed = INFINITE_SYMDIRIHYPER;
    SetPair(m.symdirihyperprUniform, 0.0, 20.0);
    m.symdirihyperprExponential = 2.0;
    SetWord(m.ratepr, "Fixed");
    m.rateprDirichlet = 1.0;
    SetWord(m.browncorrpr, "Fixed");
    m.browncorrprFixed = 0.0;
    SetPair(m.browncorrprUniform, -1.0, 1.0);
    SetWord(m.brownscalepr, "Gammamean");
    m.brownscaleprFixed = 10.0;
    SetPair(m.brownscaleprUniform, 0.0, 100.0);
    SetPair(m.brownscaleprGamma, 1.0, 10.0);
    m.brownscaleprGammamean = 10.0;
    SetWord(m.topologypr, "Uniform");
    for (int &enforced : m.topologyprConstraints)
        enforced = 0;
    SetWord(m.brlenspr, "Unconstrained");
    SetPair(m.brlensprUniform, 0.000001, 10.0);
    m.brlensprExponential = 10.0;
    SetWord(m.unconstrainedpr, "Exponential");
    SetWord(m.clockpr, "Uniform");
    SetWord(m.speciationpr, "Uniform");
    m.speciationprFixed = 1.0;
    SetPair(m.speciationprUniform, 0.0, 10.0);
    m.speciationprExponential = 1.0;
    SetWord(m.extinctionpr, "Uniform");
    m.extinctionprFixed = 1.0;
    SetPair(m.extinctionprUniform, 0.0, 10.0);
    m.extinctionprExponential = 1.0;
    m.sampleprob = 1.0;
    SetWord(m.thetapr, "Uniform");
    m.thetaprFixed = 1.0;
    SetPair(m.thetaprUniform, 0.0, 10.0);
    m.thetaprExponential = 1.0;
    SetWord(m.growthpr, "Fixed");
    m.growthprFixed = 0.0;
    SetPair(m.growthprUniform, 0.0, 100.0);
    m.growthprExponential = 1.0;
}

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

void ResetDivisionModels() {
    for (int d = 0; d < MAX_DIVISIONS; d++) {
        SetDefaults(divisionModels[d]);
        BuildCodonTables(d);
    }
}

int SetDivisionDataTypes(int partitionIndex) {
    int divisionType[MAX_DIVISIONS];
    for (int &type : divisionType)
        type = -1;

    const int *row = partitionId + static_cast<long>(partitionIndex) * nchar;
    int numDivisions = 0;
    for (int c = 0; c < nchar; c++) {
        int k = row[c];
        // The partition readers keep division numbers within the records.
        if (k < 1 || k > MAX_DIVISIONS)
            continue;
        if (k > numDivisions)
            numDivisions = k;
        divisionType[k - 1] = charType[c];
    }

    for (int d = 0; d < numDivisions; d++) {
        DivisionModel &m = divisionModels[d];
        m.dataType = divisionType[d];
        m.dataStateCount = GetDataStateCount(d);
        SetDefaultCoding(m, m.dataType);
    }
    return numDivisions;
}

void SetDefaultCoding(DivisionModel &m, int dataType) {
    if (dataType == DATA_STANDARD)
        SetWord(m.coding, "Variable");
    else if (dataType == DATA_RESTRICTION)
        SetWord(m.coding, "Noabsencesites");
}

int GetDataStateCount(int division) {
    if (division < 0 || division >= MAX_DIVISIONS)
        return -1;
    const DivisionModel &m = divisionModels[division];
    switch (m.dataType) {
    case DATA_DNA:
    case DATA_RNA:
        if (std::strcmp(m.nucmodel, "4by4") == 0)
            return 4;
        if (std::strcmp(m.nucmodel, "Doublet") == 0)
            return 16;
        for (const CodonStateCount &entry : kCodonStateCounts)
            if (std::strcmp(m.code, entry.code) == 0)
                return entry.senseCodons;
        return -1;
    case DATA_PROTEIN:
        return 20;
    case DATA_RESTRICTION:
        return 2;
    case DATA_STANDARD:
        return 10;
    default:
        return -1;
    }
}

const char *EffectiveCovarion(const DivisionModel &m) {
    int nucleotide = m.dataType == DATA_DNA || m.dataType == DATA_RNA;
    if (nucleotide && std::strcmp(m.nucmodel, "4by4") != 0)
        return "No";
    return m.covarion;
}

int IsNearlyEqual(QrlFlt a, QrlFlt b, QrlFlt tol) {
    QrlFlt diff = a - b;
    return (diff >= -tol && diff <= tol) ? 1 : 0;
}
