// The eigen cases of tests/numerics/data/eigen_cases.txt
// (tools/make_numerics_reference.py): Q, expm(Q t) and the eigenvalues.
#pragma once

#include <complex>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace numericstest {

// Holds one parsed reference case. ReadEigenCases fills both matrices by appending n rows in turn,
// so entry (i, j) is at index i * n + j; with n = 4, entry (1, 2) is at 6.
struct EigenCase {
    std::string name;
    int n = 0;
    double t = 0.0;
    double tolerance = 0.0;
    std::vector<double> q;      // n x n, row-major
    std::vector<double> expQt;  // n x n, row-major
    std::vector<std::complex<double>> eigenvalues; // sorted by real, then imaginary part
};

inline void PrintTo(const EigenCase &c, std::ostream *os) { *os << c.name; }

inline std::vector<EigenCase> ReadEigenCases() {
    std::vector<EigenCase> cases;
    std::ifstream in(testsupport::TestDataPath("numerics/data/eigen_cases.txt"));
    std::string line;
    // Appends to its target rather than replacing it, so n calls in a row build a whole matrix. It
    // also reuses the outer line buffer, so the case header must be parsed before the first call.
    auto readRow = [&](std::vector<double> &into) {
        std::getline(in, line);
        std::istringstream fields(line);
        std::string token;
        while (fields >> token)
            into.push_back(std::strtod(token.c_str(), nullptr));
    };
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) != 0)
            continue;
        EigenCase c;
        std::istringstream head(line.substr(5));
        std::string t, tol;
        head >> c.name >> c.n >> t >> tol;
        c.t = std::strtod(t.c_str(), nullptr);
        c.tolerance = std::strtod(tol.c_str(), nullptr);
        for (int i = 0; i < c.n; i++)
            readRow(c.q);
        for (int i = 0; i < c.n; i++)
            readRow(c.expQt);
        std::vector<double> re, im;
        readRow(re);
        readRow(im);
        // Pairs the two rows by position, with re setting the count, so the im row must be at
        // least as long.
        for (size_t i = 0; i < re.size(); i++)
            c.eigenvalues.emplace_back(re[i], im[i]);
        cases.push_back(c);
    }
    return cases;
}

} // namespace numericstest
