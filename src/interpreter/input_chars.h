// The characters the program accepts as input, typed or read from a file.
#pragma once
#include <cstddef>

// 1 after reporting each refused character of text, else 0.
int CheckInputChars(const char *text);
// The same check over n bytes that may hold NUL bytes.
int CheckInputBytes(const char *text, size_t n);
int ToLowerChar(int c);
