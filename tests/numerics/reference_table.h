// Reads the committed reference tables (tools/make_numerics_reference.py):
// '#' lines are comments, every other line is one case of numbers.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace numericstest {

inline std::vector<std::vector<double>> ReadReferenceTable(const std::string &relative) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(testsupport::TestDataPath(relative));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::vector<double> row;
        std::string token;
        while (fields >> token)
            row.push_back(std::strtod(token.c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

} // namespace numericstest
