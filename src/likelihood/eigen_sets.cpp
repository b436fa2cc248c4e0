/*
 * Recomputes the eigen sets of one division and chain after its rate matrix has changed.
 * RecomputeCijk flips the division's space bit, and FillSets builds each rate matrix in the
 * division's scratch space and has DecomposeInto write the result into storage, one set after
 * another. Standard data go through FillStandardSets, whose sets may differ in order; other data
 * have sets of equal size. A failure at any step returns 1 up the chain of calls, and the bit is
 * flipped back.
 */
#include "likelihood/eigen_sets.h"

#include <vector>

#include "interpreter/output.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/like_storage.h"
#include "likelihood/param_records.h"
#include "likelihood/rate_matrices.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"
#include "numerics/eigen_system.h"

namespace {

// Q, the eigenvectors and their inverse, and the complex pair that the
// decomposition writes when some eigenvalue is complex, all of one order.
struct EigenScratch {
    int order = 0;
    std::vector<double> values;
    std::vector<double *> rows;
    std::vector<Complex> complexValues;
    std::vector<Complex *> complexRows;

    // Matrices are spaced by order, the largest n reserved so far, not by the n in use. After
    // Reserve(4), a 3-state set still finds its second matrix at row pointer 4.
    double **Real(int m) { return rows.data() + static_cast<size_t>(m) * order; }
    Complex **Cplx(int m) { return complexRows.data() + static_cast<size_t>(m) * order; }

    void Reserve(int n) {
        // The space never shrinks here. Growing discards the contents and may move the storage, so
        // row pointers must be fetched, and Q filled, after Reserve.
        if (n <= order)
            return;
        order = n;
        const size_t nn = static_cast<size_t>(n) * n;
        values.assign(3 * nn, 0.0);
        complexValues.assign(2 * nn, Complex{0.0, 0.0});
        rows.resize(3 * static_cast<size_t>(n));
        complexRows.resize(2 * static_cast<size_t>(n));
        for (size_t r = 0; r < rows.size(); r++)
            rows[r] = values.data() + r * n;
        for (size_t r = 0; r < complexRows.size(); r++)
            complexRows[r] = complexValues.data() + r * n;
    }
};

// Indexed by division and kept between calls, so repeated updates reuse the memory until
// FreeEigenScratch.
EigenScratch eigenScratch[MAX_DIVISIONS];

// Two runs of n values from the decomposition, then n * n * n values of cijk: 2 * 4 + 64 = 72 for
// n = 4.
int SetSize(int n) { return n * (n * n + 2); }

// Decomposes Q (destroyed) of order n into the set at set. 0 or 1.
int DecomposeInto(double *set, int n, EigenScratch &w) {
    double **Q = w.Real(0), **evec = w.Real(1), **invEvec = w.Real(2);
    switch (EigenDecompose(n, Q, set, set + n, evec, invEvec, w.Cplx(0), w.Cplx(1))) {
    // cijk needs the eigenvectors and their inverse, so it is built only after a successful
    // decomposition.
    case 0: BuildCijk(set + 2 * n, n, evec, invEvec); return 0;
    case 1: PrintMessage("%s   ERROR: Complex eigenvalues found!\n", messageIndent); return 1;
    default:
        PrintMessage("%s   ERROR: The eigen decomposition of the rate matrix failed!\n", messageIndent);
        return 1;
    }
}

int FillStandardSets(int d, int c, double *set, EigenScratch &w) {
    const ChainModel &cm = chainModels[d];
    const ParamRecord *freqParam = cm.statefreqParam;
    const double *freqs = ParamSubValuesAt(freqParam, c, curState[c]);
    int first = 0, count = 0;
    DivisionSympiEntries(freqParam, d, &first, &count);
    int used = 0;
    w.Reserve(cm.modelStateCount);
    for (int e = first; e < first + count; e++) {
        const int n = freqParam->sympiStateCount[e];
        used += SetSize(n);
        // Tested before the set is written, so nothing lands beyond the division's space. Sets of
        // 3 and 4 states need 33 + 72 = 105 values.
        if (used > cm.cijkSize) {
            PrintMessage("%s   ERROR: Should not be updating cijks!\n", messageIndent);
            return 1;
        }
        w.Reserve(n);
        FillStandardRateMatrix(w.Real(0), n, freqs + freqParam->sympiFreqIndex[e], freqParam->sympiOrdering[e]);
        if (DecomposeInto(set, n, w) == 1)
            return 1;
        set += SetSize(n);
    }
    return 0;
}

// The per-set argument of a division with several sets: omega values of a
// codon model, gamma category rates of a covarion model; null with one set
// of a model that takes the rate 1.
const double *SetArguments(const ChainModel &cm, int c, int *known) {
    const int state = curState[c];
    *known = 1;
    const int nucleotide = cm.dataType == DATA_DNA || cm.dataType == DATA_RNA;
    // Codon models return before the covarion test, so their several sets take omega values and
    // not category rates.
    if (nucleotide && cm.nucmodelCode == NUCMODEL_CODON)
        return ParamValuesAt(cm.omegaParam, c, state);
    const int covarion = (nucleotide && cm.nucmodelCode == NUCMODEL_4BY4 && cm.modelStateCount == 8) ||
                         cm.dataType == DATA_PROTEIN;
    // The covarion flag holds for any protein division, so the set count decides: with a single
    // set the function returns null and FillSets uses 1.0.
    if (cm.cijkSetCount > 1 && covarion)
        return ParamSubValuesAt(cm.shapeParam, c, state);
    *known = nucleotide || cm.dataType == DATA_PROTEIN;
    return nullptr;
}

int FillSets(int d, int c, double *set, EigenScratch &w) {
    const ChainModel &cm = chainModels[d];
    if (cm.dataType == DATA_STANDARD)
        return FillStandardSets(d, c, set, w);
    int known = 0;
    const double *arguments = SetArguments(cm, c, &known);
    if (known == 0 || cm.cijkSetCount < 1) {
        PrintMessage("%s   ERROR: Should not be updating cijks!\n", messageIndent);
        return 1;
    }
    const int n = cm.modelStateCount;
    w.Reserve(n);
    for (int k = 0; k < cm.cijkSetCount; k++) {
        const double argument = arguments != nullptr ? arguments[k] : 1.0;
        // Q is filled anew for each set, because the decomposition before it destroyed the matrix.
        const int result = cm.dataType == DATA_PROTEIN ? FillAminoAcidRateMatrix(w.Real(0), n, c, d, argument)
                                                       : FillNucRateMatrix(w.Real(0), n, c, d, argument, k);
        if (result == 1 || DecomposeInto(set, n, w) == 1)
            return 1;
        // The stride comes from the stored sizes: 4 sets of 8 states take 2112 values, so each
        // step is 528, which equals SetSize(8).
        set += cm.cijkSize / cm.cijkSetCount;
    }
    return 0;
}

} // namespace

int RecomputeCijk(int division, int chain) {
    ChainModel &cm = chainModels[division];
    if (cm.cijkSize <= 0)
        return 0;
    const int state = curState[chain];
    int *spaceBits = &cm.cijkSpaceBits[chain][state];
    // The flip comes before CijkAt is called and is undone on failure, so the selected space ends
    // as it began.
    ToggleBit(division, spaceBits);
    if (FillSets(division, chain, CijkAt(division, chain, state), eigenScratch[division]) == 1) {
        ToggleBit(division, spaceBits);
        return 1;
    }
    // Cleared only on success, so a failed update leaves the flag as it was.
    cm.cijkStale[chain][state] = 0;
    return 0;
}

void FreeEigenScratch() {
    // Resets order to 0 along with the vectors, so the next Reserve allocates afresh.
    for (EigenScratch &w : eigenScratch)
        w = EigenScratch{};
}
