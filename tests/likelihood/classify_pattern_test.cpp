#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/shared_limits.h"
#include "interpreter/state_codes.h"
#include "likelihood/classify_pattern.h"

namespace {

// A column written as symbols: digits are states, "?" missing, "-" a gap,
// "{..}" a state set.
std::vector<int> Column(const std::string &symbols) {
    std::vector<int> cells;
    for (size_t i = 0; i < symbols.size(); i++) {
        char ch = symbols[i];
        if (ch == '?')
            cells.push_back(MISSING_CODE);
        else if (ch == '-')
            cells.push_back(GAP_CODE);
        else if (ch == '{') {
            int set = 0;
            for (i++; symbols[i] != '}'; i++)
                set |= 1 << (symbols[i] - '0');
            cells.push_back(set);
        } else
            cells.push_back(1 << (ch - '0'));
    }
    return cells;
}

struct ClassCase {
    const char *column;
    int dataType;
    int ctype;
    int numStates;
    const char *inAll; // states whose flag is set
    int variable;
    int informative;
};

// Closed forms of the classification: constant columns, singletons, two
// states seen twice, the ordered rule for states seen once between the
// extremes, missing and gap cells of nine- and ten-state characters, and
// partly ambiguous cells that may hide an informative column.
const ClassCase kCases[] = {
    {"00112", DATA_STANDARD, 0, 3, "", 1, 1},
    {"0012", DATA_STANDARD, 0, 3, "", 1, 0},
    {"0123", DATA_STANDARD, 1, 4, "", 1, 1},
    {"0123", DATA_STANDARD, 0, 4, "", 1, 0},
    {"012", DATA_STANDARD, 1, 3, "", 1, 0},
    {"0000", DATA_STANDARD, 0, 2, "0", 0, 0},
    {"00100", DATA_STANDARD, 0, 2, "", 1, 0},
    {"?-01", DATA_STANDARD, 0, 2, "", 1, 0},
    {"?-", DATA_STANDARD, 0, 2, "0123456789", 0, 0},
    // The missing code has 8 bits, the gap code 9: neither is observed.
    {"88?", DATA_STANDARD, 0, 10, "8", 0, 0},
    {"88-", DATA_STANDARD, 0, 10, "8", 0, 0},
    {"998?", DATA_STANDARD, 0, 10, "", 1, 0},
    {"7?-7", DATA_STANDARD, 0, 9, "7", 0, 0},
    // A cell of every state counts as missing.
    {"{01}011", DATA_STANDARD, 0, 2, "", 1, 0},
    // Partly ambiguous cells: informative when some resolution is.
    {"{01}{01}01", DATA_STANDARD, 0, 3, "", 1, 1},
    {"{12}{12}00", DATA_STANDARD, 0, 3, "", 1, 1},
    {"{12}000", DATA_STANDARD, 0, 3, "", 1, 0},
    {"01{12}3", DATA_STANDARD, 1, 4, "", 1, 1},
    {"01{12}3", DATA_STANDARD, 0, 4, "", 1, 0},
    {"{01}{01}2", DATA_STANDARD, 0, 3, "", 1, 0},
    // Restriction data: informative as for two-state standard characters,
    // so a singleton is not informative.
    {"010", DATA_RESTRICTION, 0, 2, "", 1, 0},
    {"0001", DATA_RESTRICTION, 0, 2, "", 1, 0},
    {"0011", DATA_RESTRICTION, 0, 2, "", 1, 1},
    {"0?11-0", DATA_RESTRICTION, 0, 2, "", 1, 1},
    {"000", DATA_RESTRICTION, 0, 2, "0", 0, 0},
    {"111", DATA_RESTRICTION, 0, 2, "1", 0, 0},
    // Absences only, with the character's own count of one state: no cell is
    // observed, so every state is in all.
    {"000", DATA_RESTRICTION, 0, 1, "0123456789", 0, 0},
};

TEST(ClassifyPattern, ClosedForms) {
    for (const ClassCase &c : kCases) {
        SCOPED_TRACE(std::string(c.column) + " states " + std::to_string(c.numStates) + " ctype " +
                     std::to_string(c.ctype) + " type " + std::to_string(c.dataType));
        std::vector<int> cells = Column(c.column);
        // One column of a two-column matrix, to hold the row stride to it.
        std::vector<int> matrix;
        for (int cell : cells) {
            matrix.push_back(-1);
            matrix.push_back(cell);
        }
        PatternClass cls{};
        cls.dataType = c.dataType;
        cls.ctype = c.ctype;
        cls.numStates = c.numStates;
        ClassifyPattern(PatternColumn{matrix.data(), 2, static_cast<int>(cells.size()), 1}, &cls);
        std::string inAll;
        for (int j = 0; j < NUM_CLASSIFIED_STATES; j++)
            if (cls.stateInAll[j] == 1)
                inAll += static_cast<char>('0' + j);
        EXPECT_EQ(inAll, c.inAll);
        EXPECT_EQ(cls.variable, c.variable);
        EXPECT_EQ(cls.informative, c.informative);
    }
}

} // namespace
