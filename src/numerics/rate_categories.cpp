#include "numerics/rate_categories.h"

#include <cmath>
#include <cstdio>

int GammaCategoryRates(QrlFlt *rates, QrlFlt alpha, QrlFlt beta, int K, int useMedian) {
    if (K < 1 || K > maxRateCategories) {
        std::printf("   GammaCategoryRates: %d categories (1 to %d allowed)\n", K, maxRateCategories);
        std::fflush(stdout);
        return 1;
    }
    const double factor = K * alpha / beta;
    if (K == 1) {
        rates[0] = alpha / beta;
        return 0;
    }
    bool failed = false;
    if (useMedian != 0) {
        double sum = 0.0;
        for (int i = 0; i < K; i++) {
            const double chi = ChiSquareQuantile((2.0 * i + 1.0) / (2.0 * K), 2.0 * alpha);
            if (chi < 0.0)
                failed = true;
            rates[i] = chi / (2.0 * beta);
            sum += rates[i];
        }
        // For a tiny shape the medians below the top one underflow to 0 and
        // the sum can be subnormal or 0, where factor / sum overflows and
        // 0 x inf gives NaN: then scale each ratio, and for a sum of 0 take
        // the limit, the whole mean on the last category (as the means do).
        const double scale = factor / sum;
        if (!failed)
            for (int i = 0; i < K; i++) {
                if (std::isfinite(scale))
                    rates[i] *= scale;
                else if (sum > 0.0)
                    rates[i] = factor * (rates[i] / sum);
                else
                    rates[i] = (i == K - 1) ? factor : 0.0;
            }
    } else {
        double freq[maxRateCategories];
        const double lnGammaAlpha1 = LogGamma(alpha + 1.0);
        for (int i = 0; i < K - 1; i++) {
            const double chi = ChiSquareQuantile((i + 1.0) / K, 2.0 * alpha);
            const double cut = chi / (2.0 * beta);
            freq[i] = (chi < 0.0) ? -1.0 : IncompleteGamma(beta * cut, alpha + 1.0, lnGammaAlpha1);
            if (freq[i] < 0.0)
                failed = true;
        }
        freq[K - 1] = 1.0;
        for (int i = K - 1; i >= 1; i--)
            rates[i] = factor * (freq[i] - freq[i - 1]);
        rates[0] = factor * freq[0];
    }
    if (failed) {
        std::printf("   GammaCategoryRates: no categories for shape %g, rate %g\n", alpha, beta);
        std::fflush(stdout);
        return 1;
    }
    return 0;
}

void BetaCategoryValues(QrlFlt alpha, QrlFlt beta, QrlFlt *values, int K) {
    double q = 1.0 / (2.0 * K);
    for (int i = 0; i < K; i++) {
        values[i] = FindBetaQuantile(alpha, beta, q);
        q += 1.0 / K;
    }
}

int AdgammaCategoryMatrix(QrlFlt *M, QrlFlt rho, int K) {
    if (K < 1 || K > maxRateCategories) {
        std::printf("   AdgammaCategoryMatrix: %d categories (1 to %d allowed)\n", K,
                    maxRateCategories);
        std::fflush(stdout);
        return 1;
    }
    double upper[maxRateCategories];
    for (int i = 0; i < K - 1; i++)
        upper[i] = NormalQuantile((i + 1.0) / K);
    upper[K - 1] = 20.0; // the open end of the last category

    for (int i = 0; i < K; i++)
        for (int j = 0; j < K; j++)
            M[i * K + j] = BivariateNormalCdf(upper[i], upper[j], rho);

    // Inclusion-exclusion from the bottom-right corner, anti-diagonal by
    // anti-diagonal, so every cell still sees cumulative neighbours.
    for (int diag = 2 * (K - 1); diag >= 0; diag--)
        for (int i = 0; i < K; i++) {
            const int j = diag - i;
            if (j < 0 || j >= K)
                continue;
            double y = 0.0;
            if (i > 0)
                y -= M[(i - 1) * K + j];
            if (j > 0)
                y -= M[i * K + j - 1];
            if (i > 0 && j > 0)
                y += M[(i - 1) * K + j - 1];
            M[i * K + j] = K * (M[i * K + j] + y);
        }

    for (int i = 0; i < K; i++) {
        double sum = 0.0;
        for (int j = 0; j < K; j++) {
            double &cell = M[i * K + j];
            if (!(cell >= 0.0))
                cell = 0.0;
            sum += cell;
        }
        for (int j = 0; j < K; j++)
            M[i * K + j] = (sum > 0.0) ? M[i * K + j] / sum : 1.0 / K;
    }
    return 0;
}
