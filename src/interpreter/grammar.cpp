/*
 * Copies words into fixed-size fields, which a zero size leaves untouched, and compares words by
 * exact text.
 */
#include "interpreter/grammar.h"

#include <cstring>

void CopyWord(char *field, size_t fieldSize, const char *word) {
    if (fieldSize == 0)
        return;
    size_t n = std::strlen(word);
    if (n >= fieldSize)
        n = fieldSize - 1;
    std::memcpy(field, word, n);
    field[n] = '\0';
}

int IsSameWord(const char *a, const char *b) { return std::strcmp(a, b) == 0; }
