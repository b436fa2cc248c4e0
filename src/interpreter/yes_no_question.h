// The answer to a console question that takes yes or no, such as whether
// to overwrite a file.
#pragma once
#include <cstddef>

// Reads answers of at most maxChars characters until one is "y", "ye",
// "yes", "n" or "no" in any case, followed directly by the line end (a CR
// before it is ignored), printing retry (a format that takes
// messageIndent) after any other. The end of input answers no. Returns 1
// for yes, 0 for no.
int ReadYesNoAnswer(const char *retry, size_t maxChars);
