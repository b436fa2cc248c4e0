// In-place ascending sort of doubles.
#pragma once

void SortDoubleArray(double *values, int n);
