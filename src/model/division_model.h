// The model settings of each division of the partition in force: every
// option of Lset and every prior of Prset, with their defaults.
#pragma once

#include "interpreter/shared_limits.h"
#include "numerics/qrl_float.h"

constexpr int MODEL_WORD_SIZE = 100;     // text fields hold one canonical word
constexpr int MAX_MODEL_STATES = 200;    // state-frequency arrays
constexpr int NUM_FIXED_AAMODELS = 10;
constexpr int MAX_MODEL_CONSTRAINTS = 30;

// Text fields hold the full word of the option's value list (or a prior's
// distribution word) and are compared exactly. A "pair" is two doubles:
// lower then upper bound of a uniform, or the two parameters of a beta.
struct DivisionModel {
    int dataType;        // charType code: 1 DNA, 2 RNA, 3 protein, 4 restriction,
                         // 5 standard, 7 continuous; -1 not set
    int dataStateCount;  // GetDataStateCount; not touched by the reset

    int codonAa[64];             // amino acid of each codon index (21 = stop)
    int senseCodonNucs[64][3];   // nucleotides of the n-th sense codon
    int senseCodonAa[64];        // amino acid of the n-th sense codon

    char nucmodel[MODEL_WORD_SIZE];
    char nst[MODEL_WORD_SIZE];
    char parsmodel[MODEL_WORD_SIZE];
    char code[MODEL_WORD_SIZE];
    char coding[MODEL_WORD_SIZE];
    char omegavar[MODEL_WORD_SIZE];
    char rates[MODEL_WORD_SIZE];
    int ngammacat;
    int nbetacat;
    int numM10GammaCats;
    int numM10BetaCats;
    char covarion[MODEL_WORD_SIZE];
    char augment[MODEL_WORD_SIZE];

    char tratiopr[MODEL_WORD_SIZE];
    QrlFlt tratioprFixed;
    QrlFlt tratioprBeta[2];
    char revmatpr[MODEL_WORD_SIZE];
    QrlFlt revmatprFixed[6];
    QrlFlt revmatprDirichlet[6];
    char aamodelpr[MODEL_WORD_SIZE];
    char aamodel[MODEL_WORD_SIZE];
    QrlFlt aamodelprMixed[NUM_FIXED_AAMODELS];  // log prior probabilities
    char omegapr[MODEL_WORD_SIZE];
    QrlFlt omegaprFixed;
    QrlFlt omegaprDirichlet[2];
    char ny98omega1pr[MODEL_WORD_SIZE];
    QrlFlt ny98omega1prFixed;
    QrlFlt ny98omega1prBeta[2];
    char ny98omega3pr[MODEL_WORD_SIZE];
    QrlFlt ny98omega3prFixed;
    QrlFlt ny98omega3prUniform[2];
    QrlFlt ny98omega3prExponential;
    char m3omegapr[MODEL_WORD_SIZE];
    QrlFlt m3omegaprFixed[3];
    char m10betapr[MODEL_WORD_SIZE];
    char m10gammapr[MODEL_WORD_SIZE];
    QrlFlt m10betaprExponential;
    QrlFlt m10betaprUniform[2];
    QrlFlt m10betaprFixed[2];
    QrlFlt m10gammaprExponential;
    QrlFlt m10gammaprUniform[2];
    QrlFlt m10gammaprFixed[2];
    char codoncatfreqs[MODEL_WORD_SIZE];
    QrlFlt codoncatfreqsFixed[3];
    QrlFlt codoncatfreqsDirichlet[3];
    char statefreqpr[MODEL_WORD_SIZE];
    QrlFlt statefreqprFixed[MAX_MODEL_STATES];
    QrlFlt statefreqprDirichlet[MAX_MODEL_STATES];
    char statefreqprFixedType[MODEL_WORD_SIZE];
    int numStatefreqprDirichlet;  // 0 = the user gave none
    char shapepr[MODEL_WORD_SIZE];
    QrlFlt shapeprFixed;
    QrlFlt shapeprUniform[2];
    QrlFlt shapeprExponential;
    char pinvarpr[MODEL_WORD_SIZE];
    QrlFlt pinvarprFixed;
    QrlFlt pinvarprUniform[2];
    char ratecorrpr[MODEL_WORD_SIZE];
    QrlFlt ratecorrprFixed;
    QrlFlt ratecorrprUniform[2];
    char covswitchpr[MODEL_WORD_SIZE];
    QrlFlt covswitchprFixed[2];
    QrlFlt covswitchprUniform[2];
    QrlFlt covswitchprExponential;
    char symdirihyperpr[MODEL_WORD_SIZE];
    QrlFlt symdirihyperprFixed;  // INFINITE_SYMDIRIHYPER stands for infinity
    QrlFlt symdirihyperprUniform[2];
    QrlFlt symdirihyperprExponential;
    char ratepr[MODEL_WORD_SIZE];
    QrlFlt rateprDirichlet;
    char browncorrpr[MODEL_WORD_SIZE];
    QrlFlt browncorrprFixed;
    QrlFlt browncorrprUniform[2];
    char brownscalepr[MODEL_WORD_SIZE];
    QrlFlt brownscaleprFixed;
    QrlFlt brownscaleprUniform[2];
    QrlFlt brownscaleprGamma[2];  // mean and variance
    QrlFlt brownscaleprGammamean;
    char topologypr[MODEL_WORD_SIZE];
    int topologyprConstraints[MAX_MODEL_CONSTRAINTS];
    int numTopologyprConstraints;  // not touched by the reset
    char brlenspr[MODEL_WORD_SIZE];
    QrlFlt brlensprUniform[2];
    QrlFlt brlensprExponential;
    char unconstrainedpr[MODEL_WORD_SIZE];
    char clockpr[MODEL_WORD_SIZE];
    char speciationpr[MODEL_WORD_SIZE];
    QrlFlt speciationprFixed;
    QrlFlt speciationprUniform[2];
    QrlFlt speciationprExponential;
    char extinctionpr[MODEL_WORD_SIZE];
    QrlFlt extinctionprFixed;
    QrlFlt extinctionprUniform[2];
    QrlFlt extinctionprExponential;
    QrlFlt sampleprob;
    char thetapr[MODEL_WORD_SIZE];
    QrlFlt thetaprFixed;
    QrlFlt thetaprUniform[2];
    QrlFlt thetaprExponential;
    char growthpr[MODEL_WORD_SIZE];
    QrlFlt growthprFixed;
    QrlFlt growthprUniform[2];
    QrlFlt growthprExponential;
    // The calibration-wait prior survives resets; empty until first set.
    char calwaitpr[MODEL_WORD_SIZE];
    QrlFlt calwaitprFixed;
    QrlFlt calwaitprUniform[2];
    QrlFlt calwaitprExponential;
};

// Record d belongs to division d + 1; only the first numActiveDivisions
// are in use. Never allocated: all zero at program start.
extern DivisionModel divisionModels[MAX_DIVISIONS];

// Defaults in all thirty records (dataType -1, Universal code tables).
void ResetDivisionModels();

// Data type and state count of each division of row partitionIndex of
// partitionId (0 = the default partition); returns the division count.
int SetDivisionDataTypes(int partitionIndex);

// The coding a division of dataType starts with: standard data records only
// variable characters, restriction data no absence-only sites.
void SetDefaultCoding(DivisionModel &m, int dataType);

// Number of model states of division (0-based), or -1 when it has none.
int GetDataStateCount(int division);

// The covarion setting in force: the stored word, except "No" for doublet
// and codon divisions, whose models have no covarion form; Lset keeps the
// stored word as the user gave it.
const char *EffectiveCovarion(const DivisionModel &m);

// 1 when a and b differ by at most tol (both bounds inclusive), else 0.
int IsNearlyEqual(QrlFlt a, QrlFlt b, QrlFlt tol);
