// Reader of tests/likelihood/data/trans_prob_reference.txt (made by
// tools/make_trans_prob_reference.py): per case its parameters, branch
// lengths and scipy's expm(t Q) for each length.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/linear_algebra.h"

namespace probref {

// One reference case. A default-made one has n = 0 and no lengths, so loops over its lengths do
// nothing.
struct Case {
    int n = 0;
    std::map<std::string, std::vector<double>> params;
    std::vector<double> lengths;
    std::vector<double> P;  // one n x n matrix per length

    // A key the case does not have throws std::out_of_range, so a misspelt name cannot pass as an
    // empty vector.
    const std::vector<double> &Param(const std::string &key) const { return params.at(key); }
    // k counts the lengths and is not checked against them.
    const double *Matrix(size_t k) const { return P.data() + k * n * n; }
};

// A "case" line names the current case and gives its order, and the lines after it go to that case
// until the next "case" line. The matrix rows are appended to one vector, so their order in the
// file must follow the order of the lengths. A file that cannot be opened gives an empty map.
inline std::map<std::string, Case> ReadCases() {
    std::map<std::string, Case> cases;
    std::ifstream in(QUORLIN_TEST_DIR "/likelihood/data/trans_prob_reference.txt");
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "case") {
            words >> name;
            words >> cases[name].n;
            continue;
        }
        Case &c = cases[name];
        if (key == "end")
            continue;
        std::vector<double> values;
        double x;
        // A line that starts with a letter is a key with its values. What starts with a digit or a
        // sign is a matrix row.
        if (key == "lengths" || std::isalpha(static_cast<unsigned char>(key[0]))) {
            while (words >> x)
                values.push_back(x);
            (key == "lengths" ? c.lengths : c.params[key]) = values;
            continue;
        }
        // The first number of the row was already consumed as the key, so the line is read again
        // from its start.
        std::istringstream all(line);
        while (all >> x)
            c.P.push_back(x);
    }
    return cases;
}

// The file is parsed on the first call and kept in a static map, so the returned reference stays
// valid for the rest of the program. An unknown name records a failure and gives an empty case.
inline const Case &Get(const std::string &name) {
    static const std::map<std::string, Case> cases = ReadCases();
    auto it = cases.find(name);
    if (it == cases.end())
        ADD_FAILURE() << "no reference case " << name;
    static const Case none;
    return it == cases.end() ? none : it->second;
}

// Row pointers over a block of n x n doubles, as the rate-matrix code takes
// them.
struct Square {
    // The row pointers refer to this object's own values, so they hold as long as that vector is
    // not resized and the object is not copied. The values start at 0.
    explicit Square(int order) : n(order), values(static_cast<size_t>(order) * order), rows(order) {
        for (int i = 0; i < n; i++)
            rows[i] = values.data() + static_cast<size_t>(i) * n;
    }
    double **operator*() { return rows.data(); }
    int n;
    std::vector<double> values;
    std::vector<double *> rows;
};

inline void ExpectMatricesNear(const double *actual, const double *expected, int n, double tol,
                               const std::string &what) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            EXPECT_NEAR(actual[i * n + j], expected[i * n + j], tol) << what << " P[" << i << "][" << j << "]";
}

} // namespace probref
