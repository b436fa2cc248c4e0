// The options that the summary commands share: the sample file to read and
// the burn-in. Each takes the "=" and the value token of its option, as a
// parameter handler receives them, and sets expectedTokens for what follows.
#pragma once

// Filename: a name token, copied into field (SUMMARY_NAME_SIZE bytes) and
// reported as "Setting <word> filename to ...". Returns 0, or 1 to refuse.
int TakeFilenameOption(char *field, const char *word, const char *token);

// Burnin: a whole number, reported as "Setting <word> burnin to ...".
int TakeBurninOption(int *field, const char *word, const char *token);
