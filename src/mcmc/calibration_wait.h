// The calibration-wait prior of a division as a code: the one reading of
// its word for the run's refusals, the starting trees and the moves.
#pragma once

// ORDER MATTERS: code k + 1 is word k of the Calwaitpr value list.
enum CalwaitCode : int { CALWAIT_NOT_SET, CALWAIT_UNIFORM, CALWAIT_EXPONENTIAL, CALWAIT_FIXED };

// The prior of division (0-based); CALWAIT_NOT_SET before the first
// Prset Calwaitpr.
int CalwaitCodeOf(int division);

// With Calwaitpr=Fixed(x) the waiting time of a calibrated tree is x: every
// starting tree of such a division gets calRate 1/x, its depths scaled so
// that every age (depth / calRate) holds, and its branch lengths from them.
void FitFixedCalibrationWaits();
