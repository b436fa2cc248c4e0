// The numerical routines: linear algebra, the eigen system, distribution
// functions, discrete rate categories and random numbers. The subsystem's
// globals (balanceLow, balanceHigh) are declared in eigen_system.h.
#pragma once

#include "numerics/distributions.h"
#include "numerics/eigen_system.h"
#include "numerics/linear_algebra.h"
#include "numerics/random_numbers.h"
#include "numerics/rate_categories.h"
