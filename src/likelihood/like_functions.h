// The choice of the five likelihood slots of every division, made once per
// run from the division's data type and model.
#pragma once

// 0, or 1 after "ERROR: Data should be one of these types!" for a division
// of an unknown data type (the divisions before it keep their slots).
int ChooseLikeFunctions();
