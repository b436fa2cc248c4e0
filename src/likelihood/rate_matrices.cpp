/*
 * Turns exchangeabilities and state frequencies into rate matrices Q. The reversible models share
 * one path: a pair function gives the rate of i < j, FillReversible writes both directions and the
 * diagonal and returns the mean rate, and DivideMatrix brings that mean to 1. FillNucRateMatrix
 * and FillAminoAcidRateMatrix read a chain's current values through curState and the chain model
 * records, then choose the filler by the state count. Covarion models go another way: an unscaled
 * on-block B is handed to FillCovarionRateMatrix, which scales the substitutions but not the
 * switches.
 */
#include "likelihood/rate_matrices.h"

#include "interpreter/output.h"
#include "likelihood/aa_models.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"

namespace {

constexpr int NUM_NUCLEOTIDES = 4;
constexpr int NUM_DOUBLETS = 16;
constexpr int NUM_NUC_COVARION_STATES = 8;
constexpr int NUM_AA_COVARION_STATES = 2 * numAminoAcids;
constexpr double POISSON_AA_FREQ = 0.05;

// Sets each diagonal entry to minus its row's off-diagonal sum and returns
// the mean rate, sum of pi_i (-Q[i][i]).
double SetDiagonalAndMeanRate(double **Q, int n, const double *pi) {
    double s = 0.0;
    for (int i = 0; i < n; i++) {
        // The old diagonal is skipped, so its content does not matter. Two states with pi 0.5 each
        // and off-diagonal rates 0.5 give row sums of 0.5 and a mean rate of 0.5.
        double sum = 0.0;
        for (int j = 0; j < n; j++)
            if (j != i)
                sum += Q[i][j];
        Q[i][i] = -sum;
        s += pi[i] * sum;
    }
    return s;
}

// Q[i][j] = r pi_j and Q[j][i] = r pi_i for every pair i < j, the diagonal
// minus the row sum. Returns the mean rate, sum of pi_i (-Q[i][i]).
template <class PairRate>
double FillReversible(double **Q, int n, const double *pi, PairRate pairRate) {
    for (int i = 0; i < n; i++) {
        Q[i][i] = 0.0;
        for (int j = i + 1; j < n; j++) {
            // One r for both directions gives pi_i Q[i][j] = pi_j Q[j][i], which is what makes the
            // model reversible. pairRate sees only i < j, so it need not handle equal states.
            const double r = pairRate(i, j);
            Q[i][j] = r * pi[j];
            Q[j][i] = r * pi[i];
        }
    }
    return SetDiagonalAndMeanRate(Q, n, pi);
}

// Scales the diagonal too, so the rows still sum to 0. s must not be 0.
void DivideMatrix(double **Q, int n, double s) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            Q[i][j] /= s;
}

struct NucRates {
    int nst;
    double kappa;
    const double *revmat;
};

NucRates NucRatesOf(const ChainModel &cm, int chain) {
    const int state = curState[chain];
    // A kappa of 1 makes the Nst 2 rates all equal, which is what remains without a tratio
    // parameter.
    NucRates rates{cm.nstCode, 1.0, nullptr};
    if (cm.tratioParam != nullptr)
        rates.kappa = ParamValuesAt(cm.tratioParam, chain, state)[0];
    // Without a Revmat parameter the pointer stays null, so code 6 falls back to 1 and
    // NucExchangeability does not read through it.
    if (cm.revmatParam != nullptr)
        rates.revmat = ParamValuesAt(cm.revmatParam, chain, state);
    else if (rates.nst == 6)
        rates.nst = 1;
    return rates;
}

const double *StateFreqs(const ChainModel &cm, int chain) {
    return ParamSubValuesAt(cm.statefreqParam, chain, curState[chain]);
}

// Switching rates s01 (off to on) and s10 (on to off).
void SwitchRates(const ChainModel &cm, int chain, double *s01, double *s10) {
    const double *v = ParamValuesAt(cm.switchratesParam, chain, curState[chain]);
    *s01 = v[0];
    *s10 = v[1];
}

int AaModelIndex(const ChainModel &cm, int chain) {
    // A fixed model has its code in the record. Otherwise the code is the first value of the
    // chain's aamodel parameter, stored as a floating number and cut to an int.
    if (cm.aamodelCode != AAMODEL_NOT_FIXED)
        return cm.aamodelCode;
    return static_cast<int>(ParamValuesAt(cm.aamodelParam, chain, curState[chain])[0]);
}

void PrintUnknownAaModel() {
    PrintMessage("%s   ERROR: Don't understand which amino acid model is needed\n", messageIndent);
}

// The codon matrix of omega category k when omega categories are in use:
// one factor for the whole mixture, sum over categories of weight times
// mean rate, so the categories keep their relative speeds and the
// division's mean rate is 1.
double CodonMixtureRate(double **Q, int n, const double *pi, const DivisionModel &m, const NucRates &r,
                        const ChainModel &cm, int chain) {
    const int state = curState[chain];
    const double *omegas = ParamValuesAt(cm.omegaParam, chain, state);
    const double *weights = ParamSubValuesAt(cm.omegaParam, chain, state);
    // Each pass overwrites Q, so only the sum is of use afterwards. Weights 0.5 and 0.5 with mean
    // rates 1 and 3 give a factor of 2, and the categories then run at 0.5 and 1.5.
    double mixture = 0.0;
    for (int k = 0; k < cm.omegaCatCount; k++)
        mixture += weights[k] *
                   FillCodonRateMatrix(Q, n, pi, m.senseCodonNucs, m.senseCodonAa, r.nst, r.kappa, r.revmat, omegas[k]);
    return mixture;
}

} // namespace

int RevmatIndex(int a, int b) {
    // ORDER MATTERS: the Revmat values run G<->T, C<->T, C<->G, A<->T,
    // A<->G, A<->C.
    static constexpr int index[NUM_NUCLEOTIDES][NUM_NUCLEOTIDES] = {
        {-1, 5, 4, 3}, {5, -1, 2, 1}, {4, 2, -1, 0}, {3, 1, 0, -1}};
    // Equal nucleotides give -1, which is no position in revmat, so callers rule out a = b first.
    // A and G give index[0][2] = 4, the fifth value.
    return index[a][b];
}

double NucExchangeability(int a, int b, int nst, double kappa, const double *revmat) {
    switch (nst) {
    case 1: return 1.0;
    // The transitions are the pairs whose codes differ in the second bit alone: 0 ^ 2 = 2 and 1 ^
    // 3 = 2. The other pairs give 1 or 3.
    case 2: return (a ^ b) == 2 ? kappa : 1.0;
    default: return revmat[RevmatIndex(a, b)];
    }
}

void FillGtrRateMatrix(double **Q, const double *pi, const double *revmat) {
    const double s = FillReversible(Q, NUM_NUCLEOTIDES, pi, [&](int i, int j) { return revmat[RevmatIndex(i, j)]; });
    DivideMatrix(Q, NUM_NUCLEOTIDES, s);
}

void FillDoubletRateMatrix(double **Q, const double *pi, int nst, double kappa, const double *revmat) {
    const double s = FillReversible(Q, NUM_DOUBLETS, pi, [&](int i, int j) {
        // Doublets 1 (AC) and 3 (AT) share the first position and change C<->T in the second, so
        // they get that exchangeability. Doublets 1 and 6 (CG) differ in both positions and get 0.
        const int first[2] = {i / 4, j / 4}, second[2] = {i % 4, j % 4};
        if (first[0] != first[1] && second[0] != second[1])
            return 0.0;
        if (first[0] != first[1])
            return NucExchangeability(first[0], first[1], nst, kappa, revmat);
        return NucExchangeability(second[0], second[1], nst, kappa, revmat);
    });
    DivideMatrix(Q, NUM_DOUBLETS, s);
}

double FillCodonRateMatrix(double **Q, int n, const double *pi, const int (*nucs)[3], const int *aa, int nst,
                           double kappa, const double *revmat, double omega) {
    return FillReversible(Q, n, pi, [&](int i, int j) {
        // position ends as the last differing place, so it identifies the change only when
        // differing is 1; the test after the loop guarantees that.
        int differing = 0, position = 0;
        for (int k = 0; k < 3; k++) {
            if (nucs[i][k] != nucs[j][k]) {
                differing++;
                position = k;
            }
        }
        if (differing != 1)
            return 0.0;
        // The factors multiply: with Nst 2, kappa 2 and omega 0.5, an A<->G change that alters the
        // amino acid gets 0.5 * 2 = 1. Nst 1 skips a factor that would be 1.
        double r = aa[i] == aa[j] ? 1.0 : omega;
        if (nst != 1)
            r *= NucExchangeability(nucs[i][position], nucs[j][position], nst, kappa, revmat);
        return r;
    });
}

void FillNucOnBlock(double *B, const double *pi, int nst, double kappa, const double *revmat) {
    for (int i = 0; i < NUM_NUCLEOTIDES; i++)
        for (int j = 0; j < NUM_NUCLEOTIDES; j++)
            B[i * NUM_NUCLEOTIDES + j] = i == j ? 0.0 : NucExchangeability(i, j, nst, kappa, revmat) * pi[j];
}

void FillCovarionRateMatrix(double **Q, int m, const double *B, const double *pi, double s01, double s10,
                            double rate) {
    // The stationary share of the on states: s01 = 1 and s10 = 3 give p = 0.25. Substitutions
    // happen only while on, so s carries this weight, and dividing by s makes up for the time
    // spent off.
    const double p = s01 / (s01 + s10);
    double s = 0.0;
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++)
            if (i != j)
                s += p * pi[i] * B[i * m + j];
    for (int i = 0; i < 2 * m; i++)
        for (int j = 0; j < 2 * m; j++)
            Q[i][j] = 0.0;
    for (int i = 0; i < m; i++) {
        double sum = 0.0;
        for (int j = 0; j < m; j++) {
            if (j == i)
                continue;
            Q[i][j] = (B[i * m + j] / s) * rate;
            sum += Q[i][j];
        }
        // The switching rate joins the row after the scaling, so rate does not change it. A switch
        // keeps the character state, i to i + m and back, and an off state has no other way out.
        Q[i][i] = -(sum + s10);
        Q[i][i + m] = s10;
        Q[i + m][i] = s01;
        Q[i + m][i + m] = -s01;
    }
}

int FillFixedAaRateMatrix(double **Q, int code, const double *pi) {
    const int n = numAminoAcids;
    // Each state leaves at rate 1, split over the 19 others, so the mean rate is 1 and pi is not
    // read.
    if (code == AAMODEL_POISSON) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                Q[i][j] = i == j ? -1.0 : 1.0 / 19.0;
        return 0;
    }
    if (code == AAMODEL_EQUALIN) {
        const double s = FillReversible(Q, n, pi, [](int, int) { return 1.0; });
        DivideMatrix(Q, n, s);
        return 0;
    }
    double(*rates)[numAminoAcids] = AaModelRates(code);
    if (rates == nullptr)
        return 1;
    // The table is taken whole, diagonal included, with no normalising here.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            Q[i][j] = rates[i][j];
    return 0;
}

int FillNucRateMatrix(double **Q, int n, int chain, int division, double rate, int setIndex) {
    const ChainModel &cm = chainModels[division];
    const NucRates r = NucRatesOf(cm, chain);
    const double *pi = StateFreqs(cm, chain);
    // rate matters only to the covarion and codon branches; the 4-state and doublet matrices are
    // scaled to mean rate 1 without it.
    switch (n) {
    case NUM_NUCLEOTIDES: {
        const double s =
            FillReversible(Q, n, pi, [&](int i, int j) { return NucExchangeability(i, j, r.nst, r.kappa, r.revmat); });
        DivideMatrix(Q, n, s);
        return 0;
    }
    case NUM_NUC_COVARION_STATES: {
        double B[NUM_NUCLEOTIDES * NUM_NUCLEOTIDES], s01 = 0.0, s10 = 0.0;
        FillNucOnBlock(B, pi, r.nst, r.kappa, r.revmat);
        SwitchRates(cm, chain, &s01, &s10);
        FillCovarionRateMatrix(Q, NUM_NUCLEOTIDES, B, pi, s01, s10, rate);
        return 0;
    }
    case NUM_DOUBLETS: FillDoubletRateMatrix(Q, pi, r.nst, r.kappa, r.revmat); return 0;
    default: {
        const DivisionModel &m = divisionModels[division];
        // The mixture factor has to come first, because computing it overwrites Q. The fill after
        // it leaves the matrix for rate as omega, divided by the mixture factor or, without
        // categories, by its own mean rate.
        double s = cm.omegaCatCount > 1 ? CodonMixtureRate(Q, n, pi, m, r, cm, chain) : 0.0;
        const double own = FillCodonRateMatrix(Q, n, pi, m.senseCodonNucs, m.senseCodonAa, r.nst, r.kappa, r.revmat, rate);
        DivideMatrix(Q, n, cm.omegaCatCount > 1 ? s : own);
        (void)setIndex;
        return 0;
    }
    }
}

int FillAminoAcidRateMatrix(double **Q, int n, int chain, int division, double rate) {
    const ChainModel &cm = chainModels[division];
    const int code = AaModelIndex(cm, chain);
    if (n == numAminoAcids) {
        // The frequencies are fetched before the code is looked at, so the division needs a state
        // frequency parameter even under Poisson.
        if (FillFixedAaRateMatrix(Q, code, StateFreqs(cm, chain)) == 1) {
            PrintUnknownAaModel();
            return 1;
        }
        return 0;
    }
    if (n != NUM_AA_COVARION_STATES) {
        PrintMessage("%s   ERROR: There should be 20 or 40 states for the aa model\n", messageIndent);
        return 1;
    }
    double B[numAminoAcids * numAminoAcids], pi[numAminoAcids];
    const double *freqs = StateFreqs(cm, chain);
    double(*rates)[numAminoAcids] = AaModelRates(code);
    const double *modelFreqs = AaModelFreqs(code);
    // Poisson and Equalin use no table. For other codes a null table must be caught here, before
    // the loop reads it.
    if (code != AAMODEL_POISSON && code != AAMODEL_EQUALIN && rates == nullptr) {
        PrintUnknownAaModel();
        return 1;
    }
    for (int i = 0; i < numAminoAcids; i++) {
        // B need only be right up to a common factor, since FillCovarionRateMatrix divides it out:
        // 0.05 off the diagonal serves Poisson as well as 1/19 would.
        pi[i] = code == AAMODEL_POISSON ? POISSON_AA_FREQ : (code == AAMODEL_EQUALIN ? freqs[i] : modelFreqs[i]);
        for (int j = 0; j < numAminoAcids; j++) {
            double b = code == AAMODEL_POISSON ? POISSON_AA_FREQ : (code == AAMODEL_EQUALIN ? freqs[j] : rates[i][j]);
            B[i * numAminoAcids + j] = i == j ? 0.0 : b;
        }
    }
    double s01 = 0.0, s10 = 0.0;
    SwitchRates(cm, chain, &s01, &s10);
    FillCovarionRateMatrix(Q, numAminoAcids, B, pi, s01, s10, rate);
    return 0;
}

int FillStandardRateMatrix(double **Q, int n, const double *pi, int ordered) {
    // Changes that the ordered model forbids are never written below, so they must start at 0 to
    // stay out of the row sums. With three ordered states, 0 reaches 2 only through 1.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            Q[i][j] = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (j != i && (ordered == 0 || j == i + 1 || i == j + 1))
                Q[i][j] = pi[j];
    const double s = SetDiagonalAndMeanRate(Q, n, pi);
    DivideMatrix(Q, n, s);
    return 0;
}

// k runs innermost, so with n = 2 the entry i = 1, j = 0, k = 1 lands at position 5. c needs room
// for n * n * n values. A transition probability is then the sum over k of c times exp(eigenvalue
// k times t), with no matrix product per branch.
void BuildCijk(double *c, int n, double **evec, double **invEvec) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++)
                *c++ = evec[i][k] * invEvec[k][j];
}
