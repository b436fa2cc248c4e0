/*
 * Checks the default settings of the division model records and the functions that derive
 * something from them: the number of data states, the covarion setting in force, and the type and
 * coding of the divisions of a matrix. The tests write fields straight into the global
 * divisionModels array, call one function and compare what it returns or stores. Since that array
 * outlives a test, those that use it call ResetDivisionModels before their checks. The reset keeps
 * some fields on purpose, so a test that reads one of these sets it first. The tolerance
 * comparison is tested apart and touches no record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "model/division_model.h"

namespace {

// The overloads turn a double, an int or an array field into one vector type, so a single table
// can hold them all. The array form takes its length from the field, so an expected list with too
// few or too many numbers fails as well as a wrong number.
std::vector<double> Values(double x) { return {x}; }
std::vector<double> Values(int x) { return {static_cast<double>(x)}; }
template <size_t N>
std::vector<double> Values(const double (&a)[N]) {
    return std::vector<double>(a, a + N);
}

// Every byte of every record scribbled, so a default the reset forgets
// cannot pass by being zero.
void ScribbleRecords() {
    // 0x5A is not zero, so a word that the reset misses does not read as empty, nor a number as 0.
    std::memset(divisionModels, 0x5A, sizeof(divisionModels));
    // The scribble leaves no terminator in any word. These three get one in their last byte, so
    // that reading them as strings ends inside the field.
    for (DivisionModel &m : divisionModels)
        for (char *word : {m.nucmodel, m.code, m.calwaitpr})
            word[MODEL_WORD_SIZE - 1] = '\0';
}

TEST(DivisionModelReset, EveryRecordTakesTheDefaults) {
    ScribbleRecords();
    ResetDivisionModels();

    // Covers the whole array, not just the divisions that some matrix uses.
    for (int d = 0; d < MAX_DIVISIONS; d++) {
        SCOPED_TRACE("record " + std::to_string(d));
        const DivisionModel &m = divisionModels[d];
        // -1 means that no type is set yet; GetDataStateCount answers such a record with -1 too.
        EXPECT_EQ(m.dataType, -1);

        // Keeps the field's name beside its value, so a failure in the shared loop tells which
        // default is wrong.
        struct Word {
            const char *field, *value, *expected;
        };
        // The macro writes the field once and uses it twice, as text for the message and as the
        // member to read. The values are pointers into the record, not copies.
        const Word words[] = {
#define WORD(field, expected) {#field, m.field, expected}
            WORD(nucmodel, "4by4"),          WORD(nst, "1"),
            WORD(parsmodel, "No"),           WORD(code, "Universal"),
            WORD(coding, "All"),             WORD(omegavar, "Equal"),
            WORD(rates, "Equal"),            WORD(covarion, "No"),
            WORD(augment, "No"),             WORD(tratiopr, "Beta"),
            WORD(revmatpr, "Dirichlet"),     WORD(aamodelpr, "Fixed"),
            WORD(aamodel, "Poisson"),        WORD(omegapr, "Dirichlet"),
            WORD(ny98omega1pr, "Beta"),      WORD(ny98omega3pr, "Exponential"),
            WORD(m3omegapr, "Exponential"),  WORD(m10betapr, "Uniform"),
            WORD(m10gammapr, "Uniform"),     WORD(codoncatfreqs, "Dirichlet"),
            WORD(statefreqpr, "Dirichlet"),  WORD(statefreqprFixedType, "Equal"),
            WORD(shapepr, "Uniform"),        WORD(pinvarpr, "Uniform"),
            WORD(ratecorrpr, "Uniform"),     WORD(covswitchpr, "Uniform"),
            WORD(symdirihyperpr, "Fixed"),   WORD(ratepr, "Fixed"),
            WORD(browncorrpr, "Fixed"),      WORD(brownscalepr, "Gammamean"),
            WORD(topologypr, "Uniform"),     WORD(brlenspr, "Unconstrained"),
            WORD(unconstrainedpr, "Exponential"), WORD(clockpr, "Uniform"),
            WORD(speciationpr, "Uniform"),   WORD(extinctionpr, "Uniform"),
            WORD(thetapr, "Uniform"),        WORD(growthpr, "Fixed"),
#undef WORD
        };
        for (const Word &w : words)
            EXPECT_STREQ(w.value, w.expected) << w.field;

        struct Number {
            const char *field;
            std::vector<double> value, expected;
        };
        // The expected values are the macro's variable arguments, so one row form serves scalars
        // and arrays of any length. A new numeric field with a default needs its own row here, or
        // the loop does not look at it.
        const Number numbers[] = {
#define NUMBER(field, ...) {#field, Values(m.field), {__VA_ARGS__}}
            NUMBER(ngammacat, 4),
            NUMBER(nbetacat, 5),
            NUMBER(numM10GammaCats, 4),
            NUMBER(numM10BetaCats, 4),
            NUMBER(tratioprFixed, 1.0),
            NUMBER(tratioprBeta, 1.0, 1.0),
            NUMBER(revmatprFixed, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0),
            NUMBER(revmatprDirichlet, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0),
            NUMBER(aamodelprMixed, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
            NUMBER(omegaprFixed, 1.0),
            NUMBER(omegaprDirichlet, 1.0, 1.0),
            NUMBER(ny98omega1prFixed, 0.1),
            NUMBER(ny98omega1prBeta, 1.0, 1.0),
            NUMBER(ny98omega3prFixed, 2.0),
            NUMBER(ny98omega3prUniform, 1.0, 50.0),
            NUMBER(ny98omega3prExponential, 1.0),
            NUMBER(m3omegaprFixed, 0.1, 1.0, 2.0),
            NUMBER(m10betaprExponential, 1.0),
            NUMBER(m10betaprUniform, 0.0, 20.0),
            NUMBER(m10betaprFixed, 1.0, 1.0),
            NUMBER(m10gammaprExponential, 1.0),
            NUMBER(m10gammaprUniform, 0.0, 20.0),
            NUMBER(m10gammaprFixed, 1.0, 1.0),
            NUMBER(codoncatfreqsFixed, 0.3333333333333333, 0.3333333333333333,
                   0.3333333333333333),
            NUMBER(codoncatfreqsDirichlet, 1.0, 1.0, 1.0),
            NUMBER(numStatefreqprDirichlet, 0),
            NUMBER(shapeprFixed, 0.5),
            NUMBER(shapeprUniform, 0.05, 50.0),
            NUMBER(shapeprExponential, 2.0),
            NUMBER(pinvarprFixed, 0.1),
            NUMBER(pinvarprUniform, 0.0, 1.0),
            NUMBER(ratecorrprFixed, 0.0),
            NUMBER(ratecorrprUniform, -1.0, 1.0),
            NUMBER(covswitchprFixed, 1.0, 1.0),
            NUMBER(covswitchprUniform, 0.0, 100.0),
            NUMBER(covswitchprExponential, 1.0),
            NUMBER(symdirihyperprFixed, -1.0),
            NUMBER(symdirihyperprUniform, 0.0, 20.0),
            NUMBER(symdirihyperprExponential, 2.0),
            NUMBER(rateprDirichlet, 1.0),
            NUMBER(browncorrprFixed, 0.0),
            NUMBER(browncorrprUniform, -1.0, 1.0),
            NUMBER(brownscaleprFixed, 10.0),
            NUMBER(brownscaleprUniform, 0.0, 100.0),
            NUMBER(brownscaleprGamma, 1.0, 10.0),
            NUMBER(brownscaleprGammamean, 10.0),
            NUMBER(brlensprUniform, 0.000001, 10.0),
            NUMBER(brlensprExponential, 10.0),
            NUMBER(speciationprFixed, 1.0),
            NUMBER(speciationprUniform, 0.0, 10.0),
            NUMBER(speciationprExponential, 1.0),
            NUMBER(extinctionprFixed, 1.0),
            NUMBER(extinctionprUniform, 0.0, 10.0),
            NUMBER(extinctionprExponential, 1.0),
            NUMBER(sampleprob, 1.0),
            NUMBER(thetaprFixed, 1.0),
            NUMBER(thetaprUniform, 0.0, 10.0),
            NUMBER(thetaprExponential, 1.0),
            NUMBER(growthprFixed, 0.0),
            NUMBER(growthprUniform, 0.0, 100.0),
            NUMBER(growthprExponential, 1.0),
#undef NUMBER
        };
        // Compares exactly, with no tolerance. That holds for the thirds as well:
        // 0.3333333333333333 reads as the same double as 1.0 / 3.0.
        for (const Number &n : numbers)
            EXPECT_EQ(n.value, n.expected) << n.field;

        // These arrays are as long as the largest state count, so a loop checks them to the end
        // instead of a row in the table.
        for (int s = 0; s < MAX_MODEL_STATES; s++) {
            EXPECT_EQ(m.statefreqprFixed[s], 0.0) << "statefreqprFixed " << s;
            EXPECT_EQ(m.statefreqprDirichlet[s], 1.0) << "statefreqprDirichlet " << s;
        }
        // The flags are cleared here, while the count that goes with them is kept, as the next
        // test shows.
        for (int c = 0; c < MAX_MODEL_CONSTRAINTS; c++)
            EXPECT_EQ(m.topologyprConstraints[c], 0) << "topologyprConstraints " << c;
    }
}

TEST(DivisionModelReset, KeepsTheCalibrationPriorAndConstraintCount) {
    // Gives the record a known start, as an earlier test in the same process may have scribbled
    // it. The kept fields are not covered by this and are set below.
    ResetDivisionModels();
    DivisionModel &m = divisionModels[7];
    // The values from here on differ from each other and from usual defaults, so a field that was
    // reset or mixed up with its neighbour shows.
    std::strcpy(m.calwaitpr, "Exponential");
    m.calwaitprFixed = 3.5;
    m.calwaitprUniform[0] = 1.0;
    m.calwaitprUniform[1] = 9.0;
    m.calwaitprExponential = 0.25;
    // Flag and count are set as a pair, to show that the reset treats them differently.
    m.topologyprConstraints[4] = 1;
    m.numTopologyprConstraints = 1;
    m.dataStateCount = 16;

    // This second reset is the one under test.
    ResetDivisionModels();
    EXPECT_STREQ(m.calwaitpr, "Exponential");
    EXPECT_EQ(m.calwaitprFixed, 3.5);
    EXPECT_EQ(m.calwaitprUniform[0], 1.0);
    EXPECT_EQ(m.calwaitprUniform[1], 9.0);
    EXPECT_EQ(m.calwaitprExponential, 0.25);
    // The count stays 1 although the flag it counted is gone, so after a reset the count cannot be
    // taken as the number of flags set.
    EXPECT_EQ(m.numTopologyprConstraints, 1);
    // The reset sets dataType to -1 but leaves the state count of the former type, so the count
    // has to be derived again once a type is set.
    EXPECT_EQ(m.dataStateCount, 16);
    EXPECT_EQ(m.topologyprConstraints[4], 0);
}

TEST(DataStateCount, ByDataTypeModelAndCode) {
    struct Row {
        int dataType;
        const char *nucmodel, *code;
        int states;
    };
    // A doublet has 4 * 4 = 16 states. A codon model has 64 less the stop codons of its code: 64 -
    // 3 = 61 for Universal, 64 - 4 = 60 for Vertmt, 64 - 1 = 63 for Ciliates. An unknown code
    // gives -1, as do continuous data and an unset type. The protein row shows that nucmodel and
    // code count for nucleotides only: it stays at 20 with both set.
    const Row rows[] = {
        {DATA_DNA, "4by4", "Universal", 4},      {DATA_RNA, "4by4", "Ciliates", 4},
        {DATA_DNA, "Doublet", "Universal", 16},  {DATA_RNA, "Doublet", "Vertmt", 16},
        {DATA_DNA, "Codon", "Universal", 61},    {DATA_DNA, "Codon", "Vertmt", 60},
        {DATA_RNA, "Codon", "Mycoplasma", 62},   {DATA_DNA, "Codon", "Yeast", 62},
        {DATA_DNA, "Codon", "Ciliates", 63},     {DATA_DNA, "Codon", "Metmt", 62},
        {DATA_DNA, "Codon", "Bogus", -1},        {DATA_PROTEIN, "Codon", "Ciliates", 20},
        {DATA_RESTRICTION, "4by4", "Universal", 2}, {DATA_STANDARD, "4by4", "Universal", 10},
        {DATA_CONTINUOUS, "4by4", "Universal", -1}, {-1, "4by4", "Universal", -1},
    };
    ResetDivisionModels();
    // The rows share one record, and each sets all three inputs, so no row depends on the one
    // before it.
    for (const Row &row : rows) {
        DivisionModel &m = divisionModels[3];
        m.dataType = row.dataType;
        std::strcpy(m.nucmodel, row.nucmodel);
        std::strcpy(m.code, row.code);
        EXPECT_EQ(GetDataStateCount(3), row.states)
            << row.dataType << " " << row.nucmodel << " " << row.code;
    }
}

TEST(NearlyEqual, BoundsAreInclusiveAndSymmetric) {
    // 0.25 and the operands 1.5 and 1.25 are exact in binary, so their difference is exactly the
    // tolerance and tests the bound itself. justOver is the very next double and must already
    // fail.
    const double tol = 0.25;
    const double justOver = std::nextafter(tol, 1.0);
    struct Row {
        double a, b, tol;
        int result;
    };
    // 0.1 + 0.2 misses 0.3 by about 5.6e-17 and passes, while 1.0 and 1.00002 lie twice the
    // tolerance apart. With tolerance 0 only equal values pass: even the next double after 2.0
    // does not.
    const Row rows[] = {
        {1.5, 1.25, tol, 1},      {1.25, 1.5, tol, 1},
        {0.0, tol, tol, 1},       {tol, 0.0, tol, 1},
        {justOver, 0.0, tol, 0},  {0.0, justOver, tol, 0},
        {0.1 + 0.2, 0.3, 0.00001, 1}, {1.0, 1.00002, 0.00001, 0},
        {2.0, 2.0, 0.0, 1},       {2.0, std::nextafter(2.0, 3.0), 0.0, 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(IsNearlyEqual(row.a, row.b, row.tol), row.result)
            << row.a << " " << row.b << " " << row.tol;
}

// Only 4by4 nucleotide and protein models have a covarion form; the stored
// word itself is never changed.
TEST(EffectiveCovarion, NoForDoubletAndCodonModels) {
    struct Row {
        int dataType;
        const char *nucmodel;
        const char *stored;
        const char *effective;
    };
    // The last row keeps its Yes: for protein data a Doublet left in nucmodel has no effect.
    const Row rows[] = {
        {DATA_DNA, "4by4", "Yes", "Yes"},     {DATA_RNA, "4by4", "No", "No"},
        {DATA_DNA, "Doublet", "Yes", "No"},   {DATA_RNA, "Doublet", "Yes", "No"},
        {DATA_DNA, "Codon", "Yes", "No"},     {DATA_PROTEIN, "4by4", "Yes", "Yes"},
        {DATA_PROTEIN, "Doublet", "Yes", "Yes"},
    };
    ResetDivisionModels();
    DivisionModel &m = divisionModels[0];
    for (const Row &row : rows) {
        m.dataType = row.dataType;
        std::strcpy(m.nucmodel, row.nucmodel);
        std::strcpy(m.covarion, row.stored);
        EXPECT_STREQ(EffectiveCovarion(m), row.effective) << row.dataType << " " << row.nucmodel;
        EXPECT_STREQ(m.covarion, row.stored);
    }
}

// A small matrix whose divisions are set by hand in partitionId.
class DivisionDataTypes : public testing::Test {
  protected:
    void SetUp() override {
        // If this fails, gtest skips the test body but still calls TearDown.
        ASSERT_EQ(CreateMatrix(2, 6), 0);
        ResetDivisionModels();
    }
    // The matrix is global, so it is deleted before the next test creates its own.
    void TearDown() override { DeleteMatrix(); }
};

TEST_F(DivisionDataTypes, TypesCountsAndCodingPerDivision) {
    // Division numbers start at 1 and records at 0, so division 2 is record 1. Division 3 turns up
    // at character 2, before division 2 at character 3, which shows that records go by number and
    // not by first appearance.
    const int division[6] = {1, 1, 3, 2, 2, 3};
    const int type[6] = {DATA_DNA, DATA_DNA, DATA_RESTRICTION,
                         DATA_STANDARD, DATA_STANDARD, DATA_RESTRICTION};
    for (int c = 0; c < 6; c++) {
        partitionId[c] = division[c];
        charType[c] = type[c];
    }
    // Records past the partition's divisions keep what they hold.
    divisionModels[3].dataType = DATA_PROTEIN;
    // Record 3 would belong to a division 4 that no character has. The values differ from what the
    // reset gives, so an overwrite or a reset of this record would show.
    divisionModels[3].dataStateCount = 20;
    std::strcpy(divisionModels[3].coding, "Informative");

    // Returns the number of divisions, here 3.
    EXPECT_EQ(SetDivisionDataTypes(0), 3);

    struct Row {
        int dataType, states;
        const char *coding;
    };
    // The coding follows from the data type: All for DNA, Variable for standard and Noabsencesites
    // for restriction data. The last row is the untouched record.
    const Row expected[] = {
        {DATA_DNA, 4, "All"},
        {DATA_STANDARD, 10, "Variable"},
        {DATA_RESTRICTION, 2, "Noabsencesites"},
        {DATA_PROTEIN, 20, "Informative"},
    };
    // Runs to 4, one past the 3 divisions, to take in the record that must stay as it was.
    for (int d = 0; d < 4; d++) {
        EXPECT_EQ(divisionModels[d].dataType, expected[d].dataType) << d;
        EXPECT_EQ(divisionModels[d].dataStateCount, expected[d].states) << d;
        EXPECT_STREQ(divisionModels[d].coding, expected[d].coding) << d;
    }
}

TEST_F(DivisionDataTypes, ProteinAndContinuousDivisions) {
    for (int c = 0; c < 6; c++) {
        // Characters 0 to 3 form division 1 and characters 4 and 5 division 2.
        partitionId[c] = c < 4 ? 1 : 2;
        charType[c] = c < 4 ? DATA_PROTEIN : DATA_CONTINUOUS;
    }
    EXPECT_EQ(SetDivisionDataTypes(0), 2);
    EXPECT_EQ(divisionModels[0].dataStateCount, 20);
    EXPECT_EQ(divisionModels[1].dataType, DATA_CONTINUOUS);
    // Continuous data have no set of discrete states, so the stored count is -1; code that sizes
    // something by it must test for that first.
    EXPECT_EQ(divisionModels[1].dataStateCount, -1);
    EXPECT_STREQ(divisionModels[1].coding, "All");
}

}  // namespace
