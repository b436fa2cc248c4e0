// The one check of every handler that needs a matrix read.
#pragma once

// What the commands that name no purpose print.
constexpr const char NO_MATRIX_TEXT[] = "%s   A character matrix must be defined first\n";

// 0 when a matrix has been read; else prints message, a format that takes
// messageIndent and, where it names one, the subject (a command word), and
// returns 1.
int RefuseWithoutMatrix(const char *message = NO_MATRIX_TEXT, const char *subject = "");
