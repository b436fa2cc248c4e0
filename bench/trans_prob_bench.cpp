// The eigen fill of transition probabilities for one branch, reference and
// the form chosen at start-up, at the orders of nucleotide (4 gamma
// categories), amino-acid (4 categories) and codon (one) models.
#include <benchmark/benchmark.h>

#include <vector>

#include "likelihood/eigen_prob_fill.h"
#include "numerics/random_numbers.h"

namespace {

void EigenFill(benchmark::State &state, EigenProbFill fill) {
    const int n = static_cast<int>(state.range(0)), categories = static_cast<int>(state.range(1));
    int seed = 7;
    std::vector<double> lambda(n), cijk(static_cast<size_t>(n) * n * n), P(static_cast<size_t>(categories) * n * n);
    for (double &x : lambda)
        x = -3.0 * DrawUniform(&seed);
    for (double &x : cijk)
        x = DrawUniform(&seed) - 0.5;
    std::vector<double> lengths(categories);
    for (int k = 0; k < categories; k++)
        lengths[k] = 0.05 * (k + 1);
    for (auto _ : state) {
        fill(P.data(), n, lambda.data(), cijk.data(), lengths.data(), categories);
        benchmark::DoNotOptimize(P.data());
        benchmark::ClobberMemory();
    }
}

void EigenFillReference(benchmark::State &state) { EigenFill(state, FillEigenProbsReference); }
void EigenFillChosen(benchmark::State &state) { EigenFill(state, fillEigenProbs); }

} // namespace

BENCHMARK(EigenFillReference)->Args({4, 4})->Args({20, 4})->Args({61, 1});
BENCHMARK(EigenFillChosen)->Args({4, 4})->Args({20, 4})->Args({61, 1});
