// What the sampler tests read from a run: the columns of a parameter file,
// and the Monte Carlo standard error of a mean from the effective sample
// size of an autocorrelated series.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace samplestats {

struct ParamTable {
    std::vector<std::string> names;          // header columns
    std::vector<std::vector<double>> rows;   // one per sample line
    // The column of that name, from row `skip` on; empty when absent.
    std::vector<double> Column(const std::string &name, size_t skip = 0) const;
};

// Reads a parameter file: "[" lines skipped, the last header line read, each
// row split on tabs. Appended runs keep the rows of every run.
ParamTable ReadParamFile(const std::string &path);

double Mean(const std::vector<double> &x);
double Variance(const std::vector<double> &x); // divided by n - 1

// Effective sample size by the initial monotone positive sequence of
// autocorrelations (Geyer 1992); at most x.size().
double EffectiveSampleSize(const std::vector<double> &x);

// Standard error of the mean of x from its effective sample size.
double McseOfMean(const std::vector<double> &x);

// The series (x - mean(x))^2, whose mean estimates the variance.
std::vector<double> SquaredDeviations(const std::vector<double> &x);

// Passes when mean(x) lies within k standard errors of expected; the
// message names the statistic, the mean, the error and the ESS.
testing::AssertionResult MeanWithinMcse(const std::vector<double> &x, double expected, const std::string &what,
                                        double k = 4.0);

// 1 in the test suite; the full sampler checks under tools/ raise it
// through QUORLIN_SAMPLER_SCALE to run longer chains and more cases.
int SamplerScale();

} // namespace samplestats
