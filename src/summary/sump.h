// The Sump command: the burn-in plot, the marginal-likelihood estimates and
// the summary of every sampled parameter of a ".p" file.
#pragma once

enum ColumnStatsMode {
    STATS_MEAN_VARIANCE = 0,      // first: mean, second: variance (divided by n - 1)
    STATS_MARGINAL_LIKELIHOOD = 1 // first: arithmetic-mean, second: harmonic-mean estimate
};

int DoSump();
int DoSumpParm(const char *parmName, const char *token);

// Statistics of one column of parameterValues, which must be sorted for the
// marginal likelihood. Returns 1 when that mode left out a value, else 0.
int GetColumnStats(int column, double *first, double *second, int mode);

// Sorts every column of parameterValues ascending, each on its own. 0, or 1
// after a message.
int SortParameterColumns();
