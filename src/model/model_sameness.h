// Whether a parameter kind applies to two divisions and whether their
// settings for it agree well enough to share one parameter.
#pragma once

// kind is a ParamKind row (0 to 17), division1 and division2 are 0-based
// and may be equal. Always writes both applies flags (1 = the kind applies
// to that division). Returns 1 when it applies to both and the settings
// are the same, else 0. Reads the division records and, for the kinds that
// rest on others, rows of linkTable; changes nothing.
int IsModelSame(int kind, int division1, int division2, int *applies1, int *applies2);
