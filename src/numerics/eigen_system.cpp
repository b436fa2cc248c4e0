/*
 * Finds the eigenvalues and right eigenvectors of a real square matrix, then inverts the matrix of
 * vectors. EigenDecompose calls ComputeEigenSystem, which screens input and results for overflow
 * around EigenRealGeneral, the chain of balancing, Hessenberg reduction, accumulation, QR
 * iteration and unbalancing. The order of that chain is fixed, because each stage reads what
 * earlier ones left in shared arrays: multipliers below the subdiagonal of a, exchange rows in
 * iwork, exchange indices and factors in scale. The bounds of the balanced block travel through
 * two globals, so one decomposition must finish before another begins.
 */
#include "numerics/eigen_system.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "interpreter/output.h"
#include "numerics/random_numbers.h"

// Zero-based and inclusive at both ends; EigenRealGeneral rewrites both on every call.
int balanceLow = 0;
int balanceHigh = 0;

namespace {

// Exchanges rows i and k of z over its first m columns.
void SwapRows(double **z, int i, int k, int m) {
    for (int j = 0; j < m; j++) {
        const double s = z[i][j];
        z[i][j] = z[k][j];
        z[k][j] = s;
    }
}

// Exchange step of the balancing: row and column j trade places with m.
void SwapRowCol(double **a, int n, int j, int m, int k, int l, double *scale) {
    // The partner is recorded even when nothing moves, because UnbalanceVectors compares scale[i]
    // with i to decide whether to swap.
    scale[m] = j;
    if (j == m)
        return;
    // Rows below l already hold zeros in columns j and m, so the column exchange can stop at l.
    // For the same reason the row exchange can start at column k.
    for (int i = 0; i <= l; i++) {
        const double f = a[i][j];
        a[i][j] = a[i][m];
        a[i][m] = f;
    }
    for (int i = k; i < n; i++) {
        const double f = a[j][i];
        a[j][i] = a[m][i];
        a[m][i] = f;
    }
}

} // namespace

// Unlike std::copysign, a b of -0.0 counts as positive. HessenbergQR relies on the sign choice to
// add numbers of like sign and so avoid cancellation.
double CopySign(double a, double b) { return (b >= 0.0) ? std::fabs(a) : -std::fabs(a); }

// For (1 + 2i) / (3 + 4i) the scale is 7, the scaled divisor has squared length 25/49, and the
// result is 0.44 + 0.08i. c and d must not both be zero, or the scaling divides by zero.
void ComplexDivideParts(double a, double b, double c, double d, double *re, double *im) {
    // After this division |cs| + |ds| is 1, so cs * cs + ds * ds lies between 0.5 and 1 and the
    // squares cannot overflow.
    double s = std::fabs(c) + std::fabs(d);
    const double as = a / s, bs = b / s, cs = c / s, ds = d / s;
    s = cs * cs + ds * ds;
    *re = (as * cs + bs * ds) / s;
    *im = (bs * cs - as * ds) / s;
}

// Permutes and scales a in place by a similarity, which leaves the eigenvalues unchanged. Outside
// low..high the matrix ends up triangular and scale[i] is the index of an exchange partner; inside
// a block of several rows scale[i] is a power of two. UnbalanceVectors needs both kinds to map the
// vectors back.
void BalanceMatrix(int n, double **a, int *low, int *high, double *scale) {
    const double radix = 2.0;
    const double b2 = radix * radix;
    int k = 0;
    int l = n - 1;

    // Rows isolating an eigenvalue go to the bottom; the search starts again
    // from the new last row after every exchange.
    for (int j = l; j >= 0;) {
        // Row j isolates an eigenvalue when its off-diagonal entries in columns 0 to l are all
        // exactly zero; a[j][j] is then a root.
        bool isolating = true;
        for (int i = 0; i <= l; i++)
            if (i != j && a[j][i] != 0.0) {
                isolating = false;
                break;
            }
        if (!isolating) {
            j--;
            continue;
        }
        SwapRowCol(a, n, j, l, k, l, scale);
        // Exchanges alone have made the whole matrix triangular. scale[0] then holds an exchange
        // index, not a factor, which is why UnbalanceVectors skips the scaling when low equals
        // high.
        if (l == 0) {
            *low = k;
            *high = l;
            return;
        }
        l--;
        j = l;
    }

    // Columns isolating an eigenvalue go to the left.
    for (int j = k; j <= l;) {
        bool isolating = true;
        for (int i = k; i <= l; i++)
            if (i != j && a[i][j] != 0.0) {
                isolating = false;
                break;
            }
        if (!isolating) {
            j++;
            continue;
        }
        SwapRowCol(a, n, j, k, k, l, scale);
        k++;
        j = k;
    }

    for (int i = k; i <= l; i++)
        scale[i] = 1.0;
    // Sweeps repeat until no row changes. The factors are powers of two, so the scaling alters
    // exponents and adds no rounding error while values stay in range.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = k; i <= l; i++) {
            double c = 0.0, r = 0.0;
            for (int j = k; j <= l; j++) {
                if (j == i)
                    continue;
                c += std::fabs(a[j][i]);
                r += std::fabs(a[i][j]);
            }
            // Zero (underflow) or non-finite sums would never settle.
            if (c == 0.0 || r == 0.0 || !std::isfinite(c) || !std::isfinite(r))
                continue;
            // Looks for the f that brings column sum c and row sum r together. With c = 1 and r =
            // 64, g is 32 and the first loop runs three times, giving f = 8 and c = 64; the column
            // then sums to 1 * 8 and the row to 64 / 8.
            double g = r / radix;
            double f = 1.0;
            const double s = c + r;
            while (c < g) {
                f *= radix;
                // The column gains f while the row loses it, so their ratio moves by the square of
                // the radix.
                c *= b2;
            }
            g = r * radix;
            while (c >= g) {
                f /= radix;
                c /= b2;
            }
            // c already carries f squared here, so (c + r) / f is the new sum of both norms. In
            // the example it is 16 against 65. Demanding a cut of more than 5% keeps the sweeps
            // from going on for negligible gains.
            if ((c + r) / f < 0.95 * s) {
                g = 1.0 / f;
                scale[i] *= f;
                changed = true;
                // The row is divided and the column multiplied by the same f, which keeps this a
                // similarity. The row extends right to n - 1 and the column up to row 0, as those
                // entries outside the block are coupled to it too.
                for (int j = k; j < n; j++)
                    a[i][j] *= g;
                for (int j = 0; j <= l; j++)
                    a[j][i] *= f;
            }
        }
    }
    *low = k;
    *high = l;
}

// Gaussian elimination with row pivoting, done as a similarity. The multipliers stay in a below
// the subdiagonal and the pivot rows in iwork[low + 1 .. high - 1], where AccumulateTransforms
// picks them up.
void ReduceToHessenberg(int n, int low, int high, double **a, int *iwork) {
    for (int m = low + 1; m <= high - 1; m++) {
        const int mm1 = m - 1;
        double x = 0.0;
        int i = m;
        // Taking the largest entry of the column as pivot keeps every multiplier at most 1 in
        // magnitude.
        for (int j = m; j <= high; j++)
            if (std::fabs(a[j][mm1]) > std::fabs(x)) {
                x = a[j][mm1];
                i = j;
            }
        iwork[m] = i;
        if (i != m) {
            // The exchange starts at column mm1, so multipliers stored further left stay where
            // they were written. AccumulateTransforms counts on that when it replays the
            // exchanges.
            for (int j = mm1; j < n; j++) {
                const double y = a[i][j];
                a[i][j] = a[m][j];
                a[m][j] = y;
            }
            for (int j = 0; j <= high; j++) {
                const double y = a[j][i];
                a[j][i] = a[j][m];
                a[j][m] = y;
            }
        }
        // The column is already zero below the diagonal; iwork[m] equals m and there is nothing to
        // eliminate.
        if (x == 0.0)
            continue;
        for (i = m + 1; i <= high; i++) {
            double y = a[i][mm1];
            if (y == 0.0)
                continue;
            y /= x;
            // The multiplier takes the place of the entry that has just become zero.
            a[i][mm1] = y;
            for (int j = m; j < n; j++)
                a[i][j] -= y * a[m][j];
            // Subtracting y times row m from row i must be matched by adding y times column i to
            // column m, or the eigenvalues would change.
            for (int j = 0; j <= high; j++)
                a[j][m] += y * a[j][i];
        }
    }
}

// Builds in z the product of the exchanges and eliminations of ReduceToHessenberg, working from
// the last one back. It must run before HessenbergQR, which overwrites some of the stored
// multipliers.
void AccumulateTransforms(int n, int low, int high, double **a, const int *iwork, double **z) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            z[i][j] = (i == j) ? 1.0 : 0.0;
    for (int mp = high - 1; mp >= low + 1; mp--) {
        for (int i = mp + 1; i <= high; i++)
            z[i][mp] = a[i][mp - 1];
        const int i = iwork[mp];
        if (i == mp)
            continue;
        // From column mp on, row mp is still a unit row at this point. Moving row i into it and
        // making row i the unit row is therefore a full exchange.
        for (int j = mp; j <= high; j++) {
            z[mp][j] = z[i][j];
            z[i][j] = 0.0;
        }
        z[i][mp] = 1.0;
    }
}

namespace {

// The first base x 0.01^k (k = 1, 2, ...) that adds nothing to base: the
// divisor that replaces a zero one, just below the resolution of base.
double NegligibleAgainst(double base) {
    // For base 1 the loop stops near 1e-16, the first of the values that leaves 1 unchanged. base
    // must be positive, since 0 would return 0 and the caller would divide by it.
    double t = base;
    do
        t = 0.01 * t;
    while (base + t > base);
    return t;
}

// Back-substitution for the vectors of the quasi-triangular form, then the
// transformation back to the vectors of the Hessenberg input.
void BackSubstitute(int n, int low, int high, double norm, double **h, const double *wr,
                    const double *wi, double **z) {
    double p, q, r = 0.0, s = 0.0, t, w, x, y, zz = 0.0;
    // Each vector is written over its own column of h, or over two columns for a complex pair.
    // Going from the last column to the first leaves the entries still needed for the remaining
    // vectors untouched.
    for (int en = n - 1; en >= 0; en--) {
        p = wr[en];
        q = wi[en];
        const int na = en - 1;
        // A complex pair is solved once, at its second row, where wi is negative. Its first row,
        // with wi positive, matches neither branch.
        if (q == 0.0) {
            // Real vector.
            int m = en;
            // An eigenvector is free up to a factor, so its last component is set to 1 and the
            // rows above are solved upwards from there.
            h[en][en] = 1.0;
            for (int i = en - 1; i >= 0; i--) {
                w = h[i][i] - p;
                r = 0.0;
                for (int j = m; j <= en; j++)
                    r += h[i][j] * h[j][en];
                // This is the lower row of a 2 by 2 block and cannot be solved alone. Its diagonal
                // and right-hand side wait in zz and s for the next pass, and m stays put because
                // the component is still unknown.
                if (wi[i] < 0.0) {
                    zz = w;
                    s = r;
                    continue;
                }
                m = i;
                if (wi[i] == 0.0) {
                    t = w;
                    if (t == 0.0) // a repeated root
                        t = NegligibleAgainst(norm);
                    h[i][en] = -r / t;
                } else {
                    // Solves the pair of equations w u + x v = -r and y u + zz v = -s by Cramer's
                    // rule. The determinant q is at least wi[i] squared, which is not zero for a
                    // complex block.
                    x = h[i][i + 1];
                    y = h[i + 1][i];
                    q = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i];
                    t = (x * s - zz * r) / q;
                    h[i][en] = t;
                    // The second component comes from whichever equation has the larger
                    // coefficient, to limit rounding error.
                    if (std::fabs(x) > std::fabs(zz))
                        h[i + 1][en] = (-r - w * t) / x;
                    else
                        h[i + 1][en] = (-s - y * t) / zz;
                }
                // Once a component is so large that adding its reciprocal changes nothing, about
                // 1e8, the part of the vector found so far is divided by it. This holds off
                // overflow, and the direction of the vector is unaffected.
                t = std::fabs(h[i][en]);
                if (t == 0.0)
                    continue;
                const double tst1 = t;
                const double tst2 = tst1 + 1.0 / tst1;
                if (tst2 > tst1)
                    continue;
                for (int j = i; j <= en; j++)
                    h[j][en] /= t;
            }
        } else if (q < 0.0) {
            // Complex vector; its last component is chosen imaginary so that
            // the vector matrix stays triangular.
            int m = na;
            // Columns na and en receive the real and imaginary parts of the vector for p - iq, the
            // root with positive imaginary part since q is negative here. The component at na is
            // solved from the row with the larger off-diagonal entry.
            if (std::fabs(h[en][na]) > std::fabs(h[na][en])) {
                h[na][na] = q / h[en][na];
                h[na][en] = -(h[en][en] - p) / h[en][na];
            } else {
                ComplexDivideParts(0.0, -h[na][en], h[na][na] - p, q, &h[na][na], &h[na][en]);
            }
            h[en][na] = 0.0;
            h[en][en] = 1.0;
            for (int i = na - 1; i >= 0; i--) {
                w = h[i][i] - p;
                double ra = 0.0, sa = 0.0;
                for (int j = m; j <= en; j++) {
                    ra += h[i][j] * h[j][na];
                    sa += h[i][j] * h[j][en];
                }
                if (wi[i] < 0.0) {
                    zz = w;
                    r = ra;
                    s = sa;
                    continue;
                }
                m = i;
                if (wi[i] == 0.0) {
                    ComplexDivideParts(-ra, -sa, w, q, &h[i][na], &h[i][en]);
                } else {
                    x = h[i][i + 1];
                    y = h[i + 1][i];
                    // vr + i vi is the determinant of the 2 by 2 complex system. It vanishes when
                    // this block has the same pair of roots as the vector being solved, and a
                    // negligible divisor then stands in for zero.
                    double vr = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i] - q * q;
                    const double vi = (wr[i] - p) * 2.0 * q;
                    if (vr == 0.0 && vi == 0.0)
                        vr = NegligibleAgainst(norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) +
                                                       std::fabs(y) + std::fabs(zz)));
                    ComplexDivideParts(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi,
                                       &h[i][na], &h[i][en]);
                    // As in the real case, the divisor for the second component is the larger
                    // coefficient, here x against zz + iq.
                    if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
                        h[i + 1][na] = (-ra - w * h[i][na] + q * h[i][en]) / x;
                        h[i + 1][en] = (-sa - w * h[i][en] - q * h[i][na]) / x;
                    } else {
                        ComplexDivideParts(-r - y * h[i][na], -s - y * h[i][en], zz, q,
                                           &h[i + 1][na], &h[i + 1][en]);
                    }
                }
                t = std::fmax(std::fabs(h[i][na]), std::fabs(h[i][en]));
                if (t == 0.0)
                    continue;
                const double tst1 = t;
                const double tst2 = tst1 + 1.0 / tst1;
                if (tst2 > tst1)
                    continue;
                for (int j = i; j <= en; j++) {
                    h[j][na] /= t;
                    h[j][en] /= t;
                }
            }
        }
    }

    // Vectors of the roots isolated by the balancing.
    for (int i = 0; i < n; i++) {
        // The reduction and the QR steps accumulated in z acted only within low..high, so these
        // rows take their components directly from the triangular solution.
        if (i >= low && i <= high)
            continue;
        for (int j = i; j < n; j++)
            z[i][j] = h[i][j];
    }
    // Back to the vectors of the full matrix.
    for (int j = n - 1; j >= low; j--) {
        // Column j of the product needs columns of z up to j at most. Running j downwards means
        // those have not been overwritten, so no second matrix is needed.
        const int m = (j < high) ? j : high;
        for (int i = low; i <= high; i++) {
            double sum = 0.0;
            for (int k = low; k <= m; k++)
                sum += z[i][k] * h[k][j];
            z[i][j] = sum;
        }
    }
}

} // namespace

// Double-shift QR iteration that splits off one or two roots at a time from the bottom of the
// block. h is destroyed, and z enters with the accumulated transforms and leaves with the vectors.
// A failure index is at least low + 2, because smaller blocks split without a step, so it cannot
// be confused with the 0 of success.
int HessenbergQR(int n, int low, int high, double **h, double *wr, double *wi, double **z) {
    double norm = 0.0;
    int k = 0;
    for (int i = 0; i < n; i++) {
        // The sum starts at the subdiagonal so that the multipliers stored below it do not count.
        for (int j = k; j < n; j++)
            norm += std::fabs(h[i][j]);
        k = i;
        if (i < low || i > high) {
            wr[i] = h[i][i];
            wi[i] = 0.0;
        }
    }

    int en = high;
    // t collects the exceptional shifts taken off the diagonal; each accepted root has it added
    // back.
    double t = 0.0;
    // The budget is shared by all the roots, while its counts the steps spent on the current one.
    int itn = 30 * n;
    double p = 0.0, q = 0.0, r = 0.0, s, w, x, y, zz;
    while (en >= low) {
        int its = 0;
        const int na = en - 1;
        const int enm2 = na - 1;
        for (;;) {
            // A single small subdiagonal element splits the matrix.
            int l;
            for (l = en; l > low; l--) {
                s = std::fabs(h[l - 1][l - 1]) + std::fabs(h[l][l]);
                if (s == 0.0)
                    s = norm;
                // The element is negligible when adding it to its diagonal neighbours changes
                // nothing in rounding. Rearranging this comparison algebraically would turn it
                // into a test for exact zero. If nothing splits, l ends at low.
                if (s + std::fabs(h[l][l - 1]) == s)
                    break;
            }
            x = h[en][en];
            if (l == en) {
                h[en][en] = x + t;
                wr[en] = h[en][en];
                wi[en] = 0.0;
                en = na;
                break;
            }
            y = h[na][na];
            w = h[en][na] * h[na][en];
            if (l == na) {
                // The roots of the last 2 by 2 block are x + p plus or minus the square root of q.
                // For rows (2, 1) and (1, 2), p = 0 and q = 1; zz becomes 1 and the roots are 2 +
                // 1 = 3 and 2 - 1 / 1 = 1.
                p = (y - x) / 2.0;
                q = p * p + w;
                zz = std::sqrt(std::fabs(q));
                h[en][en] = x + t;
                x = h[en][en];
                h[na][na] = y + t;
                // A discriminant within rounding of 0 is a repeated real
                // root, not a complex pair.
                if (q >= -1.0e-12) {
                    // Adding quantities of like sign avoids cancellation; the other root then
                    // follows from the product of the two offsets, which is -w.
                    zz = p + CopySign(zz, p);
                    wr[na] = x + zz;
                    wr[en] = wr[na];
                    if (zz != 0.0)
                        wr[en] = x - w / zz;
                    wi[na] = 0.0;
                    wi[en] = 0.0;
                    // Builds the rotation that clears h[en][na] and applies it to rows, columns
                    // and z alike. That entry is not zero, or the split would have come at en, so
                    // s is not zero either.
                    x = h[en][na];
                    s = std::fabs(x) + std::fabs(zz);
                    p = x / s;
                    q = zz / s;
                    r = std::sqrt(p * p + q * q);
                    p /= r;
                    q /= r;
                    for (int j = na; j < n; j++) {
                        zz = h[na][j];
                        h[na][j] = q * zz + p * h[en][j];
                        h[en][j] = q * h[en][j] - p * zz;
                    }
                    for (int i = 0; i <= en; i++) {
                        zz = h[i][na];
                        h[i][na] = q * zz + p * h[i][en];
                        h[i][en] = q * h[i][en] - p * zz;
                    }
                    for (int i = low; i <= high; i++) {
                        zz = z[i][na];
                        z[i][na] = q * zz + p * z[i][en];
                        z[i][en] = q * z[i][en] - p * zz;
                    }
                } else {
                    wr[na] = x + p;
                    wr[en] = x + p;
                    // The positive imaginary part goes first. BackSubstitute and the pairing of
                    // columns in EigenDecompose depend on this order. The 2 by 2 block itself
                    // stays in h.
                    wi[na] = zz;
                    wi[en] = -zz;
                }
                en = enm2;
                break;
            }
            if (itn == 0)
                return en;
            // Ten or twenty steps without a split suggest that the usual shifts are cycling, so a
            // different pair is forced. With x = y = 0.75 s and w = -0.4375 s * s, the shifts sum
            // to 1.5 s and their product x * y - w is s * s.
            if (its == 10 || its == 20) {
                // Exceptional shift.
                t += x;
                for (int i = low; i <= en; i++)
                    h[i][i] -= x;
                s = std::fabs(h[en][na]) + std::fabs(h[na][enm2]);
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }
            its++;
            itn--;

            // Two consecutive small subdiagonal elements start the step.
            int m;
            // p, q and r are proportional to the first column of the product of the two shifted
            // matrices. Using the sum and product of the shifts keeps the arithmetic real even for
            // a complex pair. The search moves up until the coupling to row m - 1 is negligible,
            // or to l.
            for (m = enm2; m >= l; m--) {
                zz = h[m][m];
                r = x - zz;
                s = y - zz;
                p = (r * s - w) / h[m + 1][m] + h[m][m + 1];
                q = h[m + 1][m + 1] - zz - r - s;
                r = h[m + 2][m + 1];
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p /= s;
                q /= s;
                r /= s;
                if (m == l)
                    break;
                const double tst1 =
                    std::fabs(p) * (std::fabs(h[m - 1][m - 1]) + std::fabs(zz) + std::fabs(h[m + 1][m + 1]));
                const double tst2 = tst1 + std::fabs(h[m][m - 1]) * (std::fabs(q) + std::fabs(r));
                if (tst2 == tst1)
                    break;
            }
            const int mp2 = m + 2;
            for (int i = mp2; i <= en; i++) {
                // These positions may still hold multipliers from the reduction or remains of
                // earlier steps, and the step must start from a true Hessenberg form.
                h[i][i - 2] = 0.0;
                if (i != mp2)
                    h[i][i - 3] = 0.0;
            }

            // Double QR step on rows l to en and columns m to en.
            for (int kk = m; kk <= na; kk++) {
                // The last reflection spans two rows instead of three, as row kk + 2 would lie
                // past en.
                const bool notLast = (kk != na);
                if (kk != m) {
                    p = h[kk][kk - 1];
                    q = h[kk + 1][kk - 1];
                    r = notLast ? h[kk + 2][kk - 1] : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    if (x == 0.0)
                        continue;
                    p /= x;
                    q /= x;
                    r /= x;
                }
                // Giving s the sign of p keeps p + s from cancelling.
                s = CopySign(std::sqrt(p * p + q * q + r * r), p);
                // The reflection turns the scaled column into -s, and x restores its size. At the
                // first row of a step begun inside the block, only the sign of the subdiagonal
                // entry flips.
                if (kk != m)
                    h[kk][kk - 1] = -s * x;
                else if (l != m)
                    h[kk][kk - 1] = -h[kk][kk - 1];
                // Prepares the factors of the reflection. For a column (3, 4, 0), s is 5, x = 1.6,
                // y = 0.8 and q = 0.5; the row update forms 3 + 0.5 * 4 = 5 and leaves 3 - 8 = -5
                // and 4 - 4 = 0.
                p += s;
                x = p / s;
                y = q / s;
                zz = r / s;
                q /= p;
                r /= p;
                // The column update can fill in at most one row below the three being combined,
                // hence kk + 3.
                const int jmax = (en < kk + 3) ? en : kk + 3;
                if (!notLast) {
                    // Rows are updated out to column n - 1 and columns from row 0, beyond the
                    // active block, because BackSubstitute needs the whole quasi-triangular matrix
                    // and not just the roots.
                    for (int j = kk; j < n; j++) {
                        p = h[kk][j] + q * h[kk + 1][j];
                        h[kk][j] -= p * x;
                        h[kk + 1][j] -= p * y;
                    }
                    for (int i = 0; i <= jmax; i++) {
                        p = x * h[i][kk] + y * h[i][kk + 1];
                        h[i][kk] -= p;
                        h[i][kk + 1] -= p * q;
                    }
                    for (int i = low; i <= high; i++) {
                        p = x * z[i][kk] + y * z[i][kk + 1];
                        z[i][kk] -= p;
                        z[i][kk + 1] -= p * q;
                    }
                } else {
                    for (int j = kk; j < n; j++) {
                        p = h[kk][j] + q * h[kk + 1][j] + r * h[kk + 2][j];
                        h[kk][j] -= p * x;
                        h[kk + 1][j] -= p * y;
                        h[kk + 2][j] -= p * zz;
                    }
                    for (int i = 0; i <= jmax; i++) {
                        p = x * h[i][kk] + y * h[i][kk + 1] + zz * h[i][kk + 2];
                        h[i][kk] -= p;
                        h[i][kk + 1] -= p * q;
                        h[i][kk + 2] -= p * r;
                    }
                    for (int i = low; i <= high; i++) {
                        p = x * z[i][kk] + y * z[i][kk + 1] + zz * z[i][kk + 2];
                        z[i][kk] -= p;
                        z[i][kk + 1] -= p * q;
                        z[i][kk + 2] -= p * r;
                    }
                }
            }
        }
    }

    // For a zero matrix z is still the identity, whose columns already are eigenvectors.
    if (norm != 0.0)
        BackSubstitute(n, low, high, norm, h, wr, wi, z);
    return 0;
}

// Turns the vectors of the balanced matrix, m columns of z, into those of the matrix given to
// BalanceMatrix. The factors go first and the exchanges after, the reverse of how they were
// applied.
void UnbalanceVectors(int n, int low, int high, const double *scale, int m, double **z) {
    if (m == 0)
        return;
    // With a one-row block scale[low] may be an exchange index such as 0, and multiplying by it
    // would wipe out the row.
    if (high != low)
        for (int i = low; i <= high; i++) {
            const double s = scale[i];
            for (int j = 0; j < m; j++)
                z[i][j] *= s;
        }
    // Undo the exchanges of the balancing, rows above the block first.
    for (int i = low - 1; i >= 0; i--)
        if (static_cast<int>(scale[i]) != i)
            SwapRows(z, i, static_cast<int>(scale[i]), m);
    // Balancing filled the bottom from the last row upwards, so counting i up from high + 1 undoes
    // the latest exchange first.
    for (int i = high + 1; i < n; i++)
        if (static_cast<int>(scale[i]) != i)
            SwapRows(z, i, static_cast<int>(scale[i]), m);
}

// When the iteration fails, z is left unfinished and is not mapped back, so its contents mean
// nothing to the caller.
int EigenRealGeneral(int n, double **a, double *wr, double *wi, double **z, int *iwork,
                     double *scale) {
    BalanceMatrix(n, a, &balanceLow, &balanceHigh, scale);
    ReduceToHessenberg(n, balanceLow, balanceHigh, a, iwork);
    AccumulateTransforms(n, balanceLow, balanceHigh, a, iwork, z);
    const int r = HessenbergQR(n, balanceLow, balanceHigh, a, wr, wi, z);
    if (r == 0)
        UnbalanceVectors(n, balanceLow, balanceHigh, scale, n, z);
    return r;
}

namespace {

// True when none of the n values is a NaN or infinite.
bool AllFinite(const double *v, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

int ComputeEigenSystem(int n, double **a, double *wr, double *wi, double **z, int *iwork,
                       double *scale) {
    // A NaN or infinite entry can only end in a failed iteration, and a
    // matrix whose norm overflows passes every convergence test at once
    // (s + h == s when s is infinite), giving wrong roots: refuse both at
    // once rather than spend the iteration budget or report a success.
    double norm = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            norm += std::fabs(a[i][j]);
    int r = std::isfinite(norm) ? EigenRealGeneral(n, a, wr, wi, z, iwork, scale) : -1;
    // Overflow inside the iteration leaves NaN or infinite roots or vectors;
    // a NaN imaginary part would also break the pairing of complex roots.
    for (int i = 0; i < n && r == 0; i++)
        if (!AllFinite(z[i], n))
            r = -1;
    if (r == 0 && !(AllFinite(wr, n) && AllFinite(wi, n)))
        r = -1;
    // r is -1 for a refused matrix or a non-finite result, and otherwise the row where the
    // iteration gave up. The caller sees 1 in either case.
    if (r != 0) {
        std::printf("\nInternal error in 'EigenRealGeneral'.\n");
        std::printf("rc = %d\n", r);
        std::fflush(stdout);
        return 1;
    }
    // An exact comparison is enough, because HessenbergQR stores a literal 0.0 for real roots.
    for (int i = 0; i < n; i++)
        if (wi[i] != 0.0)
            return 2;
    return 0;
}

int EigenDecompose(int n, double **a, double *wr, double *wi, double **evec, double **invEvec,
                   Complex **cEvec, Complex **cInvEvec) {
    // At least one element is requested, so that a null pointer means a failed allocation and not
    // an empty request.
    const size_t order = (n > 0) ? static_cast<size_t>(n) : 1;
    double *dwork = static_cast<double *>(std::malloc(order * sizeof(double)));
    int *iwork = static_cast<int *>(std::malloc(order * sizeof(int)));
    if (dwork == nullptr || iwork == nullptr) {
        PrintMessage("%s   ERROR: Problem allocating scratch space for eigen routines\n",
                     messageIndent);
        FatalError();
    }

    int result;
    // Both work arrays serve twice: here for balancing factors and exchange rows, later for the
    // row scales and pivots of the inversion. The codes also differ, as 2 from this call means
    // complex roots while 2 from EigenDecompose means failure.
    const int r = ComputeEigenSystem(n, a, wr, wi, evec, iwork, dwork);
    if (r == 1) {
        // The vectors are unfinished: nothing downstream may use them.
        result = 2;
    } else if (r == 2) {
        for (int i = 0; i < n; i++)
            for (int k = 0; k < n; k++) {
                // Expands the packed real form. For a pair in columns 0 and 1, column 0 becomes
                // evec[k][0] + i evec[k][1] and column 1 its conjugate, which works because the
                // root with positive wi comes first.
                if (wi[i] == 0.0)
                    cEvec[k][i] = MakeComplex(evec[k][i], 0.0);
                else if (wi[i] > 0.0)
                    cEvec[k][i] = MakeComplex(evec[k][i], evec[k][i + 1]);
                else
                    cEvec[k][i] = MakeComplex(evec[k][i - 1], -evec[k][i]);
            }
        Complex *column = static_cast<Complex *>(std::malloc(order * sizeof(Complex)));
        if (column == nullptr) {
            PrintMessage("%s   ERROR: Problem allocating scratch space for eigen routines\n",
                         messageIndent);
            FatalError();
        }
        // The inversion overwrites its input with LU factors, and cEvec is an output that must
        // survive.
        Complex **copy = pscmatrix(n);
        CopyComplexMatrix(cEvec, copy, n);
        result = (InvertComplexMatrix(copy, n, dwork, iwork, cInvEvec, column) == 0) ? 1 : 2;
        FreeSquareMatrix(copy);
        std::free(column);
    } else {
        double **copy = psdmatrix(n);
        CopyRealMatrix(evec, copy, n);
        result = (InvertRealMatrix(copy, n, dwork, iwork, invEvec) == 0) ? 0 : 2;
        FreeSquareMatrix(copy);
    }
    std::free(dwork);
    std::free(iwork);
    return result;
}
