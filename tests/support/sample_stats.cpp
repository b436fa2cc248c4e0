/*
 * Turns the tab-separated text of a sampler run into columns of numbers and judges whether a
 * column's mean agrees with an expected value. The check divides the variance by the effective
 * sample size rather than the plain count, so correlated draws widen the tolerance. Apart from the
 * environment variable read for the scale, the functions depend on their arguments and the named
 * file alone.
 */
#include "support/sample_stats.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace samplestats {

std::vector<double> ParamTable::Column(const std::string &name, size_t skip) const {
    std::vector<double> out;
    for (size_t c = 0; c < names.size(); c++) {
        if (names[c] != name)
            continue;
        // Rows too short for this column are passed over, so the result can hold fewer values than
        // there are rows after skip.
        for (size_t r = skip; r < rows.size(); r++)
            if (c < rows[r].size())
                out.push_back(rows[r][c]);
        break;
    }
    return out;
}

ParamTable ReadParamFile(const std::string &path) {
    ParamTable t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '[')
            continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, '\t'))
            fields.push_back(f);
        if (fields.empty())
            continue;
        if (fields[0] == "Gen") {
            t.names = fields;
            continue;
        }
        std::vector<double> row;
        // Text that is no number becomes 0.0 instead of being dropped, which keeps later fields
        // under their headers.
        for (const std::string &x : fields)
            row.push_back(std::strtod(x.c_str(), nullptr));
        t.rows.push_back(row);
    }
    return t;
}

double Mean(const std::vector<double> &x) {
    double s = 0.0;
    for (double v : x)
        s += v;
    return x.empty() ? 0.0 : s / static_cast<double>(x.size());
}

double Variance(const std::vector<double> &x) {
    if (x.size() < 2)
        return 0.0;
    const double m = Mean(x);
    double s = 0.0;
    for (double v : x)
        s += (v - m) * (v - m);
    return s / static_cast<double>(x.size() - 1);
}

double EffectiveSampleSize(const std::vector<double> &x) {
    const size_t n = x.size();
    if (n < 4)
        return static_cast<double>(n);
    const double m = Mean(x);
    double c0 = 0.0;
    for (double v : x)
        c0 += (v - m) * (v - m);
    c0 /= static_cast<double>(n);
    // A constant series has no autocorrelation to divide by; the negated test also catches NaN.
    if (!(c0 > 0.0))
        return static_cast<double>(n);
    // Dividing by n at every lag, not by the n - lag terms summed, damps the noisy long lags.
    auto autocov = [&](size_t lag) {
        double s = 0.0;
        for (size_t i = 0; i + lag < n; i++)
            s += (x[i] - m) * (x[i + lag] - m);
        return s / static_cast<double>(n);
    };
    // Pairs Gamma_k = rho(2k) + rho(2k+1), summed while positive and made
    // non-increasing.
    double sum = 0.0;
    double lastPair = 1e300;
    for (size_t k = 0; 2 * k + 1 < n; k++) {
        double pair = (autocov(2 * k) + autocov(2 * k + 1)) / c0;
        if (pair <= 0.0)
            break;
        if (pair > lastPair)
            pair = lastPair;
        lastPair = pair;
        sum += pair;
    }
    // Lag 0 has correlation 1 and must count once, hence the minus 1. Pairs 1.5 and 0.5 sum to 2,
    // so tau is 3 and 300 draws are worth 100.
    const double tau = 2.0 * sum - 1.0;
    // The series 1, -1, 1, -1 gives two pairs of 0.25 and tau 0; the floor avoids the division by
    // zero and the cap below returns 4.
    const double ess = static_cast<double>(n) / (tau > 1e-12 ? tau : 1e-12);
    return ess < static_cast<double>(n) ? ess : static_cast<double>(n);
}

double McseOfMean(const std::vector<double> &x) {
    const double ess = EffectiveSampleSize(x);
    return ess > 0.0 ? std::sqrt(Variance(x) / ess) : 0.0;
}

std::vector<double> SquaredDeviations(const std::vector<double> &x) {
    const double m = Mean(x);
    std::vector<double> out;
    out.reserve(x.size());
    for (double v : x)
        out.push_back((v - m) * (v - m));
    return out;
}

testing::AssertionResult MeanWithinMcse(const std::vector<double> &x, double expected, const std::string &what,
                                        double k) {
    if (x.size() < 10)
        return testing::AssertionFailure() << what << ": only " << x.size() << " samples";
    const double m = Mean(x);
    const double se = McseOfMean(x);
    const double ess = EffectiveSampleSize(x);
    std::ostringstream msg;
    msg << what << ": mean " << m << ", expected " << expected << ", MCSE " << se << ", ESS " << ess << " of "
        << x.size();
    // With a zero error only an exact match passes, and a NaN mean fails because the comparison is
    // false.
    if (std::fabs(m - expected) <= k * se)
        return testing::AssertionSuccess() << msg.str();
    return testing::AssertionFailure() << msg.str();
}

int SamplerScale() {
    const char *s = std::getenv("QUORLIN_SAMPLER_SCALE");
    const int v = s != nullptr ? std::atoi(s) : 1;
    // Text without a leading number reads as 0 and so falls back to 1, like zero and negative
    // values.
    return v >= 1 ? v : 1;
}

} // namespace samplestats
