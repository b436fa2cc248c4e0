// Small grammar pieces that every parameter handler shares, so each is
// stated once.
#pragma once
#include <cstddef>

#include "interpreter/tokenizer.h"

// After an option's value the command goes on with another option or ends.
constexpr int AFTER_VALUE = (1 << TOK_PARAMETER) | (1 << TOK_SEMICOLON);

// Copies word into a field of fieldSize bytes; a word too long is cut at the
// field's end, so the field always stays terminated.
void CopyWord(char *field, size_t fieldSize, const char *word);

// 1 when the two words are the same text (case counts), else 0.
int IsSameWord(const char *a, const char *b);
