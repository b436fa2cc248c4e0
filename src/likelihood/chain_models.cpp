/*
 * Turns the option words of each division's model into numeric codes and derives its category
 * counts, state counts and eigen-set sizes, all stored in the division's chain model record.
 * BuildChainModels runs the steps in the order they depend on: codes, then categories, then
 * states, then eigen sizes, each reading what the earlier ones left in the record. For standard
 * data the record's pattern arrays must already be in place, because the state count and the eigen
 * sizes are read from them.
 */
#include "likelihood/chain_models.h"

#include <cstring>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "likelihood/chain_model.h"
#include "likelihood/run_state.h"
#include "model/link_table.h"
#include "model/param_numbers.h"

const char *const aamodelWords[NUM_AAMODEL_WORDS] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam", "Wag",
                                                     "Rtrev",   "Cprev", "Vt",      "Blossum", "Equalin", "Gtr"};

namespace {

// ORDER MATTERS: as NucmodelCode and OmegavarCode.
const char *const nucmodelWords[] = {"4by4", "Doublet"};
const char *const omegavarWords[] = {"Equal", "Ny98", "M3", "M10"};

constexpr QrlFlt INFINITY_TOLERANCE = 0.00001;

// The index of the match is the code itself, so reordering a word table changes the codes. The
// fallback serves words outside the table, which is how Codon gets its code without an entry in
// nucmodelWords.
template <size_t N>
int WordCode(const char *word, const char *const (&words)[N], int otherwise) {
    for (size_t k = 0; k < N; k++)
        if (std::strcmp(word, words[k]) == 0)
            return static_cast<int>(k);
    return otherwise;
}

// Doubles of one eigen set of n states: the real and imaginary parts of
// the eigenvalues and the n^3 products cijk.
int EigenSetSize(int n) { return n * (n * n + 2); }

// Multistate standard characters with frequencies of their own: three or
// more states, unordered or ordered. Each has its own frequency block, its
// own eigen set and its own transition matrices (param_records.cpp).
int HasOwnFrequencies(const ChainModel &cm, int pattern) {
    return cm.patternStates[pattern] > 2 && (cm.patternOrdering[pattern] == 0 || cm.patternOrdering[pattern] == 1);
}

int LargestStandardStates(const ChainModel &cm) {
    int largest = 0;
    // The null test is part of the loop condition, so a division without pattern data gives 0
    // states instead of reading through a null pointer.
    for (int i = 0; cm.patternStates != nullptr && i < cm.patternCount; i++)
        largest = cm.patternStates[i] > largest ? cm.patternStates[i] : largest;
    return largest;
}

// Leaves the layout fields and pattern arrays as they are, since SetStateCounts and SetCijkSizes
// read the patterns after the reset.
void ResetRecord(ChainModel &cm) {
    for (int c = 0; c < MAX_CHAIN_SLOTS; c++) {
        for (int s = 0; s < NUM_STATE_COPIES; s++) {
            cm.cijkStale[c][s] = 1;
            cm.parsLength[c][s] = 0.0;
        }
    }
    ParamRecord **slots[] = {&cm.tratioParam,   &cm.revmatParam,     &cm.omegaParam,       &cm.statefreqParam,
                             &cm.shapeParam,    &cm.pinvarParam,     &cm.correlationParam, &cm.switchratesParam,
                             &cm.ratemultParam, &cm.speciationParam, &cm.extinctionParam,  &cm.thetaParam,
                             &cm.growthParam,   &cm.topologyParam,   &cm.brlensParam,      &cm.aamodelParam};
    for (ParamRecord **slot : slots)
        *slot = nullptr;
    // DivisionValue tests these slots for null and reports a failed division, so a slot that stays
    // empty gives a likelihood of minus infinity rather than a call through a stale pointer.
    cm.combineCondLikes = cm.combineRootCondLikes = cm.rescaleCondLikes = cm.fillTransProbs = nullptr;
    cm.divisionLnLike = nullptr;
}

void SetCategoryCounts(ChainModel &cm, const DivisionModel &m, int d) {
    // Without a shape parameter the division has one rate category, whatever its ngammacat setting
    // says.
    cm.gammaCatCount = paramNumbers[PARAM_SHAPE][d] > 0 ? m.ngammacat : 1;
    // Equal character frequencies leave nothing to vary between beta categories, so one is enough.
    cm.betaCatCount = (m.dataType == DATA_STANDARD && HasInfiniteSymdirihyper(m) == 0) ? m.nbetacat : 1;
    cm.omegaCatCount = 1;
    if (DivisionIsNucleotide(m) == 1 && cm.nucmodelCode == NUCMODEL_CODON) {
        switch (OmegavarCodeOf(m)) {
        case OMEGAVAR_NY98:
        case OMEGAVAR_M3: cm.omegaCatCount = 3; break;
        case OMEGAVAR_M10: cm.omegaCatCount = m.numM10BetaCats + m.numM10GammaCats; break;
        default: break;
        }
        // Several omega categories take the place of the rate categories. With 4 gamma categories,
        // M3 gives 3 * 1 * 1 = 3 transition matrices per branch, not 12, while Equal keeps 1 omega
        // category and all 4 gamma ones.
        if (cm.omegaCatCount > 1)
            cm.gammaCatCount = cm.betaCatCount = 1;
    }
    cm.transProbCatCount = cm.gammaCatCount * cm.omegaCatCount * cm.betaCatCount;
}

void SetStateCounts(ChainModel &cm, const DivisionModel &m) {
    cm.dataStateCount = m.dataType == DATA_STANDARD ? 0 : m.dataStateCount;
    // Covarion doubles the states because each one exists in an "on" and an "off" form: 4
    // nucleotides become 8 and 20 amino acids become 40. Doublet and codon divisions are not
    // doubled even when the setting is Yes.
    const int covarion = DivisionHasCovarion(m);
    if ((DivisionIsNucleotide(m) == 1 && cm.nucmodelCode == NUCMODEL_4BY4 && covarion == 1) ||
        (m.dataType == DATA_PROTEIN && covarion == 1))
        cm.modelStateCount = 2 * m.dataStateCount;
    else if (m.dataType == DATA_CONTINUOUS)
        cm.modelStateCount = 0;
    else if (m.dataType == DATA_STANDARD)
        cm.modelStateCount = LargestStandardStates(cm);
    else
        cm.modelStateCount = m.dataStateCount;
}

// Eigen sets: one per covarion gamma category, per omega category, or per
// standard character with frequencies of its own. 0, or 1 with a message.
int SetCijkSizes(ChainModel &cm, const DivisionModel &m) {
    const int n = cm.modelStateCount, g = cm.gammaCatCount;
    const int covarion = DivisionHasCovarion(m);
    cm.cijkSize = 0;
    cm.cijkSetCount = 1;
    if (m.dataType == DATA_PROTEIN) {
        cm.cijkSize = EigenSetSize(n);
        if (covarion == 1) {
            // Switching between on and off does not speed up with the gamma rate, so the
            // categories cannot share one decomposition and each has its own.
            cm.cijkSize *= g;
            cm.cijkSetCount = g;
        }
    } else if (m.dataType == DATA_STANDARD) {
        // No eigen set is stored here: the size stays 0 although the set count stays at 1, so test
        // the size to learn whether there is any.
        if (HasInfiniteSymdirihyper(m) == 1)
            return 0;
        cm.cijkSetCount = 0;
        // Sets differ in size from pattern to pattern. Unordered patterns with 2, 3 and 4 states
        // add nothing, 3 * 11 = 33 and 4 * 18 = 72 doubles, so the size is 105 and the count 2.
        for (int i = 0; cm.patternStates != nullptr && i < cm.patternCount; i++) {
            if (HasOwnFrequencies(cm, i) == 1) {
                cm.cijkSize += EigenSetSize(cm.patternStates[i]);
                cm.cijkSetCount++;
            }
        }
    } else if (DivisionIsNucleotide(m) == 1) {
        switch (cm.nucmodelCode) {
        case NUCMODEL_4BY4:
            // Nst 1 and 2 have closed-form transition probabilities, so without covarion the size
            // stays 0.
            if (covarion == 0 && cm.nstCode != 6)
                break;
            // Here n already includes the covarion doubling: 4 states take 4 * (16 + 2) = 72
            // doubles, and 8 states take 8 * (64 + 2) = 528 for each gamma category.
            cm.cijkSize = EigenSetSize(n);
            if (covarion == 1) {
                cm.cijkSize *= g;
                cm.cijkSetCount = g;
            }
            break;
        case NUCMODEL_DOUBLET: cm.cijkSize = EigenSetSize(n); break;
        case NUCMODEL_CODON:
            cm.cijkSetCount = cm.omegaCatCount;
            cm.cijkSize = EigenSetSize(n) * cm.omegaCatCount;
            break;
        default: PrintMessage("%s   ERROR: Something is wrong if you are here.\n", messageIndent); return 1;
        }
    }
    return 0;
}

} // namespace

int NucmodelCodeOf(const DivisionModel &m) { return WordCode(m.nucmodel, nucmodelWords, NUCMODEL_CODON); }

int NstCodeOf(const DivisionModel &m) {
    if (std::strcmp(m.nst, "1") == 0)
        return 1;
    return std::strcmp(m.nst, "2") == 0 ? 2 : 6;
}

int OmegavarCodeOf(const DivisionModel &m) { return WordCode(m.omegavar, omegavarWords, OMEGAVAR_EQUAL); }

int AamodelCodeOf(const char *word) { return WordCode(word, aamodelWords, AAMODEL_NOT_FIXED); }

int DivisionIsNucleotide(const DivisionModel &m) { return m.dataType == DATA_DNA || m.dataType == DATA_RNA; }

int DivisionUsesParsimony(const DivisionModel &m) { return std::strcmp(m.parsmodel, "Yes") == 0; }

int DivisionHasCovarion(const DivisionModel &m) { return std::strcmp(EffectiveCovarion(m), "Yes") == 0; }

int HasInfiniteSymdirihyper(const DivisionModel &m) {
    // A fixed value of -1.0 is the mark for infinity; the tolerance allows for rounding in the
    // stored number.
    return std::strcmp(m.symdirihyperpr, "Fixed") == 0 &&
           IsNearlyEqual(m.symdirihyperprFixed, -1.0, INFINITY_TOLERANCE) == 1;
}

namespace {

// A free amino-acid rate matrix, which the rate-matrix code does not
// build, is refused (1 with a message).
int RefusedModel(const DivisionModel &m, int division) {
    if (m.dataType == DATA_PROTEIN && std::strcmp(m.aamodelpr, "Fixed") == 0 &&
        AamodelCodeOf(m.aamodel) == AAMODEL_GTR) {
        PrintMessage("%s   The amino acid model Gtr of division %d has no rate matrix; choose another Aamodelpr\n",
                     messageIndent, division + 1);
        return 1;
    }
    return 0;
}

} // namespace

int BuildChainModels() {
    // Every record is reset, not just the active ones, so none keeps parameter pointers from a
    // partition with more divisions.
    for (ChainModel &cm : chainModels)
        ResetRecord(cm);
    // State copy 0 becomes current for each chain, the same copy in which FillTreeParams places
    // the starting trees.
    for (int c = 0; c < numRunChains && c < MAX_CHAIN_SLOTS; c++)
        curState[c] = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &cm = chainModels[d];
        const DivisionModel &m = divisionModels[d];
        cm.dataType = m.dataType;
        cm.nucmodelCode = NucmodelCodeOf(m);
        cm.nstCode = NstCodeOf(m);
        cm.usesParsimony = DivisionUsesParsimony(m);
        // A refusal ends the loop with the earlier divisions already filled in, so the records are
        // usable only after a return of 0.
        if (RefusedModel(m, d) == 1)
            return 1;
        cm.aamodelCode = AAMODEL_NOT_FIXED;
        if (std::strcmp(m.aamodelpr, "Fixed") == 0) {
            cm.aamodelCode = AamodelCodeOf(m.aamodel);
            // An unknown word yields the same -1 that marks a drawn model. Under a fixed prior it
            // must therefore be an error, or the division would pass for a mixed one.
            if (cm.aamodelCode == AAMODEL_NOT_FIXED) {
                PrintMessage("%s   Uncertain amino acid model\n", messageIndent);
                return 1;
            }
        }
        SetCategoryCounts(cm, m, d);
        SetStateCounts(cm, m);
        if (SetCijkSizes(cm, m) == 1)
            return 1;
        cm.divisionIndex = d;
    }
    return 0;
}
