// The model parameters of the partition in force: which parameter of each
// kind every division uses.
#pragma once

#include "model/division_model.h"
#include "model/link_table.h"

// Row = ParamKind, column = 0-based division. -1: the kind does not apply
// to the division (or a rate multiplier serves it alone); a positive
// number: the parameter it uses, equal numbers in a row being one shared
// parameter. Numbers run 1 to N without gaps in the order they first
// appear row by row. Columns from numActiveDivisions on hold -1.
extern int paramNumbers[NUM_PARAM_KINDS][MAX_DIVISIONS];

// Fills paramNumbers from the sameness rules and the link table.
// Returns 0.
int AssignParamNumbers();
