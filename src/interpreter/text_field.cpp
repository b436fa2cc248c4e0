/*
 * Copies text into a fixed-size field whole or not at all, measuring it first.
 */
#include "interpreter/text_field.h"

#include <cstring>

#include "interpreter/output.h"

int CopyToField(char *field, size_t fieldSize, const char *text, const char *what) {
    size_t length = std::strlen(text);
    // The terminator needs a byte too: a field of 100 takes at most 99 characters.
    if (length + 1 > fieldSize) {
        PrintMessage("%s   The %s is too long: at most %d characters are allowed\n", messageIndent, what,
                     static_cast<int>(fieldSize - 1));
        return 1;
    }
    std::memcpy(field, text, length + 1);
    return 0;
}
