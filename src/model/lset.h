// The Lset command: options of the likelihood model of each division.
#pragma once

// Parameter handler of every Lset option; sets expectedTokens for the
// next token. Returns 0 or 1.
int DoLsetParm(const char *parmName, const char *token);

// Command handler at ";": prints which divisions the options went to.
int DoLset();
