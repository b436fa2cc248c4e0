/*
 * Binds each division to the functions that compute its likelihood, by storing function pointers
 * in its ChainModel. Parsimony is settled first, then the data type picks a family of functions,
 * and within the nucleotide and protein types the model codes and state counts refine the choice.
 * Those fields must therefore be filled in before ChooseLikeFunctions runs, and a later change to
 * them does not alter the pointers until it runs again.
 */
#include "likelihood/like_functions.h"

#include <cstring>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/adgamma_likes.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/cond_likes.h"
#include "likelihood/omega_cat_likes.h"
#include "likelihood/pars_likes.h"
#include "likelihood/run_state.h"
#include "likelihood/trans_probs.h"
#include "model/division_model.h"

namespace {

// Fills four of the five slots; the caller sets fillTransProbs itself. The correlation test has to
// stay last, because it replaces the divisionLnLike chosen just above for either family.
void SetSlots(ChainModel &m, bool fourState) {
    m.combineCondLikes = fourState ? CombineCondLikesFourState : CombineCondLikesNState;
    m.combineRootCondLikes = fourState ? CombineRootCondLikesFourState : CombineRootCondLikesNState;
    m.rescaleCondLikes = fourState ? RescaleCondLikesFourState : RescaleCondLikesNState;
    m.divisionLnLike = fourState ? DivisionLnLikeFourState : DivisionLnLikeNState;
    // The autocorrelated divisions hand their category values to the
    // forward pass of their group.
    if (m.correlationParam != nullptr)
        m.divisionLnLike = DivisionLnLikeAdgamma;
}

// Picks the transition probability fill for DNA and RNA. The doublet test comes first because a
// doublet model also has more than four states and could otherwise be given the multi-set fill.
// nstCode counts only for what is left, the plain four-state models: a division with 8 model
// states and nstCode 2 still gets an eigen fill.
LikeFunction NucleotideFill(const ChainModel &m) {
    if (m.nucmodelCode == NUCMODEL_DOUBLET)
        return FillTransProbsEigen;
    if (m.nucmodelCode == NUCMODEL_CODON || m.modelStateCount > 4)
        return m.cijkSetCount > 1 ? FillTransProbsEigenSets : FillTransProbsEigen;
    switch (m.nstCode) {
    case 1: return FillTransProbsNst1;
    case 2: return FillTransProbsNst2;
    default: return FillTransProbsEigen;
    }
}

// The informative dummy patterns are binary: characters of more states
// would be conditioned on patterns that are not theirs, so the division is
// refused. 1 after the message.
int InformativeMultistate(int d) {
    const ChainModel &m = chainModels[d];
    if (std::strcmp(divisionModels[d].coding, "Informative") != 0)
        return 0;
    // The dummy patterns stand at the front and are skipped; only the patterns of real characters
    // are tested, and the first with more than two states ends the search.
    for (int i = m.dummyPatternCount; i < m.patternCount; i++) {
        if (m.patternStates[i] > 2) {
            PrintMessage("%s   Coding=Informative serves binary characters only, and division %d has characters of "
                         "%d states; choose Coding=Variable or All\n",
                         messageIndent, d + 1, m.patternStates[i]);
            return 1;
        }
    }
    return 0;
}

} // namespace

// Every division gets the functions of its row of the table (nucleotide,
// covarion, doublet, codon with or without omega categories, amino acid,
// restriction, standard, parsimony, autocorrelated gamma); a continuous
// division gets none and contributes nothing.
int ChooseLikeFunctions() {
    // Runs before any slot is written, so a failure here leaves every division as it was.
    if (CheckAdgammaDivisions() == 1)
        return 1;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        // A parsimony division needs only divisionLnLike, and its other slots are not touched.
        // Continuous data is kept out so that it reaches its own empty case below.
        if (m.usesParsimony == 1 && m.dataType != DATA_CONTINUOUS) {
            m.divisionLnLike = m.dataType == DATA_STANDARD ? DivisionLnLikeZero : DivisionLnLikeParsimony;
            continue;
        }
        switch (m.dataType) {
        case DATA_DNA:
        case DATA_RNA:
            if (m.nucmodelCode == NUCMODEL_CODON && m.omegaCatCount > 1) {
                m.combineCondLikes = CombineCondLikesOmegaCats;
                m.combineRootCondLikes = CombineRootCondLikesOmegaCats;
                m.rescaleCondLikes = RescaleCondLikesOmegaCats;
                m.divisionLnLike = DivisionLnLikeOmegaCats;
                m.fillTransProbs = NucleotideFill(m);
                // Only ever set here, never cleared: one such division is enough to raise it for
                // the whole run.
                hasOmegaCats = 1;
                break;
            }
            // Both tests are needed: a 4by4 division whose model has 8 states must take the
            // general functions, since the four-state ones have their sizes fixed.
            SetSlots(m, m.nucmodelCode == NUCMODEL_4BY4 && m.modelStateCount == 4);
            m.fillTransProbs = NucleotideFill(m);
            break;
        case DATA_PROTEIN:
            SetSlots(m, false);
            // With 20 states the single-set fill is taken whatever cijkSetCount says; the
            // multi-set fill needs a larger model and more than one set.
            m.fillTransProbs =
                m.modelStateCount > 20 && m.cijkSetCount > 1 ? FillTransProbsEigenSets : FillTransProbsEigen;
            break;
        case DATA_RESTRICTION:
            m.combineCondLikes = CombineCondLikesBinary;
            m.combineRootCondLikes = CombineRootCondLikesBinary;
            m.rescaleCondLikes = RescaleCondLikesNState;
            m.divisionLnLike = DivisionLnLikeBinary;
            m.fillTransProbs = FillTransProbsBinary;
            break;
        case DATA_STANDARD:
            // Checked before this division's slots are assigned. Standard divisions under
            // parsimony have already left the loop body and are not subject to it.
            if (InformativeMultistate(d) == 1)
                return 1;
            m.combineCondLikes = CombineCondLikesStandard;
            m.combineRootCondLikes = CombineRootCondLikesStandard;
            m.rescaleCondLikes = RescaleCondLikesStandard;
            m.divisionLnLike = DivisionLnLikeStandard;
            m.fillTransProbs = FillTransProbsStandard;
            break;
        case DATA_CONTINUOUS: break;
        default: PrintMessage("%s   ERROR: Data should be one of these types!\n", messageIndent); return 1;
        }
    }
    return 0;
}
