#include "mcmc/mcmc_command.h"

#include <cstring>

#include "interpreter/matrix_needed.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "likelihood/aa_models.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"
#include "likelihood/codon_checks.h"
#include "likelihood/dummy_patterns.h"
#include "likelihood/like_functions.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/pars_likes.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/prior_combos.h"
#include "likelihood/reweight_chars.h"
#include "likelihood/run_data_arrays.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"
#include "likelihood/starting_values.h"
#include "likelihood/std_char_types.h"
#include "likelihood/term_states.h"
#include "mcmc/calibration_wait.h"
#include "mcmc/chain_loop.h"
#include "mcmc/chain_settings.h"
#include "mcmc/move_kinds.h"
#include "mcmc/moves.h"
#include "mcmc/priors.h"
#include "mcmc/run_stamp.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/model_report.h"
#include "model/prior_description.h"

namespace {

// Fewer taxa leave no topology to sample.
constexpr int MIN_RUN_TAXA = 3;
constexpr QrlFlt GROWTH_TOLERANCE = 1e-6;

int seed = 0; // the run's chain seed: a copy of the setting, advanced by every draw of the run

// The settings of the run as the chain state reads them.
void CopyRunSettings() {
    numRunChains = mcmcSettings.nchains;
    runStartingTree = std::strcmp(mcmcSettings.startingtree, "Random") == 0 ? START_RANDOM_TREE : START_USER_TREE;
    runStartPerturbations = mcmcSettings.nperts;
    runTratioReport = std::strcmp(reportSettings.tratio, "Dir") == 0 ? TRATIO_REPORT_DIR : TRATIO_REPORT_RATIO;
}

int CountRunTaxa() {
    const int failed = CountChainTaxaAndChars();
    if (failed == 0 && numChainTaxa >= MIN_RUN_TAXA)
        return 0;
    PrintMessage("%s   A run needs at least %d taxa that are not deleted; there %s %d\n", messageIndent, MIN_RUN_TAXA,
                 numChainTaxa == 1 ? "is" : "are", numChainTaxa > 0 ? numChainTaxa : 0);
    return 1;
}

int IsFirstDivisionPrior(const ParamRecord &p, int prior, const char *word) {
    const PriorWordDescription *w = PriorWordInForce(DescribePrior(prior), divisionModels[p.relevantDivs[0]]);
    return w != nullptr && std::strcmp(w->word, word) == 0;
}

// Clock trees whose priors a run could not evaluate or move: a calibrated
// tree without a waiting-time prior (its clock-rate move would reflect into
// the empty interval 0 to 0 for ever), and a coalescent with a growth rate,
// which its prior has no term for.
int CheckClockPriors() {
    for (int i = 0; i < paramCount; i++) {
        const ParamRecord &p = params[i];
        if (p.kind != PARAM_BRLENS || p.relevantDivCount == 0)
            continue;
        const int id = p.priorComboId;
        if (id >= PRIOR_COMBO_CALIBRATED_BRLENS_FIRST && id <= PRIOR_COMBO_CLOCK_BRLENS_LAST &&
            CalwaitCodeOf(p.relevantDivs[0]) == CALWAIT_NOT_SET) {
            PrintMessage("%s   A calibrated clock tree needs a prior on its waiting time: set one with Prset "
                         "Calwaitpr\n",
                         messageIndent);
            return 1;
        }
        const int coalescent =
            id == PRIOR_COMBO_CLOCK_BRLENS_FIRST + 1 || id == PRIOR_COMBO_CALIBRATED_BRLENS_FIRST + 1;
        if (coalescent == 0)
            continue;
        const DivisionModel &m = divisionModels[p.relevantDivs[0]];
        if (!IsFirstDivisionPrior(p, PRIOR_GROWTH, "Fixed") ||
            IsNearlyEqual(PriorNumbers(m, PRIOR_GROWTH, "Fixed")[0], 0.0, GROWTH_TOLERANCE) == 0) {
            PrintMessage("%s   The coalescent prior has no growth term: fix the growth rate to 0 with Prset "
                         "Growthpr=Fixed(0)\n",
                         messageIndent);
            return 1;
        }
    }
    return 0;
}

int FillNormalParamsFromSeed() { return FillNormalParams(&seed); }

int FillTreeParamsFromSeed() {
    if (FillTreeParams(&seed) == 1)
        return 1;
    FitFixedCalibrationWaits();
    return 0;
}

int ReweightRunChars() { return ReweightChars(numRunChains, mcmcSettings.reweight, hasAdgamma); }

// The chain loop only adds the proposals' prior ratios, so a starting state
// whose prior cannot be evaluated would be met only at the first proposal.
int CheckStartingPriors() {
    for (int c = 0; c < numRunChains; c++) {
        QrlFlt lnPrior = 0.0;
        if (CalcLnPrior(c, &lnPrior) == 1) {
            PrintMessage("%s   The prior of the starting state of chain %d cannot be calculated\n", messageIndent,
                         c + 1);
            return 1;
        }
    }
    return 0;
}

// ORDER MATTERS: a run takes these steps in this order and stops at the
// first that fails.
constexpr int (*preparationSteps[])() = {
    CompressData,
    AddDummyChars,
    ClassifyStdChars,
    SetChainParams,
    CheckClockPriors,
    FillNormalParamsFromSeed,
    FillTreeParamsFromSeed,
    SetMoves,
    RefuseUnbuiltMoves,
    ChooseLikeFunctions,
    ReweightRunChars,
    CreateParsMatrix,
    SetupTermState,
    InitTermCondLikes,
    InitInvCondLikes,
    InitChainCondLikes,
    InitParsSets,
    CheckStartingPriors,
};

int Fail() {
    FreeMcmcArrays();
    return 1;
}

} // namespace

int CheckTempList() {
    if (mcmcSettings.useTempList == 1 && mcmcSettings.tempList[0] != 1.0) {
        PrintMessage("%s   The first user-defined temperature must be 1.0.\n", messageIndent);
        return 1;
    }
    return 0;
}

void FreeMcmcArrays() {
    FreeChainLoopArrays();
    FreeMoves();
    FreeLikeStorage();
    FreeRunState();
    FreeRunDataArrays();
}

int DoMcmc() {
    if (RefuseWithoutMatrix() == 1)
        return Fail();
    PrintMessage("%s   Running Markov chain\n", messageIndent);
    if (CheckTempList() == 1)
        return Fail();
    seed = mcmcSettings.seed;
    MakeMcmcStamp();
    if (PrintModelSettings() == 1)
        return Fail();
    PrintMessage("\n");
    if (LoadAminoAcidModels() == 1)
        return Fail();
    CopyRunSettings();
    if (CheckCodonDoubletChars() == 1 || CountRunTaxa() == 1)
        return Fail();
    FillMoveKinds();
    for (int (*step)() : preparationSteps)
        if (step() == 1)
            return Fail();
    if (RunMcmcLoop(&seed) == 1)
        return Fail();
    mcmcSettings.seed = mainSeed = seed;
    FreeMcmcArrays();
    return 0;
}
