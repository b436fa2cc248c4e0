// Conversion of number tokens (digits and dots) for every handler; each
// caller words its own refusal.
#pragma once

// 0 when the whole token is a whole number that fits an int; 1 when it is
// not a whole number; 2 when it is one too large for an int.
int ParseWholeNumber(const char *token, int *value);

// 0 when the whole token is a finite decimal number, else 1.
int ParseRealNumber(const char *token, double *value);
