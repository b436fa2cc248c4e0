// What the topology tests read from a run's tree file: for every sampled
// tree its splits, the length of every tip's branch and the tree length,
// parsed from the Newick lines with the translate table's names. Written
// apart from the program's own tree reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/sample_stats.h"

namespace treesamples {

using Split = std::uint32_t; // bit k: the taxon numbered k + 1

struct SampledTree {
    std::vector<Split> splits;      // non-trivial, each the side without taxon 1, increasing
    std::vector<double> tipLengths; // by taxon number - 1
    double length = 0.0;            // of every branch
};

struct TreeFile {
    std::vector<std::string> names; // by taxon number - 1
    std::vector<SampledTree> trees;
};

class NewickReader {
  public:
    NewickReader(const std::string &text, int ntax) : s(text), all((Split{1} << ntax) - 1) {
        tree.tipLengths.assign(static_cast<size_t>(ntax), -1.0);
    }

    // false when the text is not a tree of numbered tips.
    bool Read(SampledTree *out) {
        if (!Group(true))
            return false;
        std::sort(tree.splits.begin(), tree.splits.end());
        *out = tree;
        return true;
    }

  private:
    const std::string &s;
    size_t pos = 0;
    Split all;
    SampledTree tree;
    Split last = 0;

    double Length() {
        if (pos >= s.size() || s[pos] != ':')
            return 0.0;
        size_t used = 0;
        const double x = std::stod(s.substr(++pos), &used);
        pos += used;
        tree.length += x;
        return x;
    }

    bool Group(bool top) {
        if (pos >= s.size())
            return false;
        if (std::isdigit(static_cast<unsigned char>(s[pos]))) {
            size_t used = 0;
            const int number = std::stoi(s.substr(pos), &used);
            pos += used;
            if (number < 1 || static_cast<size_t>(number) > tree.tipLengths.size())
                return false;
            last = Split{1} << (number - 1);
            tree.tipLengths[static_cast<size_t>(number - 1)] = Length();
            return true;
        }
        if (s[pos] != '(')
            return false;
        pos++;
        Split below = 0;
        for (;;) {
            if (!Group(false))
                return false;
            below |= last;
            if (pos < s.size() && s[pos] == ',') {
                pos++;
                continue;
            }
            if (pos < s.size() && s[pos] == ')') {
                pos++;
                break;
            }
            return false;
        }
        last = below;
        if (!top) {
            Length();
            const Split side = (below & 1u) != 0 ? all & ~below : below;
            const int size = __builtin_popcount(side);
            if (size >= 2 && size <= __builtin_popcount(all) - 2)
                tree.splits.push_back(side);
        }
        return true;
    }
};

// The translate table and every "tree" line of a tree file; fails the test
// on a line that does not parse.
inline TreeFile ReadTreeFile(const std::string &path) {
    TreeFile file;
    std::ifstream in(path);
    std::string line;
    bool translating = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "translate") {
            translating = true;
            continue;
        }
        if (translating) {
            std::string name;
            words >> name;
            translating = !name.empty() && name.back() == ',';
            name.pop_back();
            file.names.push_back(name);
            continue;
        }
        if (first != "tree")
            continue;
        const size_t eq = line.find('=');
        const size_t end = line.rfind(';');
        if (eq == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "tree line " << line;
            continue;
        }
        std::string newick = line.substr(eq + 1, end - eq - 1);
        newick.erase(std::remove(newick.begin(), newick.end(), ' '), newick.end());
        SampledTree tree;
        if (!NewickReader(newick, static_cast<int>(file.names.size())).Read(&tree)) {
            ADD_FAILURE() << "tree line " << line;
            continue;
        }
        file.trees.push_back(tree);
    }
    return file;
}

// (2k - 3)!!: the rooted binary trees of k taxa, the unrooted of k + 1.
inline double RootedTreeCount(int k) {
    double count = 1.0;
    for (int i = 3; i <= 2 * k - 3; i += 2)
        count *= i;
    return count;
}

// The prior probability of a split with k taxa on one side under the
// uniform prior on the unrooted topologies of n taxa.
inline double SplitPrior(int k, int n) { return RootedTreeCount(k) * RootedTreeCount(n - k) / RootedTreeCount(n - 1); }

// Indicator series of each distinct value of key over the trees.
template <typename Key, typename KeyOf>
std::map<Key, std::vector<double>> Indicators(const std::vector<SampledTree> &trees, size_t skip, KeyOf keyOf) {
    std::map<Key, std::vector<double>> series;
    for (size_t i = skip; i < trees.size(); i++)
        series[keyOf(trees[i])];
    for (auto &[key, x] : series) {
        x.reserve(trees.size() - skip);
        for (size_t i = skip; i < trees.size(); i++)
            x.push_back(keyOf(trees[i]) == key ? 1.0 : 0.0);
    }
    return series;
}

// The effective sample size of a family of indicator series of one run
// (every topology, or every split): their autocovariances summed lag by lag,
// then Geyer's initial monotone sequence, as samplestats does for one
// series. A rare indicator alone changes too seldom for an estimate of its
// own, which then comes out near the sample size.
inline double PooledEffectiveSampleSize(const std::vector<std::vector<double>> &family) {
    const size_t n = family.empty() ? 0 : family[0].size();
    if (n < 4)
        return static_cast<double>(n);
    std::vector<double> means;
    for (const std::vector<double> &x : family)
        means.push_back(samplestats::Mean(x));
    auto autocov = [&](size_t lag) {
        double s = 0.0;
        for (size_t k = 0; k < family.size(); k++)
            for (size_t i = 0; i + lag < n; i++)
                s += (family[k][i] - means[k]) * (family[k][i + lag] - means[k]);
        return s / static_cast<double>(n);
    };
    const double c0 = autocov(0);
    if (!(c0 > 0.0))
        return static_cast<double>(n);
    double sum = 0.0, lastPair = 1e300;
    for (size_t k = 0; 2 * k + 1 < n; k++) {
        double pair = (autocov(2 * k) + autocov(2 * k + 1)) / c0;
        if (pair <= 0.0)
            break;
        pair = pair < lastPair ? pair : lastPair;
        lastPair = pair;
        sum += pair;
    }
    const double tau = 2.0 * sum - 1.0;
    const double ess = static_cast<double>(n) / (tau > 1e-12 ? tau : 1e-12);
    return ess < static_cast<double>(n) ? ess : static_cast<double>(n);
}

// Passes when the share of ones in the indicator series x lies within k
// Monte Carlo standard errors of p. The error takes the variance p(1 - p)
// of the target and the effective sample size ess: an error from the
// sample's own share would shrink with it, and judge a topology that the
// chain visits too seldom by too small an error.
inline testing::AssertionResult ProportionWithinMcse(const std::vector<double> &x, double p, double ess,
                                                     const std::string &what, double k = 4.0) {
    if (x.size() < 10)
        return testing::AssertionFailure() << what << ": only " << x.size() << " samples";
    const double share = samplestats::Mean(x);
    const double se = std::sqrt(p * (1.0 - p) / ess);
    std::ostringstream msg;
    msg << what << ": share " << share << ", expected " << p << ", MCSE " << se << ", ESS " << ess << " of "
        << x.size();
    if (std::fabs(share - p) <= k * se)
        return testing::AssertionSuccess() << msg.str();
    return testing::AssertionFailure() << msg.str();
}

} // namespace treesamples
