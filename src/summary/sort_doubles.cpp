#include "summary/sort_doubles.h"

#include <algorithm>

// A quicksort pivoting on the middle value takes quadratic time on a column
// that rises and then falls, as a parameter may over a burn-in; the library
// sort gives the same order in n log n steps whatever the order of values.
void SortDoubleArray(double *values, int n) {
    if (n > 1)
        std::sort(values, values + n);
}
