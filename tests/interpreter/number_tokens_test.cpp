/*
 * Checks the two parsers that turn a token into a whole or a real number, using tables of tokens
 * with the result and value each must give. A result of 0 means the value was stored, and any
 * other result must leave the caller's variable alone. Each row therefore starts from -1, which no
 * accepted row yields.
 */
#include <gtest/gtest.h>

#include <string>

#include "interpreter/number_tokens.h"

namespace {

TEST(NumberTokens, WholeNumbers) {
    struct Row {
        const char *token;
        int result;
        int value;
    };
    // Result 2 is kept for pure digits too large for an int, such as 2147483648; malformed tokens
    // give 1.
    const Row rows[] = {
        {"0", 0, 0},          {"12", 0, 12},       {"0007", 0, 7},          {"2147483647", 0, 2147483647},
        {"2147483648", 2, 0}, {"99999999999999999999999", 2, 0},          {"1.5", 1, 0},
        {".", 1, 0},          {"", 1, 0},          {"3rd", 1, 0},           {"1.", 1, 0},
    };
    for (const Row &row : rows) {
        int value = -1;
        EXPECT_EQ(ParseWholeNumber(row.token, &value), row.result) << row.token;
        EXPECT_EQ(value, row.result == 0 ? row.value : -1) << row.token << ": nothing stored on refusal";
    }
}

TEST(NumberTokens, RealNumbers) {
    struct Row {
        std::string token;
        int result;
        double value;
    };
    const Row rows[] = {
        {"0.25", 0, 0.25}, {"3", 0, 3.0},       {".5", 0, 0.5},  {"5.", 0, 5.0}, {".", 1, 0},
        {"1.2.3", 1, 0},   {"1e5", 1, 0},       {"inf", 1, 0},   {"nan", 1, 0},  {"", 1, 0},
        {"1" + std::string(400, '0'), 1, 0}, // overflows a double
    };
    for (const Row &row : rows) {
        double value = -1.0;
        EXPECT_EQ(ParseRealNumber(row.token.c_str(), &value), row.result) << row.token;
        EXPECT_EQ(value, row.result == 0 ? row.value : -1.0) << row.token;
    }
}

} // namespace
