/*
 * Holds the shared link numbers and their counter; after a reset every number is 0.
 */
#include "model/link_table.h"

// Indexed by ParamKind, so the names must keep the order of that enum, null entries included.
const char *const paramKindLinkNames[NUM_PARAM_KINDS] = {
    "Tratio",         "Revmat",         "Omega",          "Statefreq",
    "Shape",          "Pinvar",         "Correlation",    "Switchrates",
    "Ratemultiplier", "Topology",       "Brlens",         "Speciationrate",
    "Extinctionrate", "Theta",          "Aamodel",        nullptr,
    nullptr,          "Growthrate",
};

int linkTable[NUM_PARAM_KINDS][MAX_DIVISIONS];
int linkCounter;

int ResetLinkTable() {
    for (auto &row : linkTable)
        for (int &number : row)
            number = 0;
    linkCounter = 0;
    return 0;
}
