// Eigen decomposition of a reversible rate matrix and the transition
// probabilities built from it, at the orders of nucleotide (4), amino-acid
// (20) and codon (61) models.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numerics/eigen_system.h"
#include "numerics/random_numbers.h"

namespace {

// A GTR-like matrix: random exchangeabilities and frequencies, mean rate 1.
std::vector<double> ReversibleRateMatrix(int n, int seed) {
    // The frequencies pi start at 0.2 or more, so none ends up near zero once they are divided by
    // their sum.
    std::vector<double> s(n * n), pi(n), q(n * n, 0.0);
    double piSum = 0.0;
    for (int i = 0; i < n; i++) {
        pi[i] = 0.2 + DrawUniform(&seed);
        piSum += pi[i];
    }
    for (int i = 0; i < n; i++)
        pi[i] /= piSum;
    // The exchangeabilities are symmetric, so with q[i][j] = s[i][j] * pi[j] the flow pi[i] *
    // q[i][j] equals pi[j] * q[j][i]. That balance makes the matrix reversible and its eigenvalues
    // real.
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            s[i * n + j] = s[j * n + i] = 0.1 + 3.0 * DrawUniform(&seed);
    double mean = 0.0;
    for (int i = 0; i < n; i++) {
        double row = 0.0;
        for (int j = 0; j < n; j++)
            if (j != i) {
                q[i * n + j] = s[i * n + j] * pi[j];
                row += q[i * n + j];
            }
        // The diagonal makes the row sum to zero. Weighting each row's total by pi[i] gives the
        // mean rate by which the whole matrix is divided below.
        q[i * n + i] = -row;
        mean += pi[i] * row;
    }
    for (double &x : q)
        x /= mean;
    return q;
}

// Owns the five pointer matrices and frees them in the destructor, so an instance must not be
// copied.
struct EigenWork {
    int n;
    std::vector<double> q, wr, wi;
    double **a, **evec, **invEvec;
    Complex **cEvec, **cInvEvec;
    explicit EigenWork(int order)
        : n(order), q(ReversibleRateMatrix(order, 4321)), wr(order), wi(order), a(psdmatrix(order)),
          evec(psdmatrix(order)), invEvec(psdmatrix(order)), cEvec(pscmatrix(order)),
          cInvEvec(pscmatrix(order)) {}
    ~EigenWork() {
        FreeSquareMatrix(a);
        FreeSquareMatrix(evec);
        FreeSquareMatrix(invEvec);
        FreeSquareMatrix(cEvec);
        FreeSquareMatrix(cInvEvec);
    }
    // Copies q into a on each call, so that every decomposition starts from the same matrix
    // whatever the previous one left in a. The copy is part of the measured time.
    int Decompose() {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                a[i][j] = q[i * n + j];
        return EigenDecompose(n, a, wr.data(), wi.data(), evec, invEvec, cEvec, cInvEvec);
    }
};

void BM_EigenDecompose(benchmark::State &state) {
    EigenWork w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const int r = w.Decompose();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(w.evec[0][0]);
    }
}
BENCHMARK(BM_EigenDecompose)->Arg(4)->Arg(20)->Arg(61);

// P(t) = V diag(exp(lambda t)) V^-1 for one branch length.
void BM_TransitionMatrix(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    EigenWork w(n);
    // Done once, outside the timed loop: only the exponentials and the matrix product are
    // measured.
    w.Decompose();
    std::vector<double> p(n * n), e(n);
    double t = 0.1;
    for (auto _ : state) {
        for (int k = 0; k < n; k++)
            e[k] = std::exp(w.wr[k] * t);
        // Row by row, the inner loop running along rows of V^-1 so that
        // it vectorises.
        for (int i = 0; i < n; i++) {
            double *row = &p[i * n];
            for (int j = 0; j < n; j++)
                row[j] = 0.0;
            for (int k = 0; k < n; k++) {
                // The real parts in wr and evec are enough, because a reversible matrix has no
                // complex eigenvalues.
                const double vk = w.evec[i][k] * e[k];
                const double *inv = w.invEvec[k];
                for (int j = 0; j < n; j++)
                    row[j] += vk * inv[j];
            }
        }
        benchmark::DoNotOptimize(p.data());
        benchmark::ClobberMemory();
        // A slightly different t each time keeps the exponentials from being moved out of the
        // loop. After a million iterations t has only gone from 0.1 to 0.101.
        t += 1e-9;
    }
}
BENCHMARK(BM_TransitionMatrix)->Arg(4)->Arg(20)->Arg(61);

} // namespace
