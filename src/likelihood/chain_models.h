// The settings part of the chain model records: the one place where the
// option words of a division's model become the numeric codes that the run
// reads, so that nothing run per generation compares words.
#pragma once

#include "model/division_model.h"

// ORDER MATTERS: code k is word k of the Nucmodel value list
// "4by4|Doublet|Codon|"; any other word reads as Codon.
enum NucmodelCode : int { NUCMODEL_4BY4, NUCMODEL_DOUBLET, NUCMODEL_CODON };

// ORDER MATTERS: code k is word k of the Omegavar value list
// "Equal|Ny98|M3|M10|".
enum OmegavarCode : int { OMEGAVAR_EQUAL, OMEGAVAR_NY98, OMEGAVAR_M3, OMEGAVAR_M10 };

// The amino-acid model of a division: the ten fixed models in the order of
// the published tables (aa_model_data.h), then Equalin and Gtr.
// AAMODEL_NOT_FIXED marks a division whose model is drawn (Aamodelpr=Mixed).
enum AamodelCode : int {
    AAMODEL_NOT_FIXED = -1,
    AAMODEL_POISSON,
    AAMODEL_JONES,
    AAMODEL_DAYHOFF,
    AAMODEL_MTREV,
    AAMODEL_MTMAM,
    AAMODEL_WAG,
    AAMODEL_RTREV,
    AAMODEL_CPREV,
    AAMODEL_VT,
    AAMODEL_BLOSSUM,
    AAMODEL_EQUALIN,
    AAMODEL_GTR,
    NUM_AAMODEL_WORDS
};

// The Aamodel word of each code, from AAMODEL_POISSON on.
extern const char *const aamodelWords[NUM_AAMODEL_WORDS];

// The codes of a division's words.
int NucmodelCodeOf(const DivisionModel &m);
int NstCodeOf(const DivisionModel &m);          // 1, 2, or 6 for any other word
int OmegavarCodeOf(const DivisionModel &m);     // OMEGAVAR_EQUAL for an unknown word
int AamodelCodeOf(const char *word);            // -1 for a word outside the list
int DivisionIsNucleotide(const DivisionModel &m);
int DivisionUsesParsimony(const DivisionModel &m);
int DivisionHasCovarion(const DivisionModel &m);      // the effective Covarion is Yes
// Symdirihyperpr fixed at infinity: every standard character has equal
// frequencies.
int HasInfiniteSymdirihyper(const DivisionModel &m);

// Resets the records' stale flags, parsimony lengths and parameter and
// function slots and derives codes, category counts, state counts and the
// eigen-set sizes of every division from its settings and its patterns.
// 0, or 1 with a message.
int BuildChainModels();
