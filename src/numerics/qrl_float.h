// The floating-point type of every likelihood, probability, rate, branch
// length and parameter value.
#pragma once

using QrlFlt = double;
