// The parameter records of a run: one record per parameter number of the
// model, with its kind, its divisions, its value layout, its prior
// combination and its sample-file columns. SetChainParams builds them from
// the parameter numbers and the division settings.
#pragma once

#include <string>

#include "numerics/qrl_float.h"

struct ChainTree;

// ORDER MATTERS: the chain trees and the moves read these fields by name,
// and the records are allocated zeroed, so every field must be plain data.
struct ParamRecord {
    int paramIndex;              // position in params (parameter number - 1)
    int kind;                    // ParamKind; the extra rate multiplier is a rate multiplier
    int priorComboId;            // prior_combos.h
    QrlFlt *valuesBase;          // values in the row of chain 0, state 0
    QrlFlt *subValuesBase;       // derived values, directly after the values
    int valueCount;
    int subValueCount;
    int *relevantDivs;           // 0-based divisions served, increasing; a slice of relevantParts
    int relevantDivCount;
    ParamRecord **subParamList;  // topology: its branch-length parameters
    int subParamCount;
    ChainTree *firstTree;        // its tree of chain 0, state 0
    int treeSlot;                // its tree among the trees of one chain and state
    QrlFlt proposalWeight;       // multiplier of the move probabilities
    int *sympiFreqIndex;         // per multistate standard character: its frequencies among the derived values
    int *sympiStateCount;        // ... its state count
    int *sympiOrdering;          // ... its ordering code
    int sympiCount;              // multistate standard characters with frequencies of their own
    int printToFile;             // 1: estimated, written as sample-file columns
    char *columnNames;           // tab-separated sample-file columns, "" for none
};

// Builds the chain model records, then one parameter record per parameter
// number plus the extra fixed rate multiplier, points the parameter slots of
// every division's chain model at them and lays out the standard-character
// frequencies and transition matrices. Refuses data augmentation, which no
// likelihood serves. 0, or 1 with a message.
int SetChainParams();

// The division suffix of the column names: "" for a single division
// (returns 0), "{all}" when the parameter serves every division, else the
// 1-based divisions, as in "{1,3}" (returns 1).
int MakeDivisionSuffix(const ParamRecord *param, std::string &text);
// The same for the count divisions of divs (0-based, increasing).
int DivisionSuffix(const int *divs, int count, std::string &text);

// The entries of a standard state-frequency parameter's sympi list that
// belong to division (0-based): they start at *first and are *count long.
// Each is one multistate pattern of the division, in pattern order, with
// its own eigen set in the division's cijk area (param_records.cpp).
void DivisionSympiEntries(const ParamRecord *param, int division, int *first, int *count);

// The current rate multiplier of division (0-based) for chain: its value for
// that division in the current state, 0.0 when its multiplier does not
// serve it.
QrlFlt DivisionRateMultiplier(int division, int chain);
