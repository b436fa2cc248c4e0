/*
 * Checks input text against letters, digits, blanks and a fixed set of symbols, reporting each
 * refused character rather than stopping at the first, and lowers ASCII letters without regard to
 * locale.
 */
#include "interpreter/input_chars.h"

#include <cstring>

#include "interpreter/output.h"
#include "interpreter/tokenizer.h"

namespace {

const char allowedSymbols[] = "=_.;:,#()[]?-*/'\\!%\"&~+^$@|{}`><";

int IsAllowedChar(int c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return 1;
    return ClassifyBlank(c) != 0 || IsCharInSet(c, allowedSymbols);
}

} // namespace

// A NUL byte would silently end the text, so it is refused like any other.
int CheckInputBytes(const char *text, size_t n) {
    int refused = 0;
    for (size_t i = 0; i < n; i++) {
        // The cast keeps bytes from 128 up positive, where plain char may be signed and would hand
        // negative values to the character tests.
        int c = static_cast<unsigned char>(text[i]);
        if (c == '\0') {
            PrintMessage("%s   Unknown character \"\\0\"\n", messageIndent);
            refused++;
        } else if (!IsAllowedChar(c)) {
            PrintMessage("%s   Unknown character \"%c\"\n", messageIndent, c);
            refused++;
        }
    }
    return refused > 0 ? 1 : 0;
}

int ToLowerChar(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int CheckInputChars(const char *text) { return CheckInputBytes(text, std::strlen(text)); }
