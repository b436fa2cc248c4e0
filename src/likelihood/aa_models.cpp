/*
 * Turns tables of exchangeabilities and frequencies into normalised rate matrices held in global
 * arrays. A slot table ties a model code to its two arrays and its error text, and both the loader
 * and the lookups go through it. Loading copies the models, then checks symmetry, then normalises
 * in place, so the lookups give finished matrices only after a load that returned 0.
 */
#include "likelihood/aa_models.h"

#include <cmath>

#include "interpreter/output.h"

double jonesRates[numAminoAcids][numAminoAcids], jonesFreqs[numAminoAcids];
double dayhoffRates[numAminoAcids][numAminoAcids], dayhoffFreqs[numAminoAcids];
double mtrev24Rates[numAminoAcids][numAminoAcids], mtrev24Freqs[numAminoAcids];
double mtmamRates[numAminoAcids][numAminoAcids], mtmamFreqs[numAminoAcids];
double rtrevRates[numAminoAcids][numAminoAcids], rtrevFreqs[numAminoAcids];
double wagRates[numAminoAcids][numAminoAcids], wagFreqs[numAminoAcids];
double cprevRates[numAminoAcids][numAminoAcids], cprevFreqs[numAminoAcids];
double vtRates[numAminoAcids][numAminoAcids], vtFreqs[numAminoAcids];
double blosumRates[numAminoAcids][numAminoAcids], blosumFreqs[numAminoAcids];

namespace {

// The arrays are reached through pointers, so a const slot still lets the loader write the global
// matrices.
struct AaModelSlot {
    int code;
    double (*rates)[numAminoAcids];
    double *freqs;
    const char *asymmetryMessage;
};

// ORDER MATTERS: the models are stored and checked in this order, which is
// not the order of their codes (Rtrev is code 6, Wag code 5).
const AaModelSlot aaModelSlots[] = {
    {1, jonesRates, jonesFreqs, "%s   ERROR: Jones model is not symmetrical.\n"},
    {2, dayhoffRates, dayhoffFreqs, "%s   ERROR: Dayhoff model is not symmetrical.\n"},
    {3, mtrev24Rates, mtrev24Freqs, "%s   ERROR: mtrev24 model is not symmetrical.\n"},
    {4, mtmamRates, mtmamFreqs, "%s   ERROR: mtmam model is not symmetrical.\n"},
    {6, rtrevRates, rtrevFreqs, "%s   ERROR: aartREV model is not symmetrical.\n"},
    {5, wagRates, wagFreqs, "%s   ERROR: aaWAG model is not symmetrical.\n"},
    {7, cprevRates, cprevFreqs, "%s   ERROR: cpREV model is not symmetrical.\n"},
    {8, vtRates, vtFreqs, "%s   ERROR: Vt model is not symmetrical.\n"},
    {9, blosumRates, blosumFreqs, "%s   ERROR: Blossum model is not symmetrical.\n"},
};
const int numAaModelSlots = sizeof(aaModelSlots) / sizeof(aaModelSlots[0]);

const AaModelSlot *FindSlot(int code) {
    for (const AaModelSlot &slot : aaModelSlots)
        if (slot.code == code)
            return &slot;
    return nullptr;
}

} // namespace

double (*AaModelRates(int code))[numAminoAcids] {
    const AaModelSlot *slot = FindSlot(code);
    return slot ? slot->rates : nullptr;
}

double *AaModelFreqs(int code) {
    const AaModelSlot *slot = FindSlot(code);
    return slot ? slot->freqs : nullptr;
}

int LoadAminoAcidModels() { return LoadAminoAcidModelsFrom(publishedAaModels); }

int LoadAminoAcidModelsFrom(const PublishedAaModel *models) {
    for (const AaModelSlot &slot : aaModelSlots) {
        // The source table is indexed by code, not by position among the slots: the fifth slot has
        // code 6 and reads models[6]. The table therefore needs entries up to index 9.
        const PublishedAaModel &model = models[slot.code];
        for (int i = 0; i < numAminoAcids; i++)
            for (int j = 0; j < numAminoAcids; j++)
                slot.rates[i][j] = model.exchangeabilities[i][j];
        for (int i = 0; i < numAminoAcids; i++)
            slot.freqs[i] = model.freqs[i];
    }

    // Symmetry has to be tested on the copied values, because the later multiplication by the
    // frequencies makes the matrix asymmetric. A failure returns before any model is normalised,
    // leaving raw values in the arrays.
    for (const AaModelSlot &slot : aaModelSlots)
        for (int i = 0; i < numAminoAcids; i++)
            for (int j = i + 1; j < numAminoAcids; j++)
                if (std::fabs(slot.rates[i][j] - slot.rates[j][i]) > 0.001) {
                    PrintMessage(slot.asymmetryMessage, messageIndent);
                    return 1;
                }

    for (int m = 0; m < numAaModelSlots; m++) {
        double (*q)[numAminoAcids] = aaModelSlots[m].rates;
        double *pi = aaModelSlots[m].freqs;
        // The frequencies are brought to a sum of 1 before they enter the rates; their sum must
        // not be zero.
        double sum = 0.0;
        for (int i = 0; i < numAminoAcids; i++)
            sum += pi[i];
        for (int i = 0; i < numAminoAcids; i++)
            pi[i] /= sum;
        // Each rate becomes exchangeability times target frequency. With symmetric
        // exchangeabilities this gives pi[i] * q[i][j] equal to pi[j] * q[j][i], the condition for
        // a time-reversible model.
        for (int i = 0; i < numAminoAcids; i++)
            for (int j = 0; j < numAminoAcids; j++)
                q[i][j] *= pi[j];
        // The mean rate is the frequency-weighted sum of the off-diagonal rates. With two states
        // of frequency 0.5 and exchangeability 4, both rates are 2, scale is 2, and dividing by it
        // leaves rates of 1.
        double scale = 0.0;
        for (int i = 0; i < numAminoAcids; i++)
            for (int j = i + 1; j < numAminoAcids; j++)
                scale += pi[i] * q[i][j] + pi[j] * q[j][i];
        const double factor = 1.0 / scale;
        for (int i = 0; i < numAminoAcids; i++)
            for (int j = 0; j < numAminoAcids; j++)
                q[i][j] *= factor;
        // The diagonal is filled last, from the scaled rates, replacing whatever the table held
        // there, so that each row sums to 0.
        for (int i = 0; i < numAminoAcids; i++) {
            double offDiagonal = 0.0;
            for (int j = 0; j < numAminoAcids; j++)
                if (j != i)
                    offDiagonal += q[i][j];
            q[i][i] = -offDiagonal;
        }
    }
    return 0;
}
