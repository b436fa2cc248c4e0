// The invariable-sites part of a site's likelihood for the restriction and
// standard divisions: the variable part is scaled by the site's log
// scalers, the invariable part is not.
#pragma once

#include <cmath>

#include "likelihood/like_storage.h"
#include "numerics/qrl_float.h"

// ln of the site likelihood scaled x e^lnScaler + invariable into
// *siteLnLike, and into *like the value on the scaled part's scale, which
// the warning prints. false when that value is below LIKE_EPSILON or a
// result is not finite.
inline bool InvariableSiteLnLike(QrlFlt scaled, QrlFlt lnScaler, QrlFlt invariable, QrlFlt *siteLnLike,
                                 QrlFlt *like) {
    *like = scaled;
    if (invariable > 0.0) {
        const QrlFlt up = std::exp(-lnScaler);
        if (!std::isfinite(up)) {
            // Beyond the scaled part's range the two are added in log space.
            const QrlFlt a = std::log(scaled) + lnScaler, b = std::log(invariable);
            const QrlFlt hi = a > b ? a : b, lo = a > b ? b : a;
            *siteLnLike = hi + std::log1p(std::exp(lo - hi));
            return std::isfinite(*siteLnLike);
        }
        *like = scaled + invariable * up;
    }
    if (!(*like >= LIKE_EPSILON) || !std::isfinite(*like))
        return false;
    *siteLnLike = std::log(*like) + lnScaler;
    return true;
}

// The invariable part of one pattern: v x the sum over its states of the
// frequency times the 0/1 value that every taxon allows the state.
inline QrlFlt InvariablePart(QrlFlt pinvar, const QrlFlt *freqs, const QrlFlt *inv, int states) {
    QrlFlt sum = 0.0;
    for (int j = 0; j < states; j++)
        sum += freqs[j] * inv[j];
    return pinvar * sum;
}
