#include "numerics/distributions.h"

#include <cmath>
#include <cstdio>

#include "numerics/random_numbers.h"

namespace {

// Bounds on the iterative routines, far beyond what any convergent case
// needs, so that no argument can make them spin.
const int maxGammaTerms = 100000;
const int maxChiSquareSteps = 1000;

// Five-point Gauss-Legendre rule on [0, 1]; the weights carry 1 / (2 pi).
const double twoPi = 6.283185307179586;
const double bvnNodes[5] = {0.5 - 0.4530899229693320, 0.5 - 0.2692346550528415, 0.5,
                            0.5 + 0.2692346550528415, 0.5 + 0.4530899229693320};
const double bvnWeights[5] = {0.1184634425280945 / twoPi, 0.2393143352496832 / twoPi,
                              0.2844444444444444 / twoPi, 0.2393143352496832 / twoPi,
                              0.1184634425280945 / twoPi};

// exp that is 0 for arguments below -100.
double ExpOrZero(double x) { return (x < -100.0) ? 0.0 : std::exp(x); }

} // namespace

QrlFlt NormalQuantile(QrlFlt p) {
    const double a0 = -0.322232431088, a1 = -1.0, a2 = -0.342242088547, a3 = -0.0204231210245;
    const double a4 = -0.453642210148e-4;
    const double b0 = 0.0993484626060, b1 = 0.588581570495, b2 = 0.531103462366;
    const double b3 = 0.103537752850, b4 = 0.0038560700634;
    if (std::isnan(p))
        return -9999.0;
    const double p1 = (p < 0.5) ? p : 1.0 - p;
    if (p1 < 1e-20)
        return -9999.0;
    const double y = std::sqrt(std::log(1.0 / (p1 * p1)));
    const double z = y + ((((y * a4 + a3) * y + a2) * y + a1) * y + a0) /
                             ((((y * b4 + b3) * y + b2) * y + b1) * y + b0);
    return (p < 0.5) ? -z : z;
}

QrlFlt StandardNormalCdf(QrlFlt x) {
    const double p = 0.398942280444, q = 0.39990348504, r = 0.398942280385;
    const double a1 = 5.75885480458, a2 = 2.62433121679, a3 = 5.92885724438;
    const double b1 = -29.8213557807, b2 = 48.6959930692;
    const double c1 = -3.8052e-8, c2 = 3.98064794e-4, c3 = -0.151679116635, c4 = 4.8385912808;
    const double c5 = 0.742380924027, c6 = 3.99019417011;
    const double d1 = 1.00000615302, d2 = 1.98615381364, d3 = 5.29330324926, d4 = -15.1508972451;
    const double d5 = 30.789933034;
    if (x > 10.0)
        return 1.0;
    if (x < -10.0)
        return 0.0;
    const double z = std::fabs(x);
    const double y = 0.5 * z * z;
    double upper;
    if (z < 1.28)
        upper = 0.5 - z * (p - q * y / (y + a1 + b1 / (y + a2 + b2 / (y + a3))));
    else
        upper = r * std::exp(-y) /
                (z + c1 + d1 / (z + c2 + d2 / (z + c3 + d3 / (z + c4 + d4 / (z + c5 + d5 / (z + c6))))));
    return (x < 0.0) ? upper : 1.0 - upper;
}

QrlFlt BivariateNormalUpper(QrlFlt h, QrlFlt k, QrlFlt r) {
    const double h12 = (h * h + k * k) / 2.0;
    if (std::fabs(r) < 0.7) {
        double sum = 0.0;
        if (r != 0.0)
            for (int i = 0; i < 5; i++) {
                const double rx = r * bvnNodes[i];
                const double r1 = 1.0 - rx * rx;
                sum += bvnWeights[i] * ExpOrZero((rx * h * k - h12) / r1) / std::sqrt(r1);
            }
        return (1.0 - StandardNormalCdf(h)) * (1.0 - StandardNormalCdf(k)) + r * sum;
    }
    const double r2 = 1.0 - r * r;
    const double r3 = std::sqrt(r2);
    if (r < 0.0)
        k = -k;
    const double h3 = h * k;
    const double h7 = std::exp(-h3 / 2.0);
    double l = 0.0;
    if (std::fabs(r) != 1.0) {
        double h6 = std::fabs(h - k);
        const double h5 = h6 * h6 / 2.0;
        h6 = h6 / r3;
        const double aa = 0.5 - h3 / 8.0;
        const double ab = 3.0 - 2.0 * aa * h5;
        l = 0.13298076 * h6 * ab * (1.0 - StandardNormalCdf(h6)) -
            ExpOrZero(-h5 / r2) * (ab + aa * r2) * 0.053051647;
        for (int i = 0; i < 5; i++) {
            const double r1 = r3 * bvnNodes[i];
            const double rr = r1 * r1;
            const double s = std::sqrt(1.0 - rr);
            l -= bvnWeights[i] * ExpOrZero(-h5 / rr) *
                 (ExpOrZero(-h3 / (1.0 + s)) / s / h7 - 1.0 - aa * rr);
        }
    }
    if (r > 0.0)
        return l * r3 * h7 + 1.0 - StandardNormalCdf(std::fmax(h, k));
    if (h < k)
        return StandardNormalCdf(k) - StandardNormalCdf(h) - l * r3 * h7;
    return -l * r3 * h7;
}

QrlFlt BivariateNormalCdf(QrlFlt h, QrlFlt k, QrlFlt r) {
    return BivariateNormalUpper(h, k, r) + StandardNormalCdf(h) + StandardNormalCdf(k) - 1.0;
}

QrlFlt LogGamma(QrlFlt x) {
    // The shift below would take forever for a huge negative x.
    if (!(x > 0.0))
        return NAN;
    double f = 1.0;
    double z = x;
    if (x < 7.0) {
        f = x;
        z = x + 1.0;
        while (z < 7.0) {
            f *= z;
            z += 1.0;
        }
    }
    const double u = 1.0 / (z * z);
    return -std::log(f) + (z - 0.5) * std::log(z) - z + 0.918938533204673 +
           (((0.000793650793651 - 0.000595238095238 * u) * u - 0.002777777777778) * u +
            0.083333333333333) /
               z;
}

QrlFlt IncompleteGamma(QrlFlt x, QrlFlt alpha, QrlFlt lnGammaAlpha) {
    const double accurate = 1e-8, overflow = 1e30;
    if (!std::isfinite(x) || !std::isfinite(alpha) || !std::isfinite(lnGammaAlpha))
        return -1.0;
    if (x == 0.0)
        return 0.0;
    if (x < 0.0 || alpha <= 0.0)
        return -1.0;
    const double factor = std::exp(alpha * std::log(x) - x - lnGammaAlpha);
    if (x <= 1.0 || x < alpha) {
        double term = 1.0, sum = 1.0, rn = alpha;
        int steps = 0;
        do {
            if (++steps > maxGammaTerms)
                return -1.0;
            rn += 1.0;
            term *= x / rn;
            sum += term;
        } while (term > accurate);
        return sum * factor / alpha;
    }
    // An underflowed factor makes the result 1 whatever the fraction gives,
    // and from x near 1e120 on the fraction's terms overflow before it settles.
    if (factor == 0.0)
        return 1.0;
    double a = 1.0 - alpha, b = a + x + 1.0, c = 0.0;
    double pn[6] = {1.0, x, x + 1.0, x * b, 0.0, 0.0};
    double g = pn[2] / pn[3];
    for (int steps = 0; steps < maxGammaTerms; steps++) {
        a += 1.0;
        b += 2.0;
        c += 1.0;
        const double an = a * c;
        pn[4] = b * pn[2] - an * pn[0];
        pn[5] = b * pn[3] - an * pn[1];
        if (pn[5] != 0.0) {
            const double rn = pn[4] / pn[5];
            const double dif = std::fabs(g - rn);
            if (dif <= accurate && dif <= accurate * rn)
                return 1.0 - factor * g;
            g = rn;
        }
        for (int i = 0; i < 4; i++)
            pn[i] = pn[i + 2];
        if (std::fabs(pn[4]) >= overflow)
            for (int i = 0; i < 4; i++)
                pn[i] /= overflow;
    }
    return -1.0;
}

QrlFlt ChiSquareQuantile(QrlFlt p, QrlFlt v) {
    const double e = 0.5e-6, aa = 0.6931471805;
    if (!std::isfinite(p) || !std::isfinite(v))
        return -1.0;
    if (p < 0.000002 || p > 0.999998 || v <= 0.0)
        return -1.0;
    const double xx = v / 2.0;
    const double c = xx - 1.0;
    const double g = LogGamma(xx);
    double ch, a, q, p1, p2, t, x, b;

    if (v < -1.24 * std::log(p)) {
        ch = std::pow(p * xx * std::exp(g + xx * aa), 1.0 / xx);
        if (ch - e < 0.0)
            return ch;
    } else if (v <= 0.32) {
        ch = 0.4;
        a = std::log(1.0 - p);
        int steps = 0;
        do {
            if (++steps > maxChiSquareSteps)
                return -1.0;
            q = ch;
            p1 = 1.0 + ch * (4.67 + ch);
            p2 = ch * (6.73 + ch * (6.66 + ch));
            t = -0.5 + (4.67 + 2.0 * ch) / p1 - (6.73 + ch * (13.32 + 3.0 * ch)) / p2;
            ch -= (1.0 - std::exp(a + g + 0.5 * ch + c * aa) * p2 / p1) / t;
        } while (std::fabs(q / ch - 1.0) - 0.01 > 0.0);
    } else {
        x = NormalQuantile(p);
        p1 = 0.222222 / v;
        ch = v * std::pow(x * std::sqrt(p1) + 1.0 - p1, 3.0);
        if (ch > 2.2 * v + 6.0)
            ch = -2.0 * (std::log(1.0 - p) - c * std::log(0.5 * ch) + g);
    }

    for (int steps = 0; steps < maxChiSquareSteps; steps++) {
        q = ch;
        p1 = 0.5 * ch;
        t = IncompleteGamma(p1, xx, g);
        if (t < 0.0) {
            std::printf("\nerr IncompleteGamma");
            std::fflush(stdout);
            return -1.0;
        }
        p2 = p - t;
        t = p2 * std::exp(xx * aa + g + p1 - c * std::log(ch));
        b = t / ch;
        a = 0.5 * t - b * c;
        const double s1 = (210.0 + a * (140.0 + a * (105.0 + a * (84.0 + a * (70.0 + 60.0 * a))))) / 420.0;
        const double s2 = (420.0 + a * (735.0 + a * (966.0 + a * (1141.0 + 1278.0 * a)))) / 2520.0;
        const double s3 = (210.0 + a * (462.0 + a * (707.0 + 932.0 * a))) / 2520.0;
        const double s4 = (252.0 + a * (672.0 + 1182.0 * a) + c * (294.0 + a * (889.0 + 1740.0 * a))) / 5040.0;
        const double s5 = (84.0 + 264.0 * a + c * (175.0 + 606.0 * a)) / 2520.0;
        const double s6 = (120.0 + c * (346.0 + 127.0 * c)) / 5040.0;
        ch += t * (1.0 + 0.5 * t * s1 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))));
        if (!std::isfinite(ch))
            return -1.0;
        if (!(std::fabs(q / ch - 1.0) > e))
            return ch;
    }
    return -1.0;
}

QrlFlt GammaQuantile(QrlFlt p, QrlFlt alpha, QrlFlt beta) {
    return ChiSquareQuantile(p, 2.0 * alpha) / (2.0 * beta);
}

namespace {

// One term aa of the modified Lentz method: updates the running
// denominator d and numerator ratio c, keeping both away from 0, and
// returns the multiplicative correction to the fraction.
double LentzStep(double aa, double *c, double *d) {
    const double tiny = 1.0e-30;
    *d = 1.0 + aa * *d;
    if (std::fabs(*d) < tiny)
        *d = tiny;
    *c = 1.0 + aa / *c;
    if (std::fabs(*c) < tiny)
        *c = tiny;
    *d = 1.0 / *d;
    return *d * *c;
}

// The first iterations keep the classic bound and tolerance, so that every
// fraction that settles within them gives the value it always gave. Two
// large shapes slow the fraction down (about 500 iterations at 1e6, 2300 at
// 1e8); the longer run stops at a tighter tolerance because its corrections
// shrink so slowly that the classic one would leave 7e-8 behind.
const int classicIterations = 100;
const double classicTolerance = 3.0e-7;
const int extendedIterations = 1000000;
const double extendedTolerance = 1.0e-12;
// From this smaller shape on, the normal approximation with its skewness
// term is within 1e-9 (its error falls as 1 / shape), and the fraction
// would need ever more iterations.
const double normalApproximationShape = 1e8;
// Above this shape the classic prefactor's differences of log gammas lose
// digits (1e-7 at 1e8, values outside [0, 1] at 1e14) even where the
// fraction settles, so such cases always take the careful route.
const double classicShapeLimit = 1e7;

// Lentz evaluation of the fraction; *settled tells whether the last
// correction came within tolerance before maxIterations.
double BetaFraction(double a, double b, double x, int maxIterations, double tolerance, bool *settled) {
    const double tiny = 1.0e-30;
    const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < tiny)
        d = tiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= maxIterations; m++) {
        const int m2 = 2 * m;
        h *= LentzStep(m * (b - m) * x / ((qam + m2) * (a + m2)), &c, &d); // even term
        const double del = LentzStep(-(a + m) * (qab + m) * x / ((a + m2) * (qap + m2)), &c, &d);
        h *= del;
        if (std::fabs(del - 1.0) < tolerance) {
            *settled = true;
            return h;
        }
        // A term overflowed (a shape above about 1e154): nothing can settle now.
        if (std::isnan(h))
            break;
    }
    *settled = false;
    return h;
}

// ln Gamma(z) - ((z - 0.5) ln z - z + ln sqrt(2 pi)), the remainder of
// Stirling's formula; from 10 on its series is good to 1e-12.
double StirlingRemainder(double z) {
    const double lnSqrtTwoPi = 0.918938533204672742;
    if (z < 10.0)
        return LogGamma(z) - ((z - 0.5) * std::log(z) - z + lnSqrtTwoPi);
    const double u = 1.0 / (z * z);
    return (1.0 / 12.0 - u * (1.0 / 360.0 - u * (1.0 / 1260.0 - u / 1680.0))) / z;
}

// ln(x^a (1 - x)^b / B(a, b)) without the differences of huge log gammas,
// which cost about 1e-3 of the result at shapes of 1e12: relative to the
// mean mu = a / (a + b) the large terms cancel analytically.
double LogBetaPrefactor(double a, double b, double x) {
    const double lnTwoPi = 1.837877066409345484;
    const double s = a + b;
    const double mu = a / s, nu = b / s;
    const double dev = x - mu;
    return a * std::log1p(dev / mu) + b * std::log1p(-dev / nu) + 0.5 * (std::log(a * nu) - lnTwoPi) +
           StirlingRemainder(s) - StirlingRemainder(a) - StirlingRemainder(b);
}

// Normal approximation to I_x(a, b) with the first Edgeworth (skewness)
// term; its error is of the order 1 / min(a, b).
double NormalApproximationBeta(double a, double b, double x) {
    // Work on the side whose mean is below 0.5, where x - mean keeps its digits.
    if (a > b)
        return 1.0 - NormalApproximationBeta(b, a, 1.0 - x);
    const double r = a / b;
    const double mu = r / (1.0 + r), nu = 1.0 / (1.0 + r);
    // Variance mu nu / (a + b + 1), written so that a + b cannot overflow.
    const double sd = std::sqrt(mu * nu / b / (1.0 + r + 1.0 / b));
    if (!(sd > 0.0))
        return (x < mu) ? 0.0 : (x > mu) ? 1.0 : 0.5;
    const double z = (x - mu) / sd;
    const double skew = 2.0 * (nu - mu) * std::sqrt(1.0 / a + 1.0 / b);
    const double phi = 0.398942280401432678 * std::exp(-0.5 * z * z);
    const double f = 0.5 * std::erfc(-z * 0.707106781186547524) - phi * skew / 6.0 * (z * z - 1.0);
    return std::fmin(1.0, std::fmax(0.0, f));
}

// I_x(a, b) where the classic evaluation gave no value.
double LargeShapeIncompleteBeta(double a, double b, double x) {
    if (std::fmin(a, b) < normalApproximationShape) {
        const bool lower = x < (a + 1.0) / (a + b + 2.0);
        bool settled = false;
        const double cf = lower ? BetaFraction(a, b, x, extendedIterations, extendedTolerance, &settled)
                                : BetaFraction(b, a, 1.0 - x, extendedIterations, extendedTolerance, &settled);
        if (settled) {
            const double bt = std::exp(LogBetaPrefactor(a, b, x));
            return lower ? bt * cf / a : 1.0 - bt * cf / b;
        }
    }
    return NormalApproximationBeta(a, b, x);
}

} // namespace

QrlFlt BetaCf(QrlFlt a, QrlFlt b, QrlFlt x) {
    bool settled = false;
    double h = BetaFraction(a, b, x, classicIterations, classicTolerance, &settled);
    if (!settled)
        h = BetaFraction(a, b, x, extendedIterations, extendedTolerance, &settled);
    return settled ? h : NAN;
}

QrlFlt IncompleteBetaFunction(QrlFlt a, QrlFlt b, QrlFlt x) {
    // The negated test also catches a NaN x; shapes that are not finite
    // positive numbers cannot give a value either.
    if (!(x >= 0.0 && x <= 1.0) || !(a > 0.0) || !(b > 0.0) || std::isinf(a) || std::isinf(b)) {
        std::printf("Error in IncompleteBetaFunction.\n");
        std::fflush(stdout);
        FatalError();
    }
    double bt = 0.0;
    if (x != 0.0 && x != 1.0)
        bt = std::exp(LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) +
                      b * std::log(1.0 - x));
    const bool lower = x < (a + 1.0) / (a + b + 2.0);
    bool settled = false;
    const double cf = lower ? BetaFraction(a, b, x, classicIterations, classicTolerance, &settled)
                            : BetaFraction(b, a, 1.0 - x, classicIterations, classicTolerance, &settled);
    // A prefactor that is not finite comes from log gammas overflowing at
    // shapes near the largest double.
    if (settled && std::isfinite(bt) && std::fmax(a, b) <= classicShapeLimit)
        return lower ? bt * cf / a : 1.0 - bt * cf / b;
    return LargeShapeIncompleteBeta(a, b, x);
}

QrlFlt FindBetaQuantile(QrlFlt alpha, QrlFlt beta, QrlFlt p) {
    double x = 0.5, step = 0.25;
    int direction = (IncompleteBetaFunction(alpha, beta, 0.5) > p) ? -1 : 1;
    int turns = 0, moves = 0;
    for (;;) {
        const double f = IncompleteBetaFunction(alpha, beta, x);
        if (f == p)
            break;
        const int wanted = (f > p) ? -1 : 1;
        const bool turning = (wanted != direction);
        if (turning) {
            turns++;
            direction = wanted;
        }
        // The move must stay strictly inside (0, 1); a turn also halves the
        // step once more, so the search closes in on the crossing.
        while (direction < 0 ? !(x - step > 0.0) : !(x + step < 1.0))
            step /= 2.0;
        if (turning)
            step /= 2.0;
        x += direction * step;
        if (moves > 1000 || turns > 20)
            break;
        moves++;
    }
    return x;
}
