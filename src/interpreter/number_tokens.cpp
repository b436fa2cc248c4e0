/*
 * Turns a token's text into an int or a double. The caller's variable is written only on success,
 * so a refused token leaves it as it was.
 */
#include "interpreter/number_tokens.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

int ParseWholeNumber(const char *token, int *value) {
    if (token[0] == '\0')
        return 1;
    long long number = 0;
    int tooLarge = 0;
    for (const char *p = token; *p != '\0'; p++) {
        if (*p < '0' || *p > '9')
            return 1;
        number = number * 10 + (*p - '0');
        // Clamping instead of returning lets the remaining characters still be checked:
        // "99999999999x" gives 1, not 2.
        if (number > INT_MAX) {
            tooLarge = 1;
            number = INT_MAX; // keeps the loop from overflowing
        }
    }
    if (tooLarge)
        return 2;
    *value = static_cast<int>(number);
    return 0;
}

int ParseRealNumber(const char *token, double *value) {
    for (const char *p = token; *p != '\0'; p++)
        if ((*p < '0' || *p > '9') && *p != '.')
            return 1;
    errno = 0;
    char *end = nullptr;
    double number = std::strtod(token, &end);
    // An empty token or a lone "." leaves end at token; "1.2.3" stops before its end.
    if (end == token || *end != '\0' || errno == ERANGE || !std::isfinite(number))
        return 1;
    *value = number;
    return 0;
}
