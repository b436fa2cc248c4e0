// Copies into the program's fixed text fields.
#pragma once
#include <cstddef>

// Copies text into a field of fieldSize bytes. A text that does not fit is
// refused with a message naming what it is, and the field keeps its value.
// Returns 0 or 1.
int CopyToField(char *field, size_t fieldSize, const char *text, const char *what);
