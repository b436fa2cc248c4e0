// The nine fixed empirical amino-acid models as rate matrices with mean
// rate 1, rebuilt from the published tables at the start of every run.
#pragma once

#include "likelihood/aa_model_data.h"

// After LoadAminoAcidModels: Q of each model (rows sum to 0, mean rate 1)
// and its normalised stationary frequencies.
extern double jonesRates[numAminoAcids][numAminoAcids], jonesFreqs[numAminoAcids];
extern double dayhoffRates[numAminoAcids][numAminoAcids], dayhoffFreqs[numAminoAcids];
extern double mtrev24Rates[numAminoAcids][numAminoAcids], mtrev24Freqs[numAminoAcids];
extern double mtmamRates[numAminoAcids][numAminoAcids], mtmamFreqs[numAminoAcids];
extern double rtrevRates[numAminoAcids][numAminoAcids], rtrevFreqs[numAminoAcids];
extern double wagRates[numAminoAcids][numAminoAcids], wagFreqs[numAminoAcids];
extern double cprevRates[numAminoAcids][numAminoAcids], cprevFreqs[numAminoAcids];
extern double vtRates[numAminoAcids][numAminoAcids], vtFreqs[numAminoAcids];
extern double blosumRates[numAminoAcids][numAminoAcids], blosumFreqs[numAminoAcids];

// Stores, checks and normalises the nine models. 0, or 1 (with a message)
// when a model's exchangeabilities are not symmetric.
int LoadAminoAcidModels();
// The same from another table indexed by model code (tests feed it faulty
// tables).
int LoadAminoAcidModelsFrom(const PublishedAaModel *models);

// The rate matrix and frequencies of model code 1 (Jones) to 9 (Blossum);
// null for any other code.
double (*AaModelRates(int code))[numAminoAcids];
double *AaModelFreqs(int code);
