// Constraint, a clade that trees must keep with its prior weight, and
// Calibrate, the ages of taxa and constrained clades.
#pragma once

// Log weight given to a constraint of probability 0.
constexpr double IMPOSSIBLE_LN_PRIOR = -1000000.0;

int DoConstraint();
int DoConstraintParm(const char *parmName, const char *token);
int DoCalibrate();
int DoCalibrateParm(const char *parmName, const char *token);
